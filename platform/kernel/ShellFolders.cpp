// Serves: SHGetSpecialFolderLocation, SHGetPathFromIDList, from the special folders of the
// device profile. An item list here holds one item, the folder's device path, and ends with
// an empty item; it is malloc'ed, so CoTaskMemFree frees it.
// Not supported: item lists of anything other than special folders; the owner window is
// ignored.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "win32/shell.h"

namespace {

std::optional<std::u16string> folder_path(int csidl) {
  const auto& folders = platform::device::profile().special_folders;
  auto found = folders.find(csidl);
  if (found == folders.end() || found->second.empty()) return std::nullopt;
  std::u16string path = platform::utf8_to_utf16(found->second);
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

// Copies a path into a caller's MAX_PATH buffer; a path that does not fit is refused rather
// than cut, since a cut path names another folder.
BOOL copy_path(std::u16string_view text, LPWSTR path) {
  if (text.size() >= MAX_PATH) {
    path[0] = u'\0';
    return FALSE;
  }
  std::copy(text.begin(), text.end(), path);
  path[text.size()] = u'\0';
  return TRUE;
}

}  // namespace

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list) {
  if (!list) return E_FAIL;
  *list = nullptr;
  std::optional<std::u16string> path = folder_path(folder);
  if (!path) return E_FAIL;
  // One item: its size in bytes (the size field included), the path and its terminator.
  std::size_t item_bytes = sizeof(std::uint16_t) + (path->size() + 1) * sizeof(char16_t);
  if (item_bytes > 0xFFFF) return E_FAIL;
  auto* block = static_cast<unsigned char*>(std::malloc(item_bytes + sizeof(std::uint16_t)));
  if (!block) return E_FAIL;
  const auto item_size = static_cast<std::uint16_t>(item_bytes);
  const std::uint16_t end_of_list = 0;
  std::memcpy(block, &item_size, sizeof item_size);
  std::memcpy(block + sizeof item_size, path->c_str(), (path->size() + 1) * sizeof(char16_t));
  std::memcpy(block + item_bytes, &end_of_list, sizeof end_of_list);
  *list = reinterpret_cast<LPITEMIDLIST>(block);
  return S_OK;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, LPWSTR path) {
  if (!list || !path) return FALSE;
  const auto* block = reinterpret_cast<const unsigned char*>(list);
  std::uint16_t item_size = 0;
  std::memcpy(&item_size, block, sizeof item_size);
  if (item_size < sizeof item_size + sizeof(char16_t) || item_size % sizeof(char16_t) != 0) {
    path[0] = u'\0';
    return FALSE;
  }
  std::u16string text((item_size - sizeof item_size) / sizeof(char16_t) - 1, u'\0');
  std::memcpy(text.data(), block + sizeof item_size, text.size() * sizeof(char16_t));
  return copy_path(text, path);
}
