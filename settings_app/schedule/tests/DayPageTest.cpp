// The schedule's day page: which alarms it lists on a date and in what order, the details of
// the selected one, the flags toggled by pen, the memo played by the action key, the delete
// question answered by soft key and by the menu bar, the calendar button, the menu and the
// tap-and-hold popup.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/StorageTestHooks.h"
#include "settings_app/alarm/FormMessageAlarmAction.h"
#include "settings_app/options/FormCalendar.h"
#include "settings_app/schedule/PanelScheduleDay.h"
#include "settings_app/schedule/PanelScheduleMonth.h"
#include "settings_app/schedule/PanelScheduleWeek.h"
#include "settings_app/schedule/tests/ScheduleTestSupport.h"

namespace {

using namespace schedule_test;

// Screen presets for ScheduleFixture. The tests drive the Smartphone preset by arrow keys and soft
// keys, and the Pocket PC preset mostly by pen taps on named controls.
constexpr const char* kPocket = "pocketpc-240x320";
constexpr const char* kSmartphone = "smartphone-176x220";

// Every alarm is an everyday alarm starting before any date the tests show, so each one occurs on
// every shown date. Model index equals the position in `times`.
std::vector<Alarm> daily_at(const std::vector<std::pair<int, int>>& times) {
  std::vector<Alarm> alarms;
  for (const auto& [hour, minute] : times) alarms.push_back(alarm(AlarmType::kEveryday, at(2024, 1, 1), hour, minute));
  return alarms;
}

// Flattens menu entries into one space-separated string: a separator becomes "-" and a grayed
// entry gets "~" after its caption. For example, New alarm, a separator and a grayed Edit alarm
// give "New alarm - Edit alarm~". Captions are narrowed one char16_t at a time, so only ASCII
// captions compare as expected.
std::string describe(const std::vector<hooks::MenuEntry>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += ' ';
    if (entry.flags & MF_SEPARATOR) {
      text += '-';
      continue;
    }
    for (char16_t c : entry.caption) text += static_cast<char>(c);
    if (entry.flags & MF_GRAYED) text += '~';
  }
  return text;
}

// The last menu shown, or its sub-menu of that caption when it has one (on a Smartphone the
// schedule's menu is a sub-menu of the right key, beside the pages).
std::string shown_menu(std::u16string_view sub_menu = u"Menu") {
  const auto menus = hooks::shown_menus();
  // With no menu shown, the text "(none)" makes a failing expectation read plainly instead of
  // indexing an empty list.
  if (menus.empty()) return "(none)";
  // Only a pop-up entry whose caption matches exactly is opened; otherwise the whole last menu is
  // described.
  for (const auto& entry : menus.back().entries)
    if (entry.caption == sub_menu && (entry.flags & MF_POPUP)) return describe(entry.entries);
  return describe(menus.back().entries);
}

TEST(ScheduleDayPage, lists_the_alarms_of_the_date_by_time_with_equal_times_newest_first) {
  struct Case {
    std::vector<std::pair<int, int>> times;  // in model order
    std::vector<int> shown;                  // model indexes, top row first
  };
  // Worked case {7:00, 6:59, 7:00, 7:01}: 6:59 (index 1) comes first, then the two 7:00 alarms
  // with the later model index first (2, then 0), then 7:01 (3).
  const Case cases[] = {
      {{}, {}},
      {{{7, 0}}, {0}},
      {{{9, 30}, {7, 0}, {12, 0}}, {1, 0, 2}},
      // Created first, listed second.
      {{{7, 0}, {7, 0}}, {1, 0}},
      {{{7, 0}, {6, 59}, {7, 0}, {7, 1}}, {1, 2, 0, 3}},
      {{{23, 59}, {0, 0}}, {1, 0}},
  };
  for (const Case& c : cases) {
    ScheduleFixture fixture(kPocket);
    // The shown date carries a time of 10:00, yet the last case still lists a 0:00 alarm, so the
    // hour does not filter the day's alarms.
    PanelScheduleDay& day = fixture.open(daily_at(c.times), at(2024, 3, 13, 10)).day_page();
    EXPECT_EQ(day.day_indexes(), c.shown) << c.times.size() << " alarms";
    // A non-empty day starts with its top row selected; an empty day has no row, reported as -1.
    EXPECT_EQ(day.selected_row(), c.shown.empty() ? -1 : 0);
  }
}

TEST(ScheduleDayPage, an_exception_date_hides_a_daily_alarm_on_that_day_only) {
  ScheduleFixture fixture(kPocket);
  Alarm daily = alarm(AlarmType::kEveryday, at(2024, 1, 1), 7, 0);
  // The exception is a once-type value for one day; it removes the daily alarm on that day alone.
  daily.add_exception(AlarmTypeOnce(2024, 3, 13));
  FormSchedule& form = fixture.open({daily, alarm(AlarmType::kOnce, at(2024, 3, 13), 8, 0)}, at(2024, 3, 12, 10));
  // Each pair is a day of the month and the model indexes expected on it. On the exception day
  // only the once alarm (index 1) shows. On the days either side only the daily alarm shows,
  // because the once alarm falls on the exception day alone.
  const std::pair<int, std::vector<int>> days[] = {{12, {0}}, {13, {1}}, {14, {0}}};
  for (const auto& [day, shown] : days) {
    form.set_date(at(2024, 3, day, 10));
    // update(true) makes the page reread the new shown date before its indexes are checked.
    form.day_page().update(true);
    EXPECT_EQ(form.day_page().day_indexes(), shown) << "13 March + " << day - 13;
  }
}

TEST(ScheduleDayPage, details_show_the_selected_alarm_and_hide_without_one) {
  ScheduleFixture fixture(kPocket);
  Alarm with_memo = alarm(AlarmType::kDayOfWeek, at(2024, 3, 6), 7, 5, u"Wake", u"%app_path%/memo.wav");
  // The three flags map to attention, time and pause, which the details show as btnSignal, btnTime
  // and btnNote (see the flag test below).
  with_memo.set_events(true, false, true);
  Alarm without_memo = alarm(AlarmType::kDayOfWeek, at(2024, 3, 6), 9, 0, u"Bus");
  without_memo.set_events(false, true, false);
  FormSchedule& form = fixture.open({with_memo, without_memo}, at(2024, 3, 13, 10));
  skinner::Container& inside = form.day_page().inner();
  // dynamic_cast gives null for a missing id or a control of another type, hence the ASSERT before
  // any member is used.
  auto frame = [&](std::u16string_view id) { return dynamic_cast<skinner::ControlFrame*>(inside.find_control(id)); };
  auto check = [&](std::u16string_view id) { return dynamic_cast<skinner::ControlCheckBox*>(inside.find_control(id)); };
  ASSERT_TRUE(frame(u"frmTime") && check(u"btnNote"));
  EXPECT_EQ(frame(u"frmTime")->text(), at(2024, 3, 13, 7, 5).time_text(false));
  EXPECT_EQ(frame(u"frmName")->text(), u"Wake");
  EXPECT_TRUE(check(u"btnSignal")->is_checked());
  EXPECT_FALSE(check(u"btnTime")->is_checked());
  EXPECT_TRUE(check(u"btnNote")->is_checked());
  // btnNote is enabled only for an alarm with a memo; the memo-less "Bus" alarm disables it below.
  EXPECT_TRUE(check(u"btnNote")->own_enabled());

  form.day_page().list().set_current(1);
  EXPECT_EQ(frame(u"frmName")->text(), u"Bus");
  EXPECT_FALSE(check(u"btnSignal")->is_checked());
  EXPECT_TRUE(check(u"btnTime")->is_checked());
  EXPECT_FALSE(check(u"btnNote")->own_enabled());

  // The weekly alarms recur on the weekday of their start, and the next day is a different
  // weekday. With no row selected, every detail control is hidden.
  form.set_date(at(2024, 3, 14, 10));
  form.day_page().update(true);
  EXPECT_EQ(form.day_page().selected_row(), -1);
  for (std::u16string_view id : {u"frmTime", u"frmName", u"btnSignal", u"btnTime", u"btnNote"})
    EXPECT_FALSE(inside.find_control(id)->own_visible()) << std::string(id.begin(), id.end());
}

TEST(ScheduleDayPage, rows_at_even_indexes_are_striped_unless_selected) {
  ScheduleFixture fixture(kPocket);
  FormSchedule& form = fixture.open(daily_at({{7, 0}, {8, 0}, {9, 0}, {10, 0}}), at(2024, 3, 13, 10));
  skinner::ControlList& list = form.day_page().list();
  auto colours = [&] {
    // The fixture's skin paints the selected row red, the striped rows green and the other rows
    // the list's blue. Each row is sampled one pixel inside its first cell's top-left corner, and
    // any other colour reads as '?'.
    const std::unique_ptr<skin_test::Target> shot = controls_test::grab(form);
    std::string text;
    for (int row = 0; row < 4; ++row) {
      const liba::Point cell = list.cell_position(0, row);
      const std::uint32_t colour = shot->at(cell.x + 1, cell.y + 1);
      text += colour == controls_test::kRed     ? 'R'
              : colour == controls_test::kGreen ? 'G'
              : colour == controls_test::kBlue  ? 'B'
                                                : '?';
    }
    return text;
  };
  // Selected red, stripes green, the other rows the list's blue.
  EXPECT_EQ(colours(), "RBGB");
  // Once the selection moves to row 2, row 0 shows its stripe again.
  list.set_current(2);
  EXPECT_EQ(colours(), "GBRB");
}

TEST(ScheduleDayPage, a_tapped_flag_is_stored_alone_and_tells_the_clock_once) {
  struct Case {
    std::u16string button;
    AlarmEvents expected;
  };
  // Each case starts with all three flags set and expects only the tapped one cleared, in the
  // order attention, time, pause.
  const Case cases[] = {
      {u"btnSignal", {false, true, true}},
      {u"btnTime", {true, false, true}},
      {u"btnNote", {true, true, false}},
  };
  for (const Case& c : cases) {
    ScheduleFixture fixture(kPocket);
    Alarm other = alarm(AlarmType::kEveryday, at(2024, 1, 1), 6, 0, u"Other");
    Alarm wake = alarm(AlarmType::kEveryday, at(2024, 1, 1), 7, 0, u"Wake", u"%app_path%/memo.wav");
    wake.set_events(true, true, true);
    FormSchedule& form = fixture.open({wake, other}, at(2024, 3, 13, 10));
    // "Wake" is model index 0, but it is listed second because "Other" is earlier at 6:00. That is
    // why row 1 is selected before the tap.
    ASSERT_EQ(form.day_page().day_indexes(), (std::vector<int>{1, 0}));
    form.day_page().list().set_current(1);
    fixture.tap(ScheduleFixture::centre(*form.day_page().inner().find_control(c.button)));
    // stored() keeps model order, so stored[0] is "Wake". The subject and the other record must
    // come through untouched, and a single save raises exactly one clock notification.
    const std::vector<Alarm> stored = ScheduleFixture::stored();
    ASSERT_EQ(stored.size(), 2u);
    const AlarmEvents events = stored[0].get_events();
    EXPECT_EQ(events.attention, c.expected.attention) << std::string(c.button.begin(), c.button.end());
    EXPECT_EQ(events.time, c.expected.time);
    EXPECT_EQ(events.pause, c.expected.pause);
    EXPECT_EQ(stored[0].get_subject(), u"Wake");
    EXPECT_EQ(stored[1].get_events().attention, other.get_events().attention);
    EXPECT_EQ(fixture.alarm_notifications(), 1);
  }
}

TEST(ScheduleDayPage, a_changed_alarm_stays_selected_where_the_list_now_shows_it_and_a_gone_one_selects_the_top) {
  struct Case {
    const char* name;
    std::function<void(ScheduleFixture&, FormSchedule&)> change;
    int row;
    std::u16string shown;
  };
  const os::DateTime day = at(2024, 3, 13, 10);
  // `day` is captured by reference by the cases that build or delete something on that date.
  const Case cases[] = {
      {"its flag tapped",
       [](ScheduleFixture& fixture, FormSchedule& form) {
         fixture.tap(ScheduleFixture::centre(*form.day_page().inner().find_control(u"btnTime")));
       },
       1, u"Wake"},
      {"moved later by an edit",
       [](ScheduleFixture& fixture, FormSchedule&) {
         // Wake is edited to 10:00, leaving the rows 6:00, 9:00, 10:00, so it stays selected at
         // row 2.
         fixture.model().update_alarm(1, alarm(AlarmType::kEveryday, at(2024, 1, 1), 10, 0, u"Wake"), true);
       },
       2, u"Wake"},
      {"split off the series for the day",
       [&](ScheduleFixture& fixture, FormSchedule&) {
         // With the last argument false, the edit replaces the day's occurrence with a once alarm
         // at 8:00. That sits between 6:00 and 9:00, at row 1.
         fixture.model().update_alarm(1, alarm(AlarmType::kOnce, day, 8, 0, u"Wake once"), false);
       },
       1, u"Wake once"},
      {"added",
       [](ScheduleFixture& fixture, FormSchedule&) {
         // The added 8:30 alarm lands between 7:00 and 9:00, at row 2, and the expectation is that
         // it becomes the selected row.
         fixture.model().add_alarm(alarm(AlarmType::kEveryday, at(2024, 1, 1), 8, 30, u"New"));
       },
       2, u"New"},
      {"deleted for the day",
       [&](ScheduleFixture& fixture, FormSchedule&) { fixture.model().delete_alarm(1, day, false); }, 0, u"Early"},
      {"deleted", [&](ScheduleFixture& fixture, FormSchedule&) { fixture.model().delete_alarm(1, day, true); }, 0,
       u"Early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleFixture fixture(kPocket);
    const os::DateTime start = at(2024, 1, 1);
    FormSchedule& form = fixture.open(
        {alarm(AlarmType::kEveryday, start, 6, 0, u"Early"), alarm(AlarmType::kEveryday, start, 7, 0, u"Wake"),
         alarm(AlarmType::kEveryday, start, 9, 0, u"Late")},
        day);
    // Row 1 is "Wake" before each change.
    form.day_page().list().set_current(1);
    c.change(fixture, form);
    EXPECT_EQ(form.day_page().selected_row(), c.row);
    const auto* name = dynamic_cast<skinner::ControlFrame*>(form.day_page().inner().find_control(u"frmName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), c.shown);
  }
}

TEST(ScheduleDayPage, the_action_key_plays_the_selected_memo_and_a_second_press_stops_it) {
  ScheduleFixture fixture(kSmartphone);
  FormSchedule& form = fixture.open({alarm(AlarmType::kEveryday, at(2024, 1, 1), 7, 0, u"Wake", u"%app_path%/memo.wav"),
                                     alarm(AlarmType::kEveryday, at(2024, 1, 1), 8, 0, u"Plain")},
                                    at(2024, 3, 13, 10));
  SoundQueue& queue = fixture.model().get_sound_queue();
  // The action key plays the selected row's memo at the volume from the settings. A second press
  // leaves nothing pending in the queue.
  ScheduleFixture::press(VK_RETURN);
  EXPECT_TRUE(queue.is_busy());
  EXPECT_EQ(queue.get_volume(), fixture.model().get_settings().get_volume());
  ScheduleFixture::press(VK_RETURN);
  EXPECT_TRUE(queue.pending().empty());

  // An alarm without a memo plays nothing.
  ScheduleFixture::press(VK_DOWN);
  // The down arrow moves the selection to the memo-less "Plain" row.
  ASSERT_EQ(form.day_page().selected_row(), 1);
  ScheduleFixture::press(VK_RETURN);
  EXPECT_TRUE(queue.pending().empty());
}

// Answers the question the schedule opens and returns what it was asked.
struct Asked {
  // The question's text as read from its "frmText" frame; it stays empty if there is no such
  // frame.
  std::u16string text;
};

enum class Answer { yes, no, cancel };

// On a Smartphone the right key is Yes (with three answers a sub-menu of Yes and No), the left
// key Cancel; on a Pocket PC the bar's buttons of the same captions.
std::unique_ptr<ModalAnswer> answer_question(FormSchedule& form, bool smartphone, Answer answer, Asked& asked) {
  // The callback runs on a form shown modally over the schedule. Forms other than the alarm
  // question are ignored.
  return std::make_unique<ModalAnswer>(form.hwnd(), [smartphone, answer, &asked](skinner::Form& shown) {
    auto* question = dynamic_cast<FormMessageAlarmAction*>(&shown);
    if (!question) return;
    if (auto* text = dynamic_cast<skinner::ControlFrame*>(question->find_control(u"frmText")))
      asked.text = text->text();
    // A once alarm's question answers Yes without a menu: nothing is chosen from one.
    if (answer != Answer::cancel && question->alarm().get_type()->kind() != AlarmType::kOnce)
      hooks::set_menu_chooser(choose_anywhere(answer == Answer::yes ? u"Yes" : u"No"));
    else
      hooks::set_menu_chooser(hooks::dismiss_menus());
    if (smartphone) {
      // VK_F1 is the left soft key (Cancel) and VK_F2 the right one (Yes, or the Yes/No sub-menu).
      press_soft_key(answer == Answer::cancel ? VK_F1 : VK_F2);
      return;
    }
    // The events are pumped so the question's bar is in place before its buttons are looked up.
    ScheduleFixture::pump();
    // The cancel button reads "Cancel" with three answers and "No" with two; the other one
    // "Yes/No" (a sub-menu) or "Yes".
    if (answer == Answer::cancel) {
      // tap_bar_button is given one caption and, failing that, the other, so the same code serves
      // both the two-answer and the three-answer bar.
      if (!tap_bar_button(shown, u"Cancel")) tap_bar_button(shown, u"No");
    } else if (!tap_bar_button(shown, u"Yes/No")) {
      tap_bar_button(shown, u"Yes");
    }
  });
}

TEST(ScheduleDayPage, the_delete_question_removes_the_series_or_the_day_or_nothing) {
  struct Case {
    int kind;
    Answer answer;
    std::size_t records;
    std::size_t exceptions;  // of the first record, when it stays
  };
  // Yes on a weekly alarm removes the series (one record left), No adds one exception to it, and
  // Cancel keeps both records unchanged. A once alarm has only Yes or Cancel.
  const Case cases[] = {
      {AlarmType::kDayOfWeek, Answer::yes, 1, 0},    {AlarmType::kDayOfWeek, Answer::no, 2, 1},
      {AlarmType::kDayOfWeek, Answer::cancel, 2, 0}, {AlarmType::kOnce, Answer::yes, 1, 0},
      {AlarmType::kOnce, Answer::cancel, 2, 0},
  };
  for (const char* preset : {kSmartphone, kPocket}) {
    const bool smartphone = std::string(preset) == kSmartphone;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(preset) + " kind " + std::to_string(c.kind) + " answer " +
                   std::to_string(static_cast<int>(c.answer)));
      ScheduleFixture fixture(preset);
      FormSchedule& form = fixture.open(
          {alarm(c.kind, at(2024, 3, 13), 7, 0, u"Gym"), alarm(AlarmType::kEveryday, at(2024, 1, 1), 9, 0, u"Keep")},
          at(2024, 3, 13, 10));
      // "Gym" at 7:00 comes before "Keep" at 9:00, so row 0 and model index 0 coincide here.
      ASSERT_EQ(form.day_page().day_indexes(), (std::vector<int>{0, 1}));
      Asked asked;
      const auto answering = answer_question(form, smartphone, c.answer, asked);
      form.day_page().confirm_delete_alarm(0);
      EXPECT_TRUE(answering->ran());
      const std::vector<Alarm> stored = ScheduleFixture::stored();
      ASSERT_EQ(stored.size(), c.records);
      if (c.records == 2) {
        EXPECT_EQ(stored[0].get_exceptions().size(), c.exceptions);
      }
      EXPECT_EQ(stored.back().get_subject(), u"Keep");
      EXPECT_FALSE(asked.text.empty());
      // A clock notification is expected only when something was saved; the unchanged case (two
      // records, no exception) expects none.
      EXPECT_EQ(fixture.alarm_notifications(), c.records == 2 && c.exceptions == 0 ? 0 : 1);
    }
  }
}

TEST(ScheduleDayPage, on_a_full_device_a_flag_or_a_delete_says_it_was_not_saved_and_the_page_shows_the_file) {
  struct Case {
    const char* name;
    std::function<void(ScheduleFixture&, FormSchedule&)> act;
  };
  const Case cases[] = {
      {"a flag tapped",
       [](ScheduleFixture& fixture, FormSchedule& form) {
         fixture.tap(ScheduleFixture::centre(*form.day_page().inner().find_control(u"btnSignal")));
       }},
      {"deleted",
       [](ScheduleFixture&, FormSchedule& form) {
         Asked asked;
         const auto answering = answer_question(form, false, Answer::yes, asked);
         form.day_page().confirm_delete_alarm(1);
         EXPECT_TRUE(answering->ran());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScheduleFixture fixture(kPocket);
    Alarm wake = alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0, u"Wake");
    wake.set_events(true, false, false);
    FormSchedule& form =
        fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 13), 6, 0, u"Early"), wake}, at(2024, 3, 13, 10));
    form.day_page().list().set_current(1);
    // The alarm file on the host is copied before storage is made full, so the checks below can
    // prove nothing was written to it.
    const std::string before = host_file(fixture.device().host("\\Program Files\\Bellwick\\alarms.ini"));
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));
    c.act(fixture, form);
    // Storage is made writable again straight after the action, before any ASSERT can end the
    // iteration with it still full.
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));

    const auto boxes = hooks::shown_message_boxes();
    // Exactly one message box must appear, and it must say the change could not be saved.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"could not be saved"), std::u16string::npos);
    EXPECT_EQ(host_file(fixture.device().host("\\Program Files\\Bellwick\\alarms.ini")), before);
    EXPECT_EQ(fixture.alarm_notifications(), 0);
    ASSERT_EQ(fixture.model().get_alarms().size(), 2u);
    // The model keeps the stored state: "Wake" still has attention set, and the rows and the
    // selection are as before the failed change.
    EXPECT_TRUE(fixture.model().get_alarms()[1].get_events().attention);
    EXPECT_EQ(form.day_page().day_indexes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(form.day_page().selected_row(), 1);
    const auto* signal = dynamic_cast<skinner::ControlCheckBox*>(form.day_page().inner().find_control(u"btnSignal"));
    ASSERT_NE(signal, nullptr);
    // The check box is redrawn from the stored alarm, so the failed tap does not leave it toggled.
    EXPECT_TRUE(signal->is_checked()) << "the flag as stored";
  }
}

TEST(ScheduleDayPage, a_weekly_alarm_deleted_for_one_day_shows_on_the_next_week_only) {
  ScheduleFixture fixture(kSmartphone);
  FormSchedule& form = fixture.open({alarm(AlarmType::kDayOfWeek, at(2024, 3, 13), 7, 0)}, at(2024, 3, 13, 10));
  Asked asked;
  // Answering No deletes only the shown day's occurrence.
  const auto answering = answer_question(form, true, Answer::no, asked);
  form.day_page().confirm_delete_alarm(0);
  EXPECT_TRUE(form.day_page().day_indexes().empty());
  form.set_date(at(2024, 3, 20, 10));
  form.day_page().update(true);
  // Seven days later is the same weekday, so the series shows again there.
  EXPECT_EQ(form.day_page().day_indexes(), std::vector<int>{0});
}

TEST(ScheduleDayPage, the_menu_offers_new_edit_and_delete_with_edit_and_delete_only_for_a_row) {
  ScheduleFixture fixture(kSmartphone);
  FormSchedule& form = fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0)}, at(2024, 3, 13, 10));
  hooks::set_menu_chooser(hooks::dismiss_menus());
  // On a Smartphone the right soft key opens the menu. shown_menu() reads its "Menu" sub-menu, and
  // the chooser dismisses it so nothing runs.
  ScheduleFixture::press(VK_F2);
  // The separator after the page's entries shows only when more entries follow.
  EXPECT_EQ(shown_menu(), "New alarm - Edit alarm Delete alarm");

  form.set_date(at(2024, 3, 14, 10));
  form.day_page().update(true);
  ScheduleFixture::press(VK_F2);
  // On a day with no rows, Edit and Delete are grayed, shown as "~".
  EXPECT_EQ(shown_menu(), "New alarm - Edit alarm~ Delete alarm~");
  // A command that needs a row does nothing without one.
  EXPECT_TRUE(form.on_command(u"mitDeleteAlarm"));
  EXPECT_EQ(ScheduleFixture::stored().size(), 1u);
}

TEST(ScheduleDayPage, the_delete_entry_of_the_menu_asks_about_the_selected_row) {
  ScheduleFixture fixture(kSmartphone);
  FormSchedule& form = fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0, u"First"),
                                     alarm(AlarmType::kOnce, at(2024, 3, 13), 8, 0, u"Second")},
                                    at(2024, 3, 13, 10));
  ScheduleFixture::press(VK_DOWN);
  ASSERT_EQ(form.day_page().selected_row(), 1);
  Asked asked;
  const auto answering = answer_question(form, true, Answer::yes, asked);
  // The menu chooser picks "Delete alarm", then the question is answered Yes. A once alarm asks
  // "Delete it?".
  hooks::set_menu_chooser(choose_anywhere(u"Delete alarm"));
  ScheduleFixture::press(VK_F2);
  const std::vector<Alarm> stored = ScheduleFixture::stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].get_subject(), u"First");
  EXPECT_EQ(asked.text, u"Delete it?");
}

TEST(ScheduleDayPage, tap_and_hold_offers_edit_and_remove_on_a_row_and_new_alarm_below_the_rows) {
  ScheduleFixture fixture(kPocket);
  FormSchedule& form = fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0, u"Only")}, at(2024, 3, 13, 10));
  skinner::ControlList& list = form.day_page().list();
  // Taps now report a tap-and-hold gesture, so each one opens the context popup.
  hooks::answer_gestures(GN_CONTEXTMENU);
  hooks::set_menu_chooser(hooks::dismiss_menus());
  fixture.tap({list.position().x + 10, list.cell_position(0, 0).y + 5});
  EXPECT_EQ(shown_menu(), "Edit alarm Delete alarm");
  // This tap is near the list's bottom edge, below its single row, so it offers only New alarm.
  fixture.tap({list.position().x + 10, list.position().y + list.size().y - 5});
  EXPECT_EQ(shown_menu(), "New alarm");

  // Remove asks first.
  Asked asked;
  const auto answering = answer_question(form, false, Answer::yes, asked);
  // Choosing "Delete alarm" from the popup opens the question first; the alarm is removed only
  // after it is answered Yes.
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Delete alarm"}));
  fixture.tap({list.position().x + 10, list.cell_position(0, 0).y + 5});
  EXPECT_TRUE(ScheduleFixture::stored().empty());
  EXPECT_TRUE(form.day_page().day_indexes().empty());
}

TEST(ScheduleDayPage, the_calendar_button_moves_the_shown_date_and_the_other_pages_follow) {
  for (const char* preset : {kPocket, kSmartphone}) {
    SCOPED_TRACE(preset);
    ScheduleFixture fixture(preset);
    FormSchedule& form = fixture.open({alarm(AlarmType::kOnce, at(2024, 5, 2), 7, 0)}, at(2024, 3, 13, 10));
    ModalAnswer apply(form.hwnd(), [](skinner::Form& shown) {
      auto* calendar = dynamic_cast<FormCalendar*>(&shown);
      if (!calendar) return;
      calendar->calendar().set_value(at(2024, 5, 2, 10));
      // mitApply closes the calendar and applies its value as the schedule's shown date.
      calendar->on_command(u"mitApply");
    });
    if (std::string(preset) == kPocket)
      fixture.tap(ScheduleFixture::centre(*form.day_page().inner().find_control(u"btnCalendar")));
    else
      ScheduleFixture::press(VK_RIGHT);
    ASSERT_TRUE(apply.ran());
    EXPECT_EQ(form.get_date().month(), 5);
    EXPECT_EQ(form.get_date().day(), 2);
    EXPECT_EQ(form.day_page().day_indexes(), std::vector<int>{0});
    form.show_page(u"week");
    // Week rows run from Monday, so the week of the chosen Thursday starts on the 29th of the
    // month before, and its row is index 3.
    EXPECT_EQ(form.week_page().week_start().day(), 29);
    EXPECT_EQ(form.week_page().week_start().month(), 4);
    EXPECT_EQ(form.week_page().selected_row(), 3);
    form.show_page(u"month");
    EXPECT_EQ(form.month_page().shown_month().month(), 5);
    // Counts are indexed by day minus one, so index 1 is the second day, which holds the one
    // alarm.
    EXPECT_EQ(form.month_page().calendar().counts()[1], 1);
  }
}

TEST(ScheduleDayPage, a_cancelled_calendar_keeps_the_shown_date) {
  ScheduleFixture fixture(kSmartphone);
  FormSchedule& form = fixture.open({}, at(2024, 3, 13, 10));
  ModalAnswer cancel(form.hwnd(), [](skinner::Form& shown) {
    if (auto* calendar = dynamic_cast<FormCalendar*>(&shown)) {
      calendar->calendar().set_value(at(2024, 5, 2, 10));
      // mitCancel drops the value set in the calendar.
      calendar->on_command(u"mitCancel");
    }
  });
  ScheduleFixture::press(VK_RIGHT);
  ASSERT_TRUE(cancel.ran());
  // equal() compares the full date and time, so even the hour must survive the cancelled calendar.
  EXPECT_TRUE(form.get_date().equal(at(2024, 3, 13, 10)));
}

}  // namespace
