/*
 * Reports changes to one named file inside a chosen folder by calling a plain function from a
 * background thread. The first watch() call runs start(), which creates an inotify descriptor and
 * a detached thread running run(). Later watch() calls only swap the single folder watch. mutex_
 * guards notices_ and watch_. run() copies the descriptor once, then reads batches of notices for
 * as long as reading succeeds.
 */
#include "platform/kernel/FolderWatch.h"

#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::kernel {

FolderWatch::FolderWatch(const char* file_name, std::uint32_t events, void (*changed)())
    : file_name_(file_name), events_(events), changed_(changed) {}

bool FolderWatch::watch(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  // Start is tried on every call until it succeeds, so one failure does not disable the watch for
  // good.
  if (notices_ < 0 && !start()) return false;
  // The old folder's watch is removed first, so notices come from one folder at a time.
  if (watch_ >= 0) ::inotify_rm_watch(notices_, watch_);
  watch_ = ::inotify_add_watch(notices_, folder.c_str(), events_);
  return watch_ >= 0;
}

bool FolderWatch::start() {
  int notices = ::inotify_init1(IN_CLOEXEC);
  if (notices < 0) return false;
  // The thread takes none of the process's signals, which their owner may be waiting for.
  sigset_t all, previous;
  sigfillset(&all);
  // The new thread inherits the mask in force when it is created, so every signal is blocked
  // before pthread_create and the caller's mask is put back right after.
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int failure = pthread_create(
      &thread, &attributes,
      [](void* self) -> void* {
        static_cast<FolderWatch*>(self)->run();
        return nullptr;
      },
      this);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (failure != 0) {
    ::close(notices);
    return false;
  }
  // The thread is already running here, but watch() still holds mutex_, so run() cannot read
  // notices_ before it is set.
  notices_ = notices;
  return true;
}

void FolderWatch::run() {
  int notices;
  {
    std::lock_guard lock(mutex_);
    notices = notices_;
  }
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = ::read(notices, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes or a real error ends the thread.
    if (got <= 0) return;
    bool changed = false;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Only events on entries inside the folder carry a name (len > 0), and the kernel pads the
      // name with NULs, so strcmp can compare it directly.
      if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && std::strcmp(event->name, file_name_) == 0))
        changed = true;
      // Each record is its header plus len name bytes. For example, a 16-byte header and len 16
      // advance the offset by 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    // The callback runs once per batch, however many records in it matched.
    if (changed) changed_();
  }
}

}  // namespace platform::kernel
