// Serves: FindFirstFileW, FindNextFileW, FindClose.
// The folder part of a pattern is resolved like any device path; its last component is a
// wildcard ('*', '?') matched ignoring case, or a plain name that finds at most that one
// entry. Entries come sorted ignoring case and never include "." or "..".
// A link in a listed folder is listed as the read-only file it is to the device; a folder
// behind a link cannot be listed or searched (ERROR_ACCESS_DENIED).
// Not supported: the DOS wildcards < > " and searches for a folder's own name with a
// trailing separator ("\Windows\" finds nothing, as on the device).
#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/kernel/DeviceFiles.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/Utf.h"
#include "win32/kernel.h"

namespace platform::kernel {
namespace {

void fill(WIN32_FIND_DATAW& data, std::u16string_view name, const HostFileInfo& info) {
  data = WIN32_FIND_DATAW{};
  data.dwFileAttributes = info.attributes;
  data.ftCreationTime = info.creation;
  data.ftLastAccessTime = info.last_access;
  data.ftLastWriteTime = info.last_write;
  data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(info.size);
  std::size_t length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
  // Never cut a surrogate pair in half.
  if (length < name.size() && length > 0 && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) --length;
  std::copy_n(name.begin(), length, data.cFileName);
  data.cFileName[length] = u'\0';
}

class FindSearch final : public KernelObject {
 public:
  FindSearch(DeviceLocation folder, std::vector<FolderEntry> entries)
      : folder_(std::move(folder)), entries_(std::move(entries)) {}

  // The next entry that still exists; false at the end.
  bool next(WIN32_FIND_DATAW& data) {
    std::lock_guard lock(mutex_);
    while (next_ < entries_.size()) {
      const FolderEntry& entry = entries_[next_++];
      HostFileInfo info;
      // Skipped when removed since the search began.
      if (!entry_info(folder_.folder.get(), entry.host_name, folder_.in_root, info)) continue;
      fill(data, entry.name, info);
      return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
  DeviceLocation folder_;
  std::vector<FolderEntry> entries_;
  std::size_t next_ = 0;
};

bool has_wildcard(std::u16string_view name) { return name.find_first_of(u"*?") != std::u16string_view::npos; }

bool is_valid_pattern(std::u16string_view name) {
  return std::none_of(name.begin(), name.end(), [](char16_t c) {
    return c < 0x20 || c == u':' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
  });
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace platform::kernel

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  using namespace platform::kernel;
  if (!pattern || !data) return fail(ERROR_INVALID_PARAMETER);
  std::u16string_view text(pattern);
  std::size_t separator = text.find_last_of(u"\\/");
  std::u16string_view folder_part = separator == std::u16string_view::npos ? u"" : text.substr(0, separator + 1);
  std::u16string_view name = separator == std::u16string_view::npos ? text : text.substr(separator + 1);
  if (name.empty() || name == u"." || name == u"..") return fail(ERROR_FILE_NOT_FOUND);
  if (!is_valid_pattern(name)) return fail(ERROR_INVALID_NAME);
  std::vector<FolderEntry> entries;
  std::optional<DeviceLocation> folder;
  if (has_wildcard(name)) {
    folder = locate_folder(folder_part);
    if (!folder) return INVALID_HANDLE_VALUE;
    for (FolderEntry& entry : list_folder(folder->folder.get()))
      if (wildcard_match(name, entry.name)) entries.push_back(std::move(entry));
  } else {
    // A plain name is looked up as every other path is, so it finds what an open would.
    folder = locate(text);
    if (!folder) return INVALID_HANDLE_VALUE;
    entries.push_back({platform::utf8_to_utf16(folder->name), folder->name});
  }
  auto search = std::make_shared<FindSearch>(std::move(*folder), std::move(entries));
  if (!search->next(*data)) return fail(ERROR_FILE_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  return add_handle(std::move(search));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  using namespace platform::kernel;
  auto search = find_handle_as<FindSearch>(find);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!search->next(*data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  using namespace platform::kernel;
  if (!find_handle_as<FindSearch>(find) || !remove_handle(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
