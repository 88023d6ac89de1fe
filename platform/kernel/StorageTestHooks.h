// Test hook of the file family: a device whose storage is full, for every process of the
// device at once (the state lies in the device folder), beside the real file system.
#pragma once

namespace platform::kernel::testing {

// From now on the device's file system takes no more data, as a full device: WriteFile of
// any bytes, CopyFileW of a file that is not empty and SetEndOfFile that lengthens a file
// fail with ERROR_DISK_FULL and change nothing. Creating, reading, renaming and deleting go on
// working. False when the state could not be changed.
bool set_storage_full(bool full);

}  // namespace platform::kernel::testing
