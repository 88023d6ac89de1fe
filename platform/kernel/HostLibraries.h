// Code libraries of the device: a device file (normally a symbolic link placed by the
// installer) that is a host shared library. Loading one dlopens the host file; a library
// that exports "DllMain" gets the attach call after its first load and the detach call
// before its last free, as the device's loader does. What a library exports is found by
// its fixed name only: nothing the library itself imports is visible through it.
//
// A library runs inside the loading program and uses that program's platform: it carries
// none of its own, so the program that loads it exports the platform's symbols.
#pragma once

#include <string_view>

#include "win32/types.h"

namespace platform::kernel {

// The library named by `file_name`: a path with a folder is a device path (relative to the
// root); a bare name is looked for in the calling program's folder, then in \Windows. A
// name without a dot gets ".dll". Null with the last error set: ERROR_MOD_NOT_FOUND when no
// such file exists, ERROR_BAD_EXE_FORMAT when the file is no library the host can load
// (or lacks what it imports), ERROR_DLL_INIT_FAILED when its DllMain refused the attach,
// ERROR_NOT_SUPPORTED when it exists but is asked for `as_data` only.
HMODULE load_host_library(std::u16string_view file_name, bool as_data = false);
// False when `module` is no loaded host library.
bool free_host_library(HMODULE module);
bool is_host_library(HMODULE module);
// The export `name` of a loaded host library; null (last error ERROR_PROC_NOT_FOUND) when
// the library does not export it itself.
void* host_library_export(HMODULE module, std::u16string_view name);

}  // namespace platform::kernel
