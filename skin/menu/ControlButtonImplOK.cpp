/*
 * Makes the title bar's OK button stand for a skinned button. TitleBarOk shows that button and
 * subclasses the form window for as long as it lives, and both OK parts own one.
 */
#include "skin/menu/ControlButtonImplOK.h"

#include "base/Log.h"
#include "skin/Form.h"
#include "skin/controls/ControlButtonBase.h"
#include "win32/menu.h"
#include "win32/menubar.h"

namespace skinner {

TitleBarOk::TitleBarOk(ControlButtonBase& button) : button_(&button), window_(button.get_form().hwnd()) {
  SHDoneButton(window_, SHDB_SHOW);
  attach(window_);
}

TitleBarOk::~TitleBarOk() {
  // The window may already be destroyed, so the subclass is detached only while still attached and
  // the button is hidden only while the window exists.
  if (hwnd()) detach();
  if (IsWindow(window_)) SHDoneButton(window_, SHDB_HIDE);
}

LRESULT TitleBarOk::window_proc(UINT message, WPARAM wParam, LPARAM, bool& call_default) {
  // The low word of wParam is the command id. Other messages return with call_default untouched,
  // so default handling runs.
  if (message != WM_COMMAND || (wParam & 0xFFFF) != IDOK) return 0;
  call_default = false;
  button_->click();
  return 0;
}

ControlButtonImplOKPocket::ControlButtonImplOKPocket(ControlButtonBase& button, bool solid)
    : ControlButtonImpl(button, solid, solid) {
  os::Log::get() << "ControlButtonImplOKPocket solid=" << (solid ? 1 : 0) << "\n";
  title_bar_ok_ = std::make_unique<TitleBarOk>(button);
}

ControlButtonImplMenuOK::ControlButtonImplMenuOK(ControlButtonBase& button, bool shown, bool takes_focus)
    : ControlButtonImplMenu(button, shown, takes_focus, kBindingOk),
      title_bar_ok_(std::make_unique<TitleBarOk>(button)) {}

}  // namespace skinner
