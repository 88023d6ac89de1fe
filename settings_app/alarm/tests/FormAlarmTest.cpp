/*
 * Drives the alarm editor form through scripted soft keys, arrow keys, typed characters and pen
 * taps on Smartphone and Pocket PC screen profiles, then checks what the model stored: the alarm
 * records, the alarms file and the stored defaults. Each test queues its steps on a Script tied to
 * the fixture clock, and only then runs the modal edit_new or edit_existing inside within_seconds,
 * so the steps run one after another while the editor is open. Because the edit call returns only
 * when the form closes, the last step of every script closes the editor. The helpers turn an
 * Alarm's time, event flags, exceptions and kind into short strings or numbers so that
 * expectations compare plain values. The fixture classes pick the screen profile by name and look
 * controls up by their skin ids.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "settings_app/alarm/FormAlarm.h"
#include "settings_app/alarm/FormMessageAlarmAction.h"
#include "settings_app/alarm/tests/AlarmTestSupport.h"
#include "settings_app/controls/NumericUpDown.h"
#include "settings_app/options/FormCalendar.h"
#include "skin/controls/ControlList.h"

namespace {

namespace fs = std::filesystem;
using alarm_test::at;
using alarm_test::key;
using alarm_test::narrow;
using alarm_test::Script;
using alarm_test::tap;
using alarm_test::tap_bar;
using platform::shell::testing::choose_by_captions;
using platform::shell::testing::set_menu_chooser;

// Builds a stored-alarm candidate whose flags are attention on, time off, pause on, which
// events_of prints as "A-P".
Alarm alarm_of(int kind, const os::DateTime& date, int hour, int minute, std::u16string_view subject,
               std::u16string_view note = u"") {
  Alarm alarm;
  alarm.set_type(kind, date);
  alarm.set_time(hour, minute);
  alarm.set_events(true, false, true);
  alarm.set_subject(subject);
  alarm.set_note(note);
  return alarm;
}

std::string time_of(const Alarm& alarm) {
  // No zero padding, so 7:00 reads "7:0" and 8:45 reads "8:45"; expectations must use that form.
  return std::to_string(alarm.get_time().hour) + ":" + std::to_string(alarm.get_time().minute);
}

std::string events_of(const Alarm& alarm) {
  const AlarmEvents events = alarm.get_events();
  // One letter per flag in the order attention, time, pause, with "-" for an unset flag;
  // set_events(true, false, true) gives "A-P".
  return std::string(events.attention ? "A" : "-") + (events.time ? "T" : "-") + (events.pause ? "P" : "-");
}

std::vector<std::string> exceptions_of(const Alarm& alarm) {
  std::vector<std::string> dates;
  // Each exception is printed as year-month-day without padding, e.g. 14 March 2024 gives
  // "2024-3-14".
  for (const AlarmTypeOnce& date : alarm.get_exceptions())
    dates.push_back(std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" +
                    std::to_string(date.day()));
  return dates;
}

// An alarm without a type, such as a default-built Alarm, gives -1, which matches no kind
// constant.
int kind_of(const Alarm& alarm) { return alarm.get_type() ? alarm.get_type()->kind() : -1; }

std::string defaults_of(const LocalSettings& settings) {
  // Kind number, a blank, then the three flags as in events_of; kind 3 with attention off reads "3
  // -TP".
  return std::to_string(settings.get_alarm_type()) + " " + (settings.get_alarm_attention() ? "A" : "-") +
         (settings.get_alarm_time() ? "T" : "-") + (settings.get_alarm_pause() ? "P" : "-");
}

template <class T>
T& control(skinner::Container& container, std::u16string_view id) {
  // The reference dynamic_cast throws std::bad_cast when the control has another type, so a wrong
  // id type fails the test instead of yielding a null.
  return dynamic_cast<T&>(*container.find_control(id));
}

template <class T>
T& inside(skinner::Container& container, std::u16string_view panel, std::u16string_view id) {
  // Looks inside a panel's own container; needed where ids repeat, such as btnIncrease in both
  // pnlHour and pnlMinute.
  return control<T>(*container.find_control(panel)->get_child_container(), id);
}

class EditorTest : public alarm_test::EditorFixture {
 protected:
  using EditorFixture::EditorFixture;

  PanelAudio& audio(FormAlarm& editor) { return control<PanelAudio>(editor, u"panelAudio"); }
  PanelNumericEdit& hour(FormAlarm& editor) { return control<PanelNumericEdit>(editor, u"pnlHour"); }
  PanelNumericEdit& minute(FormAlarm& editor) { return control<PanelNumericEdit>(editor, u"pnlMinute"); }
  skinner::ControlComboText& kinds(FormAlarm& editor) {
    return control<skinner::ControlComboText>(editor, u"cmbPerodicity");
  }
  skinner::ControlEdit& name(FormAlarm& editor) { return control<skinner::ControlEdit>(editor, u"editName"); }
  skinner::ControlCheckBox& check(FormAlarm& editor, std::u16string_view id) {
    return control<skinner::ControlCheckBox>(editor, id);
  }
};

// The editor driven by the keys of a Smartphone.
class KeyEditor : public EditorTest {
 protected:
  using EditorTest::EditorTest;

  // Down until the control has the focus.
  void focus_by_keys(Script& script, FormAlarm& editor, std::u16string_view id) {
    // Queues twelve steps; each presses Down only while another control has the focus, so once the
    // control is reached the remaining steps do nothing. A control more than twelve rows down is
    // never reached. The lambda keeps the id view, so the id must outlive the script; string
    // literals do.
    for (int i = 0; i < 12; ++i)
      script.then([&editor, id] {
        if (editor.focused_control() == nullptr || editor.focused_control()->id() != id) key(VK_DOWN);
      });
  }
  // Opens the kind list, moves down that many rows and takes the row.
  void choose_kind_by_keys(Script& script, FormAlarm& editor, int rows_down) {
    focus_by_keys(script, editor, u"cmbPerodicity");
    // Return on the combo opens its list; the second Return takes the highlighted row. Counting
    // from row 0, three rows down selects the once kind.
    script.then([] { key(VK_RETURN); });
    for (int i = 0; i < rows_down; ++i) script.then([] { key(VK_DOWN); });
    script.then([] { key(VK_RETURN); });
  }
  // Records with the record button until the memo holds audio, then stops.
  void record_by_keys(Script& script, FormAlarm& editor) {
    focus_by_keys(script, editor, u"panelAudio");
    script.then([this, &editor] {
      // The panel's own focus must start on the record button, so one Return starts recording.
      EXPECT_EQ(audio(editor).inner().focused_control()->id(), u"btnRecord");
      key(VK_RETURN);
    });
    script.then([this, &editor] {
      // The second Return stops the recording only after the memo file already holds audio;
      // stopping earlier would leave an empty memo.
      ASSERT_TRUE(audio(editor).is_recording());
      EXPECT_TRUE(memo_has_audio(audio(editor).recording_path()));
      key(VK_RETURN);
    });
  }
};

// The main paths on both Smartphone screens.
class SmartphoneEditor : public KeyEditor, public ::testing::WithParamInterface<const char*> {
 protected:
  // GetParam gives the screen profile name from INSTANTIATE_TEST_SUITE_P below.
  SmartphoneEditor() : KeyEditor(GetParam()) {}
};

// What does not depend on the screen, on the smallest one.
class SmallSmartphoneEditor : public KeyEditor {
 protected:
  SmallSmartphoneEditor() : KeyEditor("smartphone-176x220") {}
};

class PocketEditor : public EditorTest, public ::testing::WithParamInterface<const char*> {
 protected:
  PocketEditor() : EditorTest(GetParam()) {}
};

// Each TEST_P of a suite runs once per listed profile.
INSTANTIATE_TEST_SUITE_P(Profiles, SmartphoneEditor, ::testing::Values("smartphone-176x220", "smartphone-240x320"));
INSTANTIATE_TEST_SUITE_P(Profiles, PocketEditor, ::testing::Values("pocketpc-240x320", "pocketpc-480x640"));

TEST_P(SmartphoneEditor, a_new_alarm_made_by_keys_is_stored_and_its_kind_and_flags_become_the_defaults) {
  FormAlarm editor(nullptr, properties());
  Script script(clock_);
  script.then([&] {
    // Hour and minute come from the time passed to edit_new, 7:30; the name comes from the skin.
    EXPECT_EQ(hour(editor).get_value(), 7);
    EXPECT_EQ(minute(editor).get_value(), 30);
    EXPECT_EQ(editor.selected_kind(), 0);
    EXPECT_EQ(name(editor).get_text(), u"Wake up") << "the skin's text";
    EXPECT_EQ(editor.editor_index(), FormAlarm::kNewAlarm);
  });
  focus_by_keys(script, editor, u"frmDate");
  script.then([&] {
    // The highlighted date shows while the field has the focus, the plain one otherwise.
    EXPECT_TRUE(inside<skinner::ControlFrame>(editor, u"frmDate", u"frmTextHighlighted").is_visible());
    EXPECT_FALSE(inside<skinner::ControlFrame>(editor, u"frmDate", u"frmText").is_visible());
  });
  focus_by_keys(script, editor, u"pnlHour");
  script.then([&] {
    EXPECT_FALSE(inside<skinner::ControlFrame>(editor, u"frmDate", u"frmTextHighlighted").is_visible());
    EXPECT_TRUE(inside<skinner::ControlFrame>(editor, u"frmDate", u"frmText").is_visible());
    // Right on the hour field raises it by one, 7 to 8.
    key(VK_RIGHT);
  });
  focus_by_keys(script, editor, u"pnlMinute");
  // Typing 4 then 5 into the minute field replaces 30 with 45.
  script.then([] { key('4'); }).then([] { key('5'); });
  choose_kind_by_keys(script, editor, 3);
  focus_by_keys(script, editor, u"editName");
  script.then([] {
    // Eight backspaces clear the seven characters of "Wake up", then "Gym" is typed.
    for (int i = 0; i < 8; ++i) key(VK_BACK);
    for (char16_t c : std::u16string(u"Gym")) platform::window::input::character(c);
  });
  focus_by_keys(script, editor, u"chkSignal");
  // Return toggles the signal check box off, which turns the stored flags into "-TP".
  script.then([] { key(VK_RETURN); });
  // On Smartphone F1 stores the alarm and closes the editor; F2 cancels it.
  script.then([] { key(VK_F1); });
  // The modal edit call runs the queued steps; it returns once F1 has closed the form.
  window_test::within_seconds(20, [&] { editor.edit_new(at(2024, 3, 15, 7, 30)); });
  ASSERT_TRUE(script.finished());

  const std::vector<Alarm> alarms = stored_alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(kind_of(alarms[0]), AlarmType::kOnce);
  EXPECT_TRUE(alarms[0].occurs_on(2024, 3, 15));
  EXPECT_EQ(time_of(alarms[0]), "8:45");
  EXPECT_EQ(alarms[0].get_subject(), u"Gym");
  EXPECT_EQ(events_of(alarms[0]), "-TP");
  EXPECT_EQ(alarms[0].get_note(), u"");
  // The kind and flags of the stored alarm become the stored defaults: kind 3 with "-TP".
  EXPECT_EQ(defaults_of(stored_defaults()), "3 -TP");
}

// Dates given as year, month, day on which an alarm of the kind must ring or must stay silent.
struct KindCase {
  int kind;
  std::vector<std::array<int, 3>> rings;
  std::vector<std::array<int, 3>> silent;
};

TEST_F(SmallSmartphoneEditor, each_kind_chosen_in_the_list_takes_its_rule_from_the_editors_date) {
  // The editor opens on Friday 15 March 2024.
  const KindCase cases[] = {
      {AlarmType::kEveryday, {{2024, 3, 15}, {2024, 3, 16}, {2025, 1, 1}}, {}},
      {AlarmType::kDayOfWeek, {{2024, 3, 15}, {2024, 3, 22}}, {{2024, 3, 16}, {2024, 3, 21}}},
      {AlarmType::kDayOfMonth, {{2024, 3, 15}, {2024, 4, 15}}, {{2024, 3, 16}, {2024, 4, 14}}},
      {AlarmType::kOnce, {{2024, 3, 15}}, {{2024, 3, 22}, {2024, 4, 15}, {2025, 3, 15}}},
  };
  // Each case opens a fresh editor, moves c.kind rows down the list and stores the alarm with F1.
  for (const KindCase& c : cases) {
    FormAlarm editor(nullptr, properties());
    Script script(clock_);
    choose_kind_by_keys(script, editor, c.kind);
    script.then([] { key(VK_F1); });
    window_test::within_seconds(20, [&] { editor.edit_new(at(2024, 3, 15, 6, 0)); });
    ASSERT_TRUE(script.finished());
    const std::vector<Alarm> alarms = stored_alarms();
    ASSERT_FALSE(alarms.empty());
    EXPECT_EQ(kind_of(alarms.back()), c.kind);
    // The rule is taken from the editor's date, Friday 15 March 2024: weekly rings on Fridays,
    // monthly on the 15th, once only on that day.
    for (const auto& day : c.rings) EXPECT_TRUE(alarms.back().occurs_on(day[0], day[1], day[2])) << c.kind;
    for (const auto& day : c.silent) EXPECT_FALSE(alarms.back().occurs_on(day[0], day[1], day[2])) << c.kind;
    // The next new alarm starts from this kind.
    EXPECT_EQ(stored_defaults().get_alarm_type(), c.kind);
    // Resets the defaults to every day, because the next editor opens on the stored default kind
    // and choose_kind_by_keys counts its rows down from row 0.
    model().get_settings().set_alarm_defaults(0, true, true, true);
  }
}

TEST_F(SmallSmartphoneEditor, a_stored_default_that_is_no_kind_opens_as_every_day_and_stores_every_day) {
  // A settings file whose stored kind is -1, attention and pause on, time off.
  write("local.ini", "<?xml version=\"1.0\"?><Settings type=\"-1\" attention=\"1\" time=\"0\" pause=\"1\"/>");
  model_.reset();
  // Rebuilding the model reloads the settings from the file written above.
  model_ = std::make_unique<AppModel>();
  FormAlarm editor(nullptr, properties());
  Script script(clock_);
  // The combo shows row 0, every day, although the stored kind is -1.
  script.then([&] { EXPECT_EQ(kinds(editor).current_index(), 0); });
  script.then([] { key(VK_F1); });
  window_test::within_seconds(20, [&] { editor.edit_new(at(2024, 3, 15, 6, 0)); });
  const std::vector<Alarm> alarms = stored_alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(kind_of(alarms[0]), AlarmType::kEveryday);
  // The flags still come from the file: attention on, time off, pause on.
  EXPECT_EQ(events_of(alarms[0]), "A-P");
}

TEST_F(SmallSmartphoneEditor, an_index_outside_the_list_opens_no_editor_and_changes_nothing) {
  // One alarm, so only index 0 is valid.
  model().add_alarm(alarm_of(AlarmType::kEveryday, at(2024, 3, 1), 6, 0, u"Run"));
  const std::string before = alarms_file();
  FormAlarm editor(nullptr, properties());
  Script script(clock_);
  script.then([&] {
    // This step runs only if an editor form opens; it records the failure and closes the form so
    // the test does not hang.
    ADD_FAILURE() << "the editor ran";
    editor.close();
  });
  // Below zero, one past the end and far past the end.
  for (int index : {-1, 1, 7}) {
    window_test::within_seconds(20, [&] { editor.edit_existing(at(2024, 3, 14), index); });
    EXPECT_EQ(editor.editor_index(), FormAlarm::kNewAlarm) << index;
  }
  EXPECT_EQ(alarms_file(), before);
}

TEST_F(SmallSmartphoneEditor, the_kind_names_follow_a_change_of_language_and_the_chosen_kind_stays) {
  FormAlarm editor(nullptr, properties());
  Script script(clock_);
  // Two rows down selects the day-of-month kind.
  choose_kind_by_keys(script, editor, 2);
  script.then([&] {
    // A language file that gives each kind a new text; lines end with CR LF.
    write("Other.lng", "periodEveryDay Daily\r\nperiodDayWeek W\r\nperiodDayMonth M\r\nperiodOnce O\r\n");
    ASSERT_TRUE(properties().load_language(u"\\Program Files\\Bellwick\\Other.lng"));
    // The combo texts are replaced in place while the editor is open.
    EXPECT_EQ(kinds(editor).texts(), (std::vector<std::u16string>{u"Daily", u"W", u"M", u"O"}));
    EXPECT_EQ(editor.selected_kind(), AlarmType::kDayOfMonth);
    editor.close();
  });
  window_test::within_seconds(20, [&] { editor.edit_new(at(2024, 3, 15, 7, 30)); });
  EXPECT_TRUE(script.finished());
}

struct AnswerCase {
  const char* name;
  // F1 and F2 are the two soft keys of the question form.
  UINT soft_key;           // F1 cancels, F2 opens Yes / No
  const char16_t* choice;  // the entry chosen in that menu
  bool memo_shared;        // the other alarm names the series' memo too
  // The answer the case expects; it selects which group of expectations below applies.
  const char* answer;
};

// The series (every day at 6:00, memo "old memo") is edited on Thursday 14 March: a new
// memo is recorded and the hour goes up by one.
TEST_P(SmartphoneEditor, the_change_question_decides_the_records_and_no_memo_an_alarm_names_is_deleted) {
  // Each case rebuilds the same two alarms, so the cases do not depend on one another.
  const AnswerCase cases[] = {
      {"yes replaces the series and its memo", VK_F2, u"Yes", false, "Yes"},
      {"yes keeps a memo another alarm names", VK_F2, u"Yes", true, "Yes"},
      {"no splits the day off the series", VK_F2, u"No", false, "No"},
      {"cancel changes no alarm", VK_F1, u"", false, "Cancel"},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    hear_tone(1.0);
    // Removes host files whose names begin with 2024, so files left by an earlier round do not
    // stay behind.
    for (const auto& entry : fs::directory_iterator(host("")))
      if (entry.path().filename().string().starts_with("2024")) fs::remove(entry.path());
    const std::u16string old_memo = note_path("old memo");
    while (!model().get_alarms().empty()) model().delete_alarm(0, at(2024, 3, 14), true);
    // The old memo holds text rather than sound, so no reader accepts it and the indicator shows
    // 0.
    write("old memo", "not a sound");
    model().add_alarm(alarm_of(AlarmType::kEveryday, at(2024, 3, 1), 6, 0, u"Run", old_memo));
    // With memo_shared the once alarm names the same memo file, which must then survive the Yes
    // answer.
    model().add_alarm(alarm_of(AlarmType::kOnce, at(2024, 3, 20), 9, 0, u"Other", c.memo_shared ? old_memo : u""));
    const std::string before = alarms_file();
    // The popup opened by F2 picks the case's entry; the cancel case presses F1 and opens no
    // popup.
    set_menu_chooser(choose_by_captions({c.choice}));

    FormAlarm editor(nullptr, properties());
    std::u16string recording;
    Script script(clock_);
    script.then([&] {
      EXPECT_EQ(editor.editor_index(), 0);
      EXPECT_EQ(audio(editor).previous_memo(), old_memo);
      EXPECT_EQ(audio(editor).indicator_state(), 0) << "a memo no reader takes";
    });
    record_by_keys(script, editor);
    script.then([&] { recording = audio(editor).recording_path(); });
    focus_by_keys(script, editor, u"pnlHour");
    script.then([] { key(VK_RIGHT); });
    script.then([] { key(VK_F1); });
    // c is copied because the step runs later; the question form must be the modal one before the
    // soft key is pressed.
    script.then([&, c] {
      ASSERT_NE(dynamic_cast<FormMessageAlarmAction*>(skinner::Form::current_modal_form()), nullptr);
      key(c.soft_key);
    });
    window_test::within_seconds(20, [&] { editor.edit_existing(at(2024, 3, 14), 0); });
    ASSERT_TRUE(script.finished());
    // The recording path is read before the form closes, because the editor is gone afterwards.
    ASSERT_FALSE(recording.empty());
    EXPECT_TRUE(memo_exists(recording)) << "a recording is never lost";

    const std::vector<Alarm> alarms = stored_alarms();
    const std::string answer = c.answer;
    // Yes rewrites the series itself: every day at 7:00 with the new memo, and the once alarm
    // stays second.
    if (answer == "Yes") {
      ASSERT_EQ(alarms.size(), 2u);
      EXPECT_EQ(kind_of(alarms[0]), AlarmType::kEveryday);
      EXPECT_EQ(time_of(alarms[0]), "7:0");
      EXPECT_EQ(alarms[0].get_note(), recording);
      // The old memo is deleted only when no other alarm names it.
      EXPECT_EQ(memo_exists(old_memo), c.memo_shared);
    } else if (answer == "No") {
      // No leaves the series at 6:00 with its memo and 14 March as an exception, and appends a
      // once alarm for that day after the other alarm, at index 2.
      ASSERT_EQ(alarms.size(), 3u);
      EXPECT_EQ(time_of(alarms[0]), "6:0");
      EXPECT_EQ(alarms[0].get_note(), old_memo);
      EXPECT_EQ(exceptions_of(alarms[0]), (std::vector<std::string>{"2024-3-14"}));
      EXPECT_EQ(kind_of(alarms[2]), AlarmType::kOnce);
      EXPECT_TRUE(alarms[2].occurs_on(2024, 3, 14));
      EXPECT_EQ(time_of(alarms[2]), "7:0");
      EXPECT_EQ(alarms[2].get_subject(), u"Run");
      EXPECT_EQ(events_of(alarms[2]), "A-P");
      EXPECT_EQ(alarms[2].get_note(), recording);
      EXPECT_TRUE(memo_exists(old_memo));
    } else {
      // Cancel leaves the alarms file byte for byte as it was.
      EXPECT_EQ(alarms_file(), before);
      EXPECT_TRUE(memo_exists(old_memo));
    }
    // Whatever the answer, the kind and the flags of the edit are the next defaults.
    EXPECT_EQ(defaults_of(stored_defaults()), "0 A-P");
  }
}

TEST_P(SmartphoneEditor, cancelling_the_editor_after_a_recording_stores_nothing_and_keeps_the_recording) {
  hear_tone(1.0);
  model().add_alarm(alarm_of(AlarmType::kEveryday, at(2024, 3, 1), 6, 0, u"Run"));
  const std::string alarms_before = alarms_file();
  // The stored defaults are compared as the raw settings file.
  const std::string defaults_before = read("local.ini");
  FormAlarm editor(nullptr, properties());
  std::u16string recording;
  Script script(clock_);
  record_by_keys(script, editor);
  script.then([&] {
    recording = audio(editor).recording_path();
    // F2 cancels the editor after the recording has stopped.
    key(VK_F2);
  });
  window_test::within_seconds(20, [&] { editor.edit_existing(at(2024, 3, 14), 0); });
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(alarms_file(), alarms_before);
  EXPECT_EQ(read("local.ini"), defaults_before);
  // Cancelling stores no alarm but leaves the recorded memo file in place.
  EXPECT_TRUE(memo_exists(recording));
}

TEST_P(SmartphoneEditor, left_and_right_move_along_the_memo_panels_buttons_that_can_be_pressed) {
  hear_tone(1.0);
  FormAlarm editor(nullptr, properties());
  Script script(clock_);
  // Where the focus stands after each key: the editor's field, then the panel's button.
  std::vector<std::string> seen;
  // Records the focused editor control and the focused button inside the memo panel; "-" where
  // there is none.
  const auto look = [&] {
    const skinner::Control* field = editor.focused_control();
    const skinner::Control* button = audio(editor).inner().focused_control();
    seen.push_back((field ? narrow(field->id()) : "-") + " " + (button ? narrow(button->id()) : "-"));
  };
  // record_by_keys leaves the panel idle with a memo, so the keys below start from there.
  record_by_keys(script, editor);
  // Idle with a memo: record and play can be pressed, stop cannot.
  for (UINT pressed : {VK_RIGHT, VK_LEFT, VK_LEFT, VK_RIGHT, VK_RETURN, VK_LEFT, VK_RIGHT})
    script.then([&, pressed] {
      look();
      key(pressed);
    });
  script.then([&] {
    look();
    key(VK_F2);
  });
  // The run ends when F2 cancels, after the last look.
  window_test::within_seconds(20, [&] { editor.edit_new(at(2024, 3, 15, 7, 30)); });
  ASSERT_TRUE(script.finished());
  // One entry per look: seven before each queued key and one before F2.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "panelAudio btnPlay",    // the recording stopped
                      "panelAudio btnPlay",    // right: stop cannot be pressed
                      "panelAudio btnRecord",  // left
                      "panelAudio btnRecord",  // left at the left end
                      "panelAudio btnPlay",    // right
                      "panelAudio btnStop",    // the action key plays the memo
                      "panelAudio btnStop",    // left: nothing else can be pressed while it plays
                      "panelAudio btnStop",    // right
                  }));
}

TEST_P(PocketEditor, the_bar_reads_apply_then_cancel_as_on_every_other_form) {
  FormAlarm editor(nullptr, properties());
  std::vector<std::string> captions;
  Script script(clock_);
  script.then([&] {
    for (const auto& button :
         platform::shell::testing::bar_buttons(platform::shell::testing::menu_bar_of(editor.hwnd())))
      captions.push_back(narrow(button.text));
    // Cancel on the bar closes the editor without storing.
    tap_bar(u"Cancel");
  });
  window_test::within_seconds(20, [&] { editor.edit_new(at(2024, 3, 15, 7, 30)); });
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(captions, (std::vector<std::string>{"Apply", "Cancel"}));
  EXPECT_TRUE(stored_alarms().empty());
}

TEST_P(PocketEditor, a_new_once_alarm_made_by_pen_takes_the_date_picked_in_the_calendar) {
  FormAlarm editor(nullptr, properties());
  Script script(clock_);
  // The hour goes from 7 to 8.
  script.then([&] { tap(inside<skinner::ControlButton>(editor, u"pnlHour", u"btnIncrease")); });
  // The minute goes from 30 to 29.
  script.then([&] { tap(inside<skinner::ControlButton>(editor, u"pnlMinute", u"btnDecrease")); });
  script.then([&] { tap(check(editor, u"chkTime")); });
  // Tapping the time box twice leaves it as it was; the pause box is tapped once and turns off,
  // giving "AT-".
  script.then([&] { tap(check(editor, u"chkTime")); });
  script.then([&] { tap(check(editor, u"chkPause")); });
  script.then([&] {
    // The drop-down button at the right end.
    skinner::ControlComboText& combo = kinds(editor);
    // A point four pixels inside the right edge at half height, converted from client to screen
    // coordinates for the pen.
    POINT point{combo.position().x + combo.size().x - 4, combo.position().y + combo.size().y / 2};
    ClientToScreen(editor.hwnd(), &point);
    platform::window::input::pen(platform::window::input::Pen::down, point);
    platform::window::input::pen(platform::window::input::Pen::up, point);
  });
  script.then([&] {
    skinner::ControlList* list = kinds(editor).list();
    ASSERT_NE(list, nullptr) << "the list drops down";
    // The last row is "once".
    POINT point{list->position().x + list->size().x / 2, list->position().y + list->item_height() * 7 / 2};
    ClientToScreen(list->get_form().hwnd(), &point);
    platform::window::input::pen(platform::window::input::Pen::down, point);
    platform::window::input::pen(platform::window::input::Pen::up, point);
  });
  // The date panel's select button opens the calendar as a modal form.
  script.then([&] { tap(inside<skinner::ControlButton>(editor, u"frmDate", u"btnSelect")); });
  script.then([&] {
    auto* calendar = dynamic_cast<FormCalendar*>(skinner::Form::current_modal_form());
    ASSERT_NE(calendar, nullptr);
    // The calendar takes 2 April 2024 and Apply on its bar returns it to the editor.
    calendar->calendar().set_value(at(2024, 4, 2));
    tap_bar(u"Apply");
  });
  script.then([&] {
    // The date frame shows the picked date in the long form the editor uses.
    EXPECT_EQ(inside<skinner::ControlFrame>(editor, u"frmDate", u"frmText").text(),
              at(2024, 4, 2).date_text(true, true, true));
    tap_bar(u"Apply");
  });
  window_test::within_seconds(20, [&] { editor.edit_new(at(2024, 3, 15, 7, 30)); });
  ASSERT_TRUE(script.finished());

  const std::vector<Alarm> alarms = stored_alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(kind_of(alarms[0]), AlarmType::kOnce);
  EXPECT_TRUE(alarms[0].occurs_on(2024, 4, 2));
  EXPECT_FALSE(alarms[0].occurs_on(2024, 3, 15));
  // 8:29 from the hour raised by one and the minute lowered by one.
  EXPECT_EQ(time_of(alarms[0]), "8:29");
  EXPECT_EQ(events_of(alarms[0]), "AT-");
  EXPECT_EQ(defaults_of(stored_defaults()), "3 AT-");
}

TEST_P(PocketEditor, an_existing_alarm_opens_on_the_schedules_day_and_a_pen_no_splits_that_day_off) {
  write("old memo", "not a sound");
  // A weekly alarm started on Monday 11 March, with a memo file that holds no sound.
  model().add_alarm(alarm_of(AlarmType::kDayOfWeek, at(2024, 3, 11), 6, 0, u"Run", note_path("old memo")));
  // The popup opened by the Answer button picks No.
  set_menu_chooser(choose_by_captions({u"No"}));
  FormAlarm editor(nullptr, properties());
  Script script(clock_);
  script.then([&] {
    EXPECT_EQ(hour(editor).get_value(), 6);
    EXPECT_EQ(minute(editor).get_value(), 0);
    EXPECT_EQ(editor.selected_kind(), AlarmType::kDayOfWeek);
    EXPECT_EQ(name(editor).get_text(), u"Run");
    EXPECT_TRUE(check(editor, u"chkSignal").is_checked());
    EXPECT_FALSE(check(editor, u"chkTime").is_checked());
    EXPECT_TRUE(check(editor, u"chkPause").is_checked());
    // The day picked in the schedule, not the record's first date.
    EXPECT_EQ(control<PanelSelectFrame>(editor, u"frmDate").get_date().day(), 18);
    // Lowering the minute from 0 gives 59 and leaves the hour at 6.
    tap(inside<skinner::ControlButton>(editor, u"pnlMinute", u"btnDecrease"));
  });
  script.then([&] { tap_bar(u"Apply"); });
  // Apply opens the question; its Answer button opens the popup that chooses No.
  script.then([&] { tap_bar(u"Answer"); });
  window_test::within_seconds(20, [&] { editor.edit_existing(at(2024, 3, 18), 0); });
  ASSERT_TRUE(script.finished());

  const std::vector<Alarm> alarms = stored_alarms();
  ASSERT_EQ(alarms.size(), 2u);
  // No adds 18 March to the series' exceptions; the series still rings the next Monday, 25 March.
  EXPECT_EQ(exceptions_of(alarms[0]), (std::vector<std::string>{"2024-3-18"}));
  EXPECT_EQ(time_of(alarms[0]), "6:0");
  EXPECT_TRUE(alarms[0].occurs_on(2024, 3, 25));
  // The split-off day becomes a once alarm at 6:59 that keeps the series' memo, and the memo file
  // is not deleted.
  EXPECT_EQ(kind_of(alarms[1]), AlarmType::kOnce);
  EXPECT_TRUE(alarms[1].occurs_on(2024, 3, 18));
  EXPECT_EQ(time_of(alarms[1]), "6:59") << "the minute wraps alone";
  EXPECT_EQ(alarms[1].get_note(), note_path("old memo"));
  EXPECT_TRUE(memo_exists(note_path("old memo")));
}

}  // namespace
