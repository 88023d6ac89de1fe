// The watch of a process's screen (see RemoteScreen.h): a connection that becomes readable, one
// byte, when that screen changed after it was last fetched, and reaches its end when the process
// ended or another watch took its place. Made and read without waiting, so that a program that
// is slow to answer holds up nobody who watches others too.
#pragma once

#include <cstddef>

#include "platform/window/RemoteWire.h"
#include "platform/window/WindowTable.h"

namespace platform::window::remote {

class ScreenWatch final {
 public:
  ScreenWatch() = default;
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  // Asks the process that owns the window to be watched; false (GetLastError set) when it
  // cannot be reached.
  bool start(const WindowRecord& target);
  // The connection to wait on (POLLIN).
  int fd() const { return fd_; }

  enum class Event { nothing, changed, ended };
  // Takes in what has come: `changed` when the process took up the watch (its screen is to be
  // fetched now: it changed before anyone watched) or told of a change since, `ended` when the
  // process ended, hung up or another watch took this one's place.
  Event read();
  // Whether the process took up the watch (read() said `changed` for its answer).
  bool taken_up() const;

 private:
  int fd_ = -1;
  wire::Reply reply_{};
  std::size_t got_ = 0;  // of the reply that takes up the watch
};

}  // namespace platform::window::remote
