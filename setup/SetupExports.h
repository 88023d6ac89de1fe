// The hooks an installer calls in the setup library, exported by these names. Each answers 0:
// go on with the installation or the removal. The arguments are the installer's and are not
// used.
#pragma once

#include "win32/types.h"

extern "C" {

// Before the files are copied.
__attribute__((visibility("default"))) int Install_Init(HWND parent, BOOL first_call, BOOL previously_installed,
                                                        LPCWSTR install_folder);
// After the files were copied, with the installer's failure counts.
__attribute__((visibility("default"))) int Install_Exit(HWND parent, LPCWSTR install_folder, WORD failed_folders,
                                                        WORD failed_files, WORD failed_registry_keys,
                                                        WORD failed_registry_values, WORD failed_shortcuts);
// Before the files are removed.
__attribute__((visibility("default"))) int Uninstall_Init(HWND parent, LPCWSTR install_folder);
// After the files were removed.
__attribute__((visibility("default"))) int Uninstall_Exit(HWND parent);
}

// The hooks' types, for an installer that looks them up by name.
using InstallInitHook = int (*)(HWND, BOOL, BOOL, LPCWSTR);
using InstallExitHook = int (*)(HWND, LPCWSTR, WORD, WORD, WORD, WORD, WORD);
using UninstallInitHook = int (*)(HWND, LPCWSTR);
using UninstallExitHook = int (*)(HWND);
