// Serves: CreateProcessW, ShellExecuteEx, OpenProcess, TerminateProcess, GetExitCodeProcess,
// ExitProcess, and waiting on a process handle (signalled once the process has ended).
// A process that is not a child is watched through a pidfd, taken before its identity (pid
// and start time, as the window table records it) is checked, so a reused pid is never
// mistaken for it.
// A device program is a device file, normally a symbolic link to a host executable: the one
// place where a link is followed. The folders on the way are not (a program behind a
// linked folder is refused with ERROR_ACCESS_DENIED). It runs with the command line as its
// only argument and with BELLWICK_DEVICE and BELLWICK_MODULE (its device path) in its
// environment, and the start variables of that start alone (Processes.h). Every child is
// reaped by a thread of its own, so none is left as a zombie whether or not its handle is kept.
// Not supported: ShellExecuteEx verbs other than "open", documents (only programs start),
// the working folder, creation flags, startup information, environment blocks and
// handle inheritance (all ignored); ending a process that is not a child. A child killed by a signal other than
// TerminateProcess reports 128 + the signal number as its exit code.
#include "platform/kernel/Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/DeviceFiles.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/ProcessIdentity.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/LaunchRecorder.h"
#include "platform/window/WindowTable.h"
#include "win32/kernel.h"
#include "win32/shell.h"

extern char** environ;

namespace platform::kernel {
namespace {

// The exit code of a child whose status was taken by someone else's waitpid.
constexpr DWORD unknown_exit_code = 0xFFFFFFFF;

class ProcessObject final : public KernelObject {
 public:
  // pid 0: a program the launch recorder did not start; it has already ended with 0.
  explicit ProcessObject(pid_t pid) : pid_(pid), exited_(pid == 0), exit_code_(0) {}

  DWORD wait(DWORD milliseconds) override {
    std::unique_lock lock(mutex_);
    auto ended = [this] { return exited_; };
    if (milliseconds == INFINITE) {
      changed_.wait(lock, ended);
      return WAIT_OBJECT_0;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return changed_.wait_until(lock, deadline, ended) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  pid_t pid() const { return pid_; }

  bool running() {
    std::lock_guard lock(mutex_);
    return !exited_;
  }

  DWORD exit_code() {
    std::lock_guard lock(mutex_);
    return exited_ ? exit_code_ : STILL_ACTIVE;
  }

  bool terminate(UINT code) {
    std::lock_guard lock(mutex_);
    // The child is reaped only under this lock, so its pid cannot belong to another
    // process here.
    if (exited_) return false;
    terminate_code_ = code;
    kill(pid_, SIGKILL);
    return true;
  }

  // Runs on the reaper thread.
  void reap() {
    siginfo_t info;
    while (waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    int status = 0;
    pid_t reaped;
    do {
      reaped = waitpid(pid_, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != pid_)
      exit_code_ = terminate_code_.value_or(unknown_exit_code);
    else if (WIFEXITED(status))
      exit_code_ = static_cast<DWORD>(WEXITSTATUS(status));
    else if (terminate_code_)
      exit_code_ = *terminate_code_;
    else
      exit_code_ = static_cast<DWORD>(128 + WTERMSIG(status));
    exited_ = true;
    changed_.notify_all();
  }

 private:
  const pid_t pid_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool exited_;
  DWORD exit_code_;
  std::optional<UINT> terminate_code_;
};

// The primary thread of a started process: waitable, ends with the process.
class PrimaryThreadObject final : public KernelObject {
 public:
  explicit PrimaryThreadObject(std::shared_ptr<ProcessObject> process) : process_(std::move(process)) {}
  DWORD wait(DWORD milliseconds) override { return process_->wait(milliseconds); }

 private:
  std::shared_ptr<ProcessObject> process_;
};

// A live process of the device that this one did not start.
class ForeignProcessObject final : public KernelObject {
 public:
  explicit ForeignProcessObject(Descriptor pidfd) : pidfd_(std::move(pidfd)) {}

  DWORD wait(DWORD milliseconds) override {
    // poll counts in int milliseconds: a longer wait is taken in steps.
    for (;;) {
      int step = milliseconds == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(milliseconds, INT_MAX));
      auto started = std::chrono::steady_clock::now();
      pollfd watched{pidfd_.get(), POLLIN, 0};
      int ready = poll(&watched, 1, step);
      if (ready > 0) return WAIT_OBJECT_0;
      if (ready < 0 && errno != EINTR) return WAIT_FAILED;
      if (milliseconds == INFINITE) continue;
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      DWORD used = static_cast<DWORD>(std::min<std::int64_t>(spent.count(), milliseconds));
      if (ready == 0 && used >= milliseconds) return WAIT_TIMEOUT;
      milliseconds -= used;
    }
  }

  DWORD exit_code() { return wait(0) == WAIT_OBJECT_0 ? unknown_exit_code : STILL_ACTIVE; }

 private:
  Descriptor pidfd_;
};

// The children started by this process that may still be opened by id.
std::mutex children_mutex;
std::map<pid_t, std::weak_ptr<ProcessObject>> children;

void remember_child(const std::shared_ptr<ProcessObject>& process) {
  std::lock_guard lock(children_mutex);
  std::erase_if(children, [](const auto& entry) { return entry.second.expired(); });
  children[process->pid()] = process;
}

std::shared_ptr<ProcessObject> child_with_id(pid_t pid) {
  std::lock_guard lock(children_mutex);
  auto found = children.find(pid);
  std::shared_ptr<ProcessObject> child = found == children.end() ? nullptr : found->second.lock();
  // An ended child's id may already be another process's.
  return child && child->running() ? child : nullptr;
}

// A live process of the device with that id that is not a child: this process, or one with a
// window in the device's window table.
std::shared_ptr<ForeignProcessObject> open_foreign(pid_t pid) {
  std::optional<ProcessId> identity;
  if (pid == getpid()) {
    identity = this_process();
  } else {
    for (const window::WindowRecord& record : window::table::list())
      if (record.process.pid == pid) identity = record.process;
  }
  if (!identity) return nullptr;
  Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.get() < 0) return nullptr;
  // Checked after the pidfd was taken: a process that ended and left its id to another
  // is refused rather than watched in place of the one the caller meant.
  if (pid != getpid() && !is_alive(*identity)) return nullptr;
  return std::make_shared<ForeignProcessObject>(std::move(pidfd));
}

void* reaper_entry(void* argument) {
  std::unique_ptr<std::shared_ptr<ProcessObject>> process(static_cast<std::shared_ptr<ProcessObject>*>(argument));
  (*process)->reap();
  return nullptr;
}

bool start_reaper(const std::shared_ptr<ProcessObject>& process) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* argument = new std::shared_ptr<ProcessObject>(process);
  pthread_t thread;
  int failure = pthread_create(&thread, &attributes, reaper_entry, argument);
  pthread_attr_destroy(&attributes);
  if (failure == 0) return true;
  delete argument;
  return false;
}

// The environment inherited, without the start variables this process was given, with the
// device, the program's module path and the start variables of this start set.
std::vector<std::string> child_environment(const std::u16string& module, const std::vector<std::string>& start) {
  std::vector<std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view variable(*entry);
    if (variable.starts_with("BELLWICK_DEVICE=") || variable.starts_with("BELLWICK_MODULE=") ||
        variable.starts_with(kStartVariablePrefix))
      continue;
    variables.emplace_back(variable);
  }
  variables.push_back("BELLWICK_DEVICE=" + device::root().string());
  variables.push_back("BELLWICK_MODULE=" + utf16_to_utf8(module));
  for (const std::string& variable : start)
    if (variable.starts_with(kStartVariablePrefix) && variable.find('=') != std::string::npos)
      variables.push_back(variable);
  return variables;
}

std::shared_ptr<ProcessObject> start_program(std::u16string_view program, std::u16string_view command_line,
                                             const std::vector<std::string>& start_variables) {
  std::optional<DeviceLocation> at = locate(program);
  if (!at) {
    if (GetLastError() != ERROR_ACCESS_DENIED) SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  struct stat status;
  const int folder = at->folder.get();
  if (fstatat(folder, at->name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode) ||
      faccessat(folder, at->name.c_str(), X_OK, 0) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::u16string module = device_path_of(at->host).value_or(std::u16string(program));
  if (!testing::LaunchRecorder::record(module, command_line)) return std::make_shared<ProcessObject>(0);

  std::string file = at->host.string();
  std::string argument = utf16_to_utf8(command_line);
  std::vector<char*> argv = {file.data(), argument.data(), nullptr};
  std::vector<std::string> variables = child_environment(module, start_variables);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // The child starts with no blocked signals and default handling of the signals a
  // parent commonly ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int failure = posix_spawn(&pid, file.c_str(), nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) {
    SetLastError(failure == ENOMEM || failure == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto process = std::make_shared<ProcessObject>(pid);
  if (!start_reaper(process)) {
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  remember_child(process);
  return process;
}

bool is_open_verb(LPCWSTR verb) {
  if (!verb) return true;
  std::u16string_view text(verb);
  static constexpr std::u16string_view open = u"open";
  if (text.size() != open.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
    if (unit != open[i]) return false;
  }
  return true;
}

}  // namespace
}  // namespace platform::kernel

using platform::kernel::ForeignProcessObject;
using platform::kernel::ProcessObject;

BOOL platform::kernel::create_process_with(LPCWSTR applicationName, LPCWSTR commandLine,
                                           const std::vector<std::string>& start_variables,
                                           LPPROCESS_INFORMATION processInformation) {
  if (!applicationName || !*applicationName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto process = start_program(applicationName, commandLine ? commandLine : u"", start_variables);
  if (!process) return FALSE;
  if (processInformation) {
    processInformation->hProcess = platform::kernel::add_handle(process);
    processInformation->hThread =
        platform::kernel::add_handle(std::make_shared<platform::kernel::PrimaryThreadObject>(process));
    // The host gives a process's first thread the process's own id.
    processInformation->dwProcessId = static_cast<DWORD>(process->pid());
    processInformation->dwThreadId = static_cast<DWORD>(process->pid());
  }
  return TRUE;
}

BOOL CreateProcessW(LPCWSTR applicationName, LPCWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION processInformation) {
  return platform::kernel::create_process_with(applicationName, commandLine, {}, processInformation);
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  if (!platform::kernel::is_open_verb(info->lpVerb)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!info->lpFile || !*info->lpFile) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  auto process = platform::kernel::start_program(info->lpFile, info->lpParameters ? info->lpParameters : u"", {});
  if (!process) return FALSE;
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = platform::kernel::add_handle(process);
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  const auto pid = static_cast<pid_t>(processId);
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto child = platform::kernel::child_with_id(pid)) return platform::kernel::add_handle(child);
  auto foreign = platform::kernel::open_foreign(pid);
  if (!foreign) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::kernel::add_handle(foreign);
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  // The device ends the calling process at once: no destructors, no exit handlers.
  if (process == GetCurrentProcess()) _exit(static_cast<int>(exitCode));
  auto object = platform::kernel::find_handle_as<ProcessObject>(process);
  if (!object && platform::kernel::find_handle_as<ForeignProcessObject>(process)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->terminate(exitCode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // it has already ended
    return FALSE;
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process == GetCurrentProcess()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  if (auto foreign = platform::kernel::find_handle_as<ForeignProcessObject>(process)) {
    *exitCode = foreign->exit_code();
    return TRUE;
  }
  auto object = platform::kernel::find_handle_as<ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->exit_code();
  return TRUE;
}

void ExitProcess(UINT exitCode) {
  // Other threads may still run, so static destructors would pull objects from under
  // them; only buffered output is written out.
  std::fflush(nullptr);
  _exit(static_cast<int>(exitCode));
}
