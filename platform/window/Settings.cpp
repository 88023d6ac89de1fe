// Serves: WM_SETTINGCHANGE broadcasts to the process's top-level windows (Settings.h).
// A thread of its own, started with the first top-level window, reads the notices of the
// device folder and stops at nothing; it only queues the messages, so no window procedure
// ever runs on it. Windows of other processes are not told: each process of the device
// watches the profile itself.
// Not supported: lParam texts naming the section that changed.
#include "platform/window/Settings.h"

#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device/Device.h"
#include "platform/window/WindowSystem.h"

namespace platform::window {
namespace {

constexpr char profile_file_name[] = "profile.ini";

void send_to(const std::vector<HWND>& windows, WPARAM wParam) {
  WindowSystem& system = WindowSystem::get();
  for (HWND handle : windows) {
    std::shared_ptr<Window> window = system.find_window(handle);
    if (!window) continue;
    {
      std::lock_guard lock(system.mutex());
      if (window->destroying) continue;
    }
    SendMessageW(handle, WM_SETTINGCHANGE, wParam, 0);
  }
}

// `self`: the calling thread's queue, whose windows are sent the message at once; null when
// the caller has no windows of its own (the watcher thread).
void broadcast(WPARAM wParam, const std::shared_ptr<ThreadQueue>& self) {
  WindowSystem& system = WindowSystem::get();
  std::map<std::shared_ptr<ThreadQueue>, std::vector<HWND>> by_thread;
  {
    std::lock_guard lock(system.mutex());
    for (const std::shared_ptr<Window>& window : system.top_level_locked())
      if (!window->destroying) by_thread[window->queue].push_back(window->handle);
  }
  for (auto& [queue, windows] : by_thread) {
    if (queue == self)
      send_to(windows, wParam);
    else
      queue_work(*queue, [windows, wParam] { send_to(windows, wParam); });
  }
}

// One thread per process reads the notices of the device folder for as long as the process
// lives; a process ends without waiting for it.
class ProfileWatch final {
 public:
  void watch() {
    std::lock_guard lock(mutex_);
    unsigned generation = device::generation();
    if (generation == watched_generation_) return;
    if (notices_ < 0 && !start()) return;
    if (watch_ >= 0) ::inotify_rm_watch(notices_, watch_);
    // The replacement of the file (rename) and writing it in place; a file only just created
    // is still empty.
    watch_ = ::inotify_add_watch(notices_, device::root().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    watched_generation_ = generation;
  }

 private:
  // With mutex_ held.
  bool start() {
    int notices = ::inotify_init1(IN_CLOEXEC);
    if (notices < 0) return false;
    // The thread takes none of the process's signals, which their owner may be waiting for.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int failure = pthread_create(
        &thread, &attributes,
        [](void* self) -> void* {
          static_cast<ProfileWatch*>(self)->run();
          return nullptr;
        },
        this);
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (failure != 0) {
      ::close(notices);
      return false;
    }
    notices_ = notices;
    return true;
  }

  void run() {
    int notices;
    {
      std::lock_guard lock(mutex_);
      notices = notices_;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t got = ::read(notices, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      bool changed = false;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && std::strcmp(event->name, profile_file_name) == 0))
          changed = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (!changed) continue;
      device::reload_profile();
      broadcast(SPI_SETWORKAREA, nullptr);
    }
  }

  std::mutex mutex_;
  unsigned watched_generation_ = 0;
  int notices_ = -1;
  int watch_ = -1;
};

ProfileWatch& profile_watch() {
  static auto* instance = new ProfileWatch;  // never destroyed: its thread runs until the process ends
  return *instance;
}

}  // namespace

void broadcast_setting_change(WPARAM wParam) { broadcast(wParam, WindowSystem::get().current_queue()); }

namespace settings {

void watch_profile() { profile_watch().watch(); }

}  // namespace settings
}  // namespace platform::window
