// Messages between processes of the device. Each process that has top-level windows
// listens on a Unix socket, state/windows/<pid>.sock (owner-only), served by a thread of
// its own that hands every request to the owning thread's queue; a sent message is
// answered when the window procedure has returned. WM_COPYDATA travels with its bytes;
// every other message's parameters travel as plain numbers. The same thread answers
// requests for the process's screen (bellwick-device shot) without involving its windows'
// threads, so a busy program can still be looked at.
#pragma once

#include <optional>

#include "platform/window/Screen.h"
#include "platform/window/WindowTable.h"
#include "win32/window.h"

namespace platform::window::remote {

// Listens in the current device's state/windows/ (again after the device changed).
void ensure_endpoint();

// Blocks until the other process's window procedure returned, serving messages sent to
// the calling thread meanwhile. nullopt (and GetLastError) when the message could not be
// delivered, for instance because that process has ended.
std::optional<LRESULT> send(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam);
// Returns once the message is in the other thread's queue.
bool post(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam);

// The screen of the process that owns the window, as it shows now; nullopt (GetLastError
// set) when that process cannot be reached or does not answer.
std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target);

}  // namespace platform::window::remote
