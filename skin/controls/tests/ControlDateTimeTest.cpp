// The date and time control: the native window each appearance makes and where it lies, the
// skin's colours in the calendar, the value through the native window and across reloads, the
// keyboard focus between the form and the native windows, Tab inside them, hiding and
// destruction.
#include <gtest/gtest.h>

#include <optional>

#include "platform/window/Input.h"
#include "platform/window/WindowSystem.h"
#include "skin/controls/ControlDateTime.h"
#include "skin/controls/tests/ControlsTestSupport.h"
#include "skin/menu/EngineResources.h"
#include "skin/tests/FormTestSupport.h"
#include "win32/controls.h"
#include "platform/testing/support/Times.h"

namespace {

using controls_test::describe;
namespace fs = std::filesystem;
using controls_test::Point;
using controls_test::show_and_paint;
using platform::window::input::Pen;
using skinner::ControlDateTime;
using skinner::Mode;

// The calendar (with the default appearance) above a date picker and a time picker, in that
// tab order; distinct colours under each key, so that a colour sent under the wrong index shows.
std::string date_skin(const std::string& calendar_appearance = {}) {
  // Every control gets this same block, and each key has its own value. A colour sent under the
  // wrong index therefore reads back as another key's value and fails the comparison.
  const std::string colours = R"(
      <colour name="Background" value="#102030"/>
      <colour name="TitleBackground" value="#405060"/>
      <colour name="Text" value="#708090"/>
      <colour name="TitleText" value="#A0B0C0"/>)";
  // With an empty argument no Appearance entry is written and the calendar keeps its default look;
  // "DatePicker" here turns the first control into a date picker.
  const std::string appearance =
      calendar_appearance.empty() ? "" : R"(<string name="Appearance" value=")" + calendar_appearance + R"("/>)";
  // The skin declares two screen sizes. FormOther has no controls and serves only as the second
  // form that takes the activation in the focus test.
  return R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <pictures><picture name="page" file="art/page.png"/></pictures>
  <form name="FormDate">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <picture name="Background" ref="page" middle="stretch"/>
    <control name="calMain" class="DateTime">
      <point name="Position" x="8" y="4"/>
      <point name="Size" x="160" y="130"/>
      <integer name="TabOrder" value="1"/>)" +
         appearance + colours + R"(
    </control>
    <control name="datePick" class="DateTime">
      <point name="Position" x="8" y="140"/>
      <point name="Size" x="80" y="18"/>
      <integer name="TabOrder" value="2"/>
      <string name="Appearance" value="DatePicker"/>)" +
         colours + R"(
    </control>
    <control name="timePick" class="DateTime">
      <point name="Position" x="96" y="140"/>
      <point name="Size" x="72" y="18"/>
      <integer name="TabOrder" value="3"/>
      <string name="Appearance" value="TimePicker"/>)" +
         colours + R"(
    </control>
  </form>
  <form name="FormOther">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
  </form>
</skin>
)";
}

// The same path that reload writes the archive to, given here in the wide form that load_skin
// takes.
constexpr char16_t kDateSkinPath[] = u"\\Program Files\\Bellwick\\date.skin";

// A fresh device of the profile with the date skin loaded for its screen; `reload` compiles
// another source over it and loads it again, which every live form hears.
class DateFixture {
 public:
  // The device is configured with the test font and a 32-bit screen for the named profile. It is
  // built first because reload writes to it.
  explicit DateFixture(const std::string& preset) : device_("font = test\nscreen_bits = 32", preset) {
    std::string pattern = (fs::temp_directory_path() / "bellwick-date-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and returns null on failure. A constructor cannot use
    // ASSERT, so it throws to abort the test instead.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_folder_ = pattern;
    // The only picture the skin names, "page", is read from this file when the source is compiled.
    controls_test::write_art(art_folder_ / "art/page.png", {"W"});
    // The engine must exist before the first reload, which loads the skin into *holder_.
    holder_ = skinner::create_skin_engine();
    reload(date_skin());
  }
  ~DateFixture() {
    // The engine goes before the art folder is removed.
    skinner::destroy_skin_engine(std::move(holder_));
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }
  // Copying is deleted because the fixture owns the temporary folder and the engine; two copies
  // would remove and destroy them twice.
  DateFixture(const DateFixture&) = delete;
  DateFixture& operator=(const DateFixture&) = delete;

  // Compiles the source against the art folder, archives it and overwrites the skin file on the
  // device, then loads it again. Forms already built on holder_ hear the load and rebuild their
  // native windows.
  void reload(const std::string& source) {
    device_.write("\\Program Files\\Bellwick\\date.skin",
                  skin_test::archive_of(skin_test::compile(source, art_folder_), "date"));
    const platform::device::Profile& profile = platform::device::profile();
    // The work area is passed as a size, e.g. a RECT of (0,26)-(240,320) gives 240 x 294.
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, kDateSkinPath, u"", {profile.screen_width, profile.screen_height},
                       {area.right - area.left, area.bottom - area.top});
  }
  // holder_ is set in the constructor, so dereferencing it is valid for the fixture's whole life.
  skinner::Properties& holder() { return *holder_; }

 private:
  // Declared first, so the device is built before the constructor body runs reload and is
  // destroyed after the engine.
  skin_test::Device device_;
  fs::path art_folder_;
  std::unique_ptr<skinner::Properties> holder_;
};

std::string name_of(const skinner::Control* control) {
  // A null control prints as "null", so journal entries and traces can name an absent focus.
  return control ? form_test::narrow(control->id()) : std::string("null");
}

// The three date controls and, last in the tab order, a plain control without a window of
// its own; the focus changes that reach the form are written down.
class DateForm final : public skinner::Form {
 public:
  // The three date controls take their settings from the skin controls of the same names. "plain"
  // has no skin entry, so its rectangle and tab order are set by hand.
  explicit DateForm(skinner::Properties& properties)
      : Form(nullptr, properties, u"FormDate"),
        calendar(*this, u"calMain", Mode::named),
        date(*this, u"datePick", Mode::named),
        time(*this, u"timePick", Mode::named),
        plain(*this, u"plain", nullptr) {
    plain.set_design_rect({8, 162}, {40, 12});
    // Tab order 4 puts plain after timePick's 3, so Tab from the time picker reaches it and
    // Shift+Tab from the calendar wraps to it.
    plain.set_tab_order(4);
  }

  bool on_focus_changed(skinner::Control* sender) override {
    // Records every focus change the form hears, so tests can check which control the form moved
    // to.
    journal.push_back("focus " + name_of(sender));
    return true;
  }

  ControlDateTime calendar;
  ControlDateTime date;
  ControlDateTime time;
  form_test::Probe plain;
  std::vector<std::string> journal;
};

// The buffer is zeroed, so a failed GetClassNameW yields an empty name rather than garbage.
std::u16string class_of(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The platform's record of the window, for what no call reads back (its style and instance).
std::shared_ptr<platform::window::Window> record_of(HWND window) {
  // The tests assert that the record exists before reading its title, style or instance.
  return platform::window::WindowSystem::get().find_window(window);
}

// The native window's rectangle in the form's client area.
std::string native_rect(const skinner::Form& form, HWND window) {
  // GetWindowRect is in screen coordinates. Subtracting the screen position of the form's client
  // origin gives client coordinates: a window at screen (8,30) in a form whose client starts at
  // (0,26) reads as (8,4).
  RECT rect{};
  GetWindowRect(window, &rect);
  POINT origin{0, 0};
  ClientToScreen(form.hwnd(), &origin);
  return describe({rect.left - origin.x, rect.top - origin.y}, {rect.right - rect.left, rect.bottom - rect.top});
}

Point minimum_size(HWND calendar) {
  RECT needed{};
  // The minimum rectangle comes from the calendar itself, so the expected placement depends on the
  // font and screen of the profile.
  EXPECT_TRUE(SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&needed)));
  return {needed.right - needed.left, needed.bottom - needed.top};
}

// Where a calendar of its minimum size lies, centred in the rectangle.
std::string centred(const Point& position, const Point& size, const Point& minimum) {
  // Integer division truncates toward zero. A size 20 x 31 larger than the minimum offsets by
  // (10,15). A shortfall of 5 x 3 gives (-2,-1), so the window starts just outside the rectangle.
  return describe({position.x + (size.x - minimum.x) / 2, position.y + (size.y - minimum.y) / 2}, minimum);
}

// The time of day defaults to midnight, so a bare date compares as 00:00:00.000.
os::DateTime date_time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                       int milliseconds = 0) {
  const SYSTEMTIME fields = platform::testing::system_time(year, month, day, hour, minute, second, milliseconds);
  os::DateTime value;
  // A date that set_system_time refuses fails the test here instead of passing a default value
  // along.
  EXPECT_TRUE(value.set_system_time(fields));
  return value;
}

std::string text_of(const os::DateTime& value) {
  char text[40];
  // Seconds print with milliseconds, e.g. 12.250 for 12 s 250 ms, so a lost millisecond shows in
  // the comparison.
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%06.3f", value.year(), value.month(), value.day(),
                value.hour(), value.minute(), value.seconds());
  return text;
}

void press(UINT virtual_key) {
  platform::window::input::key(virtual_key, true);
  platform::window::input::key(virtual_key, false);
  // Pumping lets the native window and the form handle the key before the caller checks the
  // result.
  form_test::pump();
}

// A tap at a point of a window's client area, and every message it caused.
void tap(HWND window, const Point& point) {
  // Both pen events go to the same screen point, so this is a tap, not a drag.
  const POINT screen = form_test::screen_point(window, point);
  platform::window::input::pen(Pen::down, screen);
  platform::window::input::pen(Pen::up, screen);
  form_test::pump();
}

// ---- The native windows and where they lie, on every screen ----

class DateLayoutTest : public ::testing::TestWithParam<std::string> {};

// Runs once per screen profile, checking each appearance's window class, style, parent, instance,
// visibility and placement.
TEST_P(DateLayoutTest, each_appearance_is_a_bordered_child_of_its_class_placed_in_the_control) {
  DateFixture fixture(GetParam());
  DateForm form(fixture.holder());
  show_and_paint(form);
  struct Case {
    const ControlDateTime* control;
    ControlDateTime::Appearance appearance;
    std::u16string class_name;
    DWORD style;
  };
  const Case cases[] = {
      {&form.calendar, ControlDateTime::Appearance::calendar, u"SysMonthCal32", WS_CHILD | WS_BORDER},
      {&form.date, ControlDateTime::Appearance::date_picker, u"SysDateTimePick32", WS_CHILD | WS_BORDER},
      {&form.time, ControlDateTime::Appearance::time_picker, u"SysDateTimePick32",
       WS_CHILD | WS_BORDER | DTS_TIMEFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(name_of(c.control));
    const HWND window = c.control->native_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(c.control->appearance(), c.appearance);
    EXPECT_EQ(class_of(window), c.class_name);
    const auto record = record_of(window);
    ASSERT_TRUE(record);
    // A picker answers WM_GETTEXT with the text it shows: the title is read from the record.
    EXPECT_EQ(record->title, u"DateTime");
    EXPECT_EQ(GetParent(window), form.hwnd());
    // WS_VISIBLE is masked out because visibility is checked on its own by the next assertion.
    EXPECT_EQ(record->style.load() & ~WS_VISIBLE, c.style);
    EXPECT_EQ(record->instance, skinner::engine_module());
    EXPECT_TRUE(IsWindowVisible(window));
    // A calendar keeps its minimum size centred in the control, while both pickers fill the
    // control's rectangle exactly.
    if (c.appearance == ControlDateTime::Appearance::calendar)
      EXPECT_EQ(native_rect(form, window), centred(c.control->position(), c.control->size(), minimum_size(window)));
    else
      EXPECT_EQ(native_rect(form, window), controls_test::rect_of(*c.control));
  }
  // The shot is named after the profile, so each screen's result is kept apart.
  controls_test::save_shot(*controls_test::grab(form), "FormDate-" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Profiles, DateLayoutTest,
                         ::testing::Values("smartphone-176x220", "pocketpc-240x320", "pocketpc-480x640"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // gtest allows only letters, digits and underscores in parameter names,
                           // so the dashes of the profile names are replaced.
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    show_and_paint(form_);
    // The focus changes from showing the form are dropped, so each test sees only its own.
    form_.journal.clear();
  }

  // Declared before form_, so the skin is loaded before the form is built and the form goes before
  // the engine.
  DateFixture fixture_{"pocketpc-240x320"};
  DateForm form_{fixture_.holder()};
};

TEST_F(DateTimeTest, a_calendar_keeps_its_minimum_size_centred_in_any_rectangle_and_is_placed_every_time) {
  const HWND window = form_.calendar.native_window();
  const Point minimum = minimum_size(window);
  // The minimum must exceed 40 x 30, or the "smaller than the calendar" case would not be smaller.
  ASSERT_GT(minimum.x, 40);
  ASSERT_GT(minimum.y, 30);
  struct Case {
    std::string name;
    Point position;
    Point size;
  };
  const Case cases[] = {
      {"roomy", {4, 4}, {minimum.x + 20, minimum.y + 31}},
      {"smaller than the calendar: beyond its edges", {50, 60}, {40, 30}},
      {"an odd shortfall", {50, 60}, {minimum.x - 5, minimum.y - 3}},
      {"empty", {10, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.calendar.set_rect(c.position, c.size);
    EXPECT_EQ(native_rect(form_, window), centred(c.position, c.size, minimum));
  }
  // The same rectangle again still places the window: it may have been moved meanwhile.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOZORDER);
  form_.calendar.apply_rect();
  EXPECT_EQ(native_rect(form_, window), centred({10, 10}, {0, 0}, minimum));
  // The same holds for a picker, which goes back to the full control rectangle.
  SetWindowPos(form_.date.native_window(), nullptr, 0, 0, 0, 0, SWP_NOZORDER);
  form_.date.apply_rect();
  EXPECT_EQ(native_rect(form_, form_.date.native_window()), controls_test::rect_of(form_.date));
}

TEST_F(DateTimeTest, the_skin_colours_reach_the_calendar_and_every_calendar_a_picker_drops_down) {
  struct Colour {
    WPARAM index;
    COLORREF value;  // red | green << 8 | blue << 16
  };
  // Each index pairs with its skin key: MCSC_TEXT with Text #708090, whose red 0x70, green 0x80
  // and blue 0x90 pack to 0x908070.
  const Colour colours[] = {
      {MCSC_TEXT, 0x908070},
      {MCSC_TITLETEXT, 0xC0B0A0},
      {MCSC_MONTHBK, 0x302010},
      {MCSC_TITLEBK, 0x605040},
  };
  // The control's own background colour comes from the Background key and is fully opaque.
  EXPECT_EQ(form_.calendar.background_colour(), (skinner::Color{0x10, 0x20, 0x30, 0xFF}));
  for (const Colour& colour : colours) {
    SCOPED_TRACE(colour.index);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(form_.calendar.native_window(), MCM_GETCOLOR, colour.index, 0)),
              colour.value);
    // Pickers hand the colours on through DTM_GETMCCOLOR, for the calendar they drop down later.
    for (const ControlDateTime* picker : {&form_.date, &form_.time})
      EXPECT_EQ(static_cast<COLORREF>(SendMessageW(picker->native_window(), DTM_GETMCCOLOR, colour.index, 0)),
                colour.value);
  }
  // The date picker's calendar, dropped down well after the load, wears them.
  form_.date.set_focus();
  // No calendar exists before Return drops it down, so its colours can only come from the picker's
  // stored set.
  EXPECT_EQ(SendMessageW(form_.date.native_window(), DTM_GETMONTHCAL, 0, 0), 0);
  press(VK_RETURN);
  const auto dropped = reinterpret_cast<HWND>(SendMessageW(form_.date.native_window(), DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(dropped, nullptr);
  for (const Colour& colour : colours) {
    SCOPED_TRACE(colour.index);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(dropped, MCM_GETCOLOR, colour.index, 0)), colour.value);
  }
  // Escape closes the drop-down, and the picker then reports no calendar again.
  press(VK_ESCAPE);
  EXPECT_EQ(SendMessageW(form_.date.native_window(), DTM_GETMONTHCAL, 0, 0), 0);
}

TEST_F(DateTimeTest, a_value_goes_through_each_native_window_and_comes_back_whole) {
  const os::DateTime values[] = {
      date_time(2024, 2, 29, 10, 11, 12),     // a leap day
      date_time(1999, 12, 31, 23, 59, 59),    // the last moment of a year
      date_time(2030, 6, 15, 8, 30, 0, 250),  // milliseconds
      date_time(1601, 1, 1),                  // the first day there is
  };
  for (ControlDateTime* control : {&form_.calendar, &form_.date, &form_.time}) {
    for (const os::DateTime& value : values) {
      SCOPED_TRACE(name_of(control) + " " + text_of(value));
      control->set_value(value);
      // The whole text is compared, so any field lost on the way, milliseconds included, shows.
      EXPECT_EQ(text_of(control->get_value()), text_of(value));
      // It is the native window that holds it.
      SYSTEMTIME shown{};
      SendMessageW(control->native_window(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
      EXPECT_EQ(text_of(os::DateTime(shown)), text_of(value));
    }
  }
}

TEST_F(DateTimeTest, the_value_is_what_the_user_chose_in_the_native_window) {
  form_.calendar.set_value(date_time(2024, 2, 28, 7, 45));
  form_.calendar.set_focus();
  // On the calendar Right moves one day, 28 to 29 February in the leap year 2024. Down then moves
  // one week, to 7 March. The time of day is kept throughout.
  press(VK_RIGHT);
  EXPECT_EQ(text_of(form_.calendar.get_value()), "2024-02-29 07:45:00.000");
  press(VK_DOWN);
  EXPECT_EQ(text_of(form_.calendar.get_value()), "2024-03-07 07:45:00.000");
}

TEST(DateTimeWithoutWindowTest, a_control_outside_a_form_keeps_its_value_itself) {
  DateFixture fixture("pocketpc-240x320");
  form_test::CodeContainer container(fixture.holder(), {100, 100});
  // Made by code with no name in a container that is not a form, the control gets no native
  // window.
  ControlDateTime control(container, u"", Mode::code);
  EXPECT_EQ(control.native_window(), nullptr);
  // With no window the value starts at zero ticks and is held by the control itself.
  EXPECT_EQ(control.get_value().ticks(), 0u);
  control.set_value(date_time(2024, 2, 29, 10, 0));
  EXPECT_EQ(text_of(control.get_value()), "2024-02-29 10:00:00.000");
}

// ---- Reloads ----

TEST_F(DateTimeTest, a_reload_keeps_the_chosen_date_in_a_new_window_placed_in_the_control_with_the_focus) {
  form_.calendar.set_value(date_time(2024, 2, 28, 7, 45));
  form_.calendar.set_focus();
  // The value now differs from the one set, so what survives the reload is the user's choice.
  press(VK_RIGHT);
  const HWND old_window = form_.calendar.native_window();
  ASSERT_EQ(GetFocus(), old_window);

  fixture_.reload(date_skin());
  const HWND window = form_.calendar.native_window();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window, old_window);
  // The reload destroys the old window outright rather than reusing it.
  EXPECT_FALSE(IsWindow(old_window));
  EXPECT_EQ(text_of(form_.calendar.get_value()), "2024-02-29 07:45:00.000");
  EXPECT_EQ(native_rect(form_, window),
            centred(form_.calendar.position(), form_.calendar.size(), minimum_size(window)));
  EXPECT_TRUE(IsWindowVisible(window));
  // The keyboard focus moves into the new window because the control had the focus before.
  EXPECT_EQ(GetFocus(), window);
  // Tab still leaves it.
  press(VK_TAB);
  // Tab still works in the new window, so the reload kept its keyboard handling.
  EXPECT_TRUE(form_.date.is_focused());

  // A skin that makes it a date picker: another class, the same date, the whole rectangle.
  fixture_.reload(date_skin("DatePicker"));
  EXPECT_EQ(form_.calendar.appearance(), ControlDateTime::Appearance::date_picker);
  EXPECT_EQ(class_of(form_.calendar.native_window()), u"SysDateTimePick32");
  EXPECT_EQ(text_of(form_.calendar.get_value()), "2024-02-29 07:45:00.000");
  // As a picker the same control now fills its whole rectangle instead of centring a calendar.
  EXPECT_EQ(native_rect(form_, form_.calendar.native_window()), controls_test::rect_of(form_.calendar));
}

TEST_F(DateTimeTest, a_hidden_control_or_panel_hides_the_window_also_across_a_reload) {
  const HWND window = form_.time.native_window();
  form_.time.set_visible(false);
  EXPECT_FALSE(IsWindowVisible(window));
  fixture_.reload(date_skin());
  // The hidden state belongs to the control, so the window made by the reload starts hidden too.
  EXPECT_FALSE(IsWindowVisible(form_.time.native_window()));
  form_.time.set_visible(true);
  EXPECT_TRUE(IsWindowVisible(form_.time.native_window()));

  // Hiding the panel it lies in (a tab page, say) hides it too.
  skinner::ControlPanel page(form_, u"", Mode::code);
  // The control lives in the panel's inner container, so the panel's visibility governs its
  // window.
  ControlDateTime inside(page.inner(), u"", Mode::code);
  ASSERT_TRUE(IsWindowVisible(inside.native_window()));
  page.set_visible(false);
  EXPECT_FALSE(IsWindowVisible(inside.native_window()));
  page.set_visible(true);
  EXPECT_TRUE(IsWindowVisible(inside.native_window()));
}

// ---- Focus ----

TEST_F(DateTimeTest, the_keyboard_focus_follows_the_forms_focus_into_and_out_of_the_native_windows) {
  // The form placed its focus on the first control in the tab order.
  EXPECT_TRUE(form_.calendar.is_focused());
  EXPECT_EQ(GetFocus(), form_.calendar.native_window());
  form_.date.set_focus();
  EXPECT_EQ(GetFocus(), form_.date.native_window());
  form_.plain.set_focus();
  // plain has no window of its own, so the keyboard focus rests on the form's window.
  EXPECT_EQ(GetFocus(), form_.hwnd());

  // A tap into a native window moves the form's focus to its control.
  form_.journal.clear();
  // The tap lands 5 pixels in from the time picker's top left corner.
  tap(form_.time.native_window(), {5, 5});
  EXPECT_TRUE(form_.time.is_focused());
  EXPECT_EQ(GetFocus(), form_.time.native_window());
  ASSERT_FALSE(form_.journal.empty());
  // Only the first entry is checked, the focus change the tap caused.
  EXPECT_EQ(form_.journal.front(), "focus timePick");
}

TEST_F(DateTimeTest, tab_inside_a_native_window_moves_the_forms_focus_and_shift_reverses_it) {
  struct Case {
    std::string name;
    ControlDateTime* start;
    // Modifier keys are held down around the Tab press and released in the same order afterwards.
    std::vector<UINT> held;
    const skinner::Control* focused;
  };
  const Case cases[] = {
      {"Tab from the calendar", &form_.calendar, {}, &form_.date},
      {"Tab from the time picker", &form_.time, {}, &form_.plain},
      {"Shift+Tab from the time picker", &form_.time, {VK_SHIFT}, &form_.date},
      {"Shift+Tab from the calendar wraps to the last", &form_.calendar, {VK_SHIFT}, &form_.plain},
      {"Ctrl+Tab stays", &form_.time, {VK_CONTROL}, &form_.time},
      {"Ctrl+Shift+Tab stays", &form_.date, {VK_CONTROL, VK_SHIFT}, &form_.date},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start->set_focus();
    ASSERT_EQ(GetFocus(), c.start->native_window());
    for (UINT key : c.held) platform::window::input::key(key, true);
    press(VK_TAB);
    for (UINT key : c.held) platform::window::input::key(key, false);
    // A further pump handles the modifier releases before the focus is read.
    form_test::pump();
    EXPECT_EQ(name_of(form_.focused_control()), name_of(c.focused));
    // Only date controls have native windows. For plain the cast yields null and the form's window
    // is expected to hold the keys.
    const auto* native = dynamic_cast<const ControlDateTime*>(c.focused);
    EXPECT_EQ(GetFocus(), native ? native->native_window() : form_.hwnd());
  }
}

TEST_F(DateTimeTest, a_form_that_loses_the_activation_leaves_the_focus_with_the_form_that_took_it) {
  ASSERT_EQ(GetFocus(), form_.calendar.native_window());
  // The second form comes from the same engine and takes the activation once shown.
  skinner::Form other(nullptr, fixture_.holder(), u"FormOther");
  ShowWindow(other.hwnd(), SW_SHOW);
  form_test::pump();
  EXPECT_EQ(GetActiveWindow(), other.hwnd());
  EXPECT_EQ(GetFocus(), other.hwnd());
  // Losing the activation also clears the control's focused state, not just the keyboard focus.
  EXPECT_FALSE(form_.calendar.is_focused());
  // Back again, the form's focus is where it was.
  SetForegroundWindow(form_.hwnd());
  form_test::pump();
  EXPECT_EQ(GetActiveWindow(), form_.hwnd());
  // On reactivation the form restores its focus to the control that had it.
  EXPECT_TRUE(form_.calendar.is_focused());
  // ... and the calendar's window has the keys again.
  EXPECT_EQ(GetFocus(), form_.calendar.native_window());
}

// ---- Destruction ----

TEST_F(DateTimeTest, a_destroyed_control_takes_its_window_away_and_leaves_the_focus_with_the_form) {
  // A code-made control with no skin settings gets the default appearance, a calendar, as the
  // class check shows.
  auto extra = std::make_unique<ControlDateTime>(form_, u"", Mode::code);
  const HWND window = extra->native_window();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(class_of(window), u"SysMonthCal32");
  extra->set_focus();
  ASSERT_EQ(GetFocus(), window);
  // Destroying the focused control removes its window, and the form keeps no pointer to it as its
  // focused control.
  extra.reset();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetFocus(), form_.hwnd());
  EXPECT_EQ(form_.focused_control(), nullptr);
}

}  // namespace
