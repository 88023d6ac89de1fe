// Program resources (icons, bitmaps, menu-bar templates) and resource-only libraries.
// A program registers its resource table for its module handle at start-up
// (platform/shell/Resources.h); the device's own "tapres.dll" is built in.
// Implemented in platform/shell.
#pragma once

#include "win32/gdi.h"
#include "win32/window.h"

// A resource named by number travels in place of a name pointer, below 0x10000.
inline LPWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

// A module without a resource table, or a picture that does not decode.
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;

// Resources named by text are not served; a missing one fails with
// ERROR_RESOURCE_NAME_NOT_FOUND. The icon stays the module's: it is never destroyed.
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
// A new bitmap at the device's depth, for the caller to delete.
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);

// The built-in resource library "tapres.dll" (in any case, with or without a folder), the
// emulated system libraries of win32/display.h, and the device's host libraries: a device
// file that is a host shared library, a bare name looked for in the program's folder and
// then in \Windows (see platform/kernel/HostLibraries.h). A missing one fails with
// ERROR_MOD_NOT_FOUND; a host library asked for as data only with ERROR_NOT_SUPPORTED.
// Every load needs its FreeLibrary.
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
BOOL FreeLibrary(HMODULE module);
