// The installer harness of install and uninstall: the setup library loaded from the device,
// its hooks called by name, and what each hook did, told by comparing what the harness can
// observe before and after it (the product's registry keys, the run-at-time and event
// registrations, the device's running programs).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/display.h"
#include "win32/types.h"

namespace device_tool::setup_harness {

inline constexpr char16_t kProgramFolder[] = u"\\Program Files\\Marn\\Bellwick";
inline constexpr char16_t kSetupLibrary[] = u"\\Windows\\MarnBellwickSetup.dll";
// The "%windows%" files: the home-screen item and its skin.
inline constexpr char16_t kTodayLibrary[] = u"\\Windows\\MarnBellwickToday.dll";
inline constexpr char16_t kTodaySkin[] = u"\\Windows\\BellwickToday.skin";

// What install places in the program folder, by name below it ("skins/summer 1" included):
// uninstall removes these and keeps anything the programs wrote beside them.
std::vector<std::string> installed_entries();

// The setup library, loaded while the object lives.
class SetupLibrary final {
 public:
  SetupLibrary() = default;
  ~SetupLibrary();
  SetupLibrary(const SetupLibrary&) = delete;
  SetupLibrary& operator=(const SetupLibrary&) = delete;

  // Loads the library at kSetupLibrary; false with `error` telling why (a missing hook too).
  bool load(std::string& error);
  void free();

  int install_init(HWND parent, BOOL first_call, BOOL previously_installed, LPCWSTR folder) const;
  int install_exit(HWND parent, LPCWSTR folder) const;
  int uninstall_init(HWND parent, LPCWSTR folder) const;
  int uninstall_exit(HWND parent) const;

 private:
  HMODULE module_ = nullptr;
  FARPROC install_init_ = nullptr;
  FARPROC install_exit_ = nullptr;
  FARPROC uninstall_init_ = nullptr;
  FARPROC uninstall_exit_ = nullptr;
};

// Runs one hook between two observations and prints, on standard output, one line per
// difference, each starting with the hook's name:
//   <hook>: added key <KEY>
//   <hook>: removed key <KEY>
//   <hook>: set <KEY> "<name>" = "<text>" | dword:<decimal> | hex:<bytes>
//   <hook>: removed value <KEY> "<name>"
//   <hook>: registered "<program>" AppRunAtTime at YYYY-MM-DD HH:MM:SS[.mmm]
//   <hook>: cleared "<program>" AppRunAtTime at YYYY-MM-DD HH:MM:SS[.mmm]
//   <hook>: registered "<program>" AppRunAfterWakeup   (another event: AppRunAtEvent <number>)
//   <hook>: cleared "<program>" AppRunAfterWakeup
//   <hook>: closed process <pid> "<program>"
//   <hook>: no changes
//   <hook>: answered <n>   (only when the answer is not 0)
// KEY is the full path from its root, such as
//   HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\MarnBellwick
// Watched keys: that Items key and Software\Marn under both HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER. Returns the hook's answer.
int run_hook(std::string_view name, const std::function<int()>& hook);

// The device's running programs (those with windows) whose file lies below the device
// folder `folder`, each as `process <pid> "<program>"`.
std::vector<std::string> programs_running_from(std::u16string_view folder);

}  // namespace device_tool::setup_harness
