/*
 * Tests LocalSettings, which keeps four alarm defaults (a type and the attention, time and pause
 * flags) in local.ini in the program folder. The fixture's AppFolder gives each test a fresh
 * device, so no file carries over from one test to the next. describe flattens the four values
 * into one string, so each expectation is a single comparison. The tests cover the defaults, show
 * that set_alarm_defaults writes only local.ini and notifies nobody, and show that load_local
 * reads what it can and ignores a file whose root is not "Settings".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/LocalSettings.h"
#include "model/tests/ModelTestSupport.h"

namespace {

// Saved files are compared byte for byte, so this prefix must match exactly, trailing newline
// included.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A notifier that only counts its calls, so a test can prove that a change told nobody.
class CountingNotifier final : public SettingsNotifier {
 public:
  void notify_settings_changed() override { ++count; }
  int count = 0;
};

// For example, type 3 with attention false, time true and pause false gives "type 3 a0 t1 p0".
std::string describe(const LocalSettings& settings) {
  return "type " + std::to_string(settings.get_alarm_type()) + (settings.get_alarm_attention() ? " a1" : " a0") +
         (settings.get_alarm_time() ? " t1" : " t0") + (settings.get_alarm_pause() ? " p1" : " p0");
}

// Each test gets its own device and program folder, so a local.ini written by one test is never
// seen by another.
class LocalSettingsTest : public ::testing::Test {
 protected:
  model_test::AppFolder app_;
};

TEST_F(LocalSettingsTest, defaults_are_an_everyday_alarm_with_every_event) {
  const LocalSettings settings;
  EXPECT_EQ(describe(settings), "type 0 a1 t1 p1");
  EXPECT_EQ(settings.get_periodicity(), 60);  // the settings record is read as well
}

TEST_F(LocalSettingsTest, set_alarm_defaults_writes_local_ini_only_and_tells_nobody) {
  CountingNotifier notifier;
  LocalSettings settings(&notifier);
  settings.set_alarm_defaults(3, false, true, false);
  EXPECT_EQ(notifier.count, 0);
  // The missing settings.ini shows that the alarm defaults are not written through the main
  // settings save.
  EXPECT_FALSE(app_.exists("settings.ini"));
  EXPECT_EQ(app_.read("local.ini"),
            std::string(kDeclaration) + "<Settings type=\"3\" attention=\"false\" time=\"true\" pause=\"false\"/>\n");
  // A record built after the write reads the same values back, so they were stored in the file and
  // not only held in memory.
  EXPECT_EQ(describe(LocalSettings()), "type 3 a0 t1 p0");

  settings.set_alarm_defaults(0, true, true, true);
  EXPECT_EQ(app_.read("local.ini"),
            std::string(kDeclaration) + "<Settings type=\"0\" attention=\"true\" time=\"true\" pause=\"true\"/>\n");
}

TEST_F(LocalSettingsTest, a_type_that_is_no_kind_is_stored_as_everyday) {
  LocalSettings settings;
  // None of -1, 4 or 7 is in 0 to 3, the range of types the other tests keep.
  for (int type : {-1, 4, 7}) {
    settings.set_alarm_defaults(type, true, true, true);
    EXPECT_EQ(settings.get_alarm_type(), 0) << type;
  }
}

TEST_F(LocalSettingsTest, reading_local_ini_keeps_what_is_missing_and_reads_a_kind_or_everyday) {
  struct Case {
    std::string file;
    std::string expected;
  };
  // Each case shows a rule of the reader. "false", "0", "FALSE" and "False" all read as false,
  // while "no" leaves the earlier value. "3 " with a trailing space still reads as 3, a type that
  // is not a number gives 0, and a nested element with its own type is ignored.
  const std::vector<Case> cases{
      {"<Settings type=\"2\" attention=\"false\" time=\"0\" pause=\"FALSE\"/>", "type 2 a0 t0 p0"},
      {"<Settings type=\"3 \" time=\"False\"/>", "type 3 a1 t0 p1"},
      {"<Settings type=\"7\"/>", "type 0 a1 t1 p1"},
      {"<Settings type=\"-1\"/>", "type 0 a1 t1 p1"},
      {"<Settings type=\"once\"/>", "type 0 a1 t1 p1"},
      // A missing type is 0 even over another kind held before.
      {"<Settings attention=\"no\" pause=\"0\"/>", "type 0 a1 t1 p0"},
      {"<Settings type=\"1\"><Extra type=\"3\"/></Settings>", "type 1 a1 t1 p1"},
  };
  for (const Case& c : cases) {
    LocalSettings settings;
    // Starting from type 2 with every flag true makes a kept value easy to tell from a reset one.
    settings.set_alarm_defaults(2, true, true, true);
    app_.write("local.ini", std::string(kDeclaration) + c.file);
    settings.load_local();
    EXPECT_EQ(describe(settings), c.expected) << c.file;
  }
}

TEST_F(LocalSettingsTest, a_file_that_is_not_the_defaults_changes_nothing) {
  // The three files are plain text, an empty file and a file with the wrong root element.
  // load_local leaves the values as they were for each of them.
  for (const std::string& file : {std::string("not xml"), std::string(""),
                                  std::string(kDeclaration) + "<Local type=\"1\" attention=\"false\"/>"}) {
    LocalSettings settings;
    // a0 and p0 differ from the defaults, so a reset to the defaults would change the description
    // and show up.
    settings.set_alarm_defaults(2, false, true, false);
    app_.write("local.ini", file);
    settings.load_local();
    EXPECT_EQ(describe(settings), "type 2 a0 t1 p0") << file;
  }
}

}  // namespace
