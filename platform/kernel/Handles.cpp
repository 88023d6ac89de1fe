// Serves: CloseHandle, WaitForSingleObject (dispatch to the object), GetLastError,
// SetLastError.
#include "platform/kernel/Handles.h"

#include <mutex>
#include <unordered_map>

#include "win32/kernel.h"

namespace platform::kernel {
namespace {

// mutex guards both the map and next.
struct Table {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Values go 0x100, 0x104 and so on. So a handle is never 0 or -1, and a closed value is not
  // reissued by the calls that follow.
  std::uintptr_t next = 0x100;
};

Table& table() {
  static Table* instance = new Table;  // never destroyed: threads may close handles at exit
  return *instance;
}

// Each thread keeps its own last error.
thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

// Objects that cannot be waited on keep this default and fail the wait.
DWORD KernelObject::wait(DWORD) { return WAIT_FAILED; }

HANDLE add_handle(std::shared_ptr<KernelObject> object) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> find_handle(HANDLE handle) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto found = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  // The caller gets its own reference, so the object outlives a CloseHandle made meanwhile on
  // another thread.
  return found == t.objects.end() ? nullptr : found->second;
}

bool remove_handle(HANDLE handle) {
  // Declared before the lock_guard, so it is destroyed after the lock is released, and the
  // object's destructor never runs under the table's mutex.
  std::shared_ptr<KernelObject> object;  // released outside the lock
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto found = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == t.objects.end()) return false;
  object = std::move(found->second);
  t.objects.erase(found);
  return true;
}

}  // namespace platform::kernel

DWORD GetLastError() { return platform::kernel::last_error; }
void SetLastError(DWORD error) { platform::kernel::last_error = error; }

BOOL CloseHandle(HANDLE object) {
  if (!platform::kernel::remove_handle(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  auto found = platform::kernel::find_handle(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // The wait runs outside the table lock, so other handles stay usable while it blocks.
  return found->wait(milliseconds);
}
