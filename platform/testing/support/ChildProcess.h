// A program run as a child process by a test, its standard input and output on pipes (standard
// error is shared with the test). Every wait is bounded, so a fault fails the test instead of
// hanging it; a child still running when the object goes is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

// How long any one wait on a child lasts at most.
inline constexpr std::chrono::milliseconds kChildWait{5000};

// The environment of this process, without the variable `except` when one is given.
std::vector<std::string> inherited_environment(std::string_view except = {});

class ChildProcess final {
 public:
  // `arguments` starts with the program's path; `environment` holds "NAME=value" entries.
  explicit ChildProcess(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = inherited_environment());
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // One line of the child's output without its end; empty on timeout or end of output.
  std::string read_line(std::chrono::milliseconds timeout = kChildWait);
  // The rest of the child's output up to its end; nullopt when it does not end in time.
  std::optional<std::string> read_to_end(std::chrono::milliseconds timeout = kChildWait);

  // False when the child stopped reading or the text does not fit into the pipe in time.
  bool write_input(std::string_view text, std::chrono::milliseconds timeout = kChildWait);
  void close_input();

  void kill();
  // True when the child ended within the time (or had ended before); its wait status goes
  // to `status`.
  bool wait_exit(int* status = nullptr, std::chrono::milliseconds timeout = kChildWait);
  // The exit code; nullopt when the child did not end within the time or was killed.
  std::optional<int> exit_code(std::chrono::milliseconds timeout = kChildWait);

 private:
  enum class Read { data, end, timeout };
  Read read_more(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string pending_;
};

// Runs a program to its end with no input and returns its output; nullopt when it does not start,
// does not end within `timeout`, or exits with a status other than 0.
std::optional<std::string> run_for_output(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment = inherited_environment(),
                                          std::chrono::milliseconds timeout = kChildWait);

#ifdef BELLWICK_TEST_PROGRAMS
// The path of one of the small programs built beside the test binary.
inline std::string test_program(std::string_view name) {
  return std::string(BELLWICK_TEST_PROGRAMS) + "/" + std::string(name);
}
#endif

}  // namespace platform::testing
