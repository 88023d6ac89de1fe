/*
 * Tests the Settings record saved as settings.ini in the program folder. They cover the defaults
 * and the saved layout, saves and setters refused on a full device, lenient reading of hand-made
 * files, the fallback search used when a path names no usable file, the check on language files,
 * the registry Language value and the load log. SetUp writes one skin, one language file and one
 * script, so the default paths name real files. CountingNotifier counts notifications and can run
 * a hook at that moment, which shows what was already written when the clock was told.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "base/Registry.h"
#include "model/Settings.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/kernel/StorageTestHooks.h"
#include "platform/testing/support/HostFiles.h"
#include "win32/win32.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The registry key where set_language stores the language in use; the tests read its "Language"
// value back.
constexpr std::u16string_view kProgramKey = u"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick";
// The smallest language file: one text the programs show.
constexpr char kLanguage[] = "clock_hide Hide\r\n";

// on_notify runs inside the notification, so a test can look at the registry and the file at
// exactly that point.
class CountingNotifier final : public SettingsNotifier {
 public:
  void notify_settings_changed() override {
    ++count;
    if (on_notify) on_notify();
  }
  int count = 0;
  std::function<void()> on_notify;
};

// Every value of the record in one line.
std::string describe(const Settings& settings) {
  // Each UTF-16 unit is cut to a char; the paths in these tests are plain ASCII.
  const auto ascii = [](const std::u16string& text) { return std::string(text.begin(), text.end()); };
  return ascii(settings.get_skin()) + " | " + ascii(settings.get_language()) + " | " +
         std::to_string(settings.get_volume()) + " | " + ascii(settings.get_attention()) + " | " +
         ascii(settings.get_script()) + " | " + (settings.get_pronounce() ? "pronounce" : "silent") + " " +
         (settings.get_popup() ? "popup" : "no-popup") + " | " + std::to_string(settings.get_range_start()) + "-" +
         std::to_string(settings.get_range_stop()) + " every " + std::to_string(settings.get_periodicity()) + " " +
         (settings.get_enabled() ? "enabled" : "disabled") + " " + (settings.get_workdays() ? "workdays" : "all-days");
}

// The record's values when it has read no file.
const std::string kDefaultDescription =
    "%app_path%/skins/summer 1/summer 1.skin | %app_path%/languages/English.lng | 1.000000 |  | "
    "%app_path%/data/en/roughly.script | pronounce no-popup | 0-0 every 60 disabled all-days";

// The exact bytes a save of the defaults produces: the declaration, then Appearance, Preference
// and Announce in that order. Volume is written with six decimals, booleans as true and false, and
// the file ends with a newline.
const std::string kDefaultFile = std::string(kDeclaration) +
                                 "<Settings>"
                                 "<Appearance skin=\"%app_path%/skins/summer 1/summer 1.skin\" "
                                 "language=\"%app_path%/languages/English.lng\"/>"
                                 "<Preference volume=\"1.000000\" attention=\"\" "
                                 "script=\"%app_path%/data/en/roughly.script\" pronounce=\"true\" popup=\"false\"/>"
                                 "<Announce range_start=\"0\" range_stop=\"0\" periodicity=\"60\" enabled=\"false\" "
                                 "workdays=\"false\"/>"
                                 "</Settings>\n";

class SettingsTest : public ::testing::Test {
 protected:
  // Without these files the default paths would name nothing and the fallback search would replace
  // them, as the path tests further down show.
  void SetUp() override {
    app_.write("skins/summer 1/summer 1.skin", "skin");
    app_.write("languages/English.lng", kLanguage);
    app_.write("data/en/roughly.script", "script");
  }

  // Wraps the children in a Settings root with no trailing newline, as a hand-written file might
  // be.
  std::string settings_file(const std::string& children) const {
    return std::string(kDeclaration) + "<Settings>" + children + "</Settings>";
  }

  model_test::AppFolder app_;
};

TEST_F(SettingsTest, without_a_file_the_defaults_stand_and_save_writes_them_in_the_files_layout) {
  CountingNotifier notifier;
  Settings settings(&notifier);
  EXPECT_EQ(describe(settings), kDefaultDescription);
  EXPECT_FALSE(app_.exists("settings.ini"));
  EXPECT_EQ(notifier.count, 0);

  // Building the record notified nobody; the first successful save notifies once.
  EXPECT_TRUE(settings.save());
  EXPECT_EQ(app_.read("settings.ini"), kDefaultFile);
  EXPECT_EQ(notifier.count, 1);
}

TEST_F(SettingsTest, a_save_the_full_device_cannot_write_keeps_the_file_and_tells_the_clock_nothing) {
  CountingNotifier notifier;
  Settings settings(&notifier);
  ASSERT_TRUE(settings.save());
  // While storage is full the device refuses writes; the call's result says whether the switch
  // took effect.
  ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));
  settings.set_volume(0.5);
  EXPECT_FALSE(settings.save());
  ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));
  EXPECT_EQ(app_.read("settings.ini"), kDefaultFile);
  // The count is still 1, so the refused save sent no notification.
  EXPECT_EQ(notifier.count, 1);
}

TEST_F(SettingsTest, a_setter_the_full_device_cannot_save_says_so_and_the_record_keeps_what_the_file_holds) {
  // These target files exist, so each refusal below comes from the full device and not from a
  // missing path.
  app_.write("skins/winter/winter.skin", "skin");
  app_.write("languages/German.lng", "lng");
  app_.write("data/de/exact.script", "script");
  // Each setter runs against a fresh record built from the default file. With storage full it must
  // return false, leave the record and the file as they were, notify nobody and leave the registry
  // Language value alone.
  const std::vector<std::pair<const char*, std::function<bool(Settings&)>>> setters{
      {"skin", [](Settings& s) { return s.set_skin(u"%app_path%/skins/winter/winter.skin"); }},
      {"language", [](Settings& s) { return s.set_language(u"%app_path%/languages/German.lng"); }},
      {"volume", [](Settings& s) { return s.set_volume(0.5); }},
      {"attention", [](Settings& s) { return s.set_attention(u"%app_path%/sounds/bell.wav"); }},
      {"script", [](Settings& s) { return s.set_script(u"%app_path%/data/de/exact.script"); }},
      {"pronounce", [](Settings& s) { return s.set_pronounce(false); }},
      {"popup", [](Settings& s) { return s.set_popup(true); }},
      {"enabled", [](Settings& s) { return s.set_enabled(true); }},
      {"announce", [](Settings& s) { return s.set_announce(480, 1320, 30, true); }},
  };
  for (const auto& [name, set] : setters) {
    SCOPED_TRACE(name);
    app_.write("settings.ini", kDefaultFile);
    // Seeds the registry with English, so the language setter's refusal can be checked there too.
    ASSERT_TRUE(os::registry_write_string(kProgramKey, u"Language", u"%app_path%/languages/English.lng"));
    CountingNotifier notifier;
    Settings settings(&notifier);
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));
    EXPECT_FALSE(set(settings));
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));
    EXPECT_EQ(describe(settings), kDefaultDescription);
    EXPECT_EQ(app_.read("settings.ini"), kDefaultFile);
    EXPECT_EQ(notifier.count, 0);
    std::u16string language;
    os::registry_read_string(kProgramKey, u"Language", language);
    EXPECT_EQ(language, u"%app_path%/languages/English.lng") << "the home screen names the language in use";

    // The next save, once there is room, writes no value that was refused.
    ASSERT_TRUE(settings.save());
    // The file still holds the defaults after this successful save, so the refused value was not
    // kept in memory.
    EXPECT_EQ(app_.read("settings.ini"), kDefaultFile);
    // Once there is room, the same setter succeeds and the record no longer matches the defaults.
    EXPECT_TRUE(set(settings));
    EXPECT_NE(describe(settings), kDefaultDescription);
  }
}

TEST_F(SettingsTest, every_setter_saves_once_and_a_new_record_reads_every_field_back) {
  app_.write("skins/winter/winter.skin", "skin");
  app_.write("languages/German.lng", kLanguage);
  app_.write("data/de/exact.script", "script");
  CountingNotifier notifier;
  Settings settings(&notifier);
  // There are nine setters, and each saves and notifies once, so after setter i the count is i +
  // 1.
  const std::vector<std::function<void()>> setters{
      [&] { settings.set_skin(u"%app_path%/skins/winter/winter.skin"); },
      [&] { settings.set_language(u"%app_path%/languages/German.lng"); },
      [&] { settings.set_volume(0.5); },
      [&] { settings.set_attention(u"%app_path%/sounds/bell.wav"); },
      [&] { settings.set_script(u"%app_path%/data/de/exact.script"); },
      [&] { settings.set_pronounce(false); },
      [&] { settings.set_popup(true); },
      [&] { settings.set_enabled(true); },
      [&] { settings.set_announce(480, 1320, 30, true); },
  };
  for (std::size_t i = 0; i < setters.size(); ++i) {
    setters[i]();
    EXPECT_EQ(notifier.count, static_cast<int>(i) + 1) << i;
  }
  const std::string expected =
      "%app_path%/skins/winter/winter.skin | %app_path%/languages/German.lng | 0.500000 | "
      "%app_path%/sounds/bell.wav | %app_path%/data/de/exact.script | silent popup | 480-1320 every 30 enabled "
      "workdays";
  EXPECT_EQ(describe(settings), expected);
  EXPECT_EQ(
      app_.read("settings.ini"),
      std::string(kDeclaration) +
          "<Settings>"
          "<Appearance skin=\"%app_path%/skins/winter/winter.skin\" language=\"%app_path%/languages/German.lng\"/>"
          "<Preference volume=\"0.500000\" attention=\"%app_path%/sounds/bell.wav\" "
          "script=\"%app_path%/data/de/exact.script\" pronounce=\"false\" popup=\"true\"/>"
          "<Announce range_start=\"480\" range_stop=\"1320\" periodicity=\"30\" enabled=\"true\" "
          "workdays=\"true\"/>"
          "</Settings>\n");

  // A second record, built with no notifier, reads back every field the first one saved.
  const Settings reread;
  EXPECT_EQ(describe(reread), expected);
}

TEST_F(SettingsTest, set_announce_stores_the_four_values_together_and_notifies_once) {
  CountingNotifier notifier;
  Settings settings(&notifier);
  settings.set_announce(480, 1320, 30, true);
  EXPECT_EQ(notifier.count, 1);
  EXPECT_EQ(settings.get_range_start(), 480);
  EXPECT_EQ(settings.get_range_stop(), 1320);
  EXPECT_EQ(settings.get_periodicity(), 30);
  EXPECT_TRUE(settings.get_workdays());
  // set_announce sets the start, stop, periodicity and workdays; it does not touch enabled, which
  // stays at its default false.
  EXPECT_FALSE(settings.get_enabled());
  EXPECT_NE(app_.read("settings.ini")
                .find("<Announce range_start=\"480\" range_stop=\"1320\" periodicity=\"30\" "
                      "enabled=\"false\" workdays=\"true\"/>"),
            std::string::npos);
}

TEST_F(SettingsTest, set_language_writes_the_registry_value_before_the_file_and_the_notification) {
  app_.write("languages/German.lng", kLanguage);
  CountingNotifier notifier;
  Settings settings(&notifier);
  std::u16string registry_at_notification;
  std::string file_at_notification;
  // Both values are read when the notification arrives. Seeing German in both means the registry
  // and the file were written before the clock was told.
  notifier.on_notify = [&] {
    os::registry_read_string(kProgramKey, u"Language", registry_at_notification);
    file_at_notification = app_.read("settings.ini");
  };
  settings.set_language(u"%app_path%/languages/German.lng");
  EXPECT_EQ(notifier.count, 1);
  EXPECT_EQ(registry_at_notification, u"%app_path%/languages/German.lng");
  EXPECT_NE(file_at_notification.find("language=\"%app_path%/languages/German.lng\""), std::string::npos);
}

TEST_F(SettingsTest, a_record_without_notifier_saves_quietly) {
  Settings settings;
  settings.set_popup(true);
  // The record without a notifier still saved, since a new record reads popup as true.
  EXPECT_TRUE(Settings().get_popup());
}

TEST_F(SettingsTest, a_hand_made_file_gives_what_it_can_and_the_defaults_for_the_rest) {
  struct Case {
    std::string file;
    std::string expected;
  };
  // The end of the description when every value after the paths is a default.
  const std::string defaults_after_paths = "pronounce no-popup | 0-0 every 60 disabled all-days";
  // Case by case: "True" and "1" read as true. "loud", "no", "yes", "x" and "true " with its space
  // leave the defaults, while "30 minutes" reads as 30 and "TRUE" as true. Negative or large
  // values are taken as written. Files that are not XML, are empty, have another root or leave the
  // root unclosed give every default, even when a readable child is present.
  const std::vector<Case> cases{
      {settings_file("<Appearance/><Preference volume=\"0.25\" popup=\"True\"/>"
                     "<Announce range_start=\"420\" range_stop=\"1200\" periodicity=\"15\" enabled=\"1\"/>"),
       "%app_path%/skins/summer 1/summer 1.skin | %app_path%/languages/English.lng | 0.250000 |  | "
       "%app_path%/data/en/roughly.script | pronounce popup | 420-1200 every 15 enabled all-days"},
      // A root without "Announce" keeps the announcement defaults.
      {settings_file("<Preference volume=\"0.5\"/>"),
       "%app_path%/skins/summer 1/summer 1.skin | %app_path%/languages/English.lng | 0.500000 |  | "
       "%app_path%/data/en/roughly.script | " +
           defaults_after_paths},
      // Unreadable values keep the defaults; a number's trailing text is ignored.
      {settings_file("<Preference volume=\"loud\" pronounce=\"no\" popup=\"true \"/>"
                     "<Announce range_start=\"x\" range_stop=\"-\" periodicity=\"30 minutes\" enabled=\"yes\" "
                     "workdays=\"TRUE\"/>"),
       "%app_path%/skins/summer 1/summer 1.skin | %app_path%/languages/English.lng | 1.000000 |  | "
       "%app_path%/data/en/roughly.script | pronounce no-popup | 0-0 every 30 disabled workdays"},
      // Unknown children and attributes are passed over; no range is checked.
      {settings_file("<Colours back=\"red\"/><Announce periodicity=\"-5\" range_stop=\"5000\" mood=\"1\"/>"
                     "<Preference attention=\"%app_path%/ding.wav\" volume=\"2.5\" extra=\"1\"/>"),
       "%app_path%/skins/summer 1/summer 1.skin | %app_path%/languages/English.lng | 2.500000 | "
       "%app_path%/ding.wav | %app_path%/data/en/roughly.script | pronounce no-popup | 0-5000 every -5 disabled "
       "all-days"},
      // Empty paths mean "the current one".
      {settings_file("<Appearance skin=\"\" language=\"\"/><Preference script=\"\"/>"), kDefaultDescription},
      {"this is not XML <Settings>", kDefaultDescription},
      {"", kDefaultDescription},
      {std::string(kDeclaration) + "<Other><Preference volume=\"0.5\"/></Other>", kDefaultDescription},
      {std::string(kDeclaration) + "<Settings><Preference volume=\"0.5\"/>", kDefaultDescription},
  };
  // Each case builds its own record, which reads the file written just before it.
  for (const Case& c : cases) {
    app_.write("settings.ini", c.file);
    EXPECT_EQ(describe(Settings()), c.expected) << c.file;
  }
}

TEST_F(SettingsTest, paths_that_name_no_file_fall_back_to_the_first_file_found) {
  struct Case {
    std::string what;
    std::vector<std::string> extra_files;
    std::vector<std::string> removed;
    std::string file;
    std::string expected_skin;
    std::string expected_language;
    std::string expected_script;
  };
  // Names a skin, a language and a script that do not exist, which forces the fallback search.
  const std::string named = settings_file(
      "<Appearance skin=\"%app_path%/skins/gone.skin\" language=\"%app_path%/languages/Gone.lng\"/>"
      "<Preference script=\"%app_path%/data/gone.script\"/>");
  // A path kept from the file keeps its own slashes and letter case. A path found by the search
  // joins the folder's path, then backslashes, for example "%app_path%/skins\\summer 1\\summer
  // 1.skin". In the languages folder English.lng is taken first when present, only the folder's
  // top level is searched, and a folder named like a matching file is searched as a folder.
  const std::vector<Case> cases{
      {"a named file that exists is kept, whatever its folder",
       {"elsewhere/mine.skin"},
       {},
       settings_file("<Appearance skin=\"%app_path%/elsewhere/MINE.skin\"/>"),
       "%app_path%/elsewhere/MINE.skin",
       "%app_path%/languages/English.lng",
       "%app_path%/data/en/roughly.script"},
      {"deleted files give the first ones found, and English for the language",
       {},
       {},
       named,
       "%app_path%/skins\\summer 1\\summer 1.skin",
       "%app_path%/languages/English.lng",
       "%app_path%/data\\en\\roughly.script"},
      {"a folder's own files come before its sub-folders, which come in name order; English comes first",
       {"skins/top.skin", "skins/autumn/autumn.skin", "data/a/b/deep.script", "languages/Czech.lng"},
       {},
       named,
       "%app_path%/skins\\top.skin",
       "%app_path%/languages/English.lng",
       "%app_path%/data\\a\\b\\deep.script"},
      {"the default language gives way to another one",
       {"languages/German.lng"},
       {"languages/English.lng"},
       "",
       "%app_path%/skins/summer 1/summer 1.skin",
       "%app_path%/languages\\German.lng",
       "%app_path%/data/en/roughly.script"},
      {"languages are not looked for in sub-folders",
       {"languages/old/German.lng"},
       {"languages/English.lng"},
       "",
       "%app_path%/skins/summer 1/summer 1.skin",
       "",
       "%app_path%/data/en/roughly.script"},
      {"nothing matching anywhere gives empty paths",
       {"skins/readme.txt", "data/en/phrases.xml"},
       {"skins/summer 1/summer 1.skin", "languages/English.lng", "data/en/roughly.script"},
       "",
       "",
       "",
       ""},
      {"a folder with the file's name is no file",
       {"skins/folder.skin/inner.skin"},
       {},
       settings_file("<Appearance skin=\"%app_path%/skins/folder.skin\"/>"),
       "%app_path%/skins\\folder.skin\\inner.skin",
       "%app_path%/languages/English.lng",
       "%app_path%/data/en/roughly.script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own device, so files added or removed in one case do not reach the next.
    model_test::AppFolder app;
    app.write("skins/summer 1/summer 1.skin", "skin");
    app.write("languages/English.lng", kLanguage);
    app.write("data/en/roughly.script", "script");
    // Language files are checked for content, so a .lng gets a one-entry text; other files only
    // need to exist.
    for (const std::string& file : c.extra_files) app.write(file, file.ends_with(".lng") ? kLanguage : "x");
    for (const std::string& file : c.removed) std::filesystem::remove(app.host(file));
    // An empty string means no settings.ini, so the record starts from its defaults and the search
    // runs on those.
    if (!c.file.empty()) app.write("settings.ini", c.file);
    const Settings settings;
    EXPECT_EQ(settings.get_skin(), std::u16string(c.expected_skin.begin(), c.expected_skin.end()));
    EXPECT_EQ(settings.get_language(), std::u16string(c.expected_language.begin(), c.expected_language.end()));
    EXPECT_EQ(settings.get_script(), std::u16string(c.expected_script.begin(), c.expected_script.end()));
  }
}

// A language setting names a file of its own among others: a plain text that sorts before
// every language, and a language in Czech.
TEST_F(SettingsTest, only_a_language_file_is_taken_and_anything_else_gives_english) {
  struct Case {
    std::string what;
    std::optional<std::string> contents;  // none: the named file is missing
    bool english_there;
    std::string expected;
  };
  // Mine.lng is the file the settings name. A file that is empty, plain text, has no entry, holds
  // binary content or is missing gives English. The German case reads a real language file from
  // the source tree and is kept as named.
  const std::vector<Case> cases{
      {"an empty file", "", true, "%app_path%/languages/English.lng"},
      {"plain text", "Buy milk on the way home.\r\nCall Anna about Sunday.\r\n", true,
       "%app_path%/languages/English.lng"},
      {"a text without a single entry", "// nothing yet\r\n", true, "%app_path%/languages/English.lng"},
      {"binary garbage", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xF3\x07", 18), true,
       "%app_path%/languages/English.lng"},
      {"a missing file", std::nullopt, true, "%app_path%/languages/English.lng"},
      {"a German language file is kept",
       platform::testing::read_host(std::filesystem::path(BELLWICK_SOURCE_DIR) / "data/languages/German.lng"), true,
       "%app_path%/languages/Mine.lng"},
      {"without English, the first language file", std::nullopt, false, "%app_path%/languages\\Czech.lng"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_test::AppFolder app;
    if (c.english_there) app.write("languages/English.lng", kLanguage);
    // A text whose name sorts before every language file but holds no language entry; the last
    // case shows the search passes over it to Czech.lng.
    app.write("languages/A shopping list.lng", "Buy milk on the way home.\r\n");
    // A one-entry language file in the same form as kLanguage.
    app.write("languages/Czech.lng", "clock_hide Skr\xFDt\r\n");
    if (c.contents) app.write("languages/Mine.lng", *c.contents);
    app.write("settings.ini", settings_file("<Appearance language=\"%app_path%/languages/Mine.lng\"/>"));
    EXPECT_EQ(Settings().get_language(), std::u16string(c.expected.begin(), c.expected.end()));
  }
}

TEST_F(SettingsTest, validate_path_searches_sub_folders_only_when_asked) {
  app_.write("pool/sub/one.snd", "x");
  // With the last argument true the search goes into sub-folders; with false a missing file gives
  // "". An empty path also starts the search, and a missing folder gives "".
  EXPECT_EQ(Settings::validate_path(u"%app_path%/pool/", u"%app_path%/pool/none.snd", u"*.snd", true),
            u"%app_path%/pool\\sub\\one.snd");
  EXPECT_EQ(Settings::validate_path(u"%app_path%/pool/", u"%app_path%/pool/none.snd", u"*.snd", false), u"");
  EXPECT_EQ(Settings::validate_path(u"%app_path%/pool/", u"", u"*.snd", true), u"%app_path%/pool\\sub\\one.snd");
  EXPECT_EQ(Settings::validate_path(u"%app_path%/missing/", u"", u"*.snd", true), u"");
}

TEST_F(SettingsTest, loading_writes_the_script_before_and_after_to_the_log) {
  // Writes the DWORD "Log" under the parent of kProgramKey. 1 turns logging on while the record
  // loads, and 0 turns it off afterwards.
  const auto set_log_switch = [](DWORD value) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    RegSetValueExW(key, u"Log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
  };
  app_.write("settings.ini", settings_file("<Preference script=\"%app_path%/data/gone.script\"/>"));
  set_log_switch(1);
  const Settings settings;
  set_log_switch(0);
  os::Log::get();  // leaves the cached sink switched off, away from this device

  // The log sits next to the program, named after it with ".txt". It is UTF-16 little-endian after
  // a two-byte FF FE mark, so the loop starts at byte 2 and joins each byte pair low byte first.
  const std::string bytes = app_.read("Bellwick.exe.txt");
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The first line is the script path before checking; the line starting with "-" is the path the
  // search found after the named script was missing.
  EXPECT_EQ(text,
            u"SETTINS script = '%app_path%/data/en/roughly.script'\n"
            u"-SETTINS script = '%app_path%/data\\en\\roughly.script'\n");
}

}  // namespace
