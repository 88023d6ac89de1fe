/*
 * Keeps a button's menu entry registered with its form exactly while the button is visible.
 * registered_ guards every call, so repeated activation or deactivation registers or unregisters
 * only once. Text or enabled changes mark the form's menu dirty only while the entry is
 * registered.
 */
#include "skin/menu/ControlButtonImplMenu.h"

#include "skin/Form.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/menu/MenuEntries.h"

namespace skinner {

ControlButtonImplMenu::ControlButtonImplMenu(ControlButtonBase& button, bool shown, bool takes_focus,
                                             std::u16string_view binding)
    : ControlButtonImpl(button, shown, takes_focus), binding_(binding) {
  // A button hidden at construction registers later, when set_active(true) arrives.
  if (button.is_visible()) register_entry();
}

ControlButtonImplMenu::~ControlButtonImplMenu() { unregister_entry(); }

void ControlButtonImplMenu::set_text(std::u16string_view) { changed(); }

void ControlButtonImplMenu::set_active(bool active) {
  if (active)
    register_entry();
  else
    unregister_entry();
}

void ControlButtonImplMenu::on_enabled_changed(bool) { changed(); }

void ControlButtonImplMenu::get_record(MenuItemRecord& record) {
  // Reset first, so fields this part does not set, such as the shortcut, are empty rather than
  // left over from an earlier use of the record.
  record = MenuItemRecord{};
  record.id = button().id();
  record.target = &button();
  record.caption = get_caption();
  record.enabled = button().is_enabled();
  // A check box offered as an entry shows its state.
  if (const auto* box = dynamic_cast<const ControlCheckBox*>(&button())) record.checked = box->is_checked();
}

void ControlButtonImplMenu::fill_sub_menu(MenuItemRecord&) {}

std::u16string ControlButtonImplMenu::get_caption() { return button().text(); }

// For example, a button with z-order 5 sorts at 1000005.
int ControlButtonImplMenu::get_order() { return button().z_order() + kOrderOffset; }

void ControlButtonImplMenu::register_entry() {
  if (registered_) return;
  button().get_form().register_menu_item(*this);
  registered_ = true;
}

void ControlButtonImplMenu::unregister_entry() {
  if (!registered_) return;
  // Cleared before the live check, so the part counts as unregistered even when its form is gone.
  registered_ = false;
  // A form being destroyed has already left the live forms and let go of its entries.
  Form* form = &button().get_form();
  if (is_live_form(form)) form->unregister_menu_item(*this);
}

void ControlButtonImplMenu::changed() {
  if (registered_) button().get_form().mark_menu_dirty();
}

}  // namespace skinner
