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

// The screens of the processes that own the windows, all asked at the same time, so that a
// process slow to answer holds up the others by one wait at most: nullopt (GetLastError set)
// for each process that cannot be reached or does not answer in time. ScreenFetch.h asks
// without waiting.
std::vector<std::optional<ProgramScreen>> fetch_program_screens(const std::vector<WindowRecord>& targets);
// The screen of the process that owns the window.
std::optional<ProgramScreen> fetch_program_screen(const WindowRecord& target);
// Its image alone.
std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target);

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
