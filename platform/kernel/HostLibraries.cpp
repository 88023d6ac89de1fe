// Serves: the host shared libraries behind LoadLibraryW, LoadLibraryExW, GetProcAddressW and
// FreeLibrary (the emulated system and resource libraries answer first, in device/ and shell/).
// Like a program, a library is a device file that may be a symbolic link to the host file,
// followed only here; the folders on the way are not (ERROR_ACCESS_DENIED).
// Not supported: exports by ordinal (each has a fixed name), thread attach and detach calls,
// and loading a library as data only.
#include "platform/kernel/HostLibraries.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/DeviceFiles.h"
#include "platform/kernel/Utf.h"
#include "win32/display.h"
#include "win32/kernel.h"
#include "win32/resources.h"

namespace platform::kernel {
namespace {

using EntryFunction = BOOL (*)(HMODULE module, DWORD reason, LPVOID reserved);

struct Loaded {
  void* host = nullptr;  // the dlopen handle
  unsigned count = 0;
  EntryFunction entry = nullptr;
};

// The device's loader lock: attach and detach run under it, and may themselves load and
// free libraries on the same thread.
std::recursive_mutex loader_mutex;

// By module handle, which is the dlopen handle: one per library however it was named.
std::map<HMODULE, Loaded>& loaded() {
  static auto* table = new std::map<HMODULE, Loaded>;  // never destroyed: libraries may be freed at exit
  return *table;
}

bool has_separator(std::u16string_view name) { return name.find_first_of(u"\\/") != std::u16string_view::npos; }

// The folder of the calling program's device path, with its trailing separator; empty when
// the path is unknown.
std::u16string program_folder() {
  std::vector<WCHAR> buffer(1024);
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) == buffer.size())
    buffer.resize(buffer.size() * 2);
  std::u16string path(buffer.data(), length);
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The places a name is looked for, in order.
std::vector<std::u16string> candidates(std::u16string_view file_name) {
  std::u16string name(file_name);
  std::size_t last = name.find_last_of(u"\\/");
  if (name.find(u'.', last == std::u16string::npos ? 0 : last + 1) == std::u16string::npos) name += u".dll";
  if (has_separator(name)) return {name};
  std::vector<std::u16string> places;
  if (std::u16string folder = program_folder(); !folder.empty()) places.push_back(folder + name);
  places.push_back(u"\\Windows\\" + name);
  return places;
}

// The host file of a device path when it is a regular file (through a final link); the
// last error says why not.
std::optional<std::filesystem::path> host_file(const std::u16string& device_path) {
  std::optional<DeviceLocation> at = locate(device_path);
  if (!at) {
    if (GetLastError() != ERROR_ACCESS_DENIED) SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  struct stat status {};
  if (fstatat(at->folder.get(), at->name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
  }
  std::error_code ignored;
  return std::filesystem::absolute(at->host, ignored);
}

// True when `address` lies in the library itself rather than in one it imports.
bool defined_in(void* host, void* address) {
  link_map* library = nullptr;
  if (dlinfo(host, RTLD_DI_LINKMAP, &library) != 0 || !library) return false;
  Dl_info info{};
  link_map* owner = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || !owner) return false;
  return owner == library;
}

void* own_symbol(void* host, const char* name) {
  dlerror();
  void* address = dlsym(host, name);
  return address && defined_in(host, address) ? address : nullptr;
}

}  // namespace

HMODULE load_host_library(std::u16string_view file_name, bool as_data) {
  std::optional<std::filesystem::path> file;
  for (const std::u16string& candidate : candidates(file_name)) {
    file = host_file(candidate);
    if (file || GetLastError() == ERROR_ACCESS_DENIED) break;
  }
  if (!file) return nullptr;
  if (as_data) {
    // A host library has no resources to read, and its code must not run unasked.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::lock_guard lock(loader_mutex);
  void* host = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!host) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto module = static_cast<HMODULE>(host);
  Loaded& library = loaded()[module];
  if (library.count++ > 0) return module;
  library.host = host;
  library.entry = reinterpret_cast<EntryFunction>(own_symbol(host, "DllMain"));
  if (library.entry && !library.entry(module, DLL_PROCESS_ATTACH, nullptr)) {
    // A refused attach unloads the library without the detach call.
    loaded().erase(module);
    dlclose(host);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return module;
}

bool free_host_library(HMODULE module) {
  std::lock_guard lock(loader_mutex);
  auto found = loaded().find(module);
  if (found == loaded().end()) return false;
  void* host = found->second.host;
  if (--found->second.count == 0) {
    EntryFunction entry = found->second.entry;
    loaded().erase(found);
    if (entry) entry(module, DLL_PROCESS_DETACH, nullptr);
  }
  dlclose(host);
  return true;
}

bool is_host_library(HMODULE module) {
  std::lock_guard lock(loader_mutex);
  return loaded().contains(module);
}

void* host_library_export(HMODULE module, std::u16string_view name) {
  std::lock_guard lock(loader_mutex);
  auto found = loaded().find(module);
  if (found == loaded().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* address = own_symbol(found->second.host, utf16_to_utf8(name).c_str());
  if (!address) SetLastError(ERROR_PROC_NOT_FOUND);
  return address;
}

}  // namespace platform::kernel
