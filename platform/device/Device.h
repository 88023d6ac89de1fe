// The emulated device: a host folder shared by every process of the device.
//   fs/          the device's file system
//   state/       what the device's kernel keeps (registry, locks, clock, ...)
//   profile.ini  the device profile
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/Hardware.h"
#include "win32/types.h"

namespace platform::device {

struct Profile {
  std::string name = "pocketpc-240x320";
  std::string platform_type = "PocketPC";  // or "SmartPhone"
  int os_major = 4;
  int os_minor = 21;
  int screen_width = 240;
  int screen_height = 320;
  int screen_bits = 16;
  int screen_dpi = 96;
  // Fonts for text: "host" (fontconfig and FreeType) or "test" (the built-in fixed-advance
  // boxes of layout tests).
  std::string font = "host";
  std::string oem_info = "Bellwick Emulated PocketPC";
  std::string processor = "ARM920T";
  unsigned code_page = 1252;
  std::string locale = "en-GB";
  // "host" follows the host's UTC offset; otherwise "UTC" or "+hh:mm" / "-hh:mm".
  std::string time_zone = "host";
  // Device folder names (under the root) that are storage cards.
  std::vector<std::string> storage_cards;
  // CSIDL number -> device folder. A CSIDL without an entry cannot be resolved.
  std::map<int, std::string> special_folders;
  // Every key of profile.ini as written, typed fields included (the emulated libraries
  // read their keys from here).
  std::map<std::string, std::string> values;
  // The display hardware: escapes, memory map, registers, counter (keys in Hardware.h).
  DisplayHardware display;

  std::string value(std::string_view key, std::string_view fallback = {}) const;
  // The screen less the shell's bars: on a Pocket PC the title bar and the menu bar, 26
  // pixels each (52 at widths of 480 and more); on a Smartphone the status bar and the
  // soft-key bar, 20, 27, 40 or 54 pixels each at widths 176, 240, 352 and 480.
  RECT work_area() const;
  std::string to_ini() const;
};

// Parses profile.ini text over the defaults of a preset named by its "preset" key (or
// the default preset). Unknown keys are kept in `values`; a malformed number (or a screen
// size, depth or dpi below 1) keeps the default. Returns nullopt with an error for a
// preset name that does not exist.
std::optional<Profile> parse_profile(std::string_view ini, std::string* error = nullptr);

// Presets in a fixed order; the first is the default.
const std::vector<Profile>& presets();
std::optional<Profile> preset(std::string_view name);
const Profile& default_profile();

// The device folder: the test override, else $BELLWICK_DEVICE, else
// $XDG_DATA_HOME/bellwick/device (~/.local/share/bellwick/device).
std::filesystem::path root();
std::filesystem::path fs_root();    // root()/fs
std::filesystem::path state_dir();  // root()/state, created when missing inside an existing root

// The profile of the current device (profile.ini, read once per device; the default
// preset when the file is missing).
const Profile& profile();
// profile.ini changed under the running process: the next profile() reads it again.
// References to the profile read before stay valid.
void reload_profile();

// Lays out a device: fs/ with the profile's special folders and storage cards,
// state/ and profile.ini. An existing device keeps its files; its profile is replaced.
bool init(const std::filesystem::path& root, std::string_view preset_name, std::string* error = nullptr);

// Tests and tools point the process at another device. Every cache of the platform
// layer that depends on the device compares generation() and reloads when it changed.
void set_root(std::optional<std::filesystem::path> root);
unsigned generation();

}  // namespace platform::device
