// The device's table of top-level windows, shared by every process of the device:
// state/windows/table, one line per window, the top of the z-order first, read and
// changed under a file lock (state/windows/table.lock); a change that leaves it as it was
// does not write it. The file keeps the text of the current version at the place its first
// line names, beside the text of the version before. Entries of processes that
// have died are skipped when read and dropped at the next change. The window of the
// device's home screen, once named, lies at the bottom of the z-order whatever is raised,
// as the device's desktop does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/window.h"

namespace platform::window {

// A process of the device. The start time tells a process apart from a later one that
// got the same pid.
struct ProcessId {
  int pid = 0;
  std::uint64_t start_time = 0;

  bool operator==(const ProcessId&) const = default;
};

ProcessId this_process();
bool is_alive(const ProcessId& process);
// The process that runs with that pid now (one that has ended but is not yet reaped does not).
std::optional<ProcessId> running_process(int pid);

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
