// The part that makes a button a menu entry: while the button is shown it is an entry of its
// form's menu under the button's text, bound to a soft key or plain, ordered after every
// menu item; choosing the entry clicks the button.
#pragma once

#include <string>
#include <string_view>

#include "skin/menu/ControlButtonImpl.h"
#include "skin/menu/MenuManager.h"

namespace skinner {

class Form;

class ControlButtonImplMenu : public ControlButtonImpl, public MenuManager::Item {
 public:
  // Entries of buttons sort after menu items of any order.
  static constexpr int kOrderOffset = 1000000;

  ControlButtonImplMenu(ControlButtonBase& button, bool shown, bool takes_focus, std::u16string_view binding);
  ~ControlButtonImplMenu() override;

  void set_text(std::u16string_view text) override;
  void set_active(bool active) override;
  void on_enabled_changed(bool enabled) override;

  void get_record(MenuItemRecord& record) override;
  void fill_sub_menu(MenuItemRecord& record) override;
  std::u16string get_caption() override;
  std::u16string get_binding() override { return binding_; }
  int get_order() override;

  bool is_registered() const { return registered_; }

 private:
  void register_entry();
  void unregister_entry();
  void changed();

  std::u16string binding_;
  bool registered_ = false;
};

}  // namespace skinner
