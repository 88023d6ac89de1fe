/*
 * Mirrors a caption button's text into the form window's title. When tell_tray_ is set (a
 * Smartphone), it also posts a notice to the tray window so the title bar shows the new title.
 */
#include "skin/menu/ControlButtonImplCaption.h"

#include <string>

#include "base/Log.h"
#include "skin/Form.h"
#include "skin/controls/ControlButtonBase.h"

namespace skinner {

ControlButtonImplCaption::ControlButtonImplCaption(ControlButtonBase& button, bool tell_tray)
    : ControlButtonImpl(button, false, false), tell_tray_(tell_tray) {
  // Applied at construction so the window title matches the button from the start.
  set_text(button.text());
}

void ControlButtonImplCaption::set_text(std::u16string_view text) {
  const HWND window = button().get_form().hwnd();
  const std::u16string title(text);
  SetWindowTextW(window, title.c_str());
  if (!tell_tray_) return;
  os::Log::get() << "Setting gext of hwnd=" << static_cast<const void*>(window) << " to {" << text << "\n";
  // Without a title bar there is nobody to tell.
  if (HWND tray = FindWindowW(u"tray", u"tray")) PostMessageW(tray, WM_USER, 4, 0);
}

}  // namespace skinner
