#include "platform/window/RemoteScreen.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/window/ScreenFetch.h"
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

// Puts the connection (-1: none) in place of the watcher's, which is closed.
void replace_watcher_locked(Watcher& watch, int fd) {
  if (watch.fd >= 0) ::close(watch.fd);
  watch.fd = fd;
  watch.told.store(false);
  watch.watched.store(fd >= 0, std::memory_order_release);
}

}  // namespace

std::vector<std::optional<ProgramScreen>> fetch_program_screens(const std::vector<WindowRecord>& targets) {
  std::vector<std::optional<ProgramScreen>> screens(targets.size());
  std::vector<std::unique_ptr<ScreenFetch>> fetches(targets.size());  // those in flight
  for (std::size_t i = 0; i < targets.size(); ++i) {
    fetches[i] = std::make_unique<ScreenFetch>();
    if (!fetches[i]->start(targets[i])) fetches[i].reset();
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(wire::answer_timeout_seconds);
  std::vector<pollfd> waits;
  for (;;) {
    waits.clear();
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (!fetches[i]) continue;
      switch (fetches[i]->read()) {
        case ScreenFetch::Progress::done:
          screens[i] = fetches[i]->take();
          fetches[i].reset();
          break;
        case ScreenFetch::Progress::failed:
          fetches[i].reset();
          break;
        case ScreenFetch::Progress::waiting:
          waits.push_back({fetches[i]->fd(), POLLIN, 0});
          break;
      }
    }
    if (waits.empty()) return screens;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || (::poll(waits.data(), waits.size(), static_cast<int>(left)) < 0 && errno != EINTR)) break;
  }
  // Those still waiting did not answer in time.
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return screens;
}

std::optional<ProgramScreen> fetch_program_screen(const WindowRecord& target) {
  return std::move(fetch_program_screens({target}).front());
}

std::optional<screen::ScreenImage> fetch_screen(const WindowRecord& target) {
  std::optional<ProgramScreen> screen = fetch_program_screen(target);
  if (!screen) return std::nullopt;
  return std::move(screen->image);
}

void screen_changed() {
  Watcher& watch = watcher();
  if (!watch.watched.load(std::memory_order_acquire) || watch.told.exchange(true)) return;
  std::lock_guard lock(watch.mutex);
  if (watch.fd < 0) return;
  char notice = 1;
  if (::send(watch.fd, &notice, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    // The watcher went away.
    replace_watcher_locked(watch, -1);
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
  replace_watcher_locked(watch, fd);
  const wire::Reply reply{wire::reply_magic, 0, 0};
  if (::send(fd, &reply, sizeof(reply), MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(reply)))
    replace_watcher_locked(watch, -1);
}

void stop_watching() {
  Watcher& watch = watcher();
  std::lock_guard lock(watch.mutex);
  replace_watcher_locked(watch, -1);
}

}  // namespace platform::window::remote
