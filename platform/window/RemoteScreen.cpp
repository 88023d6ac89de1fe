#include "platform/window/RemoteScreen.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/window/ScreenFetch.h"
#include "platform/window/ScreenWatch.h"
#include "win32/kernel.h"

namespace platform::window::remote {
namespace {

using Clock = std::chrono::steady_clock;

// The one connection watching this process's screen, and whether it was told of a change it
// has not fetched yet: a busy program tells once, however much it draws meanwhile.
struct Watcher {
  std::mutex mutex;
  int fd = -1;  // guarded by mutex
  std::atomic<bool> watched{false};
  std::atomic<bool> told{false};
};

Watcher& watcher() {
  static auto* watch = new Watcher;
  return *watch;
}

void set_watcher(int fd) {
  Watcher& watch = watcher();
  std::lock_guard lock(watch.mutex);
  if (watch.fd >= 0) ::close(watch.fd);
  watch.fd = fd;
  watch.told.store(false);
  watch.watched.store(fd >= 0, std::memory_order_release);
}

// Waits until the connection is readable or the deadline passed; false on the deadline.
bool wait_readable(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int got = ::poll(&ready, 1, static_cast<int>(left));
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

}  // namespace

std::optional<ProgramScreen> fetch_program_screen(const WindowRecord& target) {
  ScreenFetch fetch;
  if (!fetch.start(target)) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(wire::answer_timeout_seconds);
  for (;;) {
    switch (fetch.read()) {
      case ScreenFetch::Progress::done:
        return fetch.take();
      case ScreenFetch::Progress::failed:
        return std::nullopt;
      case ScreenFetch::Progress::waiting:
        if (!wait_readable(fetch.fd(), deadline)) {
          SetLastError(ERROR_INVALID_WINDOW_HANDLE);
          return std::nullopt;
        }
        break;
    }
  }
}

std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target) {
  std::optional<ProgramScreen> screen = fetch_program_screen(target);
  if (!screen) return std::nullopt;
  return std::move(screen->image);
}

int watch_screen(const WindowRecord& target) {
  ScreenWatch watch;
  if (!watch.start(target)) return -1;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(wire::answer_timeout_seconds);
  for (;;) {
    switch (watch.read()) {
      case ScreenWatch::Event::changed:
        return watch.release();
      case ScreenWatch::Event::ended:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
      case ScreenWatch::Event::nothing:
        if (!wait_readable(watch.fd(), deadline)) {
          SetLastError(ERROR_INVALID_WINDOW_HANDLE);
          return -1;
        }
        break;
    }
  }
}

void screen_changed() {
  Watcher& watch = watcher();
  if (!watch.watched.load(std::memory_order_acquire) || watch.told.exchange(true)) return;
  std::lock_guard lock(watch.mutex);
  if (watch.fd < 0) return;
  char notice = 1;
  if (::send(watch.fd, &notice, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    // The watcher went away.
    ::close(watch.fd);
    watch.fd = -1;
    watch.watched.store(false);
  }
}

ScreenAnswer serve_screen() {
  // Cleared first: a change while the screen is read tells the watcher again.
  watcher().told.store(false);
  screen::ScreenImage image = screen::shown();
  std::vector<wire::WireWindow> windows;
  for (const screen::Layer& layer : screen::shown_layers()) {
    if (windows.size() == wire::max_shown_windows) break;
    windows.push_back(wire::WireWindow{reinterpret_cast<std::uintptr_t>(layer.window->handle), layer.rect.left,
                                       layer.rect.top, layer.rect.right, layer.rect.bottom});
  }
  const wire::ScreenReply reply{wire::reply_magic,
                                0,
                                static_cast<std::uint32_t>(image.width),
                                static_cast<std::uint32_t>(image.height),
                                static_cast<std::uint32_t>(windows.size()),
                                0};
  ScreenAnswer answer;
  answer.head.resize(sizeof(reply) + windows.size() * sizeof(wire::WireWindow));
  std::memcpy(answer.head.data(), &reply, sizeof(reply));
  if (!windows.empty())
    std::memcpy(answer.head.data() + sizeof(reply), windows.data(), windows.size() * sizeof(wire::WireWindow));
  answer.pixels = std::move(image.pixels);
  return answer;
}

void watch_from(int fd) {
  Watcher& watch = watcher();
  // Watched before the answer, which goes out under the lock a notice takes: a change the
  // moment after is told, after the answer.
  std::lock_guard lock(watch.mutex);
  if (watch.fd >= 0) ::close(watch.fd);
  watch.fd = fd;
  watch.told.store(false);
  watch.watched.store(true, std::memory_order_release);
  const wire::Reply reply{wire::reply_magic, 0, 0};
  if (::send(fd, &reply, sizeof(reply), MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(reply))) {
    ::close(fd);
    watch.fd = -1;
    watch.watched.store(false);
  }
}

void stop_watching() { set_watcher(-1); }

}  // namespace platform::window::remote
