// What the path, file, find and process services share about the device's folders on the
// host. Every device path is resolved beneath fs/ one name at a time, each relative to the
// folder opened before it and never through a symbolic link, so nothing a device program
// names can lead outside the device folder. fs/ itself may lie behind host links.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/types.h"

namespace platform::kernel {

// Owns a host file descriptor.
class Descriptor final {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// False for a host name the device cannot hold: one with \ : * ? " < > |, a control
// character, or bytes that are not UTF-8.
bool is_device_name(std::string_view host_name);

struct FolderEntry {
  std::u16string name;    // as the device sees it
  std::string host_name;  // as stored on the host
};

// The entries of an open host folder that the device can see, without "." and "..",
// sorted by name ignoring case with the exact order as tie-break, so every walk is
// repeatable. Empty when the folder cannot be read.
std::vector<FolderEntry> list_folder(int folder);

// Where a device path lies: the folder holding its last component, opened without
// following a link anywhere beneath fs/, and that component's host name in it ("." for
// the root itself). The name itself may be a link; each caller decides what that means.
struct DeviceLocation {
  Descriptor folder;
  std::string name;
  // The same place by host name, for device_path_of and for starting a program; every
  // other use goes through `folder`, which no link can redirect.
  std::filesystem::path host;
  bool in_root = false;  // `folder` is fs/ itself
};

// nullopt with the last error set: ERROR_INVALID_NAME for a path the device cannot hold,
// ERROR_PATH_NOT_FOUND when a folder on the way is missing or a file, ERROR_ACCESS_DENIED
// when one is a symbolic link or cannot be entered.
std::optional<DeviceLocation> locate(std::u16string_view device_path);
// A folder named by a device path, as the location of its own "." entry, so that its
// entries are looked up in `folder`. Fails as locate does, and with ERROR_PATH_NOT_FOUND
// (ERROR_ACCESS_DENIED for a link) when the path names no folder.
std::optional<DeviceLocation> locate_folder(std::u16string_view device_path);

struct HostFileInfo {
  DWORD attributes = 0;
  std::uint64_t size = 0;
  FILETIME creation{};
  FILETIME last_access{};
  FILETIME last_write{};
};

// Attributes, size and times of an entry of a device folder. A symbolic link is described
// as itself, never followed: a read-only file of no size, since the device can neither
// read nor change it. False with the last error set (2) when the entry does not exist.
bool entry_info(int folder, const std::string& name, bool in_root, HostFileInfo& info);

}  // namespace platform::kernel
