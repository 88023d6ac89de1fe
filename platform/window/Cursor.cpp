// Serves: LoadCursorW for the system cursors (IDC_*), SetCursor, GetCursor. The cursor is
// state only: nothing is drawn. A system cursor's handle is its id.
// Not supported: cursors from a program's own resources (LoadCursorW with an instance).
#include <array>
#include <atomic>
#include <cstdint>

#include "win32/window.h"

namespace {

constexpr std::array<std::uintptr_t, 12> system_cursors = {32512, 32513, 32514, 32642, 32643, 32644,
                                                           32645, 32646, 32648, 32649, 32650, 32651};

std::atomic<HCURSOR> current_cursor{reinterpret_cast<HCURSOR>(std::uintptr_t{32512})};

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  auto id = reinterpret_cast<std::uintptr_t>(name);
  bool known = false;
  for (std::uintptr_t cursor : system_cursors) known = known || cursor == id;
  if (instance || !known) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) { return current_cursor.exchange(cursor); }

HCURSOR GetCursor() { return current_cursor.load(); }
