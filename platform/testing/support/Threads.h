// Threads for tests that need a second caller in the same process.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "win32/kernel.h"

namespace platform::testing {

// Runs `body` on a thread of its own, started through CreateThread; pass the handle to finish().
inline HANDLE start_thread(std::function<DWORD()> body) {
  auto* owned = new std::function<DWORD()>(std::move(body));
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        std::unique_ptr<std::function<DWORD()>> run(static_cast<std::function<DWORD()>*>(parameter));
        return (*run)();
      },
      owned, 0, nullptr);
  if (!thread) delete owned;  // never started, so the body is still ours
  return thread;
}

// The thread's exit code once it ended within a few seconds, else WAIT_TIMEOUT. Closes the handle.
// With GetExitCodeProcess as `exit_code` it does the same for a started process.
inline DWORD finish(HANDLE handle, BOOL (*exit_code)(HANDLE, LPDWORD) = GetExitCodeThread) {
  DWORD code = WAIT_TIMEOUT;
  if (WaitForSingleObject(handle, 5000) == WAIT_OBJECT_0) exit_code(handle, &code);
  CloseHandle(handle);
  return code;
}

}  // namespace platform::testing
