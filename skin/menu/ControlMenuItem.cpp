/*
 * A code-made menu command that stays registered with its form's menu while it is visible. It
 * gives the menu a record of its id, translated caption, shortcut, check, separator and image.
 * Every setter that changes what the record shows marks the form's menu dirty, but only while
 * registered, so hidden items never cause a rebuild.
 */
#include "skin/menu/ControlMenuItem.h"

#include "skin/Form.h"
#include "skin/menu/MenuEntries.h"

namespace skinner {

ControlMenuItem::ControlMenuItem(Container& container, std::u16string_view id, std::u16string_view caption, int order,
                                 std::u16string_view binding, std::u16string_view shortcut)
    : ControlMenuItem(container, id, caption, order, binding, shortcut, false) {}

ControlMenuItem::ControlMenuItem(Container& container, std::u16string_view id, std::u16string_view caption, int order,
                                 std::u16string_view binding, std::u16string_view shortcut, bool sub_menu)
    : Control(container, id, Mode::code),
      sub_menu_(sub_menu),
      caption_(caption),
      shortcut_(shortcut),
      binding_(binding) {
  // The order is stored as the z-order, which get_order returns, and menu items never take the
  // focus.
  set_z_order(order);
  set_want_focus(false);
  if (is_visible()) register_entry();
}

ControlMenuItem::~ControlMenuItem() { unregister_entry(); }

void ControlMenuItem::set_active(bool active) {
  // Base handling runs first; the menu entry then follows the new state.
  Control::set_active(active);
  if (active)
    register_entry();
  else
    unregister_entry();
}

void ControlMenuItem::on_enabled_changed(bool enabled) {
  Control::on_enabled_changed(enabled);
  changed();
}

// Never hit by the pen; an item is reached only through the menu.
bool ControlMenuItem::hit_test(const liba::Point&) { return false; }

void ControlMenuItem::get_record(MenuItemRecord& record) {
  record = MenuItemRecord{};
  record.id = id();
  record.target = this;
  record.caption = get_caption();
  record.shortcut = shortcut_;
  record.enabled = is_enabled();
  record.separator_after = separator_after_;
  record.checked = checked_;
  record.sub_menu = sub_menu_;
  record.image_index = image_index_;
}

// Plain items add nothing; only popups ask the form to fill in their entries.
void ControlMenuItem::fill_sub_menu(MenuItemRecord& record) {
  if (sub_menu_) on_menu_fill(this, record);
}

std::u16string ControlMenuItem::get_caption() {
  // An empty caption shows the id itself, untranslated; otherwise the caption is the fallback for
  // the id's language text.
  if (caption_.empty()) return id();
  return translate(id(), caption_);
}

void ControlMenuItem::set_caption(std::u16string_view caption) {
  // Equal values return early, so the menu is not marked dirty for nothing.
  if (caption_ == caption) return;
  caption_ = caption;
  changed();
}

void ControlMenuItem::set_checked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  changed();
}

void ControlMenuItem::set_separator_after(bool separator_after) {
  if (separator_after_ == separator_after) return;
  separator_after_ = separator_after;
  changed();
}

void ControlMenuItem::set_image_index(int image_index) {
  if (image_index_ == image_index) return;
  image_index_ = image_index;
  changed();
}

void ControlMenuItem::register_entry() {
  if (registered_) return;
  get_form().register_menu_item(*this);
  registered_ = true;
}

void ControlMenuItem::unregister_entry() {
  if (!registered_) return;
  // Cleared first, so the item counts as unregistered even if its form is no longer live.
  registered_ = false;
  // A form being destroyed has already left the live forms and let go of its entries.
  Form* form = &get_form();
  if (is_live_form(form)) form->unregister_menu_item(*this);
}

void ControlMenuItem::changed() {
  if (registered_) get_form().mark_menu_dirty();
}

ControlMenuItemPopup::ControlMenuItemPopup(Container& container, std::u16string_view id, std::u16string_view caption,
                                           int order, std::u16string_view binding, std::u16string_view shortcut)
    : ControlMenuItem(container, id, caption, order, binding, shortcut, true) {}

}  // namespace skinner
