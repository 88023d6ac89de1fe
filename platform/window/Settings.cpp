// Serves: WM_SETTINGCHANGE broadcasts to the process's top-level windows (Settings.h).
// A thread of its own, started with the first top-level window, reads the notices of the
// device folder and stops at nothing; it only queues the messages, so no window procedure
// ever runs on it. Windows of other processes are not told: each process of the device
// watches the profile itself.
// Not supported: lParam texts naming the section that changed.
#include "platform/window/Settings.h"

#include <sys/inotify.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/FolderWatch.h"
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
    if (queue == self) {
      send_to(windows, wParam);
    } else {
      std::vector<HWND> targets = windows;
      queue_work(*queue, [targets, wParam] { send_to(targets, wParam); });
    }
  }
}

void profile_changed();

class ProfileWatch final {
 public:
  void watch() {
    std::lock_guard lock(mutex_);
    unsigned generation = device::generation();
    if (generation == watched_generation_) return;
    if (folder_.watch(device::root())) watched_generation_ = generation;
  }

 private:
  std::mutex mutex_;
  unsigned watched_generation_ = 0;
  // The replacement of the file (rename) and writing it in place; a file only just created
  // is still empty.
  kernel::FolderWatch folder_{profile_file_name, IN_MOVED_TO | IN_CLOSE_WRITE, profile_changed};
};

ProfileWatch& profile_watch() {
  static auto* instance = new ProfileWatch;  // never destroyed: its thread runs until the process ends
  return *instance;
}

void profile_changed() {
  device::reload_profile();
  broadcast(SPI_SETWORKAREA, nullptr);
}

}  // namespace

void broadcast_setting_change(WPARAM wParam) { broadcast(wParam, WindowSystem::get().current_queue()); }

namespace settings {

void watch_profile() { profile_watch().watch(); }

}  // namespace settings
}  // namespace platform::window
