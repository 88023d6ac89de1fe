/*
 * Reads a watch connection without blocking: the Reply is gathered across calls through got_, and
 * its arrival yields changed if it is accepted, else ended. After that, each read drains notice
 * bytes 64 at a time until EAGAIN, so any number of notices collapse into one changed.
 */
#include "platform/window/ScreenWatch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "win32/kernel.h"

namespace platform::window::remote {

ScreenWatch::~ScreenWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScreenWatch::start(const WindowRecord& target) {
  fd_ = wire::send_bare_request(target, wire::kind_watch);
  return fd_ >= 0;
}

ScreenWatch::Event ScreenWatch::read() {
  if (fd_ < 0) return Event::ended;
  Event seen = Event::nothing;
  for (;;) {
    char notices[64];
    const bool replied = got_ == sizeof(reply_);
    char* into = replied ? notices : reinterpret_cast<char*>(&reply_) + got_;
    const std::size_t size = replied ? sizeof(notices) : sizeof(reply_) - got_;
    ssize_t got = ::recv(fd_, into, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return seen;
    // A recv of 0 means the process closed the connection.
    if (got <= 0) return Event::ended;
    if (!replied) {
      got_ += static_cast<std::size_t>(got);
      if (got_ < sizeof(reply_)) continue;
      // The answer came: what comes after it is left for the next read.
      return taken_up() ? Event::changed : Event::ended;
    }
    seen = Event::changed;
  }
}

bool ScreenWatch::taken_up() const {
  return got_ == sizeof(reply_) && reply_.magic == wire::reply_magic && reply_.error == 0;
}

}  // namespace platform::window::remote
