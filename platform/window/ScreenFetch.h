// A process's screen asked for without waiting for the answer, so that a program that is slow
// to answer (busy, stopped) holds up nobody: the request goes out when the fetch starts, and
// the answer is taken in piece by piece whenever its connection is readable.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/window/RemoteScreen.h"
#include "platform/window/RemoteWire.h"

namespace platform::window::remote {

class ScreenFetch final {
 public:
  ScreenFetch() = default;
  ~ScreenFetch();
  ScreenFetch(const ScreenFetch&) = delete;
  ScreenFetch& operator=(const ScreenFetch&) = delete;

  // Asks the process that owns the window; false (GetLastError set) when it cannot be reached.
  bool start(const WindowRecord& target);
  // The connection to wait on (POLLIN) while the answer is awaited.
  int fd() const { return fd_; }

  enum class Progress { waiting, done, failed };
  // Takes in what has come. `done` once the whole screen is there, `failed` (GetLastError set)
  // when the connection ended or the answer is not one to believe.
  Progress read();
  // The screen, once read() said it is done.
  ProgramScreen take() { return std::move(screen_); }

 private:
  enum class Stage { reply, windows, pixels, done };
  bool next_stage();

  int fd_ = -1;
  Stage stage_ = Stage::reply;
  std::size_t got_ = 0;  // of the current stage
  wire::ScreenReply reply_{};
  std::vector<wire::WireWindow> windows_;
  ProgramScreen screen_;
};

}  // namespace platform::window::remote
