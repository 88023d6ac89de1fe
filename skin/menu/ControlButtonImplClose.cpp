/*
 * Both close parts post WM_CLOSE to the form window on a click, so the message is queued and the
 * form closes after on_click returns. The Smartphone part is a hidden, unbound menu entry; the
 * Pocket PC part is a shown, focusable button.
 */
#include "skin/menu/ControlButtonImplClose.h"

#include "base/Log.h"
#include "skin/Form.h"
#include "skin/controls/ControlButtonBase.h"

namespace skinner {

ControlButtonImplClosePocket::ControlButtonImplClosePocket(ControlButtonBase& button)
    : ControlButtonImpl(button, true, true) {}

void ControlButtonImplClosePocket::on_click() {
  os::Log::get() << "ControlButtonImplClosePocket WM_CLOSE sent\n";
  PostMessageW(button().get_form().hwnd(), WM_CLOSE, 0, 0);
}

ControlButtonImplCloseSmartphone::ControlButtonImplCloseSmartphone(ControlButtonBase& button)
    : ControlButtonImplMenu(button, false, false, u"") {}

void ControlButtonImplCloseSmartphone::on_click() {
  os::Log::get() << "ControlButtonCloseSmartphone WM_CLOSE sent\n";
  PostMessageW(button().get_form().hwnd(), WM_CLOSE, 0, 0);
}

}  // namespace skinner
