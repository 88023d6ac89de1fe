#include "setup/SetupExports.h"

#include "setup/InstallerHooks.h"

namespace {

// One per load of the library, so the Smartphone answer is asked once per load.
InstallerHooks& hooks() {
  static InstallerHooks instance;
  return instance;
}

}  // namespace

int Install_Init(HWND, BOOL, BOOL, LPCWSTR) {
  hooks().install_init();
  return 0;
}

int Install_Exit(HWND, LPCWSTR, WORD, WORD, WORD, WORD, WORD) {
  hooks().install_exit();
  return 0;
}

int Uninstall_Init(HWND, LPCWSTR) {
  hooks().uninstall_init();
  return 0;
}

int Uninstall_Exit(HWND) {
  hooks().uninstall_exit();
  return 0;
}
