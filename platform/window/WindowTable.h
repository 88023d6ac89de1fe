// The device's table of top-level windows, shared by every process of the device:
// state/windows/table (TableFile.h), one line per window, the top of the z-order first, read
// and changed under a file lock; a change that leaves it as it was does not write it. Entries
// of processes that have died are skipped when read and dropped at the next change. The window
// of the device's home screen, once named, lies at the bottom of the z-order whatever is
// raised, as the device's desktop does.
// A table the file does not hold (emptied, overwritten, removed) is noticed by the first
// process that reads or changes it, said once on its standard error, and made anew with that
// process's windows; every other program that has published windows watches the file, is told,
// and publishes its windows again, and until they have (a moment at most) the device waits for
// them, so that a starting program still finds the one that runs. Each process remembers the
// entries it wrote, and puts back any of them that a table lacks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/ProcessIdentity.h"
#include "win32/window.h"

namespace platform::window {

// The processes of the device are told apart as the kernel tells them.
using kernel::is_alive;
using kernel::ProcessId;
using kernel::this_process;

struct WindowRecord {
  HWND handle = nullptr;
  ProcessId process;
  DWORD thread_id = 0;
  DWORD style = 0;  // WS_MINIMIZE while minimised
  DWORD ex_style = 0;
  HWND owner = nullptr;
  bool visible = false;
  bool enabled = true;
  std::u16string class_name;
  std::u16string title;
};

// state/windows/ of the current device (created owner-only when missing).
std::filesystem::path windows_dir();

namespace table {

// A handle no window of the device has had yet, and above `floor` (the process's own
// last handle, so that windows left over from another device are never shadowed).
HWND allocate_handle(std::uintptr_t floor);

// Adds the window at the top of the z-order, as the foreground window when asked; the
// foreground window it follows (null for none) goes to `previous_foreground` when given.
bool publish(const WindowRecord& record, bool make_foreground = false, HWND* previous_foreground = nullptr);
// Removes the window when it belongs to this process.
void remove(HWND handle);
// Changes the entry of a window of this process; false when it is not in the table.
bool update(HWND handle, const std::function<void(WindowRecord&)>& change);
// Moves the window, and the windows it owns above it, to the top; records it as the
// foreground window unless `make_foreground` is false. A window of this process being
// destroyed (`removed`) leaves the table in the same change. False when it is not in the table.
bool bring_to_top(HWND handle, bool make_foreground = true, HWND removed = nullptr);
// No window is the foreground window any more, if this one still was.
void clear_foreground(HWND handle);
// Makes a window of this process the device's home screen: it goes to the bottom of the
// z-order and stays there. False when it is not in the table.
bool set_home_screen(HWND handle);

// Drops the entries of processes that have ended.
void purge();

// The text of the current version, as every process reads it.
std::string text();
// The number of changes the table has had; each change advances it by one.
std::uint64_t version();
// Why the device has no usable table (its file or lock file is a link, a folder, a FIFO...),
// empty while it has one: every look then finds no window.
std::string problem();

// Every live window, the top of the z-order first.
std::vector<WindowRecord> list();
std::optional<WindowRecord> find(HWND handle);
HWND foreground();
// The home screen's window, null while none lives.
HWND home_screen();
// This process's windows, the top of the z-order first: one read of the table, for
// composing the screen.
std::vector<HWND> own_order();

}  // namespace table
}  // namespace platform::window
