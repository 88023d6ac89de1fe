// install: a first installer. Puts the built programs (symbolic links to the host files),
// the repository's data files, the language files and the compiled skins into the device's
// program folder "\Program Files\Marn\Bellwick\". The repository and the build are found
// from this tool's own place in the build (the build folder's CMakeCache.txt names the
// sources).
// Data is copied, not linked, so that nothing the programs write there reaches the
// repository. Installing again replaces a link that stands where something goes (removes
// the link and puts the new one or the copy there), never writing through it to the
// host file it leads to. The setup library's hooks are not called.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Utf.h"
#include "tools/device/Tool.h"

namespace device_tool {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kProgramFolder[] = u"\\Program Files\\Marn\\Bellwick";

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

}  // namespace

int install_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device install\n"
                 "Installs into \\Program Files\\Marn\\Bellwick\\ the programs the build has made (as links to\n"
                 "the host files), a copy of the repository's data (speech scripts, phrases, the attention\n"
                 "sound), the language files in languages\\, the settings program's skin settings.skin and the\n"
                 "clock skins the build has compiled in skins\\.\n"
                 "Installing again refreshes them.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "install: unexpected argument '" + arguments[0] + "'");
  if (!fs::exists(platform::device::root() / "profile.ini"))
    return fail(kFailed,
                "install: no device at " + platform::device::root().string() + " (run bellwick-device init first)");
  std::string error;
  std::optional<Build> build = find_build(error);
  if (!build) return fail(kFailed, "install: " + error);

  std::optional<fs::path> folder = platform::kernel::host_path(kProgramFolder);
  if (!folder)
    return fail(kFailed, "install: the device cannot hold the program folder (a folder on its way is a link)");
  std::error_code failure;
  clear_way(*folder, fs::file_type::directory, failure);
  if (!failure) fs::create_directories(*folder, failure);
  if (failure) return fail(kFailed, "install: cannot make the program folder: " + failure.message());
  const std::u16string device_folder = std::u16string(kProgramFolder) + u"\\";

  int programs = 0;
  for (const Program& program : kPrograms) {
    fs::path host = build->build / program.build_path;
    if (!fs::is_regular_file(host)) continue;
    std::u16string device_path = device_folder + platform::utf8_to_utf16(program.device_name);
    std::optional<fs::path> link = platform::kernel::host_path(device_path);
    if (!link) return fail(kFailed, "install: the device cannot hold " + device_text(device_path));
    fs::remove(*link, failure);
    fs::create_symlink(host, *link, failure);
    if (failure)
      return fail(kFailed, "install: cannot link " + device_text(device_path) + " to " + host.string() + ": " +
                               failure.message());
    ++programs;
  }

  std::vector<fs::path> excluded;
  for (const char* folder : kNotData) excluded.push_back(build->source / folder);
  const auto install_data = [&](const fs::path& source, const char* device_name) -> std::optional<int> {
    std::u16string device_path = device_folder + platform::utf8_to_utf16(device_name);
    std::optional<fs::path> target = platform::kernel::host_path(device_path);
    if (!target) return fail(kFailed, "install: the device cannot hold " + device_text(device_path));
    fs::create_directories(target->parent_path(), failure);
    if (!failure) copy_data(source, *target, excluded, failure);
    if (failure)
      return fail(kFailed, "install: cannot copy " + source.string() + " to " + device_text(device_path) + ": " +
                               failure.message());
    return std::nullopt;
  };
  for (const DataItem& item : kData) {
    fs::path source = build->source / item.source;
    if (!fs::exists(source)) return fail(kFailed, "install: the repository has no " + source.string());
    if (std::optional<int> status = install_data(source, item.device_name)) return *status;
  }
  for (const DataItem& item : kBuiltData) {
    fs::path source = build->build / item.source;
    if (!fs::exists(source)) continue;
    if (std::optional<int> status = install_data(source, item.device_name)) return *status;
  }

  std::cout << "installed " << programs << (programs == 1 ? " program" : " programs") << " and the data into "
            << device_text(device_folder) << "\n";
  return 0;
}

}  // namespace device_tool
