// What the path, file and find services share about the device's folders on the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace platform::kernel {

// False for a host name the device cannot hold: one with \ : * ? " < > |, a control
// character, or bytes that are not UTF-8.
bool is_device_name(std::string_view host_name);

struct FolderEntry {
  std::u16string name;    // as the device sees it
  std::string host_name;  // as stored on the host
};

// The entries of a host folder that the device can see, without "." and "..", sorted by
// name ignoring case with the exact order as tie-break, so every walk is repeatable.
// Empty when the folder cannot be read.
std::vector<FolderEntry> list_folder(const std::filesystem::path& folder);

struct HostFileInfo {
  DWORD attributes = 0;
  std::uint64_t size = 0;
  FILETIME creation{};
  FILETIME last_access{};
  FILETIME last_write{};
};

// Attributes, size and times of a host file or folder (symbolic links followed); false
// with the last error set (2 or 3) when it does not exist.
bool host_file_info(const std::filesystem::path& host, HostFileInfo& info);

}  // namespace platform::kernel
