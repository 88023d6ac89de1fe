// Records every program start (ShellExecuteEx, CreateProcessW) made while it exists.
// With start_programs false the programs are not started: the call still resolves the
// program and fails as it would for a missing one, but on success hands back a process
// that has already ended with exit code 0.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

class LaunchRecorder final {
 public:
  struct Launch {
    std::u16string program;  // the device path as stored ("\Program Files\...\x.exe")
    std::u16string command_line;
  };

  explicit LaunchRecorder(bool start_programs);
  ~LaunchRecorder();
  LaunchRecorder(const LaunchRecorder&) = delete;
  LaunchRecorder& operator=(const LaunchRecorder&) = delete;

  std::vector<Launch> launches() const;

  // Called by the launcher for each start. Returns whether the program is really started
  // (true when no recorder exists).
  static bool record(std::u16string_view program, std::u16string_view command_line);

 private:
  const bool start_programs_;
  LaunchRecorder* previous_;
  mutable std::mutex mutex_;
  std::vector<Launch> launches_;
};

}  // namespace platform::testing
