// where, init: the device folder and laying it out.
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/device/Device.h"
#include "tools/device/Tool.h"

namespace device_tool {

int where_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device where\n"
                 "Prints the device folder.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "where: unexpected argument '" + arguments[0] + "'");
  std::error_code failure;
  // If absolute() fails, the root is printed as it stands.
  std::filesystem::path folder = std::filesystem::absolute(platform::device::root(), failure);
  std::cout << (failure ? platform::device::root() : folder).string() << "\n";
  return 0;
}

int init_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device init [--profile NAME]\n"
                 "       bellwick-device init --list-profiles\n"
                 "Lays out the device: fs/ with the profile's folders, state/ and profile.ini.\n"
                 "An existing device keeps its files and gets the new profile. The default profile is "
              << platform::device::default_profile().name << ".\n";
    return 0;
  }
  // A later --profile replaces an earlier one, so the last one on the line wins.
  std::string profile = platform::device::default_profile().name;
  bool list = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--list-profiles") {
      list = true;
    } else if (argument == "--profile" || argument.starts_with("--profile=")) {
      if (argument == "--profile") {
        // A trailing --profile with no value becomes empty and is rejected just below, as is
        // "--profile=".
        profile = i + 1 < arguments.size() ? arguments[++i] : "";
      } else {
        // 10 is the length of "--profile=".
        profile = argument.substr(10);
      }
      if (profile.empty()) return fail(kBadInput, "init: --profile needs a profile name (see init --list-profiles)");
    } else {
      return fail(kBadInput, "init: unexpected argument '" + argument + "' (see init --help)");
    }
  }
  // --list-profiles prints and returns before anything is laid out; a --profile name given with it
  // is checked only for being empty.
  if (list) {
    for (const platform::device::Profile& preset : platform::device::presets()) {
      // The bit depth is shown only when it differs from 16, and the default profile is marked.
      std::cout << preset.name << "  " << preset.platform_type << " " << preset.screen_width << "x"
                << preset.screen_height << ", " << preset.screen_dpi << " dpi"
                << (preset.screen_bits != 16 ? ", " + std::to_string(preset.screen_bits) + " bits" : "")
                << (preset.name == platform::device::default_profile().name ? " (default)" : "") << "\n";
    }
    return 0;
  }
  // The name is checked against the presets before the device folder is touched.
  if (!platform::device::preset(profile))
    return fail(kBadInput, "init: unknown profile '" + profile + "' (see init --list-profiles)");
  std::string error;
  std::filesystem::path folder = platform::device::root();
  // A failed layout returns kFailed with init's own message, unlike the kBadInput of command-line
  // errors.
  if (!platform::device::init(folder, profile, &error)) return fail(kFailed, "init: " + error);
  std::cout << "device " << folder.string() << " ready with profile " << profile << "\n";
  return 0;
}

}  // namespace device_tool
