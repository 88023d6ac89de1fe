// The process's handle table. Every kernel object handed out as a HANDLE lives here,
// so a stale or foreign handle is refused instead of crashing.
#pragma once

#include <memory>

#include "win32/types.h"

namespace platform::kernel {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // WaitForSingleObject on this object: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
  virtual DWORD wait(DWORD milliseconds);
};

// Registers the object and returns its new handle (never NULL or INVALID_HANDLE_VALUE).
HANDLE add_handle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null when the handle is unknown.
std::shared_ptr<KernelObject> find_handle(HANDLE handle);
// Removes the handle; false when it was unknown. The object lives on while in use.
bool remove_handle(HANDLE handle);

template <class T>
std::shared_ptr<T> find_handle_as(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(find_handle(handle));
}

}  // namespace platform::kernel
