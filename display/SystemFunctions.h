// Functions of the platform's libraries that the display layer binds by name at run time,
// each replaced by a harmless fallback when its library or the function is missing.
#pragma once

#include "win32/win32.h"

namespace display {

using AllKeysFunction = BOOL (*)(BOOL all_keys);
using FullScreenFunction = BOOL (*)(HWND window, DWORD state);

// SHFullScreen states: hide (or show) the task bar, the input-panel button and the start icon.
constexpr DWORD FULL_SCREEN_HIDE = 0x2A;
constexpr DWORD FULL_SCREEN_SHOW = 0x15;

struct SystemFunctions {
  AllKeysFunction AllKeys;          // "coredll.dll"
  FullScreenFunction SHFullScreen;  // "aygshell.dll"
};

// Finds an exported function of a platform library by the library's file name and the
// function's name; none when either is missing.
using FunctionLookup = void* (*)(const char16_t* library, const char* name);

// Bound on first use through the lookup in force.
const SystemFunctions& system_functions();
// Installs the lookup used from now on (none: every function falls back) and binds again on
// the next use. The fallbacks' stored state is cleared.
void set_function_lookup(FunctionLookup lookup);

}  // namespace display
