// What the schedule's tests share: a device of a chosen profile with a small schedule skin
// (forms of the schedule and of the question and calendar it opens, with art whose sizes the
// tests know), its language, the virtual clock on Wednesday 13 March 2024, an alarm list
// written before the model reads it, and the means to answer the modal forms the schedule
// opens, by soft key on a Smartphone and by the menu bar on a Pocket PC.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "model/AlarmList.h"
#include "model/AppModel.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/LaunchRecorder.h"
#include "platform/testing/support/Times.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/window/Input.h"
#include "settings_app/schedule/FormSchedule.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/controls/tests/ControlsTestSupport.h"
#include "skin/tests/SkinTestSupport.h"

namespace schedule_test {

namespace fs = std::filesystem;
namespace hooks = platform::shell::testing;

inline os::DateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
  // Seconds are always 0. Hour and minute default to midnight.
  return os::DateTime(platform::testing::system_time(year, month, day, hour, minute, 0));
}

inline Alarm alarm(int kind, const os::DateTime& date, int hour, int minute, std::u16string subject = u"",
                   std::u16string note = u"") {
  // set_type takes the kind, an AlarmType value, together with its date. Subject and note default
  // to empty.
  Alarm made;
  made.set_type(kind, date);
  made.set_time(hour, minute);
  made.set_subject(subject);
  made.set_note(note);
  return made;
}

// Buttons and check boxes stay out of the soft-key menus, as in the program's skin. Pictures:
// list rows blue, the selected row red, the stripe green; the time line 100 x 8
// (selected: yellow), a time label 6 x 8; month cells with alarms cyan (selected: magenta).
inline const char kSkin[] = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <fonts><font id="text" size="9" face="Tahoma"/></fonts>
  <pictures>
    <picture name="row" file="art/row.png"/>
    <picture name="selected" file="art/selected.png"/>
    <picture name="stripe" file="art/stripe.png"/>
    <picture name="line" file="art/line.png"/>
    <picture name="line_selected" file="art/line_selected.png"/>
    <picture name="label" file="art/label.png"/>
    <picture name="label_selected" file="art/label_selected.png"/>
    <picture name="marked" file="art/marked.png"/>
    <picture name="marked_selected" file="art/marked_selected.png"/>
    <picture name="today" file="art/today.png"/>
    <picture name="button" file="art/button.png"/>
    <picture name="check_off" file="art/check_off.png"/>
    <picture name="check_on" file="art/check_on.png"/>
  </pictures>
  <form name="FormSchedule">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="tab" class="Tab">
      <point name="Size" x="176" y="180"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <string name="FormTemplate" value="TplScheduleTabs"/>
      <string name="KindGrid" value="KindTabHeader"/>
      <string name="KindMin" value="KindTabButton"/>
      <string name="KindMax" value="KindTabButton"/>
      <integer name="HeaderHeight" value="20"/>
      <integer name="ButtonWidth" value="12"/>
      <integer name="TextBorder" value="4"/>
    </control>
  </form>
  <form name="TplScheduleTabs">
    <point name="Size" x="176" y="160"/>
    <control name="tabDay" class="TabPage">
      <string name="Text" value="tabDay"/>
      <string name="FormTemplate" value="TplScheduleDay"/>
    </control>
    <control name="tabWeek" class="TabPage">
      <string name="Text" value="tabWeek"/>
      <string name="FormTemplate" value="TplScheduleWeek"/>
    </control>
    <control name="tabMonth" class="TabPage">
      <string name="Text" value="tabMonth"/>
      <string name="FormTemplate" value="TplScheduleMonth"/>
    </control>
  </form>
  <form name="TplScheduleDay">
    <point name="Size" x="176" y="160"/>
    <control name="frmCaption" class="Frame">
      <point name="Size" x="150" y="16"/>
      <look name="Normal" font="text" colour="#000000"/>
    </control>
    <control name="btnCalendar" class="Button"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Position" x="156" y="0"/>
      <point name="Size" x="20" y="16"/>
      <look name="Normal" picture="button" middle="stretch"/>
    </control>
    <control name="listTimes" class="List">
      <point name="Position" x="0" y="16"/>
      <point name="Size" x="80" y="144"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <integer name="ItemHeight" value="20"/>
      <look name="ItemNormal" picture="row" middle="stretch" font="text" colour="#FFFFFF"/>
      <look name="ItemSelection" picture="selected" middle="stretch" font="text" colour="#FFFFFF"/>
      <picture name="ItemNormalOde" ref="stripe" middle="stretch"/>
    </control>
    <control name="frmTime" class="Frame">
      <point name="Position" x="84" y="20"/>
      <point name="Size" x="92" y="16"/>
      <look name="Normal" font="text" colour="#000000"/>
    </control>
    <control name="frmName" class="Frame">
      <point name="Position" x="84" y="40"/>
      <point name="Size" x="92" y="16"/>
      <look name="Normal" font="text" colour="#000000"/>
    </control>
    <control name="btnSignal" class="CheckBox"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Position" x="84" y="60"/>
      <point name="Size" x="20" y="20"/>
      <look name="Normal" picture="check_off" middle="stretch"/>
      <look name="CheckedNormal" picture="check_on" middle="stretch"/>
    </control>
    <control name="btnTime" class="CheckBox"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Position" x="108" y="60"/>
      <point name="Size" x="20" y="20"/>
      <look name="Normal" picture="check_off" middle="stretch"/>
      <look name="CheckedNormal" picture="check_on" middle="stretch"/>
    </control>
    <control name="btnNote" class="CheckBox"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Position" x="132" y="60"/>
      <point name="Size" x="20" y="20"/>
      <look name="Normal" picture="check_off" middle="stretch"/>
      <look name="CheckedNormal" picture="check_on" middle="stretch"/>
    </control>
  </form>
  <form name="TplScheduleWeek">
    <point name="Size" x="176" y="160"/>
    <control name="btnPrev" class="Button"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Size" x="20" y="16"/>
      <look name="Normal" picture="button" middle="stretch"/>
    </control>
    <control name="frmCaption" class="Frame">
      <point name="Position" x="20" y="0"/>
      <point name="Size" x="136" y="16"/>
      <look name="Normal" font="text" colour="#000000"/>
    </control>
    <control name="btnNext" class="Button"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Position" x="156" y="0"/>
      <point name="Size" x="20" y="16"/>
      <look name="Normal" picture="button" middle="stretch"/>
    </control>
    <control name="listAlarms" class="List">
      <point name="Position" x="0" y="20"/>
      <point name="Size" x="176" y="140"/>
      <look name="ItemNormal" font="text" colour="#000000"/>
      <look name="HeaderNormal" font="text" colour="#0000FF"/>
      <picture name="TimeLine" ref="line"/>
      <picture name="TimeLineSelected" ref="line_selected"/>
      <picture name="TimeLabel" ref="label"/>
      <picture name="TimeLabelSelected" ref="label_selected"/>
    </control>
  </form>
  <form name="TplScheduleMonth">
    <point name="Size" x="176" y="160"/>
    <control name="btnPrev" class="Button"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Size" x="20" y="16"/>
      <look name="Normal" picture="button" middle="stretch"/>
    </control>
    <control name="frmCaption" class="Frame">
      <point name="Position" x="20" y="0"/>
      <point name="Size" x="136" y="16"/>
      <look name="Normal" font="text" colour="#000000"/>
    </control>
    <control name="btnNext" class="Button"><string name="Action" value="BUTTON_NO_MENU"/>
      <point name="Position" x="156" y="0"/>
      <point name="Size" x="20" y="16"/>
      <look name="Normal" picture="button" middle="stretch"/>
    </control>
    <control name="listAlarms" class="Grid">
      <point name="Position" x="0" y="20"/>
      <point name="Size" x="176" y="140"/>
      <look name="ItemNormal" picture="row" middle="stretch" font="text" colour="#FFFFFF"/>
      <look name="ItemSelection" picture="selected" middle="stretch" font="text" colour="#FFFFFF"/>
      <look name="ItemNormalEx" picture="marked" middle="stretch" font="text" colour="#000000"/>
      <picture name="ItemSelectedEx" ref="marked_selected" middle="stretch"/>
      <picture name="today" ref="today"/>
      <colour name="ColorDisabled" value="#808080"/>
    </control>
  </form>
  <form name="FormCalendar">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="menu"/>
    <control name="calendar" class="DateTime">
      <point name="Size" x="176" y="160"/>
      <string name="Appearance" value="Calendar"/>
    </control>
  </form>
  <form name="FormMessageAlarmAction">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="MenuMain"/>
    <control name="btnCaption" class="Button"><string name="Action" value="CAPTION"/><point name="Size" x="176" y="16"/></control>
    <control name="frmText" class="Frame"><point name="Position" x="0" y="20"/><point name="Size" x="176" y="40"/></control>
    <control name="frmTime" class="Frame"><point name="Position" x="0" y="60"/><point name="Size" x="176" y="16"/></control>
    <control name="frmPeriodicity" class="Frame"><point name="Position" x="0" y="80"/><point name="Size" x="176" y="16"/></control>
    <control name="frmSubject" class="Frame"><point name="Position" x="0" y="100"/><point name="Size" x="176" y="16"/></control>
    <control name="btnSignal" class="CheckBox"><string name="Action" value="BUTTON_NO_MENU"/><point name="Position" x="0" y="120"/><point name="Size" x="20" y="20"/></control>
    <control name="btnTime" class="CheckBox"><string name="Action" value="BUTTON_NO_MENU"/><point name="Position" x="24" y="120"/><point name="Size" x="20" y="20"/></control>
    <control name="btnNote" class="CheckBox"><string name="Action" value="BUTTON_NO_MENU"/><point name="Position" x="48" y="120"/><point name="Size" x="20" y="20"/></control>
    <control name="btnNoteNone" class="CheckBox"><string name="Action" value="BUTTON_NO_MENU"/><point name="Position" x="72" y="120"/><point name="Size" x="20" y="20"/></control>
  </form>
  <kind name="KindTabHeader" class="Grid">
    <look name="ItemNormal" picture="row" middle="stretch" font="text" colour="#FFFFFF"/>
    <look name="ItemSelection" picture="selected" middle="stretch" font="text" colour="#FFFFFF"/>
  </kind>
  <kind name="KindTabButton" class="Button">
    <look name="Normal" picture="button" middle="stretch"/>
  </kind>
</skin>
)";

// Each entry is a key, a space and its text, ended by CRLF. When the fixture's own skin is used,
// the test menus' "New alarm", "Edit alarm" and "Yes" captions come from here.
inline const char kLanguage[] =
    "mitBack Back\r\nmitMenu Menu\r\nmitNewAlarm New alarm\r\nmitEditAlarm Edit alarm\r\n"
    "mitDeleteAlarm Delete alarm\r\nmessage_delete_alarm_title Delete\r\n"
    "message_delete_alarm_text Delete every %date%?\r\nmessage_delete_alarm_once_text Delete it?\r\n"
    "mitYes Yes\r\nmitNo No\r\nmitCancel Cancel\r\nmitYesNo Yes/No\r\nmitApply Apply\r\n"
    "tabDay Day\r\ntabWeek Week\r\ntabMonth Month\r\n";

// These widths match the art written by the constructor: the time line is 8 rows of 100 pixels,
// and a time label is 8 rows of 6.
inline constexpr int kLineWidth = 100;
inline constexpr int kLabelWidth = 6;

// Which skin and language a fixture loads: the tests' own, or the program's as the build makes it.
enum class Skin { fixture, shipped };

inline std::string host_file(const fs::path& path) {
  // The file is read in binary so its bytes compare exactly. A file that cannot be opened yields
  // an empty string.
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A fresh device of the profile with the schedule skin and the alarm list loaded into a model.
class ScheduleFixture {
 public:
  explicit ScheduleFixture(const std::string& preset, Skin skin = Skin::fixture)
      : device_("font = test\nscreen_bits = 32", preset) {
    // The scheduler is installed first, and the hooks are reset and set to answer message boxes
    // and report no gesture. Each fixture thus starts from the same hook state whatever an earlier
    // test left.
    scheduler_.install();
    hooks::reset_hooks();
    hooks::answer_message_boxes();
    hooks::answer_gestures(0);
    // mkdtemp replaces the trailing XXXXXX in place, so after the call the buffer holds the new
    // directory's name. A failure throws before anything is written.
    std::string pattern = (fs::temp_directory_path() / "bellwick-schedule-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_ = pattern;
    using controls_test::write_art;
    // Each string is one pixel row, one letter per pixel, with colours as listed above kSkin.
    // One-letter pictures are 1 x 1 and are stretched by the skin.
    write_art(art_ / "art/row.png", {"B"});
    write_art(art_ / "art/selected.png", {"R"});
    write_art(art_ / "art/stripe.png", {"G"});
    write_art(art_ / "art/line.png", std::vector<std::string>(8, std::string(kLineWidth, 'g')));
    write_art(art_ / "art/line_selected.png", std::vector<std::string>(8, std::string(kLineWidth, 'Y')));
    write_art(art_ / "art/label.png", std::vector<std::string>(8, std::string(kLabelWidth, 'K')));
    write_art(art_ / "art/label_selected.png", std::vector<std::string>(8, std::string(kLabelWidth, 'W')));
    write_art(art_ / "art/marked.png", {"C"});
    write_art(art_ / "art/marked_selected.png", {"M"});
    write_art(art_ / "art/today.png", {"Y.", ".."});
    write_art(art_ / "art/button.png", {"g"});
    write_art(art_ / "art/check_off.png", {"W"});
    write_art(art_ / "art/check_on.png", {"K"});
    // The shipped case copies the build's skin and English language file. The fixture case
    // compiles kSkin against the art directory and archives it under the name "settings".
    if (skin == Skin::shipped) {
      platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\settings.skin"),
                                    host_file(BELLWICK_SETTINGS_SKIN));
      platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"),
                                    host_file(fs::path(BELLWICK_SOURCE_DIR) / "data/languages/English.lng"));
    } else {
      device_.write("\\Program Files\\Bellwick\\settings.skin",
                    skin_test::archive_of(skin_test::compile(kSkin, art_), "settings"));
      platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"), kLanguage);
    }
    // An executable file is written at the program's path, with all owner permissions.
    platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\Bellwick.exe"), "#!/bin/sh\n");
    fs::permissions(device_.host("\\Program Files\\Bellwick\\Bellwick.exe"), fs::perms::owner_all);
    // The engine is loaded with the active profile's full screen size and the size of its work
    // area.
    holder_ = skinner::create_skin_engine();
    const platform::device::Profile& profile = platform::device::profile();
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, u"\\Program Files\\Bellwick\\settings.skin", u"\\Program Files\\Bellwick\\en.lng",
                       {profile.screen_width, profile.screen_height}, {area.right - area.left, area.bottom - area.top});
  }
  ~ScheduleFixture() {
    // The form goes before the model. The pump then dispatches what destroying the windows posted,
    // before the engine is destroyed and the hooks and menu bars are reset.
    form_.reset();
    model_.reset();
    pump();
    skinner::destroy_skin_engine(std::move(holder_));
    hooks::reset_menu_bars();
    hooks::reset_hooks();
    std::error_code ignored;
    // Removal errors are ignored so the destructor never throws.
    fs::remove_all(art_, ignored);
  }
  // The fixture owns the engine, windows and temporary directory, so it cannot be copied.
  ScheduleFixture(const ScheduleFixture&) = delete;
  ScheduleFixture& operator=(const ScheduleFixture&) = delete;

  // Writes the list, makes the model read it and opens the schedule on the date.
  FormSchedule& open(const std::vector<Alarm>& alarms, const os::DateTime& date) {
    // The list is saved before the model is made, so the new AppModel reads it. EXPECT is used
    // because an ASSERT cannot return from a function that returns a reference.
    EXPECT_TRUE(save_alarms(kAlarmListPath, alarms));
    model_ = std::make_unique<AppModel>();
    form_ = std::make_unique<FormSchedule>(nullptr, *holder_);
    // The date is set before update_pages, so the pages are built for that day before the form
    // shows.
    form_->set_date(date);
    form_->update_pages();
    ShowWindow(form_->hwnd(), SW_SHOW);
    form_->show(true);
    // Active, as a form the user opened: keys go to it, and a form it opens takes that over.
    SetForegroundWindow(form_->hwnd());
    SetFocus(form_->hwnd());
    pump();
    return *form_;
  }

  // The list as the clock program reads it.
  static std::vector<Alarm> stored() {
    std::vector<Alarm> alarms;
    // load_alarms' result is not checked. A list that fails to load gives whatever it leaves in
    // the vector, which starts empty.
    load_alarms(kAlarmListPath, alarms);
    return alarms;
  }

  // How often the clock program was told of a change of the list.
  int alarm_notifications() const {
    int count = 0;
    // Each launch adds 1 when its command line is exactly "alarms", since a bool adds as 0 or 1.
    for (const auto& launch : recorder_.launches()) count += launch.command_line == u"alarms";
    return count;
  }

  static void pump() {
    MSG message;
    // PM_REMOVE takes messages for any window of the thread. The guard stops after 10000 messages,
    // so a window that keeps posting cannot hang a test.
    for (int guard = 0; guard < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++guard) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  static void press(UINT virtual_key) {
    // Pumping after the key goes down lets its handler, and any modal form it opens, run before
    // the key comes up.
    platform::window::input::key(virtual_key, true);
    pump();
    platform::window::input::key(virtual_key, false);
    pump();
  }

  // A pen tap at a point of the form's client area.
  void tap(const liba::Point& point) const {
    // The point is in the form's client coordinates. input::pen is given screen coordinates, so it
    // is converted with the form's window.
    POINT screen{point.x, point.y};
    ClientToScreen(form_->hwnd(), &screen);
    platform::window::input::pen(platform::window::input::Pen::down, screen);
    pump();
    platform::window::input::pen(platform::window::input::Pen::up, screen);
    pump();
  }

  // The centre of a control.
  static liba::Point centre(const skinner::Control& control) {
    // Integer halving rounds down, so a 20-pixel control's centre is at offset 10.
    return {control.position().x + control.size().x / 2, control.position().y + control.size().y / 2};
  }

  // The centre of a grid's cell, in form coordinates.
  static liba::Point centre_of_cell(skinner::ControlGrid& grid, int column, int row) {
    // The point is the cell's position plus half its size, rounded down, in form coordinates as
    // the comment above says.
    const liba::Point position = grid.cell_position(column, row);
    const liba::Point size = grid.cell_size(column, row);
    return {position.x + size.x / 2, position.y + size.y / 2};
  }

  skinner::Properties& holder() { return *holder_; }
  FormSchedule& form() { return *form_; }
  AppModel& model() { return *model_; }
  platform::testing::VirtualClock& clock() { return clock_; }
  const skin_test::Device& device() const { return device_; }

 private:
  skin_test::Device device_;
  // SYSTEMTIME fields run year, month, day of week, day, hour, so the clock reads 10:00 on the day
  // the tests open the schedule.
  platform::testing::VirtualClock clock_{SYSTEMTIME{2024, 3, 3, 13, 10, 0, 0, 0}};
  CActiveScheduler scheduler_;
  platform::testing::LaunchRecorder recorder_{false};
  fs::path art_;
  // form_ and model_ are declared after holder_, but the destructor releases them explicitly
  // before it destroys the engine.
  std::unique_ptr<skinner::Properties> holder_;
  std::unique_ptr<AppModel> model_;
  std::unique_ptr<FormSchedule> form_;
};

// Runs the action on the next modal form the schedule opens, once that form's loop runs: the
// schedule's window losing the activation posts it a message, which the inner loop dispatches.
class ModalAnswer final : public skinner::ControlSubclass {
 public:
  // The subclass is attached at construction, so a ModalAnswer must exist before the menu or key
  // opens the modal form. The destructor detaches it.
  ModalAnswer(HWND window, std::function<void(skinner::Form&)> action) : window_(window), action_(std::move(action)) {
    attach(window);
  }
  ~ModalAnswer() override { detach(); }

  LRESULT window_proc(UINT message, WPARAM wParam, LPARAM, bool& call_default) override {
    // It fires only once. The low word of wParam carries WA_INACTIVE when the window loses
    // activation, and losing focus triggers it too.
    if (armed_ && ((message == WM_ACTIVATE && (wParam & 0xFFFF) == WA_INACTIVE) || message == WM_KILLFOCUS)) {
      armed_ = false;
      // The message is posted rather than acted on here. The action then runs from the modal
      // form's own loop, once that form is the current modal form.
      PostMessageW(window_, kMessage, 0, 0);
    } else if (message == kMessage) {
      // The private message is not passed on to the window's own procedure.
      call_default = false;
      skinner::Form* form = skinner::Form::current_modal_form();
      // When the current modal form is the watched window itself, nothing runs and ran() stays
      // false.
      if (form && form->hwnd() != window_) {
        ran_ = true;
        action_(*form);
      }
    }
    return 0;
  }
  bool ran() const { return ran_; }

 private:
  // This is a private message number above WM_USER, used only between the two branches above.
  static constexpr UINT kMessage = WM_USER + 310;
  HWND window_;
  std::function<void(skinner::Form&)> action_;
  bool armed_ = true;
  bool ran_ = false;
};

// Chooses the first enabled entry of that caption, in the menu or any of its sub-menus.
inline hooks::MenuChooser choose_anywhere(std::u16string caption) {
  // The caption is captured by value, so the chooser outlives its argument. find refers to itself
  // by reference for recursion.
  return [caption](const hooks::ShownMenu& menu) {
    std::function<UINT(const std::vector<hooks::MenuEntry>&)> find = [&](const std::vector<hooks::MenuEntry>& entries) {
      for (const hooks::MenuEntry& entry : entries) {
        // Entries with id 0 and grayed entries are skipped. An entry's sub-menu is searched right
        // after the entry, so the first match is depth-first.
        if (entry.caption == caption && entry.id != 0 && !(entry.flags & MF_GRAYED)) return entry.id;
        if (const UINT inner = find(entry.entries)) return inner;
      }
      // 0 means no entry was found.
      return UINT{0};
    };
    return find(menu.entries);
  };
}

// Presses the soft key (VK_F1 left, VK_F2 right) of the form that has the focus.
inline void press_soft_key(UINT virtual_key) {
  // Unlike press, nothing is pumped here. The key messages are dispatched by whichever loop runs
  // next, such as the modal loop of the form being answered.
  platform::window::input::key(virtual_key, true);
  platform::window::input::key(virtual_key, false);
}

// Taps the Pocket PC bar button of the form whose text is the caption; false when there is
// none.
inline bool tap_bar_button(const skinner::Form& form, std::u16string_view caption) {
  // The first bar button whose text equals the caption is pressed, and press_bar_button's result
  // is returned.
  const HWND bar = hooks::menu_bar_of(form.hwnd());
  const std::vector<hooks::BarButtonView> buttons = hooks::bar_buttons(bar);
  for (std::size_t index = 0; index < buttons.size(); ++index)
    if (buttons[index].text == caption) return hooks::press_bar_button(bar, static_cast<int>(index));
  return false;
}

}  // namespace schedule_test
