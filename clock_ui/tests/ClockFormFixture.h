// A fixture clock form as a person would see one: a night-blue face, a rounded panel with
// the time and the date, a month calendar of 7 x 7 cells made in code from kinds, and two
// soft-key buttons bound to the soft keys. The art is drawn by our art library; the skin
// source has a variant for the 176 x 220 screen and one for 240 x 320, which the 480 x 640
// screen shows at scale 2.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "clock_ui/tests/ClockFormGrid.h"
#include "clock_ui/tests/ClockSkinSupport.h"
#include "tools/art/Painter.h"
#include "tools/art/PhoneArt.h"

namespace clock_form_fixture {

namespace fs = std::filesystem;

// Turns a false return from write_png into a runtime_error carrying the message it filled in, so a
// failed write stops the caller instead of leaving a picture missing from the skin.
inline void write_picture(const art::Picture& picture, const fs::path& file) {
  std::string error;
  if (!picture.write_png(file, error)) throw std::runtime_error(error);
}

// The fixture's art, at 1x, into the folder.
inline void write_art(const fs::path& folder) {
  // Creates the folder and any missing parents; a folder that already exists is not an error.
  fs::create_directories(folder);
  {
    art::Picture face(240, 320, 1);
    // The gradient runs from 0 to 320, the picture's full height.
    face.fill_all(art::Paint::vertical(art::rgb(0x0F2244), art::rgb(0x1F4F8F), 0, 320));
    write_picture(face, folder / "face.png");
  }
  {
    art::Picture panel(32, 32, 1);
    art::phone::panel(panel, art::rgb(0xF4F6FA), art::rgb(0xC9CED6), 8);
    write_picture(panel, folder / "panel.png");
  }
  // Each calendar picture is 24 x 20 and differs only in its fill and border colours; folder is
  // captured by reference.
  const auto cell = [&](const char* name, art::Rgba fill, art::Rgba border) {
    art::Picture picture(24, 20, 1);
    art::phone::panel(picture, fill, border, 4);
    write_picture(picture, folder / name);
  };
  // day.png and today.png are the Normal looks of KindDay and KindToday, and day_pressed.png is
  // the Pressed look of both; the test's amber check looks for today's fill.
  cell("day.png", art::rgb(0x2A5C9E), art::rgb(0x3B6FB5));
  cell("today.png", art::rgb(0xF2B33D), art::rgb(0xD9962A));
  cell("day_pressed.png", art::rgb(0xE6EEFB), art::rgb(0xFFFFFF));
  {
    // The two soft-key pictures share one size, so the Normal and Pressed looks swap without a
    // change of outline.
    art::Picture button(40, 24, 1);
    art::phone::button(button, art::phone::ButtonState::normal);
    write_picture(button, folder / "button.png");
    art::Picture pressed(40, 24, 1);
    art::phone::button(pressed, art::phone::ButtonState::pressed);
    write_picture(pressed, folder / "button_pressed.png");
  }
  {
    // The 14-pixel badge height is what form_source subtracts when it centres BindPosition inside
    // a button.
    art::Picture badge(14, 14, 1);
    badge.fill(art::circle(7, 7, 6.5), art::Paint::solid(art::rgb(0x1C4A99)));
    write_picture(badge, folder / "badge.png");
  }
}

// One variant of the clock form at the design size.
inline std::string form_source(const std::string& name, const std::string& variant_of, int width, int height) {
  // The same width test as calendar_grid, so the panel and the calendar agree on which layout
  // applies: 176 is small, 240 is not.
  const bool small = width < 200;
  const auto point = [](const char* key, int x, int y) {
    return std::string("<point name=\"") + key + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\"/>";
  };
  const int panel_height = small ? 62 : 96;
  // For width 240 the buttons are (240 - 24) / 2 = 108 wide, 26 high and 320 - 26 - 4 = 290 from
  // the top; for 176 they are 76 wide, 22 high and 194 from the top.
  const int button_width = (width - 24) / 2;
  const int button_height = small ? 22 : 26;
  const int button_top = height - button_height - 4;
  const std::string font = small ? "button_small" : "button";
  // An empty variant_of leaves the attribute out, which is how FormClock becomes the base that
  // FormClockSmall names.
  std::string xml = "<form name=\"" + name + "\"" + (variant_of.empty() ? "" : " variant-of=\"" + variant_of + "\"") +
                    ">" + point("Size", width, height) + "<string name=\"AnimationKind\" value=\"SCALE\"/>";
  // The face is anchored on both sides in both axes and sits at ZOrder 0, below every other
  // control.
  xml += "<control name=\"btnBackground\" class=\"Button\">" + point("Size", width, height) +
         R"(<string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="BOTH_SIDE"/>
            <look name="Normal" picture="face"/><integer name="ZOrder" value="0"/></control>)";
  xml += "<control name=\"frmDecore\" class=\"Button\">" + point("Position", 6, 6) +
         point("Size", width - 12, panel_height) +
         R"(<look name="Normal" picture="panel" insets="10 10 10 10"/><integer name="ZOrder" value="1"/></control>)";
  xml += "<control name=\"lblTime\" class=\"Button\">" + point("Position", 6, small ? 8 : 12) +
         point("Size", width - 12, small ? 34 : 52) +
         std::string(R"(<look name="Normal" font=")") + (small ? "time_small" : "time") +
         R"(" colour="#1D232C"/><string name="Text" value="07:45"/><integer name="ZOrder" value="2"/></control>)";
  xml += "<control name=\"lblDate\" class=\"Button\">" + point("Position", 6, small ? 42 : 66) +
         point("Size", width - 12, small ? 22 : 30) +
         R"(<look name="Normal" font="date" colour="#4A5563"/><string name="Text" value="Sunday 13 December"/>
            <integer name="ZOrder" value="2"/></control>)";
  // Each soft key is anchored to the bottom edge and bound to the named key. Its badge's y is
  // (button_height - 14) / 2, which gives 6 for a height of 26 and 4 for 22. The right border
  // shrinks to 4 on small screens.
  const auto soft_key = [&](const char* id, int x, const char* text, const char* key) {
    return std::string("<control name=\"") + id + "\" class=\"Button\">" + point("Position", x, button_top) +
           point("Size", button_width, button_height) +
           R"(<string name="AnchorY" value="MAX_SIDE"/>
              <look name="Normal" picture="button" insets="6 6 6 6" font=")" + font + R"(" colour="#1D232C"/>
              <look name="Pressed" picture="button_pressed" insets="6 6 6 6" font=")" + font + R"(" colour="#FFFFFF"/>
              <string name="Text" value=")" +
           text + R"("/><string name="Bind" value=")" + key + R"("/>
              <look name="Bind" picture="badge" font="hint" colour="#FFFFFF"/>)" +
           point("BindPosition", 4, (button_height - 14) / 2) + point("BorderMin", 20, 0) +
           point("BorderMax", small ? 4 : 20, 0) + R"(<integer name="ZOrder" value="3"/></control>)";
  };
  xml += soft_key("btnAlarms", 8, "Alarms", "SOFT_LEFT");
  // The right key starts at width - 8 - button_width, mirroring the left key's 8-pixel margin: at
  // width 240 it starts at 124 and ends at 232.
  xml += soft_key("btnSettings", width - 8 - button_width, "Settings", "SOFT_RIGHT");
  return xml + "</form>";
}

// The whole skin source.
inline std::string skin_source() {
  // The picture names match the files write_art writes. The kinds carry only looks and no position
  // or size, because ClockForm places the cells built from them in code.
  return R"(<skin engine="clock">
  <fonts>
    <font id="time" size="36" bold="1" face="Tahoma"/>
    <font id="time_small" size="24" bold="1" face="Tahoma"/>
    <font id="date" size="11" face="Tahoma"/>
    <font id="day" size="9" face="Tahoma"/>
    <font id="weekday" size="8" bold="1" face="Tahoma"/>
    <font id="button" size="9" bold="1" face="Tahoma"/>
    <font id="button_small" size="8" bold="1" face="Tahoma"/>
    <font id="hint" size="8" bold="1" face="Tahoma"/>
  </fonts>
  <pictures>
    <picture name="face" file="face.png"/>
    <picture name="panel" file="panel.png"/>
    <picture name="day" file="day.png"/>
    <picture name="today" file="today.png"/>
    <picture name="day_pressed" file="day_pressed.png"/>
    <picture name="button" file="button.png"/>
    <picture name="button_pressed" file="button_pressed.png"/>
    <picture name="badge" file="badge.png"/>
  </pictures>
)" + form_source("FormClock", "", 240, 320) +
         form_source("FormClockSmall", "FormClock", 176, 220) + R"(
  <kind name="KindDay">
    <look name="Normal" picture="day" insets="5 5 5 5" font="day" colour="#FFFFFF"/>
    <look name="Pressed" picture="day_pressed" insets="5 5 5 5" font="day" colour="#1C4A99"/>
  </kind>
  <kind name="KindToday">
    <look name="Normal" picture="today" insets="5 5 5 5" font="day" colour="#1D232C"/>
    <look name="Pressed" picture="day_pressed" insets="5 5 5 5" font="day" colour="#1C4A99"/>
  </kind>
  <kind name="KindWeekday">
    <look name="Normal" font="weekday" colour="#A9C4EE"/>
  </kind>
</skin>)";
}

// Draws the art and compiles the skin to the host path, its pictures in "bin/" beside it.
inline void write_skin(const fs::path& art_folder, const fs::path& skin_file) {
  // The art must be on disk before write_clock_skin compiles the skin that reads it from
  // art_folder.
  write_art(art_folder);
  clock_test::write_clock_skin(skin_source(), art_folder, skin_file);
}

}  // namespace clock_form_fixture
