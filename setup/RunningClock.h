// The clock program while it runs: found by its top-level window, closed through its own
// single-instance hand-over ("Bellwick.exe close"), waited for a bounded time.
#pragma once

#include <string_view>

#include "win32/types.h"

class RunningClock final {
 public:
  // How long closing waits: a pause before looking again for the window, then at most this
  // long for the process to end.
  struct Waits {
    DWORD pause_ms = 100;
    DWORD end_ms = 10000;
  };

  // The first top-level window of class "SkinnerClass_Bellwick" (exact case) without a
  // parent, or null.
  static HWND find_window();

  // When the clock runs, starts `program` with `word` and waits for the clock to end. A clock
  // that does not end in time is left running. Every process handle taken is closed again.
  static void close(std::u16string_view program, std::u16string_view word, const Waits& waits);
};
