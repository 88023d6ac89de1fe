/*
 * Checks the question form shown before an alarm is changed or deleted: the static text that
 * describes an alarm's repetition, the summary controls filled from the alarm, the form that reads
 * an alarm from the model by index, and how the soft keys, bar buttons and popup menu yield the
 * answer on Smartphone and Pocket PC. Forms are run modally inside within_seconds while a Script
 * presses keys or taps, and get_answer is read after the form closes. With two answers the form
 * gives "Yes" or "Cancel"; with three, a popup adds "No". A last check loads every shipped
 * language file and checks its month texts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings_app/alarm/FormMessageAlarmAction.h"
#include "settings_app/alarm/tests/AlarmTestSupport.h"

namespace {

using alarm_test::at;
using alarm_test::key;
using alarm_test::narrow;
using platform::shell::testing::bar_buttons;
using platform::shell::testing::menu_bar_of;

// Every alarm here is named "Dentist" and has flags attention on, time off, pause on.
Alarm alarm_of(int kind, const os::DateTime& date, int hour, int minute, std::u16string_view note = u"") {
  Alarm alarm;
  alarm.set_type(kind, date);
  alarm.set_time(hour, minute);
  alarm.set_events(true, false, true);
  alarm.set_subject(u"Dentist");
  alarm.set_note(note);
  return alarm;
}

class QuestionTest : public alarm_test::EditorFixture {
 protected:
  // All key tests run on the smallest Smartphone profile.
  QuestionTest() : EditorFixture("smartphone-176x220") {}

  // Runs the question with the keys pressed once it shows; returns its answer.
  std::u16string ask(bool three_answers, std::vector<UINT> keys) {
    // The question always describes the same alarm, 12 March at 7:05; only the number of answers
    // and the keys change.
    FormMessageAlarmAction question(nullptr, properties(), u"Caption", u"Text", alarm_of(0, at(2024, 3, 12), 7, 5),
                                    at(2024, 3, 12), three_answers);
    alarm_test::Script script(clock_);
    // Each key is queued as its own step, in order.
    for (UINT virtual_key : keys) script.then([virtual_key] { key(virtual_key); });
    window_test::within_seconds(20, [&] { question.do_modal(); });
    EXPECT_TRUE(script.finished());
    // An empty answer means the form closed without one.
    return question.get_answer();
  }
};

struct PeriodicityCase {
  const char* name;
  int kind;
  os::DateTime date;
  const char* expected;
};

TEST_F(QuestionTest, the_repetition_line_is_composed_from_the_kinds_next_date) {
  // All repetition texts are worked out against this moment.
  const os::DateTime now = at(2024, 3, 12, 9, 0);  // a Tuesday
  const PeriodicityCase cases[] = {
      {"every day", AlarmType::kEveryday, at(2024, 3, 12), "Every day"},
      {"every Monday", AlarmType::kDayOfWeek, at(2024, 3, 11), "Every Monday"},
      {"a weekday without a text shows its key", AlarmType::kDayOfWeek, at(2024, 3, 12), "everydayweek1"},
      {"every 7th", AlarmType::kDayOfMonth, at(2024, 2, 7), "Every 7th"},
      {"a past once alarm shows its own date", AlarmType::kOnce, at(2007, 7, 7), "7 July 2007"},
      {"a month without a text shows its key", AlarmType::kOnce, at(2024, 12, 25), "25 month122024"},
  };
  for (const PeriodicityCase& c : cases) {
    EXPECT_EQ(narrow(FormMessageAlarmAction::periodicity_text(alarm_of(c.kind, c.date, 7, 0), now, properties())),
              c.expected)
        << c.name;
  }
  // An alarm without a type yields an empty line.
  EXPECT_EQ(FormMessageAlarmAction::periodicity_text(Alarm(), now, properties()), u"");
}

TEST_F(QuestionTest, the_summary_shows_the_first_date_the_time_the_name_and_the_event_icons) {
  // The date passed to the form, 14 March, fills the text, not the alarm's own date of 12 March.
  FormMessageAlarmAction question(nullptr, properties(), u"Change", u"From %date% or %date%?",
                                  alarm_of(0, at(2024, 3, 12), 7, 5), at(2024, 3, 14), true);
  auto frame = [&](std::u16string_view id) {
    return narrow(dynamic_cast<skinner::ControlFrame&>(*question.find_control(id)).text());
  };
  auto icon = [&](std::u16string_view id) -> skinner::ControlCheckBox& {
    return dynamic_cast<skinner::ControlCheckBox&>(*question.find_control(id));
  };
  EXPECT_EQ(narrow(dynamic_cast<skinner::ControlButton&>(*question.find_control(u"btnCaption")).text()), "Change");
  const std::string long_date = narrow(at(2024, 3, 14).date_text(true, true, true));
  // Only the first %date% is replaced; the second stays as written.
  EXPECT_EQ(frame(u"frmText"), "From " + long_date + " or %date%?");
  // Hour and minute are zero-padded and joined by a spaced colon.
  EXPECT_EQ(frame(u"frmTime"), "07 : 05");
  EXPECT_EQ(frame(u"frmSubject"), "Dentist");
  // The icons mirror the alarm's three flags: on, off, on.
  EXPECT_TRUE(icon(u"btnSignal").is_checked());
  EXPECT_FALSE(icon(u"btnTime").is_checked());
  EXPECT_TRUE(icon(u"btnNote").is_checked());
  // Without a memo the note icon gives way to the no-memo icon; none of them takes a tap.
  EXPECT_FALSE(icon(u"btnNote").is_visible());
  EXPECT_TRUE(icon(u"btnNoteNone").is_visible());
  for (std::u16string_view id : {u"btnSignal", u"btnTime", u"btnNote", u"btnNoteNone"})
    EXPECT_FALSE(icon(id).is_enabled()) << narrow(id);

  // A once-kind alarm with a memo path shows the note icon instead of the no-memo icon.
  FormMessageAlarmAction with_memo(nullptr, properties(), u"Change", u"Text",
                                   alarm_of(3, at(2024, 3, 12), 23, 59, u"%app_path%/memo"), at(2024, 3, 12), true);
  EXPECT_TRUE(with_memo.find_control(u"btnNote")->is_visible());
  EXPECT_FALSE(with_memo.find_control(u"btnNoteNone")->is_visible());
}

TEST_F(QuestionTest, the_delete_form_shows_the_models_alarm_at_the_index) {
  model().add_alarm(alarm_of(0, at(2024, 3, 12), 6, 30));
  Alarm second = alarm_of(0, at(2024, 3, 12), 18, 45);
  second.set_subject(u"Train");
  model().add_alarm(second);
  // This constructor takes the alarm at index 1 of the model's list, the second one added.
  FormMessageAlarmAction question(nullptr, properties(), u"Delete", u"Text", 1, at(2024, 3, 12), false);
  EXPECT_EQ(question.alarm().get_subject(), u"Train");
  EXPECT_EQ(narrow(dynamic_cast<skinner::ControlFrame&>(*question.find_control(u"frmTime")).text()), "18 : 45");

  // An index outside the list shows an empty alarm rather than reading past the list.
  FormMessageAlarmAction outside(nullptr, properties(), u"Delete", u"Text", 2, at(2024, 3, 12), false);
  EXPECT_EQ(outside.alarm().get_subject(), u"");
  EXPECT_EQ(outside.alarm().get_type(), nullptr);
}

TEST_F(QuestionTest, with_two_answers_the_menu_key_says_yes_at_once_and_the_other_key_no_means_cancel) {
  {
    FormMessageAlarmAction question(nullptr, properties(), u"Delete", u"Text", alarm_of(0, at(2024, 3, 12), 7, 5),
                                    at(2024, 3, 12), false);
    std::vector<std::string> captions;
    alarm_test::Script script(clock_);
    script.then([&] {
      // With two answers the bar reads No then Yes.
      for (const auto& button : bar_buttons(menu_bar_of(question.hwnd()))) captions.push_back(narrow(button.text));
      question.close();
    });
    window_test::within_seconds(20, [&] { question.do_modal(); });
    EXPECT_EQ(captions, (std::vector<std::string>{"No", "Yes"}));
    EXPECT_EQ(question.get_answer(), u"") << "closed without an answer";
  }
  // F2 answers Yes at once; F1, the No button, answers Cancel.
  EXPECT_EQ(ask(false, {VK_F2}), u"Yes");
  EXPECT_EQ(ask(false, {VK_F1}), u"Cancel");
  // Neither key opened a popup.
  EXPECT_TRUE(platform::shell::testing::shown_menus().empty());
}

TEST_F(QuestionTest, with_three_answers_the_menu_key_offers_yes_and_no_and_the_other_key_cancels) {
  // The popup opened by F2 picks No.
  platform::shell::testing::set_menu_chooser(platform::shell::testing::choose_by_captions({u"No"}));
  EXPECT_EQ(ask(true, {VK_F2}), u"No");
  const auto menus = platform::shell::testing::shown_menus();
  ASSERT_EQ(menus.size(), 1u);
  std::vector<std::string> entries;
  for (const auto& entry : menus[0].entries) entries.push_back(narrow(entry.caption));
  // The popup offers Yes then No.
  EXPECT_EQ(entries, (std::vector<std::string>{"Yes", "No"}));

  platform::shell::testing::set_menu_chooser(platform::shell::testing::choose_by_captions({u"Yes"}));
  EXPECT_EQ(ask(true, {VK_F2}), u"Yes");
  // F1 cancels without a popup.
  EXPECT_EQ(ask(true, {VK_F1}), u"Cancel");
}

class PocketQuestionTest : public alarm_test::EditorFixture {
 protected:
  PocketQuestionTest() : EditorFixture("pocketpc-240x320") {}
};

struct TapCase {
  bool three_answers;
  const char16_t* bar_button;
  const char16_t* menu_choice;  // in the popup the button opens, if any
  const char* answer;
};

TEST_F(PocketQuestionTest, the_bar_buttons_answer_by_pen) {
  // With two answers the No button gives Cancel; with three, Answer opens the popup and Cancel
  // gives Cancel.
  const TapCase cases[] = {
      {false, u"Yes", nullptr, "Yes"}, {false, u"No", nullptr, "Cancel"},    {true, u"Answer", u"Yes", "Yes"},
      {true, u"Answer", u"No", "No"},  {true, u"Cancel", nullptr, "Cancel"},
  };
  for (const TapCase& c : cases) {
    // Where no popup entry is expected, any popup shown is dismissed.
    platform::shell::testing::set_menu_chooser(c.menu_choice
                                                   ? platform::shell::testing::choose_by_captions({c.menu_choice})
                                                   : platform::shell::testing::dismiss_menus());
    FormMessageAlarmAction question(nullptr, properties(), u"Caption", u"Text", alarm_of(0, at(2024, 3, 12), 7, 5),
                                    at(2024, 3, 12), c.three_answers);
    alarm_test::Script script(clock_);
    script.then([&] { alarm_test::tap_bar(c.bar_button); });
    window_test::within_seconds(20, [&] { question.do_modal(); });
    EXPECT_EQ(narrow(question.get_answer()), c.answer) << narrow(c.bar_button) << " " << c.three_answers;
  }
}

// A once alarm reads "7 July 2007": the month texts carry the blank before the year.
TEST_F(QuestionTest, every_shipped_language_ends_each_month_text_with_a_blank) {
  // Each language file in the source tree is copied to the device path and loaded there.
  const std::filesystem::path folder = std::filesystem::path(BELLWICK_SOURCE_DIR) / "data" / "languages";
  int languages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".lng") continue;
    ++languages;
    const std::string device_path = "\\Program Files\\Bellwick\\" + entry.path().filename().string();
    platform::testing::write_host(device_.host(device_path), platform::testing::read_host(entry.path()));
    ASSERT_TRUE(properties().load_language(alarm_test::widen(device_path)));
    for (int month = 1; month <= 12; ++month) {
      const std::u16string key = u"month" + alarm_test::widen(std::to_string(month));
      const std::u16string text = properties().translate(key, u"");
      // Each month text must hold more than the blank alone and end with a blank.
      EXPECT_TRUE(text.size() > 1 && text.back() == u' ')
          << entry.path().filename() << " " << narrow(key) << " \"" << narrow(text) << "\"";
    }
  }
  // Fails when the folder has no language file, so the loop cannot pass without checking anything.
  EXPECT_GT(languages, 0);
}

}  // namespace
