// The clock face on a small fixture skin, a headless display and a virtual clock: the label
// formats, the calendar's layout and its refills as the days pass, the faces cut from the
// background, and what the face's keys and buttons do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "clock/face/FormMain.h"
#include "clock_ui/EngineKeys.h"
#include "clock_ui/tests/ClockSkinSupport.h"
#include "display/SystemFunctions.h"
#include "display/VideoDetect.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/VirtualClock.h"
#include "scheduling/Document.h"
#include "platform/testing/support/Times.h"

namespace {

namespace fs = std::filesystem;
namespace keys = skinner::engine_keys;

// Forwards to the shared helper that builds a SYSTEMTIME; the tests hand its result to the virtual
// clock as local time. The second defaults to zero, so most starts fall on a whole minute.
SYSTEMTIME local(int year, int month, int day, int hour, int minute, int second = 0) {
  return platform::testing::system_time(year, month, day, hour, minute, second);
}

// Each UTF-16 unit becomes one char by value, which is enough here because every expected string
// the tests compare against is ASCII.
std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Builds one point element of the skin. For example, point("Size", 240, 320) gives <point
// name="Size" x="240" y="320"/>.
std::string point(const char* key, int x, int y) {
  return std::string("<point name=\"") + key + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>";
}

// A control's place and size are two point elements, Position first and then Size.
std::string rect(int x, int y, int width, int height) { return point("Position", x, y) + point("Size", width, height); }

std::string text(const char* key, const std::string& value) {
  return std::string("<string name=\"") + key + "\" value=\"" + value + "\"/>";
}

// When given a bool, as pass_by_row is, the value converts to 0 or 1 before std::to_string.
std::string integer(const char* key, int value) {
  return std::string("<integer name=\"") + key + "\" value=\"" + std::to_string(value) + "\"/>";
}

// The Normal look that every text control shares. The font id "f" must match the one font that
// face_skin declares.
constexpr char kFontLook[] = R"(<look name="Normal" font="f" colour="#000000"/>)";

// What varies between the tests' skins.
struct SkinShape {
  // "time_full" shows seconds. An empty type and a differently cased "TIME_FULL" both fall back to
  // hours and minutes, as labels_read_their_format_and_follow_the_clock expects.
  std::string time_type = "time_full";  // empty: no "type"
  // The calendar layout tests derive their expected cell sizes from these two numbers, for example
  // 140 / 7 = 20 per column.
  int calendar_width = 140;
  int calendar_height = 105;
  // When true, weekdays run down as rows with their names at the left, instead of across as
  // columns.
  bool pass_by_row = false;
};

// frmDecore's place and size. Expected pixels and cut origins subtract kDecoreX and kDecoreY to
// turn a form position into a position in decor.png.
constexpr int kDecoreX = 10;
constexpr int kDecoreY = 20;
constexpr int kDecoreSize = 200;

// Builds the whole skin as XML. FormMain is 240 x 320 with background, decoration, labels,
// calendar, pop-up and two buttons, followed by the template forms and the calendar's cell kinds.
// Only the fields of shape vary between tests.
std::string face_skin(const SkinShape& shape) {
  const auto control = [](const char* name, const std::string& keys) {
    return std::string("<control name=\"") + name + "\" class=\"Button\">" + keys + "</control>";
  };
  const std::string calendar_size = point("Size", shape.calendar_width, shape.calendar_height);
  std::string xml = R"(<skin engine="clock"><fonts><font id="f" size="9" face="Tahoma"/></fonts>
    <pictures><picture name="face" file="face.png"/><picture name="decor" file="decor.png"/></pictures>
    <form name="FormMain">)" +
                    point("Size", 240, 320) +
                    R"(<auto name="btnSettings" class="Auto.Button"/><auto name="btnClose" class="Auto.Button"/>)";
  // The background covers the whole form and is the only control at (5, 5), which the
  // background-tap test relies on.
  xml += control("btnBackground", rect(0, 0, 240, 320) + R"(<look name="Normal" picture="face"/>)" +
                                      text("AnchorX", "BOTH_SIDE") + text("AnchorY", "BOTH_SIDE"));
  // ZOrder puts decoration at 1, labels and calendar at 2, buttons at 3 and the pop-up at 100,
  // over everything.
  xml += control("frmDecore", rect(kDecoreX, kDecoreY, kDecoreSize, kDecoreSize) +
                                  R"(<look name="Normal" picture="decor"/>)" + integer("ZOrder", 1));
  xml += control("frmWatch", rect(0, 0, 0, 0));
  // The type element is left out entirely when time_type is empty, rather than written with an
  // empty value.
  xml += control("frmTime", rect(20, 30, 180, 40) + kFontLook + integer("ZOrder", 2) +
                                (shape.time_type.empty() ? "" : text("type", shape.time_type)));
  // BackgroundOffset (4, 2) shifts where the date label's face is cut from the art; the label test
  // reads the same offset back.
  xml += control("frmDate", rect(20, 70, 180, 20) + kFontLook + integer("ZOrder", 2) + text("type", "date_full") +
                                point("BackgroundOffset", 4, 2));
  // The calendar's size is written both here and in the PanelCalendar template, and both come from
  // calendar_size, so the two cannot disagree.
  xml += control("frmCalendar", point("Position", 20, 95) + calendar_size + kFontLook + integer("ZOrder", 2) +
                                    text("FormTemplate", "PanelCalendar") + integer("pass_by_row", shape.pass_by_row));
  xml += control("FormEvent", rect(0, 0, 240, 320) + text("FormTemplate", "PopupEvent") + integer("ZOrder", 100));
  // btnSettings spans x 130..230 and y 290..314; the button test taps it at (150, 300), and
  // btnClose at (20, 300).
  xml += control("btnSettings", rect(130, 290, 100, 24) + kFontLook + integer("ZOrder", 3));
  xml += control("btnClose", rect(10, 290, 100, 24) + kFontLook + integer("ZOrder", 3));
  xml += "</form><form name=\"PanelCalendar\">" + calendar_size + "</form>";
  // The pop-up's templates, which the face builds hidden.
  xml += "<form name=\"PopupEvent\">" + point("Size", 240, 320) + control("frmDecore", rect(0, 0, 240, 320)) +
         control("frmTime", rect(0, 0, 240, 40)) + control("frmMessage", rect(0, 40, 240, 40)) +
         control("btnRepeat", rect(0, 280, 120, 40)) + control("btnClose", rect(120, 280, 120, 40)) +
         control("FormSnooze", rect(0, 0, 240, 320) + text("FormTemplate", "PopupSnooze")) + "</form>";
  // PopupSnooze is reached from PopupEvent through its FormSnooze control, and it nests
  // PanelSnoozeButtons in turn.
  xml += "<form name=\"PopupSnooze\">" + point("Size", 240, 320) + control("frmDecore", rect(0, 0, 240, 320)) +
         control("frmTime", rect(0, 0, 240, 40)) +
         control("pnlSnooze", rect(0, 40, 240, 280) + text("FormTemplate", "PanelSnoozeButtons")) + "</form>";
  xml += "<form name=\"PanelSnoozeButtons\">" + point("Size", 240, 280) + "</form>";
  // These are the four cell kinds the calendar tests check: weekday header, weekend header, today,
  // and every other day.
  for (const char* kind :
       {"ButtonCalendarWorkDay", "ButtonCalendarHolidayDay", "ButtonCalendarActive", "ButtonCalendar"})
    xml += std::string("<kind name=\"") + kind + "\">" + kFontLook + "</kind>";
  return xml + "</skin>";
}

class FaceTest : public ::testing::Test {
 protected:
  // Runs before each test. The looping tests also call it themselves after TearDown, so each case
  // starts from a fresh display.
  void SetUp() override {
    display::VideoDetect::reset();
    display::rebind_functions();
  }
  // Objects are destroyed in the reverse of the order start makes them: form, application,
  // document, scheduler, clock. Messages still queued on the thread are then dispatched, so no
  // stale one reaches the next test or loop pass, before the display is rebound and the device
  // dropped last.
  void TearDown() override {
    form_.reset();
    application_.reset();
    document_.reset();
    scheduler_.reset();
    clock_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    display::rebind_functions();
    device_.reset();
  }

  // The device, the clock at `now`, the skin, the document with the talking clock's files,
  // and the face pushed onto the application's form stack as the program does.
  void start(const SYSTEMTIME& now, const SkinShape& shape = {}, const std::string& locale = "en-GB") {
    // The device comes first because every file written below goes under its host paths. The
    // locale chosen here sets the calendar's first day of the week.
    device_ = std::make_unique<clock_test::Device>("font = test\nlocale = " + locale);
    clock_ = std::make_unique<platform::testing::VirtualClock>(now, 1000);
    scheduler_ = std::make_unique<CActiveScheduler>();
    // The scheduler is installed before the skin, document and form are built.
    scheduler_->install();
    write_art();
    write_skin(shape);
    // holder_ is a member that TearDown never resets, so each start loads the skin into it again.
    holder_.load(u"\\Skins\\English.lng", u"\\Skins\\face\\face.skin", {240, 320, 96});
    ASSERT_TRUE(holder_.has_skin());
    // Announcements are disabled with an empty range, so no sound is queued unless a test asks for
    // one.
    write_app("settings.ini",
              R"(<Settings><Appearance/><Preference/><Announce range_start="0" range_stop="0" enabled="false"/>)"
              "</Settings>");
    // The script loads en.xml and outputs h%H% m%M%. At 09:05 the keys h9 and m5 give "nine" and
    // "five", the two sounds the announce test expects.
    write_app("data/en/en.xml", "<Dictionary><h9 value=\"nine\"/><m5 value=\"five\"/></Dictionary>");
    write_app("data/en/roughly.script", "en.xml\nout(h%H% m%M%)\n");
    document_ = std::make_unique<Document>();
    // Must run after settings.ini is written above, since it reads that file.
    document_->reload_settings();
    application_ = std::make_unique<skinner::Application>(skinner::Application::Descriptor{u"Bellwick"});
    form_ = std::make_unique<FormMain>(*application_, *document_, holder_);
    application_->push_form(*form_);
  }

  void write_art() const {
    const fs::path art = device_->host("\\art");
    // A flat 4 x 4 picture for btnBackground; no test reads its pixels.
    clock_test::write_png(art / "face.png", 4, 4, [](int, int) -> clock_test::Rgba { return {0, 0, 200, 255}; });
    // Every pixel differs from its neighbours, so a face cut from the wrong place shows.
    clock_test::write_png(art / "decor.png", kDecoreSize, kDecoreSize, [](int x, int y) -> clock_test::Rgba {
      // x and y stay below 200, so they fit a byte. For example, pixel (3, 5) is (3, 5, 6, 255),
      // and no other pixel has that value.
      return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y), 255};
    });
  }
  void write_skin(const SkinShape& shape) const {
    clock_test::write_clock_skin(face_skin(shape), device_->host("\\art"), device_->host("\\Skins\\face\\face.skin"));
  }
  // Creates the missing folders under the program's directory, then writes the bytes unchanged in
  // binary mode.
  void write_app(const std::string& relative, const std::string& bytes) const {
    const fs::path file = device_->host("\\Program Files\\Bellwick\\" + relative);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  // One frame of the face.
  void frame() { form_->update(0.05); }

  // Texts in cell order: seven weekday headers, then one cell per day of the shown month with no
  // blank padding.
  std::vector<std::string> cell_texts() const {
    std::vector<std::string> texts;
    for (const auto& cell : form_->calendar().cells()) texts.push_back(narrow(cell->text()));
    return texts;
  }
  // Cells 0 to 6 are the headers, so day d sits at index 6 + d; day 1 is at index 7. at() throws
  // for a day past the month.
  const ButtonWithBackground& day_cell(int day) const { return *form_->calendar().cells().at(6 + day); }
  // Each cell of the ButtonCalendarActive kind adds its text and a space. One marked day gives "13
  // ", and none gives an empty string.
  std::string today_mark() const {
    std::string marked;
    for (const auto& cell : form_->calendar().cells())
      if (cell->kind_name() == u"ButtonCalendarActive") marked += narrow(cell->text()) + " ";
    return marked;
  }
  std::vector<std::u16string> pending_sounds() const { return document_->get_sound_queue().pending(); }

  // Set when the fixture is constructed, before SetUp runs, and held for the fixture's whole life.
  platform::testing::ScopedVariable display_variable_{"BELLWICK_DISPLAY", "headless"};
  std::unique_ptr<clock_test::Device> device_;
  std::unique_ptr<platform::testing::VirtualClock> clock_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  skinner::Properties holder_;
  std::unique_ptr<Document> document_;
  std::unique_ptr<skinner::Application> application_;
  std::unique_ptr<FormMain> form_;
};

// Each case fits column = (first_weekday - week_start + 7) % 7 and rows = ceil((column + days) /
// 7), with Monday as 0 and Sunday as 6. For example, Saturday with Sunday first gives column 6 and
// rows ceil(37 / 7) = 6.
TEST(CalendarRowsTest, weeks_and_first_column_follow_the_first_day_of_the_week) {
  struct Case {
    const char* name;
    int days;
    int first_weekday;
    int week_start;
    CalendarRows expected;
  };
  const Case cases[] = {
      {"31 days from Sunday, Monday first", 31, 6, 0, {6, 6}}, {"30 days from Sunday, Monday first", 30, 6, 0, {6, 6}},
      {"29 days from Sunday, Monday first", 29, 6, 0, {5, 6}}, {"February 2010", 28, 0, 0, {4, 0}},
      {"from Monday, Sunday first", 30, 0, 6, {5, 1}},         {"from Sunday, Sunday first", 31, 6, 6, {5, 0}},
      {"from Saturday, Sunday first", 31, 5, 6, {6, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(calendar_rows(c.days, c.first_weekday, c.week_start), c.expected) << c.name;
}

TEST_F(FaceTest, a_cut_face_is_the_region_under_the_button_kept_inside_the_picture) {
  start(local(2026, 12, 13, 7, 45));
  // The 200 x 200 picture of frmDecore, as stored and drawn doubled.
  const skinner::Picture565Handle decor = form_->decoration().looks()[skinner::ControlButton::NORMAL].picture;
  ASSERT_TRUE(decor.picture && decor.picture->buffer());
  const skinner::Picture565Handle doubled = skinner::make_picture_handle(decor.picture->path(), 0, 2);
  struct Case {
    const char* name;
    const skinner::Picture565Handle* picture;
    POINT source_origin;
    liba::Point background;
    liba::Point position;
    liba::Point size;
    liba::Point offset;
    RECT expected;
  };
  // Each bound is origin + position - background + offset, clamped to the picture. In "plain", 50
  // - 10 = 40 and 60 - 20 = 40, plus the size, gives (40, 40, 70, 50). In "before the left and
  // top", -10..20 clamps to 0..20.
  const Case cases[] = {
      {"plain", &decor, {0, 0}, {10, 20}, {50, 60}, {30, 10}, {0, 0}, {40, 40, 70, 50}},
      {"source origin and offset", &decor, {5, 7}, {10, 20}, {50, 60}, {30, 10}, {2, -3}, {47, 44, 77, 54}},
      {"past the right and bottom", &decor, {0, 0}, {0, 0}, {190, 195}, {30, 10}, {0, 0}, {190, 195, 200, 200}},
      {"before the left and top", &decor, {0, 0}, {0, 0}, {10, 10}, {30, 10}, {-20, -15}, {0, 0, 20, 5}},
      {"wholly outside", &decor, {0, 0}, {0, 0}, {500, -500}, {30, 10}, {0, 0}, {200, 0, 200, 0}},
      {"doubled picture", &doubled, {0, 0}, {0, 0}, {350, 300}, {60, 120}, {0, 0}, {350, 300, 400, 400}},
  };
  for (const Case& c : cases) {
    skinner::Picture565Handle source = *c.picture;
    source.outer_top_left = c.source_origin;
    const skinner::Picture565Handle face = cut_background(source, c.background, c.position, c.size, c.offset);
    // Cutting keeps the same picture and only narrows its outer bounds.
    EXPECT_EQ(face.picture, source.picture) << c.name;
    const RECT got{face.outer_top_left.x, face.outer_top_left.y, face.outer_bottom_right.x, face.outer_bottom_right.y};
    EXPECT_EQ(got.left, c.expected.left) << c.name;
    EXPECT_EQ(got.top, c.expected.top) << c.name;
    EXPECT_EQ(got.right, c.expected.right) << c.name;
    EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
  }
  // An empty source gives an empty face.
  EXPECT_EQ(cut_background({}, {0, 0}, {0, 0}, {10, 10}, {0, 0}).picture, nullptr);
}

TEST_F(FaceTest, labels_show_the_art_under_them_moved_by_their_offset) {
  start(local(2026, 12, 13, 7, 45));
  const display::Surface& decor =
      *form_->decoration().looks()[skinner::ControlButton::NORMAL].picture.picture->buffer();
  struct Probe {
    const char* name;
    DateTimeLabel* label;
    liba::Point offset;
  };
  // frmTime has no BackgroundOffset in the skin, hence (0, 0); frmDate's comes from its (4, 2).
  const Probe probes[] = {{"frmTime", &form_->time_label(), {0, 0}}, {"frmDate", &form_->date_label(), {4, 2}}};
  for (const Probe& probe : probes) {
    ASSERT_EQ(probe.label->background_offset(), probe.offset) << probe.name;
    // No text yet: the face is the art alone.
    ASSERT_TRUE(probe.label->text().empty()) << probe.name;
    const display::Surface& face = *probe.label->surface().buffer();
    const liba::Point at = probe.label->position();
    // For frmDate, the bottom-right corner maps to decor (20 - 10 + 4 + 179, 70 - 20 + 2 + 19) =
    // (193, 71), still inside the 200 x 200 art.
    for (const liba::Point corner : {liba::Point{0, 0}, liba::Point{face.width - 1, face.height - 1}}) {
      const int x = at.x - kDecoreX + probe.offset.x + corner.x;
      const int y = at.y - kDecoreY + probe.offset.y + corner.y;
      EXPECT_EQ(face.row(corner.y)[corner.x], decor.row(y)[x]) << probe.name << " at " << corner.x << "," << corner.y;
    }
  }
}

TEST_F(FaceTest, labels_read_their_format_and_follow_the_clock) {
  struct Case {
    std::string type;
    std::string time;
  };
  const Case cases[] = {{"time_full", "07:45:30"}, {"TIME_FULL", "07:45"}, {"", "07:45"}};
  for (const Case& c : cases) {
    start(local(2026, 12, 13, 7, 45, 30), SkinShape{.time_type = c.type});
    frame();
    EXPECT_EQ(narrow(form_->time_label().text()), c.time) << c.type;
    EXPECT_EQ(narrow(form_->date_label().text()), "13 December 2026") << c.type;
    EXPECT_FALSE(form_->time_label().is_focusable());
    // 61 seconds moves 07:45:30 to 07:46:31. Only the first five characters are compared, so the
    // check holds for both formats.
    clock_->advance(61 * 1000);
    frame();
    EXPECT_EQ(narrow(form_->time_label().text()).substr(0, 5), "07:46") << c.type;
    // start rebuilds everything, so each case tears down first; the fixture's own TearDown still
    // runs once at the end.
    TearDown();
    SetUp();
  }
}

TEST_F(FaceTest, the_face_asks_for_its_next_frame_when_the_minute_or_the_second_it_shows_turns) {
  struct Case {
    std::string type;
    DWORD period;
  };
  const Case cases[] = {{"time_full", 1000}, {"", 60'000}};
  for (const Case& c : cases) {
    start(local(2026, 12, 13, 7, 45, 30), SkinShape{.time_type = c.type});
    clock_->advance(250);
    EXPECT_EQ(form_->time_to_change(), DWORD{0}) << c.type << ": nothing shown yet";
    frame();
    // After 250 ms, at 07:45:30.250, the seconds face waits 1000 - 250 = 750 ms and the minutes
    // face waits 60000 - 30250 = 29750 ms until the shown text changes.
    const DWORD rest = c.period - (c.period == 1000 ? 250 : 30'250);
    EXPECT_EQ(form_->time_to_change(), rest) << c.type;
    clock_->advance(rest - 1);
    EXPECT_EQ(form_->time_to_change(), DWORD{1}) << c.type;
    clock_->advance(1);
    EXPECT_EQ(form_->time_to_change(), DWORD{0}) << c.type << ": the time shown has passed";
    frame();
    // The frame was drawn exactly on the turn, so a whole period remains.
    EXPECT_EQ(form_->time_to_change(), c.period) << c.type;
    // The clock set back by an hour shows another time at once.
    ASSERT_TRUE(clock_->set_local(local(2026, 12, 13, 6, 46, 0)));
    EXPECT_EQ(form_->time_to_change(), DWORD{0}) << c.type;
    TearDown();
    SetUp();
  }
}

TEST(DateTimeTextTest, each_kind_has_its_locale_format) {
  platform::testing::TempDevice device;
  const os::DateTime moment(local(2026, 12, 13, 7, 45, 30));
  // The expected strings put the day before the month and use a 24-hour clock.
  const std::vector<std::pair<int, std::string>> cases = {
      {DateTimeLabel::DATE_MINI, "December 2026"}, {DateTimeLabel::DATE_FULL, "13 December 2026"},
      {DateTimeLabel::DATE_SHORT, "13/12/2026"},   {DateTimeLabel::DATE_NOYEAR, "13 December"},
      {DateTimeLabel::TIME_FULL, "07:45:30"},      {DateTimeLabel::TIME, "07:45"},
  };
  for (const auto& [kind, expected] : cases) EXPECT_EQ(narrow(date_time_text(kind, moment)), expected) << kind;
}

TEST_F(FaceTest, the_calendar_shows_the_month_from_the_first_day_of_the_week_with_today_marked) {
  // Sunday 13 December 2026; the 1st is a Tuesday.
  start(local(2026, 12, 13, 7, 45));
  frame();
  const std::vector<std::string> texts = cell_texts();
  // December has 31 days, and none of the cells is a blank filler.
  ASSERT_EQ(texts.size(), 7u + 31u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7),
            (std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  EXPECT_EQ(texts[7], "1");
  EXPECT_EQ(texts.back(), "31");
  EXPECT_EQ(today_mark(), "13 ");
  const auto& cells = form_->calendar().cells();
  for (int j = 0; j < 7; ++j)
    EXPECT_EQ(narrow(cells[j]->kind_name()), j < 5 ? "ButtonCalendarWorkDay" : "ButtonCalendarHolidayDay") << j;
  // The 12th is a Saturday, yet it takes the plain kind; only the weekday headers use the work and
  // holiday kinds.
  EXPECT_EQ(narrow(day_cell(12).kind_name()), "ButtonCalendar");

  // Weekdays as columns: the header row is as high as the widest name plus 6; five weeks
  // share the rest. The 1st stands under Tuesday, the 6th under Sunday, the 7th starts a row.
  const int header =
      form_->calendar().holder().get_font(u"FormMain", u"frmCalendar", u"Normal", nullptr)->measure(u"Wed").cx + 6;
  const liba::Point panel = form_->calendar().position();
  EXPECT_EQ(cells[0]->size(), (liba::Point{140 / 7, header}));
  EXPECT_EQ(day_cell(1).position(), (liba::Point{panel.x + 20, panel.y + header}));
  // A Tuesday 1st plus 31 days fills ceil(32 / 7) = 5 weeks, and they share the height left under
  // the header using integer division.
  EXPECT_EQ(day_cell(1).size(), (liba::Point{20, (105 - header) / 5}));
  EXPECT_EQ(day_cell(6).position().x, cells[6]->position().x);
  EXPECT_EQ(day_cell(7).position(), (liba::Point{panel.x, panel.y + header + (105 - header) / 5}));
  // Every cell's face is cut from frmDecore at its place.
  const skinner::Picture565Handle& face = day_cell(7).looks()[skinner::ControlButton::NORMAL].picture;
  // The cut origin is the cell's form position less frmDecore's place, so a cell's art lines up
  // with the decoration behind it.
  EXPECT_EQ(face.outer_top_left.x, day_cell(7).position().x - kDecoreX);
  EXPECT_EQ(face.outer_top_left.y, day_cell(7).position().y - kDecoreY);
}

TEST_F(FaceTest, weekdays_as_rows_put_the_names_at_the_left) {
  start(local(2026, 12, 13, 7, 45), SkinShape{.pass_by_row = true});
  frame();
  const auto& cells = form_->calendar().cells();
  ASSERT_EQ(cells.size(), 7u + 31u);
  // With weekdays as rows, the header cells take the width and each of the seven rows takes 105 /
  // 7 = 15.
  const int header = cells[0]->size().x;
  const liba::Point panel = form_->calendar().position();
  // Index 3 is the fourth weekday, Thursday, so its row starts 45 pixels down.
  EXPECT_EQ(cells[3]->position(), (liba::Point{panel.x, panel.y + 3 * (105 / 7)}));
  EXPECT_EQ(day_cell(1).position(), (liba::Point{panel.x + header, panel.y + 105 / 7}));
  EXPECT_EQ(day_cell(1).size(), (liba::Point{(140 - header) / 5, 105 / 7}));
  // The 7th is a Monday, so it lands in row 0 at the second week's column.
  EXPECT_EQ(day_cell(7).position(), (liba::Point{panel.x + header + (140 - header) / 5, panel.y}));
}

TEST_F(FaceTest, with_sunday_first_a_month_from_monday_starts_in_the_second_column) {
  // June 2026 begins on a Monday.
  start(local(2026, 6, 10, 12, 0), {}, "en-US");
  frame();
  const auto& cells = form_->calendar().cells();
  // June has 30 days. With Sunday first, a Monday 1st falls in column 1, under cells[1].
  ASSERT_EQ(cells.size(), 7u + 30u);
  EXPECT_EQ(narrow(cells[0]->text()), "Sun");
  EXPECT_EQ(narrow(cells[1]->text()), "Mon");
  EXPECT_EQ(narrow(cells[0]->kind_name()), "ButtonCalendarHolidayDay");
  EXPECT_EQ(day_cell(1).position().x, cells[1]->position().x);
  EXPECT_EQ(today_mark(), "10 ");
}

TEST_F(FaceTest, a_calendar_without_area_makes_no_cells) {
  start(local(2026, 12, 13, 7, 45), SkinShape{.calendar_width = 0, .calendar_height = 0});
  frame();
  EXPECT_TRUE(form_->calendar().cells().empty());
  // The month is recorded even though there is no area to lay cells out in.
  EXPECT_EQ(form_->calendar().shown_month(), 12);
}

TEST_F(FaceTest, the_calendar_follows_the_clock_across_midnight_and_the_month_end) {
  struct Case {
    const char* name;
    SYSTEMTIME start;
    std::string marked_before;
    std::string marked_after;
    std::size_t cells_after;
    std::string date_after;
  };
  const Case cases[] = {
      {"midnight", local(2026, 12, 13, 23, 59, 50), "13 ", "14 ", 7 + 31, "14 December 2026"},
      {"month end", local(2026, 11, 30, 23, 59, 50), "30 ", "1 ", 7 + 31, "01 December 2026"},
      {"year end", local(2026, 12, 31, 23, 59, 50), "31 ", "1 ", 7 + 31, "01 January 2027"},
  };
  for (const Case& c : cases) {
    start(c.start);
    frame();
    EXPECT_EQ(today_mark(), c.marked_before) << c.name;
    clock_->advance(20 * 1000);
    frame();
    EXPECT_EQ(today_mark(), c.marked_after) << c.name;
    EXPECT_EQ(form_->calendar().cells().size(), c.cells_after) << c.name;
    EXPECT_EQ(narrow(form_->date_label().text()), c.date_after) << c.name;
    EXPECT_EQ(narrow(form_->time_label().text()), "00:00:10") << c.name;
    TearDown();
    SetUp();
  }
}

TEST_F(FaceTest, the_cells_are_placed_again_after_a_skin_reload) {
  start(local(2026, 12, 13, 7, 45));
  frame();
  const liba::Point before = day_cell(13).position();
  const liba::Point size = day_cell(13).size();
  ASSERT_GT(size.x, 0);
  // The holder's reload runs every container's reload, the calendar's inside last.
  holder_.load(u"\\Skins\\English.lng", u"\\Skins\\face\\face.skin", {240, 320, 96});
  EXPECT_EQ(day_cell(13).position(), before);
  EXPECT_EQ(day_cell(13).size(), size);
  EXPECT_EQ(today_mark(), "13 ");
  // And so does the form's own reload, as a push onto the form stack does.
  form_->reload_skin();
  EXPECT_EQ(day_cell(13).position(), before);
  EXPECT_EQ(day_cell(13).size(), size);
}

TEST_F(FaceTest, the_action_key_and_a_tap_on_the_background_say_the_time) {
  start(local(2026, 12, 13, 9, 5));
  ASSERT_TRUE(pending_sounds().empty());
  // The action key queues the script's two sounds at once, without any frame.
  EXPECT_TRUE(form_->on_key_down(keys::ENTER));
  ASSERT_EQ(pending_sounds().size(), 2u);
  EXPECT_TRUE(pending_sounds()[0].ends_with(u"nine.mp3"));
  EXPECT_TRUE(pending_sounds()[1].ends_with(u"five.mp3"));

  document_->stop_sound();
  ASSERT_FALSE(form_->event().is_visible());
  // (5, 5) lies only on btnBackground, above frmDecore's corner at (10, 20), with the pop-up
  // hidden.
  form_->on_pen_down({5, 5, 0});
  form_->on_pen_up({5, 5, 0});
  EXPECT_EQ(pending_sounds().size(), 2u);
}

TEST_F(FaceTest, the_soft_keys_hide_the_window_or_start_the_settings_program) {
  start(local(2026, 12, 13, 9, 5));
  // Logging is turned on before the key press so that the failed start is recorded.
  device_->set_log(true);
  HWND window = application_->window();
  ASSERT_TRUE(IsWindowVisible(window));

  EXPECT_TRUE(form_->on_key_down(keys::SOFT_RIGHT));
  EXPECT_TRUE(IsIconic(window));
  // The program is not installed: reported, and the clock goes on.
  EXPECT_NE(device_->log_text().find("BellwickSettings.exe could not be started"), std::string::npos);

  // The window is restored so that the left key's hiding can be observed from a visible state.
  application_->set_visibility(true);
  EXPECT_TRUE(form_->on_key_down(keys::SOFT_LEFT));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(pending_sounds().empty());
}

TEST_F(FaceTest, the_settings_and_close_buttons_of_the_skin) {
  start(local(2026, 12, 13, 9, 5));
  HWND window = application_->window();
  const auto tap = [&](int x, int y) {
    form_->on_pen_down({x, y, 0});
    form_->on_pen_up({x, y, 0});
  };
  tap(150, 300);  // btnSettings
  EXPECT_TRUE(IsIconic(window));
  application_->set_visibility(true);
  tap(20, 300);  // btnClose
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(IsIconic(window));
  // Close hides the window without minimising it and without popping the face off the form stack.
  EXPECT_EQ(application_->top_form(), form_.get()) << "only hidden, the face stays";
  EXPECT_TRUE(pending_sounds().empty());
}

TEST_F(FaceTest, a_key_the_visible_pop_up_takes_goes_no_further) {
  start(local(2026, 12, 13, 9, 5));
  HWND window = application_->window();
  // The right soft key opens the snooze panel, the left one dismisses (and hides the pop-up).
  for (const int key : {keys::ENTER, keys::SOFT_RIGHT, keys::SOFT_LEFT}) {
    // Made visible again on each pass, because the left soft key hides the pop-up.
    form_->event().set_visible(true);
    // None of the three keys reaches the face: no sound is queued, and the window is neither
    // minimised nor hidden.
    EXPECT_TRUE(form_->on_key_down(key)) << key;
    EXPECT_TRUE(pending_sounds().empty()) << key;
    EXPECT_FALSE(IsIconic(window)) << key;
    EXPECT_TRUE(IsWindowVisible(window)) << key;
  }
}

TEST_F(FaceTest, construction_registers_the_start_after_a_wake_up) {
  start(local(2026, 12, 13, 9, 5));
  platform::notify::Registrations registrations;
  ASSERT_TRUE(platform::notify::read(registrations));
  // Exactly one registration exists, a wake-up event that starts Clock.exe from the program
  // folder.
  ASSERT_EQ(registrations.events.size(), 1u);
  EXPECT_TRUE(platform::notify::same_program(registrations.events[0].program, u"\\Program Files\\Bellwick\\Clock.exe"));
  EXPECT_EQ(registrations.events[0].event, NOTIFICATION_EVENT_WAKEUP);
}

}  // namespace
