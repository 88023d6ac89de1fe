/*
 * Registers itself as its form's main menu on construction and unregisters on destruction,
 * skipping a form that is no longer live. It never takes the focus or a hit.
 */
#include "skin/menu/ControlMenuMain.h"

#include "skin/Form.h"
#include "skin/menu/MenuEntries.h"

namespace skinner {

ControlMenuMain::ControlMenuMain(Container& container, std::u16string_view name, Mode mode)
    : Control(container, name, mode) {
  set_want_focus(false);
  get_form().register_menu_main(*this);
}

ControlMenuMain::~ControlMenuMain() {
  Form* form = &get_form();
  if (is_live_form(form)) form->unregister_menu_main(*this);
}

bool ControlMenuMain::hit_test(const liba::Point&) { return false; }

}  // namespace skinner
