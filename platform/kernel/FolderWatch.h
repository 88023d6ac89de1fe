// Notices of changes to one file of a device folder, delivered on a thread of the watch's
// own. The thread is started by the first watch() and reads the kernel's notices for as long
// as the process lives (a process ends without waiting for it); it takes none of the
// process's signals. Used for files other processes of the device change: the clock offset,
// the profile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace platform::kernel {

class FolderWatch final {
 public:
  // `changed` runs on the watch's thread whenever the named file of the watched folder sees
  // one of the inotify `events`, or when notices were lost.
  FolderWatch(const char* file_name, std::uint32_t events, void (*changed)());
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches the folder from now on (in place of the one before); false when the kernel gives
  // no notices.
  bool watch(const std::filesystem::path& folder);

 private:
  bool start();  // with mutex_ held
  void run();

  const char* file_name_;
  std::uint32_t events_;
  void (*changed_)();
  std::mutex mutex_;
  int notices_ = -1;
  int watch_ = -1;
};

}  // namespace platform::kernel
