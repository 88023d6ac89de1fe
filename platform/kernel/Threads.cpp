// Serves: CreateThread, GetExitCodeThread, SetThreadPriority, GetCurrentThreadId,
// GetCurrentProcess, GetCurrentProcessId, and waiting on a thread handle (signalled once
// the body has returned).
// Not supported: CREATE_SUSPENDED (the call fails with ERROR_NOT_SUPPORTED), a chosen
// stack size (the host default is used), and host scheduling: a priority is checked
// against the device's range but never changes how the host runs the thread.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/kernel/Handles.h"
#include "platform/window/WindowSystem.h"
#include "win32/kernel.h"

namespace platform::kernel {
namespace {

class ThreadObject final : public KernelObject {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter) : start_(start), parameter_(parameter) {}

  DWORD wait(DWORD milliseconds) override {
    std::unique_lock lock(mutex_);
    if (milliseconds == INFINITE) {
      changed_.wait(lock, [this] { return finished_; });
      return WAIT_OBJECT_0;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return changed_.wait_until(lock, deadline, [this] { return finished_; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  // Runs on the new thread.
  void run();

  DWORD wait_for_id() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return id_ != 0; });
    return id_;
  }

  DWORD exit_code() {
    std::lock_guard lock(mutex_);
    return finished_ ? exit_code_ : STILL_ACTIVE;
  }

 private:
  LPTHREAD_START_ROUTINE start_ = nullptr;
  LPVOID parameter_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  DWORD id_ = 0;
  bool finished_ = false;
  DWORD exit_code_ = STILL_ACTIVE;
};

void ThreadObject::run() {
  // The queue exists before the creator learns the id, so a message it posts to the new
  // thread at once is never lost.
  platform::window::WindowSystem::get().current_queue();
  {
    std::lock_guard lock(mutex_);
    id_ = GetCurrentThreadId();
  }
  changed_.notify_all();
  DWORD code = start_(parameter_);
  {
    std::lock_guard lock(mutex_);
    exit_code_ = code;
    finished_ = true;
  }
  changed_.notify_all();
}

void* thread_entry(void* argument) {
  std::unique_ptr<std::shared_ptr<ThreadObject>> self(static_cast<std::shared_ptr<ThreadObject>*>(argument));
  (*self)->run();
  return nullptr;
}

}  // namespace
}  // namespace platform::kernel

using platform::kernel::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (creationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>(start, parameter);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto* argument = new std::shared_ptr<ThreadObject>(object);
  pthread_t thread;
  int failure = pthread_create(&thread, &attributes, platform::kernel::thread_entry, argument);
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    delete argument;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The id is the host thread id, known only once the thread runs.
  DWORD id = object->wait_for_id();
  if (threadId) *threadId = id;
  return platform::kernel::add_handle(object);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto object = platform::kernel::find_handle_as<ThreadObject>(thread);
  if (!object || !exitCode) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->exit_code();
  return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto object = platform::kernel::find_handle_as<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// The host thread id: unique among the device's live threads, never 0, and the same
// value the thread's creator was given.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
