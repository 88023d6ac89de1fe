// Serves: the device's path space on the host (host_path, device_path_of), name comparison
// and wildcard matching as the device's file system does them, and sorted folder listings.
// Not supported: drive letters, UNC names and the DOS wildcards < > "; a host name the
// device cannot hold stays invisible to it.
#include "platform/kernel/DevicePath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/DeviceFiles.h"
#include "platform/kernel/Utf.h"
#include "platform/locale/NameFold.h"
#include "win32/locale.h"

namespace platform::kernel {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

bool is_forbidden(char32_t c) {
  return c < 0x20 || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

std::u16string fold(std::u16string_view text) { return locale::fold_name(text); }

bool glob(std::u16string_view pattern, std::u16string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// A component the caller gave: must survive the trip to a host name and back.
bool is_valid_component(std::u16string_view component) {
  for (char16_t c : component)
    if (is_forbidden(c)) return false;
  return utf8_to_utf16(utf16_to_utf8(component)) == component;
}

// The host name of `component` inside `folder`: the exact name when it exists, else the
// first visible name equal to it ignoring case; empty when there is none.
std::string find_in_folder(const std::filesystem::path& folder, std::u16string_view component,
                           const std::string& given) {
  struct stat status {};
  if (lstat((folder / given).c_str(), &status) == 0) return given;
  if (errno != ENOENT) return {};
  // list_folder is sorted, so the first equal name is the one every lookup agrees on.
  for (const FolderEntry& entry : list_folder(folder))
    if (names_equal(entry.name, component)) return entry.host_name;
  return {};
}

std::optional<std::u16string> relative_device_path(const std::filesystem::path& root,
                                                   const std::filesystem::path& host) {
  std::filesystem::path relative = host.lexically_relative(root);
  if (relative.empty()) return std::nullopt;
  std::u16string result;
  for (const std::filesystem::path& element : relative) {
    const std::string& name = element.native();
    if (name.empty() || name == ".") continue;
    if (name == ".." || !is_device_name(name)) return std::nullopt;
    result += u'\\';
    result += utf8_to_utf16(name);
  }
  return result.empty() ? std::u16string(u"\\") : result;
}

}  // namespace

bool is_device_name(std::string_view host_name) {
  if (host_name.empty()) return false;
  for (char c : host_name)
    if (is_forbidden(static_cast<unsigned char>(c))) return false;
  return utf16_to_utf8(utf8_to_utf16(host_name)) == host_name;
}

std::vector<FolderEntry> list_folder(const std::filesystem::path& folder) {
  struct Keyed {
    std::u16string folded;
    FolderEntry entry;
  };
  std::vector<Keyed> keyed;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::string host_name = it->path().filename().native();
    if (!is_device_name(host_name)) continue;
    std::u16string name = utf8_to_utf16(host_name);
    keyed.push_back({fold(name), {std::move(name), std::move(host_name)}});
  }
  // Ignoring case first, then the exact text, so the order never depends on the host.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.folded != b.folded) return a.folded < b.folded;
    return a.entry.name < b.entry.name;
  });
  std::vector<FolderEntry> entries;
  entries.reserve(keyed.size());
  for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
  return entries;
}

std::optional<std::filesystem::path> host_path(std::u16string_view device_path) {
  std::vector<std::u16string_view> components;
  std::size_t start = 0;
  while (start <= device_path.size()) {
    std::size_t end = start;
    while (end < device_path.size() && !is_separator(device_path[end])) ++end;
    std::u16string_view component = device_path.substr(start, end - start);
    if (component == u"..") {
      if (components.empty()) return std::nullopt;
      components.pop_back();
    } else if (!component.empty() && component != u".") {
      if (!is_valid_component(component)) return std::nullopt;
      components.push_back(component);
    }
    start = end + 1;
  }

  std::filesystem::path result = device::fs_root();
  bool folder_exists = true;
  for (std::u16string_view component : components) {
    std::string given = utf16_to_utf8(component);
    if (folder_exists) {
      std::string found = find_in_folder(result, component, given);
      if (!found.empty()) {
        result /= found;
        continue;
      }
      folder_exists = false;  // nothing below a missing folder can exist either
    }
    result /= given;
  }
  return result;
}

std::optional<std::u16string> device_path_of(const std::filesystem::path& host) {
  std::error_code error;
  std::filesystem::path root = std::filesystem::absolute(device::fs_root(), error).lexically_normal();
  if (error) return std::nullopt;
  std::filesystem::path absolute = std::filesystem::absolute(host, error).lexically_normal();
  if (error) return std::nullopt;
  if (auto found = relative_device_path(root, absolute)) return found;
  // The same folders may be reached through symbolic links (a device root under a linked
  // home folder, /proc/self/exe fully resolved).
  std::filesystem::path canonical_root = std::filesystem::weakly_canonical(root, error);
  if (error) return std::nullopt;
  std::filesystem::path canonical_host = std::filesystem::weakly_canonical(absolute, error);
  if (error) return std::nullopt;
  return relative_device_path(canonical_root, canonical_host);
}

bool names_equal(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && fold(a) == fold(b); }

bool wildcard_match(std::u16string_view pattern, std::u16string_view name) {
  std::u16string folded_pattern = fold(pattern);
  std::u16string folded_name = fold(name);
  if (glob(folded_pattern, folded_name)) return true;
  // As on the device, a final ".*" also matches where there is no extension at all, so
  // "*.*" matches "README".
  std::u16string_view view = folded_pattern;
  return view.size() >= 2 && view.substr(view.size() - 2) == u".*" &&
         glob(view.substr(0, view.size() - 2), folded_name);
}

}  // namespace platform::kernel
