// Serves: the device's path space on the host (host_path, locate, device_path_of), name
// comparison and wildcard matching as the device's file system does them, and sorted folder
// listings. A path is walked one name at a time from fs/, each name looked up and opened
// relative to the folder before it with O_NOFOLLOW: a single name can neither climb out
// nor pass a link, so the walk needs no openat2 and holds on every kernel.
// Not supported: drive letters, UNC names and the DOS wildcards < > "; a host name the
// device cannot hold stays invisible to it; folders that are symbolic links.
#include "platform/kernel/DevicePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/DeviceFiles.h"
#include "platform/kernel/Utf.h"
#include "platform/locale/NameFold.h"
#include "win32/kernel.h"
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

// Finding a name ignoring case lists its folder, which costs ten times the stat of an exact
// name, and programs ask for the same paths in another case again and again ("\windows\..."
// for "Windows", twice a second by the home screen). An answer is kept for its folder while the
// folder's change time stays what it was when the folder was listed: every entry added,
// removed or renamed sets it anew. A listing taken within the host's time-stamp granularity
// of the folder's last change is not kept, since a change in that same tick would leave the
// time as it was.
class CaseAnswers {
 public:
  std::optional<std::string> find(const struct stat& folder, const std::u16string& folded) {
    std::lock_guard lock(mutex_);
    auto found = answers_.find(Key{folder.st_dev, folder.st_ino, folded});
    if (found == answers_.end()) return std::nullopt;
    if (!same_time(found->second.changed, folder.st_ctim)) {
      answers_.erase(found);
      return std::nullopt;
    }
    return found->second.host_name;
  }

  void keep(const struct stat& folder, std::u16string folded, std::string host_name) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    if (nanoseconds(now) - nanoseconds(folder.st_ctim) < kSettled) return;
    std::lock_guard lock(mutex_);
    if (answers_.size() >= kMostAnswers) answers_.clear();
    answers_[Key{folder.st_dev, folder.st_ino, std::move(folded)}] = Answer{std::move(host_name), folder.st_ctim};
  }

 private:
  static constexpr std::int64_t kSettled = 50'000'000;  // well above a kernel tick
  static constexpr std::size_t kMostAnswers = 256;
  struct Key {
    dev_t device;
    ino_t inode;
    std::u16string folded;
    bool operator<(const Key& other) const {
      return std::tie(device, inode, folded) < std::tie(other.device, other.inode, other.folded);
    }
  };
  struct Answer {
    std::string host_name;
    timespec changed;
  };
  static bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

  std::mutex mutex_;
  std::map<Key, Answer> answers_;
};

CaseAnswers& case_answers() {
  static auto* answers = new CaseAnswers;  // never destroyed: files are opened until the very end
  return *answers;
}

// The host name of `component` inside `folder`: the exact name when it exists, else the
// first visible name equal to it ignoring case; empty when there is none.
std::string find_in_folder(int folder, std::u16string_view component, const std::string& given) {
  struct stat status {};
  if (::fstatat(folder, given.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return given;
  if (errno != ENOENT) return {};
  struct stat folder_status {};
  const bool known_folder = ::fstat(folder, &folder_status) == 0;
  std::u16string folded = fold(component);
  if (known_folder)
    if (std::optional<std::string> kept = case_answers().find(folder_status, folded)) return *kept;
  // list_folder is sorted, so the first equal name is the one every lookup agrees on.
  for (const FolderEntry& entry : list_folder(folder))
    if (names_equal(entry.name, component)) {
      if (known_folder) case_answers().keep(folder_status, std::move(folded), entry.host_name);
      return entry.host_name;
    }
  return {};
}


// Replaces `folder` by its subfolder `name` without following a link; 0, or the errno of
// the failure with ELOOP for a link.
int enter(Descriptor& folder, const std::string& name) {
  int fd = ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    folder = Descriptor(fd);
    return 0;
  }
  int error = errno;
  struct stat status {};
  if (error == ENOTDIR && ::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode))
    return ELOOP;
  return error;
}

struct Descent {
  DeviceLocation location;
  int failure = 0;  // why a folder on the way could not be entered; 0 when none
};

// Walks a device path down from fs/. Past a folder that cannot be entered the names are
// kept as given, so the host path still says where the path would be.
std::optional<Descent> descend(std::u16string_view device_path) {
  std::optional<std::vector<std::u16string_view>> components = device_path_components(device_path);
  if (!components) return std::nullopt;
  Descent descent;
  DeviceLocation& location = descent.location;
  location.host = device::fs_root();
  location.in_root = components->size() <= 1;
  // fs/ itself may lie behind host links (a linked home folder); only what lies beneath it
  // is held to the device.
  int root = ::open(location.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0)
    descent.failure = errno;
  else
    location.folder = Descriptor(root);
  if (components->empty()) {
    location.name = ".";
    return descent;
  }
  for (std::size_t i = 0;; ++i) {
    std::u16string_view component = (*components)[i];
    std::string name = utf16_to_utf8(component);
    if (descent.failure == 0) {
      std::string found = find_in_folder(location.folder.get(), component, name);
      if (!found.empty()) name = std::move(found);
    }
    location.host /= name;
    if (i + 1 == components->size()) {
      location.name = std::move(name);
      return descent;
    }
    if (descent.failure == 0) descent.failure = enter(location.folder, name);
  }
}

DWORD walk_error(int failure) {
  return failure == ELOOP || failure == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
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

std::optional<std::vector<std::u16string_view>> device_path_components(std::u16string_view device_path) {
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
  return components;
}

bool is_device_name(std::string_view host_name) {
  if (host_name.empty()) return false;
  for (char c : host_name)
    if (is_forbidden(static_cast<unsigned char>(c))) return false;
  return utf16_to_utf8(utf8_to_utf16(host_name)) == host_name;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::vector<FolderEntry> list_folder(int folder) {
  struct Keyed {
    std::u16string folded;
    FolderEntry entry;
  };
  std::vector<Keyed> keyed;
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return {};
  }
  while (const dirent* found = ::readdir(listing)) {
    std::string host_name = found->d_name;
    if (host_name == "." || host_name == ".." || !is_device_name(host_name)) continue;
    std::u16string name = utf8_to_utf16(host_name);
    keyed.push_back({fold(name), {std::move(name), std::move(host_name)}});
  }
  ::closedir(listing);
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
  std::optional<Descent> descent = descend(device_path);
  if (!descent || descent->failure == ELOOP) return std::nullopt;
  return std::move(descent->location.host);
}

std::optional<DeviceLocation> locate(std::u16string_view device_path) {
  std::optional<Descent> descent = descend(device_path);
  if (!descent) {
    SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  if (descent->failure != 0) {
    SetLastError(walk_error(descent->failure));
    return std::nullopt;
  }
  return std::move(descent->location);
}

std::optional<DeviceLocation> locate_folder(std::u16string_view device_path) {
  std::optional<DeviceLocation> location = locate(device_path);
  if (!location) return std::nullopt;
  if (location->name != ".") {
    if (int failure = enter(location->folder, location->name)) {
      SetLastError(walk_error(failure));
      return std::nullopt;
    }
    location->name = ".";
    location->in_root = false;
  }
  return location;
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
