/*
 * Picks the platform part of a skinned button or check box from its hit zone, from whether the
 * form runs on a Smartphone, and from whether it has the new menu bar. Each part records the
 * button, whether it is shown and whether it takes the focus. The base part ignores every event,
 * so a plain part is only those two flags. The subclasses built here add caption, close, OK or
 * menu-entry behaviour.
 */
#include "skin/menu/ControlButtonImpl.h"

#include "skin/FormImpl.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/menu/ControlButtonImplCaption.h"
#include "skin/menu/ControlButtonImplClose.h"
#include "skin/menu/ControlButtonImplMenu.h"
#include "skin/menu/ControlButtonImplOK.h"

namespace skinner {

ControlButtonImpl::ControlButtonImpl(ControlButtonBase& button, bool shown, bool takes_focus)
    : button_(&button), shown_(shown), takes_focus_(takes_focus) {}

ControlButtonImpl::~ControlButtonImpl() = default;

// Every event is ignored here; subclasses override only the ones they react to.
void ControlButtonImpl::set_text(std::u16string_view) {}
void ControlButtonImpl::on_checked(bool, std::intptr_t) {}
void ControlButtonImpl::on_click() {}
void ControlButtonImpl::set_active(bool) {}
void ControlButtonImpl::on_enabled_changed(bool) {}
void ControlButtonImpl::on_pointer_down(const liba::Point&, int) {}
void ControlButtonImpl::on_pointer_up(const liba::Point&) {}
void ControlButtonImpl::on_pointer_move(const liba::Point&) {}

namespace {

std::unique_ptr<ControlButtonImpl> plain(ControlButtonBase& button, bool shown, bool takes_focus) {
  return std::make_unique<ControlButtonImpl>(button, shown, takes_focus);
}

std::unique_ptr<ControlButtonImpl> entry(ControlButtonBase& button, bool shown, bool takes_focus,
                                         std::u16string_view binding) {
  return std::make_unique<ControlButtonImplMenu>(button, shown, takes_focus, binding);
}

// A Smartphone has no pen: a button of the form that wants the focus is offered on the
// right soft key instead of being drawn.
std::unique_ptr<ControlButtonImpl> ordinary(ControlButtonBase& button) {
  // Off a Smartphone every ordinary button is drawn and focusable. On one, a button that is not
  // both named and wanting the focus stays drawn but is skipped by the focus.
  if (!FormImpl::is_smartphone()) return plain(button, true, true);
  if (button.mode() == Mode::named && button.own_want_focus()) return entry(button, false, false, u"");
  return plain(button, true, false);
}

}  // namespace

// Both platform tests are read on each call, so a part reflects the platform at the moment the
// button is built. For example, BUTTON_CANCEL gives a hidden entry bound to kBindingMenu on a
// Smartphone, a shown and focusable entry with the same binding under the new menu bar, and a
// plain shown button otherwise.
std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase& button, HitZone action) {
  const bool smartphone = FormImpl::is_smartphone();
  const bool new_bar = FormImpl::has_new_menu_bar();
  switch (action) {
    case HitZone::CAPTION:
      return std::make_unique<ControlButtonImplCaption>(button, smartphone);
    case HitZone::BORDER_LEFT:
    case HitZone::BORDER_RIGHT:
    case HitZone::BORDER_BOTTOM:
    case HitZone::BORDER_TOP:
    case HitZone::CORNER_BOTTOM_LEFT:
    case HitZone::CORNER_BOTTOM_RIGHT:
    case HitZone::CORNER_TOP_LEFT:
    case HitZone::CORNER_TOP_RIGHT:
      // Frame zones are neither drawn nor focusable.
      return plain(button, false, false);
    case HitZone::BUTTON_CLOSE:
      if (smartphone) return std::make_unique<ControlButtonImplCloseSmartphone>(button);
      return std::make_unique<ControlButtonImplClosePocket>(button);
    case HitZone::BUTTON_MINIMIZE:
    case HitZone::BUTTON_MAXIMIZE:
      return plain(button, !smartphone, !smartphone);
    case HitZone::BUTTON_SYSMENU:
      return nullptr;
    case HitZone::BUTTON_OK:
      if (smartphone) return entry(button, false, false, kBindingOk);
      // OK differs from Yes only in the shown and focus flags: OK stays off the form, while Yes is
      // also a button of it.
      if (new_bar) return std::make_unique<ControlButtonImplMenuOK>(button, false, false);
      return std::make_unique<ControlButtonImplOKPocket>(button, false);
    case HitZone::BUTTON_CANCEL:
      if (smartphone) return entry(button, false, false, kBindingMenu);
      if (new_bar) return entry(button, true, true, kBindingMenu);
      return plain(button, true, true);
    case HitZone::BUTTON_YES:
      if (smartphone) return entry(button, false, false, kBindingOk);
      if (new_bar) return std::make_unique<ControlButtonImplMenuOK>(button, true, true);
      return std::make_unique<ControlButtonImplOKPocket>(button, true);
    case HitZone::BUTTON_NO_MENU:
      return plain(button, true, true);
    case HitZone::NOTHING:
    default:
      return ordinary(button);
  }
}

std::unique_ptr<ControlButtonImpl> create_check_box_impl(ControlButtonBase& button, HitZone action) {
  if (action == HitZone::BUTTON_NO_MENU) return plain(button, true, true);
  return ordinary(button);
}

}  // namespace skinner
