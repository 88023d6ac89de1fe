// Messages to windows of other processes (SendMessageW and PostMessageW reach them here), and
// what their parameters mean on the way. A window of another process gets only messages whose
// parameters it can be given: numbers and handles as they are, and WM_COPYDATA (sent, never
// posted) with its bytes, which travel with it. A message that would hand it an address is
// refused with an error to the sender, whatever it is: the system's own ones that carry one
// (WM_SETTEXT and WM_GETTEXT among them: a window's title is read from the device's window
// table) and the private messages of the device's own windows that do (the menu bar's, the
// calendar's, the home screen's); so are the numbers below WM_USER whose meaning the device
// does not know. Numbers from WM_USER up are a program's own and cross as numbers. The process
// that receives applies the same rules to whatever reaches its socket, so no number from
// another process is ever taken for an address there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/window/RemoteWire.h"
#include "platform/window/WindowTable.h"
#include "win32/window.h"

namespace platform::window::remote {

// Why the message cannot go to a window of another process: 0 when it can,
// ERROR_MESSAGE_SYNC_ONLY for WM_COPYDATA posted, ERROR_INVALID_PARAMETER when a parameter
// would be an address or the message's meaning is unknown.
DWORD refusal(UINT message, LPARAM lParam, bool posted);

// Blocks until the other process's window procedure returned, serving messages sent to
// the calling thread meanwhile. nullopt (and GetLastError) when the message could not be
// delivered, for instance because that process has ended.
std::optional<LRESULT> send(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam);
// Returns once the message is in the other thread's queue.
bool post(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam);

// For the message server, a message that reached this process. A post is queued at once: the
// error that refused it, or 0. A send is handed to the window's thread: the error that
// refused it, or 0, and then `answer` runs once on that thread, with the procedure's result
// or the error that kept the message from being served.
DWORD serve_post(const wire::RequestHeader& header);
DWORD serve_send(const wire::RequestHeader& header, std::vector<std::uint8_t> bytes,
                 std::function<void(LRESULT result, DWORD error)> answer);

}  // namespace platform::window::remote
