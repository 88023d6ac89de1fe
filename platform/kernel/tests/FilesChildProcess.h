// A test program run as a child process, its standard input and output on pipes. Every wait
// is bounded, so a fault fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The process environment, a null-terminated array of "NAME=value" strings, read by
// environment_without.
extern char** environ;

namespace files_test {

// The current environment, without the variable `name` when one is given.
inline std::vector<std::string> environment_without(const std::string& name = {}) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable(*entry);
    // Matching on "name=" drops only that exact variable: with name "HOME", "HOME=/x" goes and
    // "HOMEDIR=/y" stays. An empty name keeps every entry.
    if (!name.empty() && variable.starts_with(name + "=")) continue;
    result.emplace_back(variable);
  }
  return result;
}

inline std::string test_program(const std::string& name) { return std::string(BELLWICK_TEST_PROGRAMS) + "/" + name; }

// Owns one spawned child: its pid, a pidfd for bounded exit waits, the write end of its stdin and
// the read end of its stdout. Any failure in the constructor leaves pid_ or pidfd_ at -1, so
// callers must check started() before use. The destructor kills and reaps a child that wait_exit
// has not reaped.
class ChildProcess final {
 public:
  ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    int input[2], output[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 actions still give the
    // child its fd 0 and 1, because dup2 clears the flag on the new descriptor. On failure the
    // object stays unstarted.
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<char*> argv, envp;
    // posix_spawn takes char* arrays but does not change them. The pointers stay valid because
    // `arguments` and `environment` outlive the call.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    // argv[0] is taken as the program path as written. posix_spawn does no PATH search.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
    // The pidfd becomes readable when the child exits, which lets wait_exit bound its wait with
    // poll. If it cannot be opened, started() is false.
    if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }

  explicit ChildProcess(const std::vector<std::string>& arguments) : ChildProcess(arguments, environment_without()) {}

  // Killing and then waiting leaves no stray or zombie child when a test ends early. reaped_ skips
  // this once wait_exit has collected the status, so a reused pid is never signalled.
  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_, pidfd_})
      if (fd >= 0) ::close(fd);
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 && pidfd_ >= 0; }

  // One line of the child's output without its end; empty on timeout or end of output.
  std::string read_line(int timeout_ms = 5000) {
    // The deadline is fixed on entry, so several partial reads together still wait at most
    // timeout_ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      // Buffered complete lines are returned before any poll. Bytes after the newline stay in
      // pending_ for the next call.
      if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{output_, POLLIN, 0};
      // The poll waits only for the time that is left. A partial line with no newline stays in
      // pending_ and is not returned on timeout.
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
      char buffer[256];
      ssize_t count = ::read(output_, buffer, sizeof buffer);
      // A read of 0 means the child closed its stdout.
      if (count <= 0) return {};
      pending_.append(buffer, static_cast<std::size_t>(count));
    }
  }

  // Safe to call twice, because input_ is reset to -1 after the first close.
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // Sends the signal without reaping; follow it with wait_exit to collect the status.
  void kill() { ::kill(pid_, SIGKILL); }

  // True when the child ended within the time; its wait status goes to `status`.
  bool wait_exit(int* status = nullptr, int timeout_ms = 5000) {
    pollfd ended{pidfd_, POLLIN, 0};
    // poll returns 1 only once the pidfd shows the exit, so the waitpid after it does not block.
    if (::poll(&ended, 1, timeout_ms) != 1) return false;
    int result = 0;
    if (::waitpid(pid_, &result, 0) != pid_) return false;
    reaped_ = true;
    if (status) *status = result;
    return true;
  }

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  std::string pending_;
};

}  // namespace files_test
