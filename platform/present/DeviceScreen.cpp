/*
 * Builds one device-sized image from the screens each program shows, and routes pen and key input
 * back to programs. The free functions pick the front program, stack the shown windows back to
 * front with that program's bars on top, and copy their uncovered parts into the image.
 * DeviceScreen keeps the image current on its own thread: it watches the window-table folder with
 * inotify, holds a watch, a fetch and a pidfd per program, retries failures with growing delays,
 * and recomposes only when a screen or the arrangement changed. windows_, foreground_, hits_,
 * pen_target_, image_ and compositions_ are shared with callers under mutex_; programs_, screens_
 * and arranged_ are used by the thread without the lock.
 */
#include "platform/present/DeviceScreen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>

#include "platform/device/Device.h"
#include "platform/gdi/Region.h"
#include "platform/kernel/StateFile.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Tray.h"

namespace platform::present {
namespace {

using window::WindowRecord;
using window::remote::ProgramScreen;
using window::remote::ScreenFetch;
using window::remote::ScreenWatch;

// A fetch or watch that failed is tried again after this, twice as long after each failure in a
// row, up to the last.
constexpr std::chrono::milliseconds first_retry{50};
constexpr std::chrono::milliseconds last_retry{2000};

// A minimized window is not shown even while it is visible.
bool shows(const WindowRecord& record) { return record.visible && !(record.style & WS_MINIMIZE); }

// The shell's title bar and menu bars: a program's own, drawn once for the program in front.
bool is_bar(const WindowRecord& record) {
  return record.class_name == shell::tray::window_class || record.class_name == shell::menu_bar_class;
}

// Copies the same coordinates in both images, so a program's image is laid out in screen
// coordinates; compose() clips `area` to both images first.
void copy_rows(const ScreenImage& from, ScreenImage& to, const RECT& area) {
  const std::size_t count = static_cast<std::size_t>(area.right - area.left);
  for (int y = area.top; y < area.bottom; ++y)
    std::copy_n(from.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) + area.left,
                count, to.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(to.width) + area.left);
}

void fill_rows(ScreenImage& to, const RECT& area, std::uint32_t colour) {
  const std::size_t count = static_cast<std::size_t>(area.right - area.left);
  for (int y = area.top; y < area.bottom; ++y)
    std::fill_n(to.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(to.width) + area.left, count,
                colour);
}

// True for equal pixels and the same windows at the same rectangles in the same order, so an
// identical fetch causes no recomposition.
bool same(const ProgramScreen& a, const ProgramScreen& b) {
  auto same_window = [](const ProgramScreen::ShownWindow& x, const ProgramScreen::ShownWindow& y) {
    return x.handle == y.handle && std::memcmp(&x.rect, &y.rect, sizeof(RECT)) == 0;
  };
  return a.image.width == b.image.width && a.image.height == b.image.height && a.image.pixels == b.image.pixels &&
         std::equal(a.windows.begin(), a.windows.end(), b.windows.begin(), b.windows.end(), same_window);
}

// Device-sized and all zero, the same value compose() gives to uncovered parts.
ScreenImage blank_screen() {
  const device::Profile& profile = device::profile();
  ScreenImage image{profile.screen_width, profile.screen_height, {}};
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
  return image;
}

}  // namespace

// The foreground window counts only while shown; otherwise the first shown non-bar window in table
// order stands in. nullopt when no non-bar window is shown.
std::optional<WindowRecord> foreground_program(const std::vector<WindowRecord>& windows, HWND foreground) {
  for (const WindowRecord& window : windows)
    if (window.handle == foreground && shows(window)) return window;
  for (const WindowRecord& window : windows)
    if (shows(window) && !is_bar(window)) return window;
  return std::nullopt;
}

std::vector<ScreenLayer> arrange(const std::vector<WindowRecord>& windows, HWND foreground,
                                 const ProgramScreens& programs) {
  std::optional<WindowRecord> front = foreground_program(windows, foreground);
  std::vector<ScreenLayer> layers, bars;
  // Walked from the table's end, so layers run back to front and the table's first window ends up
  // last, drawn on top.
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    auto program = programs.find(window->process.pid);
    // A window is left out when its program has no fetched screen or the screen does not list it;
    // its rectangle comes from the program's screen, not from the table.
    if (program == programs.end()) continue;
    const std::vector<ProgramScreen::ShownWindow>& shown = program->second.windows;
    auto place = std::find_if(shown.begin(), shown.end(),
                              [&](const ProgramScreen::ShownWindow& s) { return s.handle == window->handle; });
    if (place == shown.end()) continue;
    ScreenLayer layer{&program->second.image, place->rect, window->process.pid};
    if (!is_bar(*window))
      layers.push_back(layer);
    else if (front && front->process == window->process)
      bars.push_back(layer);
  }
  // Bars of other programs were dropped; the front program's bars go after every other layer, so
  // they cover all windows.
  layers.insert(layers.end(), bars.begin(), bars.end());
  return layers;
}

void compose(const std::vector<ScreenLayer>& layers, ScreenImage& screen) {
  gdi::Region uncovered(RECT{0, 0, screen.width, screen.height});
  // From the top layer down, each layer fills only what no higher layer has covered; the loop
  // stops early once nothing is uncovered.
  for (auto layer = layers.rbegin(); layer != layers.rend() && !uncovered.empty(); ++layer) {
    // Clipped to the program's image, so no pixels outside it are read.
    const RECT area = gdi::intersection(layer->rect, RECT{0, 0, layer->image->width, layer->image->height});
    if (gdi::rect_empty(area)) continue;
    gdi::Region shown = uncovered;
    shown.intersect(area);
    for (const RECT& piece : shown.rects()) copy_rows(*layer->image, screen, piece);
    uncovered.subtract(area);
  }
  for (const RECT& piece : uncovered.rects()) fill_rows(screen, piece, 0);
}

// A single composition without a DeviceScreen, from one shown window per program. nullopt when no
// program's screen could be fetched.
std::optional<ScreenImage> compose_device_screen() {
  const std::vector<WindowRecord> windows = window::table::list();
  const HWND foreground = window::table::foreground();
  std::vector<WindowRecord> asked;  // a shown window of each program
  std::set<int> pids;
  for (const WindowRecord& window : windows)
    if (shows(window) && pids.insert(window.process.pid).second) asked.push_back(window);
  std::vector<std::optional<ProgramScreen>> screens = window::remote::fetch_program_screens(asked);
  ProgramScreens programs;
  // screens[i] answers asked[i]; a program whose fetch failed is left out of the arrangement.
  for (std::size_t i = 0; i < asked.size(); ++i)
    if (screens[i]) programs.emplace(asked[i].process.pid, std::move(*screens[i]));
  if (programs.empty()) return std::nullopt;
  ScreenImage screen = blank_screen();
  compose(arrange(windows, foreground, programs), screen);
  return screen;
}

// Blank at first, so image() has the device's size before the first composition.
DeviceScreen::DeviceScreen() : image_(blank_screen()) {}

DeviceScreen::~DeviceScreen() {
  // The eventfd write makes poll in run() report waits[0], so run() returns and join() does not
  // block.
  if (thread_.joinable()) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  // Closed after the join, once the thread no longer uses programs_.
  for (auto& [pid, program] : programs_)
    if (program.ended >= 0) ::close(program.ended);
  for (int fd : {lock_, notices_, stop_})
    if (fd >= 0) ::close(fd);
}

// Stops at the first failing step with a message in `error`; descriptors already opened are closed
// by the destructor.
bool DeviceScreen::start(std::function<void()> changed, std::string& error) {
  const std::filesystem::path folder = window::windows_dir();
  lock_ = kernel::open_state_file(folder / "screen.lock", O_RDWR | O_CREAT);
  if (lock_ < 0) {
    error = "cannot open " + (folder / "screen.lock").string() + ": " + std::strerror(errno);
    return false;
  }
  // The lock stays held until the destructor closes lock_, so a second DeviceScreen on the same
  // folder fails at once with EWOULDBLOCK instead of waiting.
  if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another device screen shows this device already"
                                 : std::string("cannot lock the device's screen: ") + std::strerror(errno);
    return false;
  }
  notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The table is changed in place: every change, its making included, is a write to it.
  if (notices_ < 0 || ::inotify_add_watch(notices_, folder.c_str(), IN_MODIFY) < 0) {
    error = std::string("cannot watch the device's window table: ") + std::strerror(errno);
    return false;
  }
  stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_ < 0) {
    error = std::string("no eventfd: ") + std::strerror(errno);
    return false;
  }
  // The callback is set before the thread starts; the thread calls it after each composition.
  changed_ = std::move(changed);
  thread_ = std::thread([this] { run(); });
  return true;
}

// A copy taken under the lock, so it is never a half-written composition.
ScreenImage DeviceScreen::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

unsigned DeviceScreen::compositions() const {
  std::lock_guard lock(mutex_);
  return compositions_;
}

// Called with mutex_ held, because read_table() replaces windows_ under it; gives the first record
// of the pid.
std::optional<WindowRecord> DeviceScreen::record_of(int pid) const {
  for (const WindowRecord& window : windows_)
    if (window.process.pid == pid) return window;
  return std::nullopt;
}

void DeviceScreen::pen(window::input::Pen action, POINT point) {
  std::optional<WindowRecord> target;
  {
    std::lock_guard lock(mutex_);
    // Hit-tests on pen down, or on a move or up with no captured target; the target is then kept
    // until the pen goes up, so a drag that leaves the window still reaches it.
    if (action == window::input::Pen::down || !pen_target_) {
      pen_target_.reset();
      // hits_ runs from the top layer down, so the first rectangle containing the point is the
      // window on top; a point outside every rectangle sends nothing.
      for (const Hit& hit : hits_)
        if (point.x >= hit.rect.left && point.x < hit.rect.right && point.y >= hit.rect.top &&
            point.y < hit.rect.bottom) {
          pen_target_ = record_of(hit.pid);
          break;
        }
    }
    target = pen_target_;
    if (action == window::input::Pen::up) pen_target_.reset();
  }
  if (!target) return;
  window::remote::InputEvent event{.kind = window::remote::InputEvent::Kind::pen, .pen = action, .point = point};
  // Sent after the lock is released, so mutex_ is not held during the send.
  window::remote::send_input(*target, {event});
}

void DeviceScreen::key(UINT virtual_key, bool down, bool repeat) {
  std::optional<WindowRecord> target;
  {
    std::lock_guard lock(mutex_);
    target = foreground_program(windows_, foreground_);
  }
  if (!target) return;
  window::remote::InputEvent event{
      .kind = window::remote::InputEvent::Kind::key, .virtual_key = virtual_key, .down = down, .repeat = repeat};
  window::remote::send_input(*target, {event});
}

void DeviceScreen::drop(int pid) {
  auto program = programs_.find(pid);
  if (program == programs_.end()) return;
  if (program->second.ended >= 0) ::close(program->second.ended);
  programs_.erase(program);
  // Removing a shown screen forces the next compose_now() to redraw even when the arrangement
  // looks unchanged.
  if (screens_.erase(pid)) screens_changed_ = true;
}

// The table as it is now: programs that came are watched, those that went are dropped.
void DeviceScreen::read_table() {
  std::vector<WindowRecord> windows = window::table::list();
  const HWND foreground = window::table::foreground();
  std::set<int> present;
  for (const WindowRecord& window : windows) {
    // Only the first record of each pid counts; a pid already followed for the same process keeps
    // its connections.
    if (!present.insert(window.process.pid).second) continue;
    auto known = programs_.find(window.process.pid);
    if (known != programs_.end() && known->second.window.process == window.process) continue;
    if (known != programs_.end()) drop(window.process.pid);  // the pid of an ended program, taken again
    Program program;
    program.window = window;
    // A failed pidfd_open leaves `ended` negative, and the end of the program is then not polled.
    program.ended = static_cast<int>(::syscall(SYS_pidfd_open, window.process.pid, 0));  // close-on-exec
    // Opened first, then checked: the descriptor is of the process the table names.
    if (!window::is_alive(window.process)) {
      if (program.ended >= 0) ::close(program.ended);
      continue;
    }
    programs_.emplace(window.process.pid, std::move(program));
  }
  // Programs whose pid is gone from the table are dropped after the loop, not while iterating
  // programs_.
  std::vector<int> gone;
  for (const auto& [pid, program] : programs_)
    if (!present.count(pid)) gone.push_back(pid);
  for (int pid : gone) drop(pid);
  // Published under the lock for pen() and key(), which run on other threads.
  std::lock_guard lock(mutex_);
  windows_ = std::move(windows);
  foreground_ = foreground;
}

bool DeviceScreen::failed(Program& program, Clock::time_point now) {
  // Soon at first, for a program that was only busy; less often while it stays out of reach.
  program.retry_at = now + std::min(first_retry * (1 << std::min(program.failures, 8)), last_retry);
  ++program.failures;
  // True keeps the program while its process lives; false tells the caller to drop it.
  return window::is_alive(program.window.process);
}

bool DeviceScreen::advance(Program& program, Clock::time_point now) {
  // Nothing is tried before the retry time, and the program is kept.
  if (program.retry_at && now < *program.retry_at) return true;
  program.retry_at.reset();
  if (!program.watch) {
    // Watched first, then fetched: a change after the fetch is told.
    program.watch = std::make_unique<ScreenWatch>();
    if (!program.watch->start(program.window)) {
      program.watch.reset();
      return failed(program, now);
    }
  }
  // A fetch starts only once the watch is taken up, the screen is stale and no fetch is running,
  // so at most one fetch per program is in flight.
  if (!program.watch->taken_up() || !program.stale || program.fetch) return true;
  program.fetch = std::make_unique<ScreenFetch>();
  if (!program.fetch->start(program.window)) {
    program.fetch.reset();
    return failed(program, now);
  }
  // Cleared as the fetch starts, so a change reported while it runs sets stale again and leads to
  // another fetch afterwards.
  program.stale = false;
  return true;
}

bool DeviceScreen::take_watch(Program& program, Clock::time_point now) {
  switch (program.watch->read()) {
    case ScreenWatch::Event::nothing:
      return true;
    case ScreenWatch::Event::changed:
      program.stale = true;
      return true;
    case ScreenWatch::Event::ended:
      break;
  }
  // Ended, or let go of the watch (it moved to another device, or took too long to take it up):
  // watched again while it lives, and fetched then, since a change may have gone untold.
  program.watch.reset();
  program.stale = true;
  return failed(program, now);
}

bool DeviceScreen::take_fetch(int pid, Program& program, Clock::time_point now) {
  switch (program.fetch->read()) {
    case ScreenFetch::Progress::waiting:
      return true;
    case ScreenFetch::Progress::done: {
      ProgramScreen screen = program.fetch->take();
      program.fetch.reset();
      // A success resets the backoff, so the next failure waits only 50 ms again.
      program.failures = 0;
      // A program that drew what it showed already (a game's every frame) changes nothing.
      auto known = screens_.find(pid);
      if (known != screens_.end() && same(known->second, screen)) return true;
      screens_[pid] = std::move(screen);
      screens_changed_ = true;
      return true;
    }
    case ScreenFetch::Progress::failed:
      break;
  }
  // Its last screen shows until a fetch succeeds.
  program.fetch.reset();
  program.stale = true;
  return failed(program, now);
}

// Composes when a program's screen or the arrangement changed; true when it did.
bool DeviceScreen::compose_now() {
  std::vector<WindowRecord> windows;
  HWND foreground;
  {
    std::lock_guard lock(mutex_);
    windows = windows_;
    foreground = foreground_;
  }
  // Only fetched screens take part; a program still waiting for its first fetch shows nothing yet.
  std::vector<ScreenLayer> layers = arrange(windows, foreground, screens_);
  std::vector<std::pair<int, RECT>> arranged;
  for (const ScreenLayer& layer : layers) arranged.emplace_back(layer.pid, layer.rect);
  auto same = [](const std::pair<int, RECT>& a, const std::pair<int, RECT>& b) {
    return a.first == b.first && std::memcmp(&a.second, &b.second, sizeof(RECT)) == 0;
  };
  // With no new screen and the same pids at the same rectangles in the same order, the last image
  // still holds and nothing is published.
  if (!screens_changed_ && arranged.size() == arranged_.size() &&
      std::equal(arranged.begin(), arranged.end(), arranged_.begin(), same))
    return false;
  screens_changed_ = false;
  arranged_ = std::move(arranged);
  ScreenImage image = blank_screen();
  compose(layers, image);
  std::lock_guard lock(mutex_);
  image_ = std::move(image);
  ++compositions_;
  hits_.clear();
  // Stored top first, the order pen() tests them in.
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) hits_.push_back({layer->rect, layer->pid});
  return true;
}

void DeviceScreen::run() {
  // What each wait after the first two belongs to: a program's pid and which of its connections.
  enum class Source { ended, watch, fetch };
  std::vector<pollfd> waits;
  std::vector<std::pair<int, Source>> sources;
  std::vector<int> gone;
  for (;;) {
    if (table_changed_) {
      table_changed_ = false;
      read_table();
    }
    Clock::time_point now = Clock::now();
    gone.clear();
    for (auto& [pid, program] : programs_)
      if (!advance(program, now)) gone.push_back(pid);
    for (int pid : gone) drop(pid);
    // The table is read again on the next pass, with a zero poll timeout, to learn what shows
    // instead.
    if (!gone.empty()) table_changed_ = true;
    if (compose_now() && changed_) changed_();

    // The first two waits are always stop_ and notices_; each later wait i is described by
    // sources[i - 2].
    waits.assign({{stop_, POLLIN, 0}, {notices_, POLLIN, 0}});
    sources.clear();
    std::optional<Clock::time_point> wake_at;
    for (const auto& [pid, program] : programs_) {
      if (program.ended >= 0) {
        waits.push_back({program.ended, POLLIN, 0});
        sources.emplace_back(pid, Source::ended);
      }
      if (program.watch) {
        waits.push_back({program.watch->fd(), POLLIN, 0});
        sources.emplace_back(pid, Source::watch);
      }
      if (program.fetch) {
        waits.push_back({program.fetch->fd(), POLLIN, 0});
        sources.emplace_back(pid, Source::fetch);
      }
      // The earliest retry time of any program sets the poll timeout.
      if (program.retry_at && (!wake_at || *program.retry_at < *wake_at)) wake_at = program.retry_at;
    }
    int timeout = -1;
    if (table_changed_)
      timeout = 0;
    else if (wake_at)
      timeout = static_cast<int>(
          std::max<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(*wake_at - Clock::now()).count(), 0));
    if (::poll(waits.data(), waits.size(), timeout) < 0) {
      // A signal restarts the pass; any other poll error ends the thread.
      if (errno == EINTR) continue;
      return;
    }
    if (waits[0].revents) return;
    if (waits[1].revents) {
      alignas(inotify_event) char events[4096];
      ssize_t got;
      // notices_ is non-blocking, so this drains every queued event until read fails with EAGAIN.
      // Each record is a header plus `len` name bytes; only a write to "table" or a queue overflow
      // marks the table changed.
      while ((got = ::read(notices_, events, sizeof events)) > 0)
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          if ((event->len > 0 && std::strcmp(event->name, "table") == 0) || (event->mask & IN_Q_OVERFLOW))
            table_changed_ = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    now = Clock::now();
    gone.clear();
    for (std::size_t i = 2; i < waits.size(); ++i) {
      if (!waits[i].revents) continue;
      const auto [pid, source] = sources[i - 2];
      auto program = programs_.find(pid);
      // A program can have several ready descriptors in one pass; once one of them drops it, the
      // rest are skipped.
      if (program == programs_.end() || std::count(gone.begin(), gone.end(), pid)) continue;
      bool keep = true;
      switch (source) {
        case Source::ended:
          // A readable pidfd means the process has ended.
          keep = false;
          break;
        case Source::watch:
          keep = !program->second.watch || take_watch(program->second, now);
          break;
        case Source::fetch:
          keep = !program->second.fetch || take_fetch(pid, program->second, now);
          break;
      }
      if (!keep) gone.push_back(pid);
    }
    // An ended program: the table, which skips it now, says what shows instead.
    for (int pid : gone) drop(pid);
    if (!gone.empty()) table_changed_ = true;
  }
}

}  // namespace platform::present
