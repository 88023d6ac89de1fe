// The schedule on the program's own skin and language, on every profile: its pages build and
// show, and the alarm editor opens from the menu (by soft key on a Smartphone, from the bar on
// a Pocket PC) and from the list's popup, for a new alarm and for the selected one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/StorageTestHooks.h"
#include "settings_app/alarm/FormAlarm.h"
#include "settings_app/alarm/FormMessageAlarmAction.h"
#include "settings_app/controls/NumericUpDown.h"
#include "settings_app/schedule/PanelScheduleDay.h"
#include "settings_app/schedule/PanelScheduleMonth.h"
#include "settings_app/schedule/PanelScheduleWeek.h"
#include "settings_app/schedule/tests/ScheduleTestSupport.h"

namespace {

using namespace schedule_test;

class ScheduleEditor : public ::testing::TestWithParam<const char*> {
 protected:
  // A profile counts as a Smartphone when its name starts with "smartphone". Every other
  // instantiated profile takes the Pocket PC path through the menu bar.
  bool smartphone() const { return std::string(GetParam()).starts_with("smartphone"); }

  // Opens the schedule's menu and chooses the entry.
  void choose_from_menu(FormSchedule& form, std::u16string_view caption) {
    // The chooser is set before the menu is opened, so it is already in place when the menu shows
    // and the entry is picked.
    hooks::set_menu_chooser(choose_anywhere(std::u16string(caption)));
    if (smartphone()) {
      // VK_F2 is the right soft key. press pumps messages after the key goes down and again after
      // it comes up, so the menu and any modal form it opens run inside this call.
      ScheduleFixture::press(VK_F2);
    } else {
      // Pending messages are dispatched before the tap, and again after it, so the form opened
      // from the bar's menu has run its loop before this returns.
      ScheduleFixture::pump();
      // An ASSERT inside a void helper only returns from the helper. The test goes on, and its own
      // ASSERT on ran() then reports that the editor never opened.
      ASSERT_TRUE(tap_bar_button(form, u"Menu"));
      ScheduleFixture::pump();
    }
  }

  // Each test gets a fresh fixture for its profile. Skin::shipped copies the program's built skin
  // and English language file onto the device, so menu captions such as "New alarm" come from
  // those files.
  ScheduleFixture fixture_{GetParam(), Skin::shipped};
};

TEST_P(ScheduleEditor, every_page_shows_on_the_programs_skin) {
  FormSchedule& form = fixture_.open({alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0)}, at(2024, 3, 13, 10));
  form.show_page(u"month");
  // The shown day is the 13th, and index 12 is the 13th entry of the month's counts. It must count
  // the single alarm.
  EXPECT_EQ(form.month_page().calendar().counts()[12], 1);
  form.show_page(u"week");
  EXPECT_EQ(form.week_page().selected_row(), 2);
  form.show_page(u"day");
  // day_indexes gives the model indexes of the alarms in the order the day page lists them. The
  // only alarm is index 0.
  EXPECT_EQ(form.day_page().day_indexes(), std::vector<int>{0});
  EXPECT_TRUE(form.day_page().own_visible());
}

TEST_P(ScheduleEditor, a_new_alarm_from_the_menu_is_made_on_the_shown_date_and_listed_at_once) {
  FormSchedule& form = fixture_.open({}, at(2024, 3, 13, 10));
  int editor_index = 0;
  // ModalAnswer is attached to the schedule window before the menu is used. The lambda ignores any
  // modal form that is not the alarm editor.
  ModalAnswer apply(form.hwnd(), [&](skinner::Form& shown) {
    auto* editor = dynamic_cast<FormAlarm*>(&shown);
    if (!editor) return;
    // The index is recorded before applying, because applying ends the editor.
    editor_index = editor->editor_index();
    // Applying without touching a control stores the editor's defaults for a new alarm.
    editor->on_command(u"mitApply");
  });
  choose_from_menu(form, u"New alarm");
  ASSERT_TRUE(apply.ran());
  EXPECT_EQ(editor_index, FormAlarm::kNewAlarm);
  const std::vector<Alarm> stored = ScheduleFixture::stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].occurs_on(2024, 3, 13));
  // The expected hour 10 is the hour of the date passed to open, so the new alarm takes both the
  // shown day and the shown hour.
  EXPECT_EQ(stored[0].get_time().hour, 10);
  // The day page already lists the new alarm when the editor returns, without the test reopening
  // or refreshing the form.
  EXPECT_EQ(form.day_page().day_indexes(), std::vector<int>{0});
}

TEST_P(ScheduleEditor, edit_from_the_menu_opens_the_selected_alarm_and_cancel_changes_nothing) {
  FormSchedule& form = fixture_.open({alarm(AlarmType::kOnce, at(2024, 3, 13), 9, 0, u"Late"),
                                      alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0, u"Early")},
                                     at(2024, 3, 13, 10));
  // The day page sorts by time: row 0 is "Early" at 7:00 (index 1) and row 1 is "Late" at 9:00
  // (index 0). Selecting row 1 must therefore open alarm 0.
  form.day_page().list().set_current(1);
  // The index starts at -2, so the check on it fails if the editor never records one.
  int editor_index = -2;
  ModalAnswer cancel(form.hwnd(), [&](skinner::Form& shown) {
    auto* editor = dynamic_cast<FormAlarm*>(&shown);
    if (!editor) return;
    editor_index = editor->editor_index();
    editor->on_command(u"mitCancel");
  });
  // The raw bytes of the list file on the host are kept, so any change written by the cancel shows
  // in the comparison.
  const std::string before = host_file(fixture_.device().host("\\Program Files\\Bellwick\\alarms.ini"));
  choose_from_menu(form, u"Edit alarm");
  ASSERT_TRUE(cancel.ran());
  EXPECT_EQ(editor_index, 0);
  EXPECT_EQ(host_file(fixture_.device().host("\\Program Files\\Bellwick\\alarms.ini")), before);
  // No launch of the clock program with the command line "alarms" took place.
  EXPECT_EQ(fixture_.alarm_notifications(), 0);
  EXPECT_EQ(form.day_page().selected_row(), 1) << "the alarm stays selected";
}

TEST_P(ScheduleEditor, an_edited_alarm_stays_selected_in_the_row_its_new_time_lists_it) {
  FormSchedule& form = fixture_.open({alarm(AlarmType::kEveryday, at(2024, 3, 1), 7, 0, u"Wake"),
                                      alarm(AlarmType::kEveryday, at(2024, 3, 1), 9, 0, u"Bus"),
                                      alarm(AlarmType::kEveryday, at(2024, 3, 1), 12, 0, u"Lunch")},
                                     at(2024, 3, 13, 10));
  // Row 1 is "Bus" at 9:00, model index 1, between "Wake" at 7:00 and "Lunch" at 12:00.
  form.day_page().list().set_current(1);
  // The question is a modal form opened by the editor, so it is answered by a second ModalAnswer
  // attached to the editor's window. It is held outside the lambda so it outlives it and can be
  // checked afterwards.
  std::unique_ptr<ModalAnswer> answer;
  ModalAnswer later(form.hwnd(), [&](skinner::Form& shown) {
    auto* editor = dynamic_cast<FormAlarm*>(&shown);
    if (!editor) return;
    auto* hour = dynamic_cast<PanelNumericEdit*>(editor->find_control(u"pnlHour"));
    ASSERT_NE(hour, nullptr);
    hour->set_value(13);
    // The whole series changes.
    answer = std::make_unique<ModalAnswer>(editor->hwnd(), [this](skinner::Form& question) {
      if (!dynamic_cast<FormMessageAlarmAction*>(&question)) return;
      // The chooser takes the "Yes" entry of the question's menu.
      hooks::set_menu_chooser(choose_anywhere(u"Yes"));
      if (smartphone()) {
        press_soft_key(VK_F2);
      } else {
        ScheduleFixture::pump();
        // On a Pocket PC the bar may show an "Answer" menu button or a direct "Yes" button, so
        // both are tried.
        if (!tap_bar_button(question, u"Answer")) tap_bar_button(question, u"Yes");
      }
    });
    editor->on_command(u"mitApply");
  });
  choose_from_menu(form, u"Edit alarm");
  ASSERT_TRUE(later.ran());
  ASSERT_TRUE(answer && answer->ran());
  const std::vector<Alarm> stored = ScheduleFixture::stored();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].get_time().hour, 13);
  // With "Bus" moved to 13:00, the time order becomes Wake 7:00 (0), Lunch 12:00 (2), Bus 13:00
  // (1). Its row is 2, and it still refers to alarm 1.
  EXPECT_EQ(form.day_page().day_indexes(), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(form.day_page().selected_row(), 2);
  EXPECT_EQ(form.day_page().selected_alarm(), 1);
}

TEST_P(ScheduleEditor, a_new_alarm_the_full_device_cannot_save_is_reported_and_stays_in_the_editor_until_saved) {
  FormSchedule& form = fixture_.open({alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0, u"Wake")}, at(2024, 3, 13, 10));
  const std::string before = host_file(fixture_.device().host("\\Program Files\\Bellwick\\alarms.ini"));
  std::vector<hooks::ShownMessageBox> boxes;
  ModalAnswer apply(form.hwnd(), [&](skinner::Form& shown) {
    auto* editor = dynamic_cast<FormAlarm*>(&shown);
    if (!editor) return;
    auto* hour = dynamic_cast<PanelNumericEdit*>(editor->find_control(u"pnlHour"));
    auto* name = dynamic_cast<skinner::ControlEdit*>(editor->find_control(u"editName"));
    ASSERT_TRUE(hour && name);
    hour->set_value(6);
    name->set_text(u"Gym");
    // Storage is full only for this one apply and is freed right after it, so the second apply
    // below can succeed.
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));
    editor->on_command(u"mitApply");
    ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));

    // The boxes are copied while the editor is still open. The checks after the menu returns
    // confirm that the second apply showed no further box.
    boxes = hooks::shown_message_boxes();
    EXPECT_FALSE(editor->end_requested()) << "the editor stays open";
    EXPECT_EQ(skinner::Form::current_modal_form(), editor);
    // build_alarm reads the editor's controls, so the typed hour 6 is still there after the failed
    // save.
    EXPECT_EQ(editor->build_alarm().get_time().hour, 6) << "with the alarm as typed";
    EXPECT_EQ(name->get_text(), u"Gym");
    EXPECT_EQ(host_file(fixture_.device().host("\\Program Files\\Bellwick\\alarms.ini")), before);
    // The model's list in memory still holds only the one original alarm.
    EXPECT_EQ(fixture_.model().get_alarms().size(), 1u);
    EXPECT_EQ(form.day_page().day_indexes(), std::vector<int>{0});
    EXPECT_EQ(fixture_.alarm_notifications(), 0);

    // With room again, Done stores the same alarm and closes.
    editor->on_command(u"mitApply");
    EXPECT_TRUE(editor->end_requested());
  });
  choose_from_menu(form, u"New alarm");
  ASSERT_TRUE(apply.ran());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Alarm not saved");
  EXPECT_EQ(boxes[0].text, u"The alarm could not be saved: the device may be full. The alarms stay as they were.");
  EXPECT_EQ(hooks::shown_message_boxes().size(), 1u);
  EXPECT_EQ(skinner::Form::current_modal_form(), nullptr) << "the editor closed";
  const std::vector<Alarm> stored = ScheduleFixture::stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].get_time().hour, 6);
  EXPECT_EQ(stored[1].get_subject(), u"Gym");
  // Only the successful second save told the clock program of a change.
  EXPECT_EQ(fixture_.alarm_notifications(), 1);
}

// The four profiles run every test above on two Smartphone and two Pocket PC screen sizes.
INSTANTIATE_TEST_SUITE_P(Profiles, ScheduleEditor,
                         ::testing::Values("smartphone-176x220", "smartphone-240x320", "pocketpc-240x320",
                                           "pocketpc-480x640"),
                         [](const auto& info) {
                           // googletest allows only letters, digits and underscores in parameter
                           // names, so "smartphone-176x220" becomes "smartphone_176x220".
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(ScheduleEditorPopup, tap_and_hold_opens_the_editor_on_the_row_or_on_a_new_alarm_below_the_rows) {
  struct Case {
    bool on_row;
    int editor_index;
  };
  // Tapping on a row should edit that row's alarm. Tapping below the rows should start a new
  // alarm.
  for (const Case c : {Case{true, 1}, Case{false, FormAlarm::kNewAlarm}}) {
    // Each case gets a fresh Pocket PC fixture, so the stored list, the hooks and the selection
    // start over.
    ScheduleFixture fixture("pocketpc-240x320", Skin::shipped);
    FormSchedule& form =
        fixture.open({alarm(AlarmType::kOnce, at(2024, 3, 14), 7, 0), alarm(AlarmType::kOnce, at(2024, 3, 13), 7, 0)},
                     at(2024, 3, 13, 10));
    skinner::ControlList& list = form.day_page().list();
    int editor_index = -2;
    ModalAnswer cancel(form.hwnd(), [&](skinner::Form& shown) {
      if (auto* editor = dynamic_cast<FormAlarm*>(&shown)) {
        editor_index = editor->editor_index();
        editor->on_command(u"mitCancel");
      }
    });
    // The next tap is reported as a context-menu gesture, so the list's popup opens instead of a
    // plain tap.
    hooks::answer_gestures(GN_CONTEXTMENU);
    hooks::set_menu_chooser(choose_anywhere(c.on_row ? u"Edit alarm" : u"New alarm"));
    // The tap lands 3 pixels inside the top of the first row, or 3 pixels above the list's bottom
    // edge, below its only row.
    const int y = c.on_row ? list.cell_position(0, 0).y + 3 : list.position().y + list.size().y - 3;
    fixture.tap({list.position().x + list.size().x / 2, y});
    ASSERT_TRUE(cancel.ran()) << c.on_row;
    EXPECT_EQ(editor_index, c.editor_index);
    // Cancelling stores nothing, and both alarms remain.
    EXPECT_EQ(ScheduleFixture::stored().size(), 2u);
  }
}

}  // namespace
