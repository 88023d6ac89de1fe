// The two soft keys of a Smartphone: the left key holds the entries bound to kBindingOk, the
// right key the plain ones and those bound to kBindingMenu and kBindingTab. A key with one
// entry shows its caption and fires it at once; with more it opens a popup menu. The bar
// also takes over the Back key: an edit box in focus gets it as Backspace, a date picker with
// its calendar down as closing the calendar, and otherwise the form has it.
#pragma once

#include "skin/menu/MenuManager.h"

namespace skinner {

class MenuManagerImplSmartphone final : public MenuManagerImpl {
 public:
  // The bar template of "tapres.dll" and the command ids of its keys.
  static constexpr UINT kBarId = 18100;
  static constexpr UINT kLeftKey = 18201;
  static constexpr UINT kRightKey = 18200;

  MenuManagerImplSmartphone() = default;
  ~MenuManagerImplSmartphone() override;

  void on_command(Form& form, WPARAM wParam, LPARAM lParam) override;
  void on_init_menu_popup(Form& form, WPARAM wParam, LPARAM lParam) override;
  void on_hotkey(Form& form, WPARAM wParam, LPARAM lParam) override;
  void mark_dirty() override { dirty_ = true; }
  void update(Form& form) override;
  void set_visible(Form& form, bool visible) override;

  HWND bar() const { return bar_; }
  bool wants_to_go_back() const { return want_to_go_back_; }

 private:
  void create_bar(Form& form);

  HWND bar_ = nullptr;
  bool dirty_ = true;
  bool want_to_go_back_ = false;
  // The last press of Back went to the focus window.
  bool back_to_focus_window_ = false;
};

}  // namespace skinner
