/*
 * Reads a screen answer over a non-blocking connection in three stages, in order: the ScreenReply,
 * then window_count WireWindow records, then width × height pixel words straight into the result
 * image. read() receives into the current stage's buffer at offset got_, and next_stage() checks
 * and sizes what follows. A call that hits EAGAIN returns waiting, and the next call resumes at
 * the same byte. Call start, then read on each POLLIN until done, then take.
 */
#include "platform/window/ScreenFetch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "win32/kernel.h"

namespace platform::window::remote {

ScreenFetch::~ScreenFetch() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScreenFetch::start(const WindowRecord& target) {
  fd_ = wire::send_bare_request(target, wire::kind_screen);
  return fd_ >= 0;
}

bool ScreenFetch::next_stage() {
  got_ = 0;
  switch (stage_) {
    case Stage::reply:
      // Limits are checked before anything is allocated: at most 8192 × 8192 words (256 MiB) of
      // pixels and 4096 windows. An answer carrying an error also fails, and it is reported as
      // ERROR_INVALID_WINDOW_HANDLE.
      if (reply_.magic != wire::reply_magic || reply_.error != 0 || reply_.width > wire::max_screen_side ||
          reply_.height > wire::max_screen_side || reply_.window_count > wire::max_shown_windows)
        return false;
      windows_.resize(reply_.window_count);
      screen_.image.width = static_cast<int>(reply_.width);
      screen_.image.height = static_cast<int>(reply_.height);
      screen_.image.pixels.resize(std::size_t{reply_.width} * reply_.height);
      stage_ = Stage::windows;
      return true;
    case Stage::windows:
      for (const wire::WireWindow& window : windows_)
        screen_.windows.push_back({reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.handle)),
                                   RECT{window.left, window.top, window.right, window.bottom}});
      stage_ = Stage::pixels;
      return true;
    default:
      stage_ = Stage::done;
      return true;
  }
}

ScreenFetch::Progress ScreenFetch::read() {
  if (fd_ < 0) return Progress::failed;
  for (;;) {
    char* into = nullptr;
    std::size_t size = 0;
    switch (stage_) {
      case Stage::reply:
        into = reinterpret_cast<char*>(&reply_);
        size = sizeof(reply_);
        break;
      case Stage::windows:
        into = reinterpret_cast<char*>(windows_.data());
        size = windows_.size() * sizeof(wire::WireWindow);
        break;
      case Stage::pixels:
        into = reinterpret_cast<char*>(screen_.image.pixels.data());
        size = screen_.image.pixels.size() * sizeof(std::uint32_t);
        break;
      case Stage::done:
        return Progress::done;
    }
    // A stage of zero bytes, such as no shown windows or a 0 × 0 screen, completes here without a
    // recv.
    if (got_ == size) {
      if (!next_stage()) break;
      continue;
    }
    ssize_t got = ::recv(fd_, into + got_, size - got_, 0);
    if (got > 0) {
      got_ += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::waiting;
    break;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return Progress::failed;
}

}  // namespace platform::window::remote
