/*
 * Tests the device profile: the built-in presets, INI text whose keys override a preset, the work
 * area left beside the shell bars, malformed numbers, and a round trip through to_ini. It also
 * covers init laying out a device folder and profile() following the current device root.
 * parse_profile starts from the named preset, or from pocketpc-240x320 when none is named, and
 * applies each key in turn. It returns nothing for an unknown preset, with the error naming it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/device/Device.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using platform::device::parse_profile;
using platform::device::Profile;

// Every preset has 16-bit colour, the host font and code page 1252, and maps folder keys 5, 36 and
// 38 to the same paths; only the PocketPC presets have storage cards.
TEST(Profile, presets_describe_their_devices) {
  struct Case {
    const char* name;
    const char* platform;
    int width;
    int height;
    int dpi;
    bool storage_card;
  };
  const Case cases[] = {
      {"pocketpc-240x320", "PocketPC", 240, 320, 96, true},
      {"pocketpc-480x640", "PocketPC", 480, 640, 192, true},
      {"smartphone-176x220", "SmartPhone", 176, 220, 96, false},
      {"smartphone-240x320", "SmartPhone", 240, 320, 96, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Profile> p = platform::device::preset(c.name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->platform_type, c.platform);
    EXPECT_EQ(p->screen_width, c.width);
    EXPECT_EQ(p->screen_height, c.height);
    EXPECT_EQ(p->screen_dpi, c.dpi);
    EXPECT_EQ(p->screen_bits, 16);
    EXPECT_EQ(p->font, "host");
    EXPECT_EQ(p->code_page, 1252u);
    EXPECT_EQ(p->storage_cards.empty(), !c.storage_card);
    EXPECT_EQ(p->special_folders.at(5), "\\My Documents");
    EXPECT_EQ(p->special_folders.at(36), "\\Windows");
    EXPECT_EQ(p->special_folders.at(38), "\\Program Files");
  }
  EXPECT_EQ(platform::device::default_profile().name, "pocketpc-240x320");
  EXPECT_EQ(parse_profile("")->name, "pocketpc-240x320");
}

// The margins follow the screen size. pocketpc-240x320 keeps 26 rows at the top and 320 − 294 = 26
// at the bottom, and 480x640 doubles both to 52.
TEST(Profile, the_work_area_leaves_room_for_the_shell_bars) {
  struct Case {
    const char* lines;
    RECT area;
  };
  const Case cases[] = {
      {"preset = pocketpc-240x320", {0, 26, 240, 294}},
      {"preset = pocketpc-480x640", {0, 52, 480, 588}},
      {"preset = smartphone-176x220", {0, 20, 176, 200}},
      {"preset = smartphone-240x320", {0, 27, 240, 293}},
      {"preset = smartphone-240x320\nscreen_width = 352\nscreen_height = 416", {0, 40, 352, 376}},
      {"preset = smartphone-240x320\nscreen_width = 480\nscreen_height = 640", {0, 54, 480, 586}},
      {"preset = smartphone-240x320\nscreen_width = 320", {0, 0, 320, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    RECT area = parse_profile(c.lines)->work_area();
    EXPECT_EQ(area.left, c.area.left);
    EXPECT_EQ(area.top, c.area.top);
    EXPECT_EQ(area.right, c.area.right);
    EXPECT_EQ(area.bottom, c.area.bottom);
  }
}

TEST(Profile, an_unknown_preset_is_an_error_naming_it) {
  std::string error;
  EXPECT_FALSE(parse_profile("preset = pocketpc-999x999\n", &error));
  EXPECT_NE(error.find("pocketpc-999x999"), std::string::npos) << error;
  // Preset lookup is case sensitive, so a different case is an unknown name.
  EXPECT_FALSE(platform::device::preset("PocketPC-240x320"));  // names are exact
}

// Covers '#' and ';' comments, CRLF endings and blank lines. A value is trimmed at both ends but
// keeps any later '='. Storage cards split on commas with empty entries dropped. An empty folder
// key removes that folder. Unknown keys are kept for value(), and a line without '=' is ignored.
TEST(Profile, keys_override_the_preset) {
  std::optional<Profile> p = parse_profile(
      "# comment\r\n"
      "; another\n"
      "preset = smartphone-176x220\r\n"
      "\n"
      "screen_dpi = 120\r\n"
      "oem_info =  Test Phone = v2  \n"
      "time_zone = +05:30\n"
      "storage_cards = Storage Card, SD Card ,\n"
      "folder.5 = \\Documents\n"
      "folder.36 =\n"
      "display.lcd = s1d13806\n"
      "font = test\n"
      "a line without an equals sign\n");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "smartphone-176x220");
  EXPECT_EQ(p->platform_type, "SmartPhone");
  EXPECT_EQ(p->screen_width, 176);
  EXPECT_EQ(p->screen_dpi, 120);
  EXPECT_EQ(p->oem_info, "Test Phone = v2");
  EXPECT_EQ(p->time_zone, "+05:30");
  EXPECT_EQ(p->storage_cards, (std::vector<std::string>{"Storage Card", "SD Card"}));
  EXPECT_EQ(p->special_folders.at(5), "\\Documents");
  EXPECT_EQ(p->special_folders.count(36), 0u);
  EXPECT_EQ(p->value("display.lcd"), "s1d13806");
  EXPECT_EQ(p->font, "test");
  EXPECT_EQ(p->value("display.missing", "none"), "none");
}

// A member pointer lets one table cover different fields. Trailing letters, an empty value,
// negatives, zero bits, overflow and decimals each leave the field at its default.
TEST(Profile, a_malformed_number_keeps_the_default) {
  const Profile& defaults = platform::device::default_profile();
  struct Case {
    const char* line;
    int Profile::*field;
  };
  const Case cases[] = {
      {"screen_width = 12abc", &Profile::screen_width},
      {"screen_width = ", &Profile::screen_width},
      {"screen_height = -320", &Profile::screen_height},
      {"screen_bits = 0", &Profile::screen_bits},
      {"screen_dpi = 9999999999", &Profile::screen_dpi},
      {"os_major = 4.5", &Profile::os_major},
      {"os_minor = -1", &Profile::os_minor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::optional<Profile> p = parse_profile(c.line);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p).*c.field, defaults.*c.field);
  }
  // A negative code page keeps the default of 1252, while 65001 is accepted as given.
  EXPECT_EQ(parse_profile("code_page = -1")->code_page, 1252u);
  EXPECT_EQ(parse_profile("code_page = 65001")->code_page, 65001u);
}

// Writing and parsing again must reproduce the same text for every preset. This includes values
// that differ from the preset: the empty storage card list, a changed folder, and an unknown
// display key.
TEST(Profile, written_profile_reads_back_the_same) {
  for (const Profile& preset : platform::device::presets()) {
    SCOPED_TRACE(preset.name);
    std::optional<Profile> changed = parse_profile("preset = " + preset.name +
                                                   "\nscreen_bits = 32\nfont = test\nfolder.5 = \\Docs\nstorage_cards =\n"
                                                   "display.frame = 0x12000000\n");
    ASSERT_TRUE(changed);
    std::optional<Profile> again = parse_profile(changed->to_ini());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->to_ini(), changed->to_ini());
    EXPECT_EQ(again->screen_bits, 32);
    EXPECT_EQ(again->font, "test");
    EXPECT_TRUE(again->storage_cards.empty());
    EXPECT_EQ(again->special_folders, changed->special_folders);
    EXPECT_EQ(again->value("display.frame"), "0x12000000");
  }
}

TEST(Profile, init_lays_out_the_device) {
  platform::testing::TempDevice device;
  std::filesystem::path where = device.root() / "new";
  ASSERT_TRUE(platform::device::init(where, "pocketpc-480x640"));
  // init creates the file system folders, including a storage card folder for this preset, and the
  // state folder.
  for (const char* folder : {"fs/My Documents", "fs/Windows/StartUp", "fs/Program Files", "fs/Storage Card", "state"})
    EXPECT_TRUE(std::filesystem::is_directory(where / folder)) << folder;
  std::ifstream in(where / "profile.ini");
  std::stringstream text;
  text << in.rdbuf();
  std::optional<Profile> written = parse_profile(text.str());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->name, "pocketpc-480x640");
  EXPECT_EQ(written->screen_dpi, 192);

  std::string error;
  std::filesystem::path refused = device.root() / "refused";
  EXPECT_FALSE(platform::device::init(refused, "tablet", &error));
  EXPECT_NE(error.find("tablet"), std::string::npos);
  // A refused preset leaves no folder behind.
  EXPECT_FALSE(std::filesystem::exists(refused));
}

// A program of a device removed while it still runs (a test's device, gone with the test)
// does not make the device's folder again when it reaches for its state.
TEST(Profile, a_removed_device_folder_is_not_made_again) {
  platform::testing::TempDevice device;
  // The folder is gone while the TempDevice still names it as the current device.
  std::filesystem::remove_all(device.root());
  // Called only for its effect on the file system; its result is not needed.
  platform::device::state_dir();
  EXPECT_FALSE(std::filesystem::exists(device.root()));
}

TEST(Profile, profile_follows_the_current_device) {
  platform::testing::TempDevice device("smartphone-176x220");
  EXPECT_EQ(platform::device::profile().name, "smartphone-176x220");
  // Rewriting the current device's profile.ini through init changes profile() without another
  // set_root.
  ASSERT_TRUE(platform::device::init(device.root(), "pocketpc-480x640"));
  EXPECT_EQ(platform::device::profile().screen_dpi, 192);

  // Without a test override the device comes from BELLWICK_DEVICE, as in a child process.
  platform::device::set_root(std::nullopt);
  EXPECT_EQ(platform::device::root(), device.root());
  EXPECT_EQ(platform::device::profile().name, "pocketpc-480x640");
  // Puts the test override back so the later steps use the explicit root.
  platform::device::set_root(device.root());

  // Without profile.ini, the current device falls back to the default profile.
  std::filesystem::remove(device.root() / "profile.ini");
  platform::device::set_root(device.root());
  EXPECT_EQ(platform::device::profile().name, platform::device::default_profile().name);
}

}  // namespace
