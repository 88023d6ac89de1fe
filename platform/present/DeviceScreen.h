// The device's screen (see Presenter.h): the programs' screens arranged in the device's
// z-order and composed, once for a shot, or kept up to date while it is shown.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/Input.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/ScreenFetch.h"
#include "platform/window/ScreenWatch.h"
#include "platform/window/WindowTable.h"

namespace platform::present {

using window::screen::ScreenImage;

// The programs' screens by process id.
using ProgramScreens = std::map<int, window::remote::ProgramScreen>;

// One rectangle of the device's screen that shows a program's screen.
struct ScreenLayer {
  const ScreenImage* image = nullptr;
  RECT rect{0, 0, 0, 0};
  int pid = 0;
};

// The program the device shows in front, whose keys, title bar and menu bars these are: the
// program of the foreground window while that shows (visible, not minimised), else of the
// topmost window that shows, title bars and menu bars aside. nullopt when nothing shows.
// `windows` are the device's window table, the top first.
std::optional<window::WindowRecord> foreground_program(const std::vector<window::WindowRecord>& windows,
                                                       HWND foreground);

// The device's layers, the bottom first: every window of the table whose program's screen
// lists it as shown, where that screen says it lies, in the table's order; the title bars and
// menu bars of every program but the foreground one left out and the foreground one's last.
std::vector<ScreenLayer> arrange(const std::vector<window::WindowRecord>& windows, HWND foreground,
                                 const ProgramScreens& programs);

// Composes the layers onto the screen, which the caller sized: every pixel is copied once,
// from the topmost layer over it, and is black where none is.
void compose(const std::vector<ScreenLayer>& layers, ScreenImage& screen);

// The device's screen as it shows now, every program that shows a window asked once, all at
// the same time, so that a program slow to answer holds up the shot by one wait at most and
// leaves out only itself; nullopt when none answers.
std::optional<ScreenImage> compose_device_screen();

// The device's screen kept up to date on a thread of its own: it watches the device's window
// table and every program in it, fetches a program's screen when the program tells it changed,
// and composes again; nothing runs while nothing changes. Each program is fetched apart and
// without waiting for it: one that is slow to answer (busy, stopped) shows its last screen
// meanwhile, and the others' changes show as they come. A fetch or watch that failed is tried
// again a little later; a program is let go only when it has ended (or left the table). It
// lives until the process ends.
class DeviceScreen final {
 public:
  DeviceScreen();
  ~DeviceScreen();
  DeviceScreen(const DeviceScreen&) = delete;
  DeviceScreen& operator=(const DeviceScreen&) = delete;

  // Starts watching; `changed` runs on the watching thread after every composition that
  // changed the screen. False with the reason when the device cannot be watched, or another
  // device screen shows it already.
  bool start(std::function<void()> changed, std::string& error);

  // The screen as composed last: the profile's size, black before the first composition.
  ScreenImage image() const;
  // How many compositions changed the screen so far.
  unsigned compositions() const;

  // A pen event at a point of the screen, for the program whose window lies under it (the
  // one that took the pen down, until it is lifted), queued there as its own input.
  void pen(window::input::Pen action, POINT point);
  // A key for the foreground program.
  void key(UINT virtual_key, bool down, bool repeat);

 private:
  using Clock = std::chrono::steady_clock;
  struct Program {
    window::WindowRecord window;  // one of its windows, to reach it by
    int ended = -1;               // a pidfd, readable once the process has ended; -1 where none
    std::unique_ptr<window::remote::ScreenWatch> watch;
    std::unique_ptr<window::remote::ScreenFetch> fetch;  // in flight
    // Its screen changed since the last fetch started.
    bool stale = false;
    // Failures in a row: the next try waits longer.
    int failures = 0;
    std::optional<Clock::time_point> retry_at;
  };
  struct Hit {
    RECT rect;
    int pid;
  };

  void run();
  void read_table();
  void drop(int pid);
  // Starts what the program needs and may have now: its watch, then a fetch when stale; false
  // when it has ended.
  bool advance(Program& program, Clock::time_point now);
  // A watch or fetch failed: tried again later while the process lives; false when it ended.
  bool failed(Program& program, Clock::time_point now);
  // What came on the program's connections; false when it is to be let go.
  bool take_watch(Program& program, Clock::time_point now);
  bool take_fetch(int pid, Program& program, Clock::time_point now);
  bool compose_now();
  std::optional<window::WindowRecord> record_of(int pid) const;  // with mutex_ held

  std::function<void()> changed_;
  int lock_ = -1;     // the device's screen lock, held for life
  int notices_ = -1;  // inotify on the window table's folder
  int stop_ = -1;     // eventfd
  std::thread thread_;

  // The watching thread's own.
  std::map<int, Program> programs_;
  ProgramScreens screens_;
  std::vector<std::pair<int, RECT>> arranged_;  // what the screen composed last, bottom first
  bool table_changed_ = true;
  bool screens_changed_ = false;  // a program's screen came that differs from the one shown

  mutable std::mutex mutex_;  // guards what the input and the presenter read
  ScreenImage image_;
  unsigned compositions_ = 0;
  std::vector<window::WindowRecord> windows_;
  HWND foreground_ = nullptr;
  std::vector<Hit> hits_;  // the top first
  std::optional<window::WindowRecord> pen_target_;
};

}  // namespace platform::present
