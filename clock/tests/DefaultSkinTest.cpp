// The default clock skin "summer 1" as the build compiles it, loaded by the clock's store on
// the screens it is drawn for: every form, control and kind the clock creates is there, the
// texts it names are in the English language file, the faces cut from the decoration lie on
// opaque art, and one frame of the face, the pop-up and the snooze panel is written to PNG
// files for a person to look at. `bellwick-device install` puts it where the clock looks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock/ClockSkinHolder.h"
#include "clock/face/CalendarPanel.h"
#include "clock/face/DateTimeLabel.h"
#include "clock_ui/Container.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/ControlPanel.h"
#include "clock_ui/Properties.h"
#include "clock_ui/RenderSurface.h"
#include "skin/core/tests/SkinDeviceSupport.h"
#include "tools/device/tests/ToolProcess.h"
#include "platform/testing/support/Times.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFolder[] = "\\Program Files\\Marn\\Bellwick";
constexpr char16_t kProgram[] = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
constexpr char16_t kSkin[] = u"\\Program Files\\Marn\\Bellwick\\skins\\summer 1\\summer 1.skin";
constexpr char16_t kLanguage[] = u"\\Program Files\\Marn\\Bellwick\\languages\\English.lng";

// Opaque and in no art of the skin: a pixel of it left in a frame was never drawn.
constexpr std::uint16_t kUntouched = 0x07E0;

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

struct Screen {
  const char* preset;
  skinner::ScreenMetrics metrics;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.preset; }

const Screen kScreens[] = {
    {"smartphone-176x220", {176, 220, 96}},
    {"smartphone-240x320", {240, 320, 96}},
    {"pocketpc-240x320", {240, 320, 96}},
    {"pocketpc-480x640", {480, 640, 192}},
};

// A device of the screen's preset with the build's default skin and the repository's
// English language file where the clock looks for them, and the store loaded from them.
class Installed {
 public:
  explicit Installed(const Screen& screen) : screen_(screen), device_(kProgram, "locale = en-US", screen.preset) {
    const fs::path built = fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path();
    const fs::path folder = device_.host(std::string(kFolder) + "\\skins\\summer 1");
    fs::create_directories(folder.parent_path());
    fs::copy(built, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path language = device_.host(std::string(kFolder) + "\\languages\\English.lng");
    fs::create_directories(language.parent_path());
    fs::copy_file(fs::path(BELLWICK_SOURCE_DIR) / "data" / "languages" / "English.lng", language);
    outcome_ = holder_.load(kLanguage, kSkin, screen.metrics);
  }

  skinner::Properties& holder() { return holder_; }
  skinner::Properties::Outcome outcome() const { return outcome_; }
  liba::Point screen_size() const { return {screen_.metrics.width, screen_.metrics.height}; }
  int scale() const { return holder_.store().scale(); }

 private:
  Screen screen_;
  skin_device_test::ProgramDevice device_;
  skinner::Properties holder_;
  skinner::Properties::Outcome outcome_ = skinner::Properties::Outcome::none;
};

os::DateTime moment(int year, int month, int day, int hour, int minute) {
  return os::DateTime(platform::testing::system_time(year, month, day, hour, minute));
}

// A fixed moment, so that the pictures are the same at every run: Sunday 13 December 2026.
os::DateTime sample_moment() { return moment(2026, 12, 13, 7, 45); }

// The face's controls as the clock makes them, with the plain classes for what only the
// real form adds behaviour to.
struct Face {
  explicit Face(Installed& installed)
      : form(installed.holder(), u"FormMain", skinner::Mode::named, nullptr, {0, 0}, installed.screen_size()) {
    time.set_time(sample_moment());
    date.set_time(sample_moment());
    calendar.set_date(sample_moment());
    popup.set_visible(false);
    form.set_shown(true);
  }

  skinner::Container form;
  skinner::ControlButton decore{form, u"frmDecore", skinner::Mode::named};
  skinner::ControlButton background{form, u"btnBackground", skinner::Mode::named};
  skinner::ControlButton watch{form, u"frmWatch", skinner::Mode::named};
  DateTimeLabel time{form, u"frmTime", skinner::Mode::named, &decore};
  DateTimeLabel date{form, u"frmDate", skinner::Mode::named, &decore};
  CalendarPanel calendar{form, u"frmCalendar", skinner::Mode::named, &decore};
  skinner::ControlPanel popup{form, u"FormEvent", skinner::Mode::named};
};

// The pop-up's template as a form of its own, with the memo of an alarm.
struct Popup {
  explicit Popup(Installed& installed)
      : form(installed.holder(), u"PopupEvent", skinner::Mode::named, nullptr, {0, 0}, installed.screen_size()) {
    time.set_time(sample_moment());
    message.set_text(u"Take the bread out of the oven and call Grandma about Sunday's picnic");
    snooze.set_visible(false);
    form.set_shown(true);
  }

  skinner::Container form;
  skinner::ControlButton decore{form, u"frmDecore", skinner::Mode::named};
  DateTimeLabel time{form, u"frmTime", skinner::Mode::named, &decore};
  skinner::ControlButton message{form, u"frmMessage", skinner::Mode::named};
  skinner::ControlButton repeat{form, u"btnRepeat", skinner::Mode::named};
  skinner::ControlButton close{form, u"btnClose", skinner::Mode::named};
  skinner::ControlPanel snooze{form, u"FormSnooze", skinner::Mode::named};
};

// The snooze panel's template as a form of its own; its durations are the automatic
// controls of the panel inside.
struct Snooze {
  explicit Snooze(Installed& installed)
      : form(installed.holder(), u"PopupSnooze", skinner::Mode::named, nullptr, {0, 0}, installed.screen_size()) {
    time.set_time(sample_moment());
    form.set_shown(true);
  }

  skinner::Container form;
  skinner::ControlButton decore{form, u"frmDecore", skinner::Mode::named};
  DateTimeLabel time{form, u"frmTime", skinner::Mode::named, &decore};
  skinner::ControlPanel buttons{form, u"pnlSnooze", skinner::Mode::named};
};

void fill_untouched(skinner::RenderSurface& surface, liba::Point size) {
  surface.recreate(size.x, size.y);
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) surface.buffer()->row(y)[x] = kUntouched;
}

// One frame of the form on a screen first filled with kUntouched.
std::unique_ptr<skinner::RenderSurface> render(skinner::Container& form, liba::Point size) {
  auto frame = std::make_unique<skinner::RenderSurface>();
  fill_untouched(*frame, size);
  form.update(0);
  form.draw(*frame, {0, 0});
  return frame;
}

int count_untouched(const skinner::RenderSurface& frame) {
  int count = 0;
  for (int y = 0; y < frame.size().cy; ++y)
    for (int x = 0; x < frame.size().cx; ++x) count += frame.buffer()->row(y)[x] == kUntouched;
  return count;
}

void write_frame(const skinner::RenderSurface& frame, const std::string& name) {
  skin_device_test::write_png(
      fs::path(BELLWICK_DEFAULT_SKIN_SHOTS) / (name + ".png"), frame.size().cx, frame.size().cy,
      [&](int x, int y) -> skin_device_test::Rgba {
        const std::uint16_t pixel = frame.buffer()->row(y)[x];
        const auto widen = [](unsigned value, unsigned bits) {
          return static_cast<std::uint8_t>(value * 255 / ((1u << bits) - 1));
        };
        return {widen(pixel >> 11, 5), widen((pixel >> 5) & 0x3F, 6), widen(pixel & 0x1F, 5), 255};
      });
}

// Where a face has no art under text placed inside the borders: colour-key pixels, or, for
// a face cut outside its picture, pixels it does not cover. Empty when the face is sound.
std::string face_fault(const skinner::Picture565Handle& face, liba::Point size, const skinner::LabelFormat& format) {
  if (!face.picture) return "no picture";
  skinner::RenderSurface surface;
  fill_untouched(surface, size);
  face.draw(surface, {0, 0}, {size.x, size.y});
  for (int y = format.border_min.y; y < size.y - format.border_max.y; ++y)
    for (int x = format.border_min.x; x < size.x - format.border_max.x; ++x) {
      const std::uint16_t pixel = surface.buffer()->row(y)[x];
      if (pixel == kUntouched) return "not covered at " + std::to_string(x) + "," + std::to_string(y);
      if (pixel == skinner::kColourKey) return "colour key at " + std::to_string(x) + "," + std::to_string(y);
      if (!(pixel & skinner::kOpaqueBit)) return "no opaque bit at " + std::to_string(x) + "," + std::to_string(y);
    }
  return {};
}

std::string face_fault(const skinner::ControlButton& button) {
  return face_fault(button.looks()[skinner::ControlButton::NORMAL].picture, button.size(), button.label_format());
}

// Why the text would not show whole on the button in its Normal look: a line wider or
// taller than its box, or lines dropped at the bottom. Empty when it fits.
std::string text_fault(const skinner::ControlButton& button, std::u16string_view text) {
  const std::shared_ptr<skinner::FontRep>& font = button.looks()[skinner::ControlButton::NORMAL].font;
  if (!font) return "no font";
  const auto measure = [&](std::u16string_view part) { return font->measure(part); };
  const std::vector<skinner::LabelLine> lines =
      skinner::lay_out_label(text, {button.size().x, button.size().y}, button.label_format(), measure);
  std::u16string shown;
  for (const skinner::LabelLine& line : lines) {
    const SIZE extent = measure(line.text);
    if (extent.cx > line.box.size.cx || extent.cy > line.box.size.cy)
      return "\"" + narrow(line.text) + "\" needs " + std::to_string(extent.cx) + "x" + std::to_string(extent.cy) +
             " in " + std::to_string(line.box.size.cx) + "x" + std::to_string(line.box.size.cy);
    shown += line.text;
  }
  std::u16string whole(text);
  std::erase(whole, u' ');
  std::erase(shown, u' ');
  return shown == whole ? "" : "shows only \"" + narrow(shown) + "\"";
}

class DefaultSkinTest : public ::testing::TestWithParam<Screen> {};

TEST_P(DefaultSkinTest, holds_everything_the_clock_creates_with_english_texts) {
  Installed installed(GetParam());
  ASSERT_EQ(installed.outcome(), skinner::Properties::Outcome::asked);
  ASSERT_TRUE(installed.holder().has_skin());
  EXPECT_EQ(installed.scale(), GetParam().metrics.dpi / 96);
  EXPECT_EQ(narrow(installed.holder().store().first_missing(clock_skin_requirements())), "");

  // What the clock's code does not demand but a person needs: the face's soft keys and
  // the four snooze durations, all automatic buttons with texts in the language file.
  skinner::SkinRequirements buttons;
  const std::pair<std::u16string_view, std::u16string_view> automatic[] = {
      {u"FormMain", u"btnSettings"},     {u"FormMain", u"btnClose"},        {u"PanelSnoozeButtons", u"btn5"},
      {u"PanelSnoozeButtons", u"btn10"}, {u"PanelSnoozeButtons", u"btn15"}, {u"PanelSnoozeButtons", u"btn30"}};
  for (const auto& [form, control] : automatic) buttons.controls.emplace_back(form, control);
  EXPECT_EQ(narrow(installed.holder().store().first_missing(buttons)), "");

  struct Expected {
    std::u16string_view form;
    std::u16string_view control;
    std::u16string_view text;
  };
  const Expected texts[] = {
      {u"FormMain", u"btnSettings", u"Settings"},       {u"FormMain", u"btnClose", u"Hide"},
      {u"PanelSnoozeButtons", u"btn5", u"5 minutes"},   {u"PanelSnoozeButtons", u"btn10", u"10 minutes"},
      {u"PanelSnoozeButtons", u"btn15", u"15 minutes"}, {u"PanelSnoozeButtons", u"btn30", u"30 minutes"},
  };
  for (std::u16string_view form_name : {u"FormMain", u"PanelSnoozeButtons"}) {
    skinner::Container form(installed.holder(), form_name, skinner::Mode::named, nullptr, {0, 0},
                            installed.screen_size());
    for (const Expected& expected : texts) {
      if (expected.form != form_name) continue;
      const skinner::ControlButton* found = nullptr;
      for (const auto& control : form.auto_controls())
        if (control->id() == expected.control) found = dynamic_cast<const skinner::ControlButton*>(control.get());
      ASSERT_NE(found, nullptr) << narrow(expected.control);
      EXPECT_EQ(narrow(found->text()), narrow(expected.text)) << narrow(expected.control);
    }
  }
  Popup popup(installed);
  EXPECT_EQ(narrow(popup.repeat.text()), "Snooze");
  EXPECT_EQ(narrow(popup.close.text()), "Dismiss");
}

TEST_P(DefaultSkinTest, forms_fill_the_screen_and_the_cut_faces_lie_on_opaque_art) {
  Installed installed(GetParam());
  ASSERT_TRUE(installed.holder().has_skin());
  const int scale = installed.scale();
  Face face(installed);
  Popup popup(installed);
  Snooze snooze(installed);

  for (const skinner::Container* form : {&face.form, &popup.form, &snooze.form}) {
    EXPECT_EQ(form->design_size().x, installed.screen_size().x) << narrow(form->form_name());
    EXPECT_EQ(form->design_size().y, installed.screen_size().y) << narrow(form->form_name());
  }
  // Labels and calendar cells cut their faces from the decoration at its own size.
  for (skinner::ControlButton* decore : {&face.decore, &popup.decore, &snooze.decore}) {
    const skinner::Picture565Handle& picture = decore->looks()[skinner::ControlButton::NORMAL].picture;
    ASSERT_TRUE(picture.picture);
    EXPECT_EQ(picture.picture->get_size().cx * scale, decore->size().x);
    EXPECT_EQ(picture.picture->get_size().cy * scale, decore->size().y);
  }

  const std::pair<std::string, skinner::ControlButton*> faces[] = {{"face time", &face.time},
                                                                   {"face date", &face.date},
                                                                   {"pop-up time", &popup.time},
                                                                   {"snooze time", &snooze.time},
                                                                   {"memo", &popup.message}};
  for (const auto& [name, button] : faces) EXPECT_EQ(face_fault(*button), "") << name;
  // Every month puts cells elsewhere, so the whole calendar must lie on opaque art.
  const skinner::Picture565Handle calendar_area =
      cut_background(face.decore.looks()[skinner::ControlButton::NORMAL].picture, face.decore.position(),
                     face.calendar.position(), face.calendar.size(), {0, 0});
  EXPECT_EQ(face_fault(calendar_area, face.calendar.size(), {}), "") << "calendar";
}

TEST_P(DefaultSkinTest, the_longest_times_dates_button_texts_and_calendar_cells_show_whole) {
  Installed installed(GetParam());
  ASSERT_TRUE(installed.holder().has_skin());
  Face face(installed);
  Popup popup(installed);
  Snooze snooze(installed);
  // The widest English time and the longest English date; the weekday names and the days
  // in the cells of the calendar.
  const os::DateTime wide = moment(2026, 9, 30, 12, 58);
  const std::pair<std::string, DateTimeLabel*> labels[] = {{"face time", &face.time},
                                                           {"face date", &face.date},
                                                           {"pop-up time", &popup.time},
                                                           {"snooze time", &snooze.time}};
  for (const auto& [name, label] : labels)
    EXPECT_EQ(text_fault(*label, date_time_text(label->kind(), wide)), "") << name;

  std::vector<const skinner::ControlButton*> buttons = {&popup.repeat, &popup.close};
  for (const auto& control : face.form.auto_controls())
    buttons.push_back(dynamic_cast<const skinner::ControlButton*>(control.get()));
  for (const auto& control : snooze.buttons.inner().auto_controls())
    buttons.push_back(dynamic_cast<const skinner::ControlButton*>(control.get()));
  ASSERT_EQ(buttons.size(), 2u + 2u + 4u);
  for (const auto& cell : face.calendar.cells()) buttons.push_back(cell.get());
  for (const skinner::ControlButton* button : buttons) {
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(text_fault(*button, button->text()), "") << narrow(button->id());
  }
}

TEST_P(DefaultSkinTest, draws_every_pixel_of_the_face_the_pop_up_and_the_snooze_panel) {
  Installed installed(GetParam());
  ASSERT_TRUE(installed.holder().has_skin());
  const std::string preset = GetParam().preset;
  {
    Face face(installed);
    std::unique_ptr<skinner::RenderSurface> frame = render(face.form, installed.screen_size());
    EXPECT_EQ(count_untouched(*frame), 0);
    write_frame(*frame, preset + "-face");
  }
  {
    Popup popup(installed);
    std::unique_ptr<skinner::RenderSurface> frame = render(popup.form, installed.screen_size());
    EXPECT_EQ(count_untouched(*frame), 0);
    write_frame(*frame, preset + "-popup");
  }
  {
    Snooze snooze(installed);
    std::unique_ptr<skinner::RenderSurface> frame = render(snooze.form, installed.screen_size());
    EXPECT_EQ(count_untouched(*frame), 0);
    write_frame(*frame, preset + "-snooze");
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DefaultSkinTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           std::string name = info.param.preset;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The installer puts the compiled skin folder and the language file where the clock and
// the settings program look for them, and leaves the sources out of the data folder.
TEST(DefaultSkinInstallTest, install_puts_the_skin_folder_and_the_language_file_in_the_program_folder) {
  platform::testing::TempDevice device;
  const tool_process::Outcome outcome = tool_process::run_tool({"install"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const fs::path folder = device.fs() / "Program Files" / "Marn" / "Bellwick";
  const fs::path built = fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path();
  for (const char* file : {"summer 1.skin", "preview.bmp", "bin/decore_qvga.bmp", "bin/softkey.bmp"})
    EXPECT_EQ(fs::file_size(folder / "skins" / "summer 1" / file), fs::file_size(built / file)) << file;
  EXPECT_TRUE(fs::is_regular_file(folder / "languages" / "English.lng"));
  EXPECT_FALSE(fs::exists(folder / "data" / "skins"));
  EXPECT_FALSE(fs::exists(folder / "data" / "languages"));
}

}  // namespace
