// Menu entries and the managers that put them on the platform's menu bar: two soft keys on a
// Smartphone, a bar of buttons on a Pocket PC. Entries come from menu-item controls, the
// form's main menu and buttons bound to a soft key; a chosen entry reaches its target as
// on_command with the entry's id.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win32/window.h"

namespace skinner {

class Form;
class Listener;

// One entry of a menu tree.
struct MenuItemRecord {
  std::vector<MenuItemRecord> children;
  std::u16string id;           // what the chosen entry reports
  Listener* target = nullptr;  // who receives it
  std::u16string caption;
  std::u16string shortcut;  // shown after a tab; may be empty
  bool enabled = true;
  bool separator_after = false;
  bool checked = false;
  bool sub_menu = false;  // filled through on_menu_fill when it opens
  int image_index = -1;   // Pocket PC bar images only
};

// The placeholder words an entry is bound to; an empty binding is a plain entry.
inline constexpr std::u16string_view kBindingOk = u"#smartphone_ok#";
inline constexpr std::u16string_view kBindingMenu = u"#smartphone_menu#";
inline constexpr std::u16string_view kBindingTab = u"#smartphone_tab#";

struct MenuManager {
  class Item {
   public:
    virtual ~Item() = default;
    // The entry as it shows now (caption, enabled and checked state), without the entries a
    // sub-menu gets when it opens.
    virtual void get_record(MenuItemRecord& record) = 0;
    // Adds a sub-menu's entries to the record's children (asking on_menu_fill); called only
    // when the menu is about to open, since the answers may depend on that moment.
    virtual void fill_sub_menu(MenuItemRecord& record) = 0;
    virtual std::u16string get_caption() = 0;
    virtual std::u16string get_binding() = 0;
    // The sort key: entries of a form are kept in ascending order (stable).
    virtual int get_order() = 0;
  };
};

// The menu bar of one form window.
class MenuManagerImpl {
 public:
  virtual ~MenuManagerImpl() = default;
  virtual void on_command(Form& form, WPARAM wParam, LPARAM lParam) = 0;
  virtual void on_init_menu_popup(Form& form, WPARAM wParam, LPARAM lParam) = 0;
  virtual void on_hotkey(Form& form, WPARAM wParam, LPARAM lParam) = 0;
  virtual void mark_dirty() = 0;
  // Rebuilds the bar when it is dirty.
  virtual void update(Form& form) = 0;
  virtual void set_visible(Form& form, bool visible) = 0;
};

// The Smartphone soft keys, or the Pocket PC bar (new or old style) by the platform.
std::unique_ptr<MenuManagerImpl> create_menu_manager();

}  // namespace skinner
