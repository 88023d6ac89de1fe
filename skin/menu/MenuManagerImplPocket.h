// The menu bar of a Pocket PC form: with the old bar one button per menu entry of the form
// (sub-menus drop down), with the new bar the two soft buttons of the Smartphone keys. Bar
// templates come from two program-wide pools of five ids each; commands are numbered from 100.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "skin/menu/MenuManager.h"
#include "win32/menu.h"

namespace skinner {

class MenuManagerImplPocket final : public MenuManagerImpl {
 public:
  static constexpr std::array<UINT, 5> kOldBarIds{117, 118, 119, 120, 121};
  static constexpr std::array<UINT, 5> kNewBarIds{1117, 1118, 1119, 1120, 1121};
  // The soft buttons of the new bar's templates.
  static constexpr int kLeftSoftButton = 40000;
  static constexpr int kRightSoftButton = 40001;
  // Toolbar bitmaps: 16-pixel images, and 32-pixel ones for 192 dpi screens.
  static constexpr WORD kBitmap96 = 115;
  static constexpr WORD kBitmap192 = 125;
  // Commands below this id are none of the bar's.
  static constexpr UINT kFirstCommand = 100;

  explicit MenuManagerImplPocket(bool new_style);
  ~MenuManagerImplPocket() override;

  void on_command(Form& form, WPARAM wParam, LPARAM lParam) override;
  void on_init_menu_popup(Form& form, WPARAM wParam, LPARAM lParam) override;
  void on_hotkey(Form& form, WPARAM wParam, LPARAM lParam) override;
  void mark_dirty() override { dirty_ = true; }
  void update(Form& form) override;
  void set_visible(Form& form, bool visible) override;

  bool new_style() const { return new_style_; }
  HWND bar() const { return bar_; }
  // The template the bar was made from; 0 while the manager holds none.
  UINT bar_id() const { return bar_id_; }
  // The command ids in use end here (the bar's buttons, then the entries of an open popup).
  UINT command_count() const { return static_cast<UINT>(ids_.size()); }
  int first_image() const { return first_image_; }
  int image_count() const { return image_count_; }

  // The bar templates of the style that no manager holds, the next to be taken last.
  static const std::vector<UINT>& free_bar_ids(bool new_style);

 private:
  void build(Form& form);
  void load_bitmaps();
  void remove_buttons();
  HMENU take_popup();
  // The entries the bar shows as buttons, in order, without the entries of sub-menus.
  std::vector<MenuItemRecord> bar_entries(Form& form);
  // The entry of a button with the entries of its sub-menu as they are now; false when the
  // form's entries no longer match the bar.
  bool filled_entry(Form& form, std::size_t button, MenuItemRecord& entry);

  bool new_style_;
  bool dirty_ = true;
  HWND bar_ = nullptr;
  UINT bar_id_ = 0;
  int first_image_ = -1;
  int image_count_ = 0;
  // The command table: what command id n reports, and to whom. Ids below 100 hold nothing.
  std::vector<std::u16string> ids_;
  std::vector<Listener*> targets_;
  std::size_t bar_commands_ = 0;
  // The drop-down menu of each button (null for a plain one), and menus of earlier buttons.
  std::vector<HMENU> popups_;
  std::vector<HMENU> spare_popups_;
  // The command of a drop-down that opened without entries, posted and not yet handled.
  std::size_t pending_command_ = 0;
};

}  // namespace skinner
