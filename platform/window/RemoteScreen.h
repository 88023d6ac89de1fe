// A process's screen for other processes (bellwick-device shot, the device's screen): asked
// over its message socket and served by its message server without involving its windows'
// threads, so that a busy program can still be looked at. One device screen at a time watches
// a process's screen: a connection that gets one byte when the screen changed after it was
// last fetched, however much the program draws meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window/Screen.h"
#include "platform/window/WindowTable.h"

namespace platform::window::remote {

// A process's screen as it shows now, and where its shown top-level windows lie on it, the
// bottom of its z-order first.
struct ProgramScreen {
  struct ShownWindow {
    HWND handle = nullptr;
    RECT rect{0, 0, 0, 0};
  };
  screen::ScreenImage image;
  std::vector<ShownWindow> windows;
};

// The screen of the process that owns the window; nullopt (GetLastError set) when that
// process cannot be reached or does not answer in time. ScreenFetch.h asks without waiting.
std::optional<ProgramScreen> fetch_program_screen(const WindowRecord& target);
// Its image alone.
std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target);

// Watches the screen of the process that owns the window: a connection (owned by the
// caller) that becomes readable, one byte, when that screen changed after it was last
// fetched, and reaches its end when the process ended or another watch took its place. -1
// (GetLastError set) when it cannot be reached in time. ScreenWatch.h watches without waiting.
int watch_screen(const WindowRecord& target);

// This process's screen changed: its watcher, if any, is told, once until it fetches the
// screen again. Any thread, any lock held: it never waits.
void screen_changed();

// For the message server: the answer to a screen request, the screen read now (a change from
// now on tells the watcher again); and a connection that from now on watches the screen in
// place of any before, acknowledged.
struct ScreenAnswer {
  std::vector<std::uint8_t> head;  // the ScreenReply and the shown windows
  std::vector<std::uint32_t> pixels;
};
ScreenAnswer serve_screen();
void watch_from(int fd);
// Nobody watches any more (the process moved to another device).
void stop_watching();

}  // namespace platform::window::remote
