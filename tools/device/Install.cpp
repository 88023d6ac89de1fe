// install: the installer. Loads the setup library from the build (placed on the device as
// "\Windows\MarnBellwickSetup.dll", a symbolic link to the host file) and calls its hooks as a
// device's installer does: Install_Init, then the files go into the device's program folder
// "\Program Files\Marn\Bellwick\" (the built programs as symbolic links to the host files,
// the repository's data files, the language files and the compiled skins) and into \Windows
// (the home-screen item, linked, and its skin), then Install_Exit. What the hooks did is
// printed (see SetupHarness.h). The repository and the build are found from this tool's own
// place in the build (the build folder's CMakeCache.txt names the sources).
// Data is copied, not linked, so that nothing the programs write there reaches the
// repository. Installing again replaces a link that stands where something goes (removes
// the link and puts the new one or the copy there), never writing through it to the
// host file it leads to.
#include <filesystem>
#include <fstream>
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

// The setup library under the build; without it nothing is installed.
constexpr char kSetupLibraryBuild[] = "setup/MarnBellwickSetup.so";

// The programs of the folder: the device file name, and the host file under the build.
// Only those the build has made are installed.
struct Program {
  const char* device_name;
  const char* build_path;
};
constexpr Program kPrograms[] = {
    {"Bellwick.exe", "clock/Bellwick"},
    {"BellwickSettings.exe", "settings_app/BellwickSettings"},
};

// The data: a file or folder of the repository, and its place in the program folder.
struct DataItem {
  const char* source;
  const char* device_name;
};
constexpr DataItem kData[] = {
    {"data", "data"},
    // The attention sound, where the preference form's volume test looks for it.
    {"data/beep.wav", "beep.wav"},
    // Every language file, where the skin and language form looks for them.
    {"data/languages", "languages"},
};

// Folders of the repository's data that are sources for the build or installed elsewhere,
// so not copied with "data".
constexpr const char* kNotData[] = {"data/skins", "data/languages"};

// What the build makes of the data: a file or folder under the build, and its place in the
// program folder. Only what the build has made is installed.
constexpr DataItem kBuiltData[] = {
    // The default clock skin: the skin file, its pictures in bin/ and preview.bmp.
    {"data/skins/summer 1", "skins/summer 1"},
    // The settings program's own skin, beside the program: it is no clock skin, so it stays
    // out of skins\, whose folders the skin form offers to the clock.
    {"data/skins/settings/settings.skin", "settings.skin"},
};

// The "%windows%" files: the item's library is linked like the programs, its skin copied.
// Only what the build has made is installed.
constexpr Program kWindowsLibraries[] = {{"MarnBellwickToday.dll", "today_plugin/MarnBellwickToday.so"}};
constexpr DataItem kWindowsData[] = {{"data/skins/today/BellwickToday.skin", "BellwickToday.skin"}};

struct Build {
  fs::path build;
  fs::path source;
};

// The build folder holding this tool (the nearest folder above it with a CMakeCache.txt)
// and the source folder that cache names.
std::optional<Build> find_build(std::string& error) {
  std::error_code failure;
  fs::path executable = fs::read_symlink("/proc/self/exe", failure);
  if (failure) {
    error = "cannot find this tool's own file: " + failure.message();
    return std::nullopt;
  }
  for (fs::path folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    std::ifstream cache(folder / "CMakeCache.txt");
    if (cache) {
      constexpr std::string_view kKey = "CMAKE_HOME_DIRECTORY:INTERNAL=";
      for (std::string line; std::getline(cache, line);)
        if (line.starts_with(kKey)) return Build{folder, fs::path(line.substr(kKey.size()))};
      error = "no source folder named in " + (folder / "CMakeCache.txt").string();
      return std::nullopt;
    }
    if (folder == folder.root_path()) break;
  }
  error = "this tool does not lie in a build folder (" + executable.string() + ")";
  return std::nullopt;
}

std::string device_text(const std::u16string& text) { return platform::utf16_to_utf8(text); }

// Removes what stands at `target` unless it is of the kind wanted (a link never is).
void clear_way(const fs::path& target, fs::file_type wanted, std::error_code& failure) {
  fs::file_status existing = fs::symlink_status(target, failure);
  if (existing.type() == fs::file_type::not_found) {
    failure.clear();
  } else if (!failure && existing.type() != wanted) {
    fs::remove_all(target, failure);
  }
}

bool is_excluded(const fs::path& path, const std::vector<fs::path>& excluded) {
  for (const fs::path& folder : excluded)
    if (path == folder) return true;
  return false;
}

// Copies a repository file or folder to `target`, file by file, leaving out what is excluded.
void copy_data(const fs::path& source, const fs::path& target, const std::vector<fs::path>& excluded,
               std::error_code& failure) {
  if (!fs::is_directory(source)) {
    clear_way(target, fs::file_type::regular, failure);
    if (!failure) fs::copy_file(source, target, fs::copy_options::overwrite_existing, failure);
    return;
  }
  clear_way(target, fs::file_type::directory, failure);
  if (!failure) fs::create_directory(target, failure);
  if (failure) return;
  for (fs::directory_iterator entry(source, failure); !failure && entry != fs::directory_iterator();) {
    if (!is_excluded(entry->path(), excluded))
      copy_data(entry->path(), target / entry->path().filename(), excluded, failure);
    if (!failure) entry.increment(failure);
  }
}

// Puts a symbolic link to `host` at the device path, replacing whatever stood there.
bool link_file(const fs::path& host, const std::u16string& device_path, std::string& error) {
  std::optional<fs::path> link = platform::kernel::host_path(device_path);
  if (!link) {
    error = "the device cannot hold " + device_text(device_path);
    return false;
  }
  std::error_code failure;
  fs::create_directories(link->parent_path(), failure);
  if (!failure) fs::remove_all(*link, failure);
  if (!failure) fs::create_symlink(host, *link, failure);
  if (failure) error = "cannot link " + device_text(device_path) + " to " + host.string() + ": " + failure.message();
  return !failure;
}

// Copies a repository or build file or folder to the device path.
bool place_data(const fs::path& source, const std::u16string& device_path, const std::vector<fs::path>& excluded,
                std::string& error) {
  std::optional<fs::path> target = platform::kernel::host_path(device_path);
  if (!target) {
    error = "the device cannot hold " + device_text(device_path);
    return false;
  }
  std::error_code failure;
  fs::create_directories(target->parent_path(), failure);
  if (!failure) copy_data(source, *target, excluded, failure);
  if (failure) error = "cannot copy " + source.string() + " to " + device_text(device_path) + ": " + failure.message();
  return !failure;
}

// Copies the files between the two hooks; false with `error` set when one cannot be placed.
bool copy_files(const Build& build, int& programs, int& windows_files, std::string& error) {
  std::optional<fs::path> folder = platform::kernel::host_path(kProgramFolder);
  if (!folder) {
    error = "the device cannot hold the program folder (a folder on its way is a link)";
    return false;
  }
  std::error_code failure;
  clear_way(*folder, fs::file_type::directory, failure);
  if (!failure) fs::create_directories(*folder, failure);
  if (failure) {
    error = "cannot make the program folder: " + failure.message();
    return false;
  }
  const std::u16string device_folder = std::u16string(kProgramFolder) + u"\\";

  for (const Program& program : kPrograms) {
    const fs::path host = build.build / program.build_path;
    if (!fs::is_regular_file(host)) continue;
    if (!link_file(host, device_folder + platform::utf8_to_utf16(program.device_name), error)) return false;
    ++programs;
  }
  std::vector<fs::path> excluded;
  for (const char* name : kNotData) excluded.push_back(build.source / name);
  for (const DataItem& item : kData) {
    const fs::path source = build.source / item.source;
    if (!fs::exists(source)) {
      error = "the repository has no " + source.string();
      return false;
    }
    if (!place_data(source, device_folder + platform::utf8_to_utf16(item.device_name), excluded, error)) return false;
  }
  for (const DataItem& item : kBuiltData) {
    const fs::path source = build.build / item.source;
    if (!fs::exists(source)) continue;
    if (!place_data(source, device_folder + platform::utf8_to_utf16(item.device_name), excluded, error)) return false;
  }

  const std::u16string windows = u"\\Windows\\";
  for (const Program& library : kWindowsLibraries) {
    const fs::path host = build.build / library.build_path;
    if (!fs::is_regular_file(host)) continue;
    if (!link_file(host, windows + platform::utf8_to_utf16(library.device_name), error)) return false;
    ++windows_files;
  }
  for (const DataItem& item : kWindowsData) {
    const fs::path source = build.build / item.source;
    if (!fs::exists(source)) continue;
    if (!place_data(source, windows + platform::utf8_to_utf16(item.device_name), excluded, error)) return false;
    ++windows_files;
  }
  return true;
}

}  // namespace

std::vector<std::string> setup_harness::installed_entries() {
  std::vector<std::string> entries;
  for (const Program& program : kPrograms) entries.emplace_back(program.device_name);
  for (const DataItem& item : kData) entries.emplace_back(item.device_name);
  for (const DataItem& item : kBuiltData) entries.emplace_back(item.device_name);
  return entries;
}

int install_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device install\n"
                 "Installs Bellwick as the device's installer does, around the setup library's hooks:\n"
                 "  1. links \\Windows\\MarnBellwickSetup.dll to the built setup library and loads it;\n"
                 "  2. calls Install_Init (no window, first call, whether the program folder existed,\n"
                 "     \"\\Program Files\\Marn\\Bellwick\");\n"
                 "  3. installs into \\Program Files\\Marn\\Bellwick\\ the programs the build has made (as links\n"
                 "     to the host files), a copy of the repository's data (speech scripts, phrases, the\n"
                 "     attention sound), the language files in languages\\, the settings program's skin\n"
                 "     settings.skin and the clock skins the build has compiled in skins\\; and into \\Windows\n"
                 "     the home-screen item MarnBellwickToday.dll (a link) and its skin BellwickToday.skin;\n"
                 "  4. calls Install_Exit (no window, the folder, no failures) and frees the library.\n"
                 "Installing again refreshes the files. A file that cannot be placed stops the installation\n"
                 "before Install_Exit; an Install_Init that answers other than 0 cancels it.\n"
                 "Each hook is followed by one line per change it made, starting with its name:\n"
                 "  Install_Exit: added key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items\\MarnBellwick\n"
                 "  Install_Exit: set KEY \"NAME\" = \"TEXT\" | dword:DECIMAL | hex:BYTES\n"
                 "  Install_Exit: removed key KEY | removed value KEY \"NAME\"\n"
                 "  Install_Exit: registered \"PROGRAM\" AppRunAtTime at YYYY-MM-DD HH:MM:SS[.mmm]\n"
                 "  Install_Init: cleared \"PROGRAM\" AppRunAfterWakeup (another event: AppRunAtEvent N)\n"
                 "  Uninstall_Init: closed process PID \"PROGRAM\"\n"
                 "  HOOK: no changes | HOOK: answered N (when not 0)\n"
                 "The keys watched are HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items and Software\\Marn\n"
                 "under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; the processes, the device's programs that\n"
                 "have windows. bellwick-device uninstall removes what install placed.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "install: unexpected argument '" + arguments[0] + "'");
  if (!fs::exists(platform::device::root() / "profile.ini"))
    return fail(kFailed,
                "install: no device at " + platform::device::root().string() + " (run bellwick-device init first)");
  std::string error;
  std::optional<Build> build = find_build(error);
  if (!build) return fail(kFailed, "install: " + error);
  const fs::path setup_host = build->build / kSetupLibraryBuild;
  if (!fs::is_regular_file(setup_host))
    return fail(kFailed, "install: the build has no setup library " + setup_host.string() +
                             " (build the target MarnBellwickSetup)");

  // Checked before any hook runs, so that a device that cannot take the files keeps its
  // registrations.
  std::optional<fs::path> folder = platform::kernel::host_path(kProgramFolder);
  if (!folder)
    return fail(kFailed, "install: the device cannot hold the program folder (a folder on its way is a link)");
  const BOOL previously_installed = fs::is_directory(*folder) ? TRUE : FALSE;
  if (!link_file(setup_host, setup_harness::kSetupLibrary, error)) return fail(kFailed, "install: " + error);
  setup_harness::SetupLibrary setup;
  if (!setup.load(error)) return fail(kFailed, "install: " + error);

  // The hooks take no window of the installer: they do not use it.
  if (const int answer = setup_harness::run_hook(
          "Install_Init", [&] { return setup.install_init(nullptr, TRUE, previously_installed, kProgramFolder); });
      answer != 0)
    return fail(kFailed, "install: Install_Init answered " + std::to_string(answer) + ": installation cancelled");
  int programs = 0;
  int windows_files = 0;
  if (!copy_files(*build, programs, windows_files, error)) return fail(kFailed, "install: " + error);
  setup_harness::run_hook("Install_Exit", [&] { return setup.install_exit(nullptr, kProgramFolder); });
  setup.free();

  std::cout << "installed " << programs << (programs == 1 ? " program" : " programs") << " and the data into "
            << device_text(kProgramFolder) << "\\, " << windows_files << (windows_files == 1 ? " file" : " files")
            << " into \\Windows\\\n";
  return 0;
}

}  // namespace device_tool
