// The four reports end the program through the fatal-error routine: exit status 3 and the
// line "Vadav: key @ text" on standard error. A handler put in their place sees the key and
// the text; one that returns does not stop the program from ending.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/support/TempDevice.h"
#include "skin/core/SkinReports.h"

namespace {

// Death tests check that each report exits with status 3 and writes a prefixed "key @ text" line
// to standard error. literally backslash-escapes regex metacharacters so EXPECT_EXIT matches the
// expected line verbatim. The fixture switches death tests to the "fast" style for each test,
// restores the previous style afterwards, and gives each test a TempDevice. A handler installed
// with set_report_handler receives the key and the text; throwing from it is the only way the
// tests get control back.
std::string literally(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

class SkinReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous style is saved so TearDown can put it back for later tests.
    previous_style_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, previous_style_); }

  platform::testing::TempDevice device_;
  std::string previous_style_;
};

TEST_F(SkinReportsTest, each_report_ends_the_program_with_its_key_and_text) {
  struct Case {
    std::function<void()> report;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[] { skinner::report_no_skin(u"\\Skins\\a.skin"); },
       "Vadav: report_no_skin @ Skin file {\\Skins\\a.skin} was invalid, but no check_version performed\n"},
      {[] { skinner::report_no_kind(u"a.skin", u"KindScroll"); },
       "Vadav: report_no_form @ Skin file {a.skin} has no kind {KindScroll}\n"},
      {[] { skinner::report_no_control(u"a.skin", u"FormMain", u"btnOk"); },
       "Vadav: report_no_control @ Skin file {a.skin} form {FormMain} has no control {btnOk}\n"},
      {[] {
         // The list text follows "list of all forms:\n" verbatim, and the expected line adds one
         // more newline after it.
         skinner::report_no_form(u"a.skin", u"FormMain", {240, 294}, u"-Other\n+FormMainX Size=0 0 Devices=\n");
       },
       "Vadav: report_no_form @ Skin file {a.skin} has no form {FormMain} for workarea_size=240 294. list of all "
       "forms:\n-Other\n+FormMainX Size=0 0 Devices=\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EXIT(c.report(), ::testing::ExitedWithCode(3), literally(c.line));
  }
}

// The key and text are copied into owning strings, so they outlive the views handed to the
// handler.
struct Reported : std::runtime_error {
  Reported(std::u16string_view key, std::u16string_view text) : std::runtime_error("reported"), key(key), text(text) {}
  std::u16string key;
  std::u16string text;
};

TEST_F(SkinReportsTest, a_handler_in_place_of_the_fatal_routine_gets_key_and_text) {
  const skinner::ReportHandler previous =
      skinner::set_report_handler([](std::u16string_view key, std::u16string_view text) { throw Reported(key, text); });
  try {
    skinner::report_no_control(u"s.skin", u"F", u"c");
    ADD_FAILURE() << "the report returned";
  } catch (const Reported& reported) {
    EXPECT_EQ(reported.key, u"report_no_control");
    EXPECT_EQ(reported.text, u"Skin file {s.skin} form {F} has no control {c}");
  }
  // The previous handler is put back so later tests see the default behaviour.
  skinner::set_report_handler(previous);
}

TEST_F(SkinReportsTest, a_handler_that_returns_still_ends_the_program) {
  // The handler is set inside the EXPECT_EXIT statement, which runs in a child process, so the
  // parent keeps its own handler.
  EXPECT_EXIT(
      {
        skinner::set_report_handler([](std::u16string_view, std::u16string_view) {});
        skinner::report_no_skin(u"x.skin");
      },
      ::testing::ExitedWithCode(3), literally("Vadav: report_no_skin @ Skin file {x.skin}"));
}

}  // namespace
