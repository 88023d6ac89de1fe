// bellwick-device as a child process of a test: run to its end, or kept running (the service
// loop) while the test reads its output line by line and stops it with a signal. Every wait is
// bounded, so a tool that hangs fails the test instead of stopping the suite.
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
#include <vector>

extern char** environ;

namespace tool_process {

using Clock = std::chrono::steady_clock;

inline int milliseconds_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

class ToolProcess final {
 public:
  // Starts the tool with the arguments and the test's environment (BELLWICK_DEVICE included).
  explicit ToolProcess(const std::vector<std::string>& arguments) {
    std::string tool = BELLWICK_DEVICE_TOOL;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{tool.data()};
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (pid_ > 0) pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  }

  ~ToolProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int descriptor : {out_, err_, pidfd_})
      if (descriptor >= 0) close(descriptor);
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool started() const { return pid_ > 0 && pidfd_ >= 0; }
  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

  // Reads output until stdout holds a line containing `text`; false when none came in time.
  bool wait_for_line(const std::string& text, std::chrono::milliseconds limit) {
    return wait_for_line_in(out_text_, text, limit);
  }

  // The same for a line of stderr.
  bool wait_for_error_line(const std::string& text, std::chrono::milliseconds limit) {
    return wait_for_line_in(err_text_, text, limit);
  }

  // Waits for the end; the exit status, or -1 when it did not end in time or ended by a signal.
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto deadline = Clock::now() + limit;
    while (status_ == kRunning)
      if (!step(deadline, true)) return -1;
    // Programs the tool started may still hold the pipes open: take what is there, without waiting.
    while (step(Clock::now(), false)) {
    }
    return status_ == kSignalled ? -1 : status_;
  }

  int stop(int signal) {
    if (status_ == kRunning) kill(pid_, signal);
    return wait();
  }

 private:
  static constexpr int kRunning = -2;
  static constexpr int kSignalled = -3;

  // Reads output until `taken`, the text of stdout or of stderr that each step adds to, holds a
  // line containing `text`.
  bool wait_for_line_in(const std::string& taken, const std::string& text, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    for (;;) {
      for (std::size_t start = 0, end; (end = taken.find('\n', start)) != std::string::npos; start = end + 1)
        if (taken.substr(start, end - start).find(text) != std::string::npos) return true;
      if (!step(deadline, false)) return false;
    }
  }

  // Waits until the deadline for output (and, with `watch_end`, for the end of the process) and
  // takes it in; false when nothing came.
  bool step(Clock::time_point deadline, bool watch_end) {
    pollfd ends[3] = {{out_open_ ? out_ : -1, POLLIN, 0},
                      {err_open_ ? err_ : -1, POLLIN, 0},
                      {watch_end && status_ == kRunning ? pidfd_ : -1, POLLIN, 0}};
    if (poll(ends, 3, milliseconds_left(deadline)) <= 0) return false;
    std::string* texts[2] = {&out_text_, &err_text_};
    bool* open[2] = {&out_open_, &err_open_};
    for (int i = 0; i < 2; ++i) {
      if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
      if (got > 0)
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      else
        *open[i] = false;
    }
    if (ends[2].revents & POLLIN) {
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalled;
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int pidfd_ = -1;
  bool out_open_ = true;
  bool err_open_ = true;
  int status_ = kRunning;
  std::string out_text_;
  std::string err_text_;
};

struct Outcome {
  int status = -1;  // -1: did not end within five seconds, or ended by a signal
  std::string out;
  std::string err;
};

// Runs the tool to its end.
inline Outcome run_tool(const std::vector<std::string>& arguments) {
  ToolProcess tool(arguments);
  Outcome outcome;
  if (!tool.started()) return outcome;
  outcome.status = tool.wait();
  outcome.out = tool.out();
  outcome.err = tool.err();
  return outcome;
}

}  // namespace tool_process
