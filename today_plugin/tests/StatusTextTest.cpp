// The item's line for what the status file holds, in the language the settings program chose:
// the next alarm, the count of alarms not yet answered, or "no alarms"; read again only when the file's
// time stamp or the language changed, and never while the clock program writes it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "base/Thread.h"
#include "platform/testing/support/ChildProcess.h"
#include "today_plugin/tests/TodayTestSupport.h"

namespace {

using today_test::TodayFixture;

// Every part the writer may put in: a declaration, an action attribute and a zero count. A count
// of zero leaves the next alarm's line, with name and time two spaces apart.
constexpr char kDentist[] =
    "<?xml version=\"1.0\"?><Status><Next name=\"Dentist\" time=\"09:30 14 March\" action=\"0\"/>"
    "<Unviewed quantity=\"0\"/></Status>";

constexpr char kGym[] = "<Status><Next name=\"Gym\" time=\"18:00\"/></Status>";

struct StatusCase {
  const char* what;
  std::optional<std::string> file;  // none: no status file
  const char* line;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.what; }

class StatusText : public TodayFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusText, shows_the_line_for_the_file) {
  const StatusCase& c = GetParam();
  // The fixture writes no status file itself, so the no_file case reads from a device that never
  // had one.
  if (c.file) write(today_test::kStatusFile, *c.file);
  EXPECT_EQ(text(), c.line);
}

// A nonzero count wins over the next alarm, and a count that is no number is ignored. A Next at
// the root is still read, while broken or empty XML, like an empty Next, gives no alarms.
INSTANTIATE_TEST_SUITE_P(
    Files, StatusText,
    ::testing::Values(
        StatusCase{"no_file", std::nullopt, "No alarms"}, StatusCase{"next_alarm", kDentist, "Dentist  09:30 14 March"},
        StatusCase{"alarms_to_answer_before_the_next",
                   "<Status><Next name=\"Dentist\" time=\"09:30\"/><Unviewed quantity=\"2\"/></Status>",
                   "Alarms to answer : 2"},
        StatusCase{"empty_next_and_no_count", "<Status><Next/></Status>", "No alarms"},
        StatusCase{"a_count_that_is_no_number",
                   "<Status><Next name=\"Gym\" time=\"18:00\"/><Unviewed quantity=\"x\"/></Status>", "Gym  18:00"},
        StatusCase{"earlier_file_with_the_root_next", "<Next name=\"Dentist\" time=\"09:30 14 March\"/>",
                   "Dentist  09:30 14 March"},
        StatusCase{"not_xml", "<Status><Next name=", "No alarms"}, StatusCase{"empty_file", "", "No alarms"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.what); });

struct LanguageCase {
  const char* what;
  std::optional<std::u16string> setting;
  const char* line;
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.what; }

class LanguageSetting : public TodayFixture, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageSetting, chooses_the_language_file) {
  const LanguageCase& c = GetParam();
  // Three files that exist but hold no language: bytes with embedded zeros (kept by the explicit
  // length), plain text, and nothing. The English fallback is thus shown for a bad file as well as
  // for a missing one.
  write(std::string(today_test::kProgramFolder) + "\\languages\\Picture.lng",
        std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  write(std::string(today_test::kProgramFolder) + "\\languages\\A shopping list.lng",
        "Buy milk on the way home.\r\nCall Anna about Sunday.\r\n");
  write(std::string(today_test::kProgramFolder) + "\\languages\\Empty.lng", "");
  if (c.setting) set_language(*c.setting);
  EXPECT_EQ(text(), c.line);
}

// A setting may be relative to the program folder, start with %app_path% using either slash, or be
// absolute; no setting means English.
INSTANTIATE_TEST_SUITE_P(
    Settings, LanguageSetting,
    ::testing::Values(LanguageCase{"none_is_english", std::nullopt, "No alarms"},
                      LanguageCase{"relative_to_the_program_folder", u"languages\\German.lng", "Keine Wecker"},
                      LanguageCase{"app_path_macro", u"%app_path%\\languages\\German.lng", "Keine Wecker"},
                      LanguageCase{"app_path_macro_with_slash", u"%app_path%/languages/German.lng", "Keine Wecker"},
                      LanguageCase{"absolute", u"\\Program Files\\Marn\\Bellwick\\languages\\German.lng",
                                   "Keine Wecker"},
                      // Not the bare keys: English.
                      LanguageCase{"missing_file", u"languages\\Klingon.lng", "No alarms"},
                      LanguageCase{"not_a_language_file", u"languages\\Picture.lng", "No alarms"},
                      LanguageCase{"plain_text", u"languages\\A shopping list.lng", "No alarms"},
                      LanguageCase{"empty_file", u"languages\\Empty.lng", "No alarms"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.what); });

TEST_F(TodayFixture, a_language_change_retranslates_the_unchanged_file) {
  // The file is written once and never touched again, so only the language change can alter the
  // line.
  write(today_test::kStatusFile, "<Status><Next/><Unviewed quantity=\"3\"/></Status>");
  EXPECT_EQ(text(), "Alarms to answer : 3");
  set_language(u"languages\\German.lng");
  EXPECT_EQ(text(), "Unbeantwortete Wecker : 3");
  // The skin's reload for the new words keeps the home screen's colour.
  EXPECT_EQ(form().status_frame().text_colour(), (skinner::Color{0xFF, 0xFF, 0x00, 255}));
  // Going back to English shows that the retranslation works both ways, not just away from the
  // default.
  set_language(u"languages\\English.lng");
  EXPECT_EQ(text(), "Alarms to answer : 3");
}

TEST_F(TodayFixture, a_new_time_stamp_rereads_the_file_and_an_unchanged_one_does_not) {
  write(today_test::kStatusFile, kDentist);
  const auto stamp = std::filesystem::last_write_time(status_host());
  EXPECT_EQ(text(), "Dentist  09:30 14 March");

  // New content with the old stamp restored: the stamp alone decides a reread, so the old line
  // stays.
  write(today_test::kStatusFile, kGym);
  std::filesystem::last_write_time(status_host(), stamp);
  EXPECT_EQ(text(), "Dentist  09:30 14 March");

  // Moving the stamp one second on counts as a change, and the new content is read.
  std::filesystem::last_write_time(status_host(), stamp + std::chrono::seconds(1));
  EXPECT_EQ(text(), "Gym  18:00");

  // A file that vanishes is a change too, and it gives no alarms.
  std::filesystem::remove(status_host());
  EXPECT_EQ(text(), "No alarms");
}

// The writer holds "BellwickToday" while it writes the file, here twice; an item that sees the
// file changed waits for the writer and reads what it wrote last.
TEST_F(TodayFixture, waits_for_a_thread_that_holds_the_status_mutex) {
  EXPECT_EQ(text(), "No alarms");
  std::promise<void> held;
  std::thread writer([&] {
    os::NamedMutexLock lock(u"BellwickToday");
    write(today_test::kStatusFile, kGym);
    // Signalled after the first write, so the query below sees a new stamp while the mutex is
    // still held.
    held.set_value();
    // Long enough for the item's refresh to reach the mutex.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    write(today_test::kStatusFile, kDentist);
  });
  held.get_future().wait();
  // Dentist, not Gym: the item waited for the release instead of reading the first write.
  EXPECT_EQ(text(), "Dentist  09:30 14 March");
  writer.join();
}

TEST_F(TodayFixture, waits_for_another_process_that_holds_the_status_mutex) {
  EXPECT_EQ(text(), "No alarms");
  // The helper program is given the status file's host path and the figure 200, and it reports on
  // standard output once it holds the mutex.
  platform::testing::ChildProcess writer(
      {platform::testing::test_program("hold_status_mutex"), status_host().string(), "200"});
  ASSERT_EQ(writer.read_line(), "held");
  // The query runs after "held", so the line it shows comes from after the other process let go.
  EXPECT_EQ(text(), "Dentist  09:30 14 March");
  EXPECT_EQ(writer.exit_code(), 0);
}

}  // namespace
