// A command of a form's menu made by code: an entry of the soft-key menus or the Pocket PC bar
// while it is shown. A chosen entry reaches the form as on_command with the item's id.
#pragma once

#include <string>
#include <string_view>

#include "skin/Control.h"
#include "skin/menu/MenuManager.h"

namespace skinner {

class ControlMenuItem : public Control, public MenuManager::Item {
 public:
  // The caption, when not empty, is the default of the language text named by the id; the
  // binding is one of the placeholder words (kBindingOk, ...) or empty for a plain entry; the
  // order is the item's z-order. The shortcut is shown after a tab in popup menus.
  ControlMenuItem(Container& container, std::u16string_view id, std::u16string_view caption, int order,
                  std::u16string_view binding = {}, std::u16string_view shortcut = {});
  ~ControlMenuItem() override;

  // ---- Control ----
  // Shown items are entries of the form's menu, hidden ones are not.
  void set_active(bool active) override;
  void on_enabled_changed(bool enabled) override;
  bool hit_test(const liba::Point& point) override;

  // ---- MenuManager::Item ----
  void get_record(MenuItemRecord& record) override;
  void fill_sub_menu(MenuItemRecord& record) override;
  // Translated now, so that a change of language shows at the next rebuild of the menu.
  std::u16string get_caption() override;
  std::u16string get_binding() override { return binding_; }
  int get_order() override { return z_order(); }

  void set_caption(std::u16string_view caption);
  void set_checked(bool checked);
  void set_separator_after(bool separator_after);
  void set_image_index(int image_index);
  bool is_sub_menu() const { return sub_menu_; }
  bool is_checked() const { return checked_; }
  bool is_registered() const { return registered_; }

 protected:
  ControlMenuItem(Container& container, std::u16string_view id, std::u16string_view caption, int order,
                  std::u16string_view binding, std::u16string_view shortcut, bool sub_menu);

 private:
  void register_entry();
  void unregister_entry();
  void changed();

  bool sub_menu_;
  std::u16string caption_;
  bool separator_after_ = false;
  bool checked_ = false;
  int image_index_ = -1;
  std::u16string shortcut_;
  std::u16string binding_;
  bool registered_ = false;
};

// An item whose entries the form adds through on_menu_fill when it opens. One that gets no
// entries acts like a plain item.
class ControlMenuItemPopup final : public ControlMenuItem {
 public:
  ControlMenuItemPopup(Container& container, std::u16string_view id, std::u16string_view caption, int order,
                       std::u16string_view binding = {}, std::u16string_view shortcut = {});
};

}  // namespace skinner
