// uninstall: removes what install placed, around the setup library's removal hooks, as the
// device's installer does: Uninstall_Init, then the files, then Uninstall_Exit, and at the
// end the setup library itself. What the programs wrote into the program folder (alarms,
// settings, memos) is the user's and stays, as the device's installer leaves files it did
// not install.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Utf.h"
#include "tools/device/SetupHarness.h"
#include "tools/device/Tool.h"

namespace device_tool {
namespace {

namespace fs = std::filesystem;
using setup_harness::kProgramFolder;

std::string device_text(std::u16string_view text) { return platform::utf16_to_utf8(text); }

bool exists_on_device(const std::optional<fs::path>& path) {
  std::error_code failure;
  return path && fs::symlink_status(*path, failure).type() != fs::file_type::not_found;
}

// Removes the device path (a link itself, never what it leads to); false with `error` set.
bool remove_device_path(const std::u16string& device_path, std::string& error) {
  std::optional<fs::path> path = platform::kernel::host_path(device_path);
  if (!path) return true;
  std::error_code failure;
  fs::remove_all(*path, failure);
  if (failure) error = "cannot remove " + device_text(device_path) + ": " + failure.message();
  return !failure;
}

// Removes the folder when nothing is left in it.
void remove_if_empty(const std::u16string& device_path) {
  std::optional<fs::path> path = platform::kernel::host_path(device_path);
  std::error_code failure;
  if (path && fs::is_directory(fs::symlink_status(*path, failure)) && fs::is_empty(*path, failure) && !failure)
    fs::remove(*path, failure);
}

// The names left in the program folder, sorted.
std::vector<std::string> left_in_folder() {
  std::vector<std::string> names;
  std::optional<fs::path> folder = platform::kernel::host_path(kProgramFolder);
  std::error_code failure;
  if (!folder || !fs::is_directory(fs::symlink_status(*folder, failure))) return names;
  for (fs::directory_iterator entry(*folder, failure); !failure && entry != fs::directory_iterator();
       entry.increment(failure))
    names.push_back(entry->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool remove_files(std::string& error) {
  const std::u16string device_folder = std::u16string(kProgramFolder) + u"\\";
  for (const std::string& entry : setup_harness::installed_entries()) {
    std::u16string name = platform::utf8_to_utf16(entry);
    for (char16_t& c : name)
      if (c == u'/') c = u'\\';
    if (!remove_device_path(device_folder + name, error)) return false;
  }
  for (const char16_t* file : {setup_harness::kTodayLibrary, setup_harness::kTodaySkin})
    if (!remove_device_path(file, error)) return false;
  remove_if_empty(device_folder + u"skins");
  remove_if_empty(kProgramFolder);
  remove_if_empty(u"\\Program Files\\Marn");
  return true;
}

}  // namespace

int uninstall_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device uninstall\n"
                 "Removes Bellwick as the device's installer does, around the setup library's hooks:\n"
                 "  1. loads \\Windows\\MarnBellwickSetup.dll, which install placed;\n"
                 "  2. calls Uninstall_Init (no window, \"\\Program Files\\Marn\\Bellwick\"), which closes a\n"
                 "     running clock and removes the home-screen item;\n"
                 "  3. removes what install placed in \\Program Files\\Marn\\Bellwick\\ and in \\Windows;\n"
                 "     what the programs wrote there (alarms, settings, memos) stays; a program of the\n"
                 "     folder that still runs (the settings program) is named on stderr and runs on;\n"
                 "  4. calls Uninstall_Exit (no window), which clears the clock's registrations, frees the\n"
                 "     library and removes \\Windows\\MarnBellwickSetup.dll.\n"
                 "An Uninstall_Init that answers other than 0 cancels the removal. Each hook is followed by\n"
                 "one line per change it made, as bellwick-device install --help describes.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "uninstall: unexpected argument '" + arguments[0] + "'");
  if (!fs::exists(platform::device::root() / "profile.ini"))
    return fail(kFailed,
                "uninstall: no device at " + platform::device::root().string() + " (run bellwick-device init first)");
  if (!exists_on_device(platform::kernel::host_path(setup_harness::kSetupLibrary)))
    return fail(kFailed, "uninstall: Bellwick is not installed on this device (there is no " +
                             device_text(setup_harness::kSetupLibrary) + ")");

  std::string error;
  setup_harness::SetupLibrary setup;
  if (!setup.load(error)) return fail(kFailed, "uninstall: " + error);
  if (const int answer =
          setup_harness::run_hook("Uninstall_Init", [&] { return setup.uninstall_init(nullptr, kProgramFolder); });
      answer != 0)
    return fail(kFailed, "uninstall: Uninstall_Init answered " + std::to_string(answer) + ": removal cancelled");
  // The hooks close the clock only; the files of another program still running go all the
  // same (the host lets them), and the program runs on from its open files until it ends.
  for (const std::string& program : setup_harness::programs_running_from(kProgramFolder))
    std::cerr << "bellwick-device: uninstall: still running: " << program << "\n";
  if (!remove_files(error)) return fail(kFailed, "uninstall: " + error);
  setup_harness::run_hook("Uninstall_Exit", [&] { return setup.uninstall_exit(nullptr); });
  setup.free();
  if (!remove_device_path(setup_harness::kSetupLibrary, error)) return fail(kFailed, "uninstall: " + error);

  std::cout << "removed Bellwick from " << device_text(kProgramFolder) << "\\ and \\Windows\\\n";
  const std::vector<std::string> kept = left_in_folder();
  if (!kept.empty()) {
    std::cout << "kept what the programs wrote in " << device_text(kProgramFolder) << "\\:";
    for (const std::string& name : kept) std::cout << " " << name;
    std::cout << "\n";
  }
  return 0;
}

}  // namespace device_tool
