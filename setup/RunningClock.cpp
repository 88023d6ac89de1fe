/*
 * Finds the clock program's window and closes the clock by starting its program with a word, then
 * waiting on its process. find_window walks the top-level windows with match_clock, which stops at
 * the first parentless window whose class matches exactly. close takes the window's process id
 * first, starts the program and pauses. Only when the window is still there does it open the
 * process and wait at most end_ms.
 */
#include "setup/RunningClock.h"

#include <string>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

constexpr char16_t kClockClass[] = u"SkinnerClass_Bellwick";

void log_failure(std::u16string_view what, DWORD code) {
  os::Log::get() << "RunningClock::close: " << what << " failed (" << code << ")\n";
}

BOOL match_clock(HWND window, LPARAM found) {
  WCHAR name[64] = {};
  const int length = GetClassNameW(window, name, 64);
  // A failed GetClassNameW returns 0, giving an empty view that never matches.
  if (std::u16string_view(name, static_cast<std::size_t>(length)) != kClockClass || GetParent(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  // FALSE stops EnumWindows at the first match.
  return FALSE;
}

}  // namespace

HWND RunningClock::find_window() {
  HWND found = nullptr;
  EnumWindows(match_clock, reinterpret_cast<LPARAM>(&found));
  return found;
}

void RunningClock::close(std::u16string_view program, std::u16string_view word, const Waits& waits) {
  HWND window = find_window();
  if (!window) return;
  DWORD process_id = 0;
  // Taken before the hand-over, since the window may be gone afterwards.
  GetWindowThreadProcessId(window, &process_id);

  // The starter hands its word to the running clock and ends; nothing waits for it.
  if (!os::execute_file(program, word))
    log_failure(u"starting " + std::u16string(program) + u" " + std::u16string(word), GetLastError());

  Sleep(waits.pause_ms);
  if (!find_window()) return;
  HANDLE process = OpenProcess(0, FALSE, process_id);
  if (!process) {
    log_failure(u"opening the clock's process", GetLastError());
    return;
  }
  const DWORD waited = WaitForSingleObject(process, waits.end_ms);
  if (waited == WAIT_TIMEOUT)
    os::Log::get() << "RunningClock::close: the clock did not end within " << waits.end_ms << " ms; left running\n";
  else if (waited != WAIT_OBJECT_0)
    log_failure(u"waiting for the clock", GetLastError());
  CloseHandle(process);
}
