/*
 * Runs a program with its standard input and output on pipes and bounds its waits with a
 * steady_clock deadline. read_more polls the output pipe and appends to pending_, from which
 * read_line cuts lines and read_to_end takes everything. Writes are nonblocking and wait through
 * poll. wait_exit reaps the child once and stores its status for later calls and for the
 * destructor.
 */
#include "platform/testing/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace platform::testing {

namespace {

using Clock = std::chrono::steady_clock;

// What is left until `deadline` in whole milliseconds, never below 0, as poll takes it.
int milliseconds_until(Clock::time_point deadline) {
  // Truncates toward zero; a passed deadline gives 0 rather than a negative value, which poll
  // would take as waiting without end.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes; looks once even when it has passed.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd ready{fd, events, 0};
    int result = ::poll(&ready, 1, milliseconds_until(deadline));
    if (result > 0) return true;
    // After EINTR, poll runs again with the time left recomputed; a timeout or any other error
    // counts as not ready.
    if (result == 0 || errno != EINTR) return false;
  }
}

}  // namespace

std::vector<std::string> inherited_environment(std::string_view except) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable(*entry);
    // Only the exact name is skipped: with except "PATH", "PATH=/bin" goes but "PATHS=x" stays,
    // since the character after the name must be '='; the size check keeps that index in range.
    if (!except.empty() && variable.size() > except.size() && variable.starts_with(except) &&
        variable[except.size()] == '=')
      continue;
    result.emplace_back(variable);
  }
  return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  if (arguments.empty()) return;
  int input[2], output[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; the dup2 copies on its standard
  // input and output survive the exec.
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::vector<char*> argv, envp;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  // argv[0] is used as the path itself, without a search of PATH; on failure pid_ is -1, so
  // started() is false.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  input_ = input[1];
  output_ = output[0];
  // Writes wait through poll, so a child that stops reading cannot block the test.
  ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
  // The descriptor becomes readable when the child exits; -1, where the call is unavailable,
  // selects the polling branch of wait_exit.
  if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {input_, output_, pidfd_})
    if (fd >= 0) ::close(fd);
}

ChildProcess::Read ChildProcess::read_more(Clock::time_point deadline) {
  for (;;) {
    if (!wait_ready(output_, POLLIN, deadline)) return Read::timeout;
    char buffer[256];
    ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // 0 means end of output, with every writer gone; any other read error is treated as the end
    // too.
    if (count <= 0) return Read::end;
    pending_.append(buffer, static_cast<std::size_t>(count));
    return Read::data;
  }
}

std::string ChildProcess::read_line(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Lines end at '\n' only, so a '\r' before it stays in the line.
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    // On timeout or end, a partial line stays in pending_, where read_to_end can still take it.
    if (read_more(deadline) != Read::data) return {};
  }
}

std::optional<std::string> ChildProcess::read_to_end(std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    switch (read_more(deadline)) {
      case Read::data:
        break;
      case Read::end:
        // Returns what read_line left buffered together with the rest, and empties the buffer.
        return std::exchange(pending_, {});
      case Read::timeout:
        return std::nullopt;
    }
  }
}

bool ChildProcess::write_input(std::string_view text, std::chrono::milliseconds timeout) {
  if (input_ < 0) return false;
  // A child that has gone leaves the pipe without a reader: the write then fails with EPIPE
  // instead of the signal ending the whole test binary.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  Clock::time_point deadline = Clock::now() + timeout;
  bool broken = false;
  while (!text.empty()) {
    ssize_t count = ::write(input_, text.data(), text.size());
    if (count > 0) {
      text.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EAGAIN) {
      // EAGAIN means the pipe is full: wait for room until the deadline, then stop with text left.
      if (!wait_ready(input_, POLLOUT, deadline)) break;
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      broken = count < 0 && errno == EPIPE;
      break;
    }
  }
  // The SIGPIPE raised while blocked stays pending; taking it here with a zero timeout keeps it
  // from arriving when the old mask is restored, unless the thread had blocked it before.
  if (broken && !sigismember(&previous, SIGPIPE)) {
    timespec now{};
    sigtimedwait(&pipe_signal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return text.empty();
}

void ChildProcess::close_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ChildProcess::kill() {
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

bool ChildProcess::wait_exit(int* status, std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return false;
  if (reaped_) {
    if (status) *status = status_;
    return true;
  }
  Clock::time_point deadline = Clock::now() + timeout;
  int result = 0;
  if (pidfd_ >= 0) {
    // Once the descriptor is readable the child has ended, so the blocking waitpid returns at
    // once.
    if (!wait_ready(pidfd_, POLLIN, deadline) || ::waitpid(pid_, &result, 0) != pid_) return false;
  } else {
    // Without a process descriptor (an older kernel) the child is looked at every few milliseconds.
    for (;;) {
      pid_t done = ::waitpid(pid_, &result, WNOHANG);
      if (done == pid_) break;
      if (done < 0 || milliseconds_until(deadline) == 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  reaped_ = true;
  status_ = result;
  if (status) *status = result;
  return true;
}

std::optional<int> ChildProcess::exit_code(std::chrono::milliseconds timeout) {
  int status = 0;
  // A child ended by a signal, kill() included, has no exit code.
  if (!wait_exit(&status, timeout) || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::optional<std::string> run_for_output(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment,
                                          std::chrono::milliseconds timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  ChildProcess child(arguments, environment);
  if (!child.started()) return std::nullopt;
  child.close_input();
  std::optional<std::string> output = child.read_to_end(timeout);
  int status = 0;
  // Reading may use most of the timeout, and the exit wait gets only what is left: with 5000 ms
  // and 4990 ms spent reading, it has 10 ms.
  auto left = std::chrono::milliseconds(milliseconds_until(deadline));
  if (!output || !child.wait_exit(&status, left) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace platform::testing
