// The process's active window and keyboard focus (Activation.cpp), moved by the calls of
// Window.cpp and the input of Input.cpp. Both belong to the process: a window of any of its
// threads can be active or focused, and the messages of a change reach each window on its
// own thread while the changing thread waits. None of these may be called with a lock of the
// window system held.
#pragma once

#include <memory>

#include "platform/window/WindowSystem.h"

namespace platform::window::activation {

// Makes the top-level window the process's active window and the device's foreground window,
// raising it and the windows it owns to the top of the z-order. A WS_EX_NOACTIVATE window is
// only raised, and so is the device's home screen while a window of the device shows above it
// (it stays at the bottom, and the program in front keeps the foreground).
void activate(const std::shared_ptr<Window>& top);
// What showing a top-level window does: activates it when it is enabled and may be
// activated, else only raises it.
void shown(const std::shared_ptr<Window>& top);
// The same for a window made shown, which its publication put at the top of the device's
// table already, as the foreground window when it may be activated; `previous_foreground` is
// the window that was the foreground window before (null for none).
void made_shown(const std::shared_ptr<Window>& top, HWND previous_foreground);
// Makes a window of another process the device's foreground window: this process has no
// active window any more, and that process is told to follow. A WS_EX_NOACTIVATE window is
// only raised.
void activate_elsewhere(const WindowRecord& target);
// Another process changed the device's foreground window: the active window follows the
// window table (a shown window of this process that is the foreground window, else none). A
// minimised window of this process made the foreground window is restored.
void follow_foreground();

// The window no longer shows, or is being destroyed: its state says so already, but it can
// still be sent messages. When it was the active window the next one is activated (the
// topmost shown, enabled, not minimised top-level window of the process (its home screen only
// when nothing shows above it), else the topmost window of another program, shown ones before
// minimised ones, else the home screen's), and a
// window being destroyed leaves the device's table in that same change; a focus inside it
// moves to its parent (a child) or to the active window.
void leave(const std::shared_ptr<Window>& window);
// The window went without a word (its thread ended): it is neither active nor focused.
void forget(HWND window);

HWND active();
HWND focus();
// A top-level window of this process that may be activated by showing it or by a tap.
bool may_activate(const Window& window);
// The window keys go to: the focus window when it lies in the active window (or in a shown
// WS_EX_NOACTIVATE window), else the active window when it shows, else the topmost shown
// top-level window of the process. Null when there is none, or when it or a window it lies
// in is disabled.
HWND key_window();

}  // namespace platform::window::activation
