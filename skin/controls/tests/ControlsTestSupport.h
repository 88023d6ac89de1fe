// What the control tests share: a phone-like fixture skin (title bar, labels, check boxes,
// a three-state button, an icon, a panel made from a template form, OK and Cancel), compiled
// at test time onto a fresh device of the chosen profile with the fixed-advance test font;
// the form class that builds its controls and records the events that reach it; and the
// form window's pixels, read back and, when BELLWICK_TEST_SHOTS names a folder, saved there
// as PNG for a person to look at.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/testing/support/HostFiles.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlMultiState.h"
#include "skin/controls/ControlPanel.h"
#include "skin/controls/ControlPicture.h"
#include "skin/tests/SkinTestSupport.h"
#include "win32/shell.h"

namespace controls_test {

namespace fs = std::filesystem;
using liba::Point;
using skin_test::Rgba;
using skin_test::Target;
using skinner::Mode;

// Colours are packed as 0xRRGGBB with no alpha byte; skin_test::rgba turns them into pixels for
// the art, and kLegend maps them back to characters when a painted window is read.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF,
                        kMagenta = 0xFF00FF, kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;
// One character per colour, so an art row and an expected row of painted pixels are the same
// string. Grey is the lowercase 'g' and black is 'K' because 'G' and 'B' already stand for green
// and blue. write_art and rows() both go through this table, so a colour added here becomes usable
// in both at once.
inline const std::vector<std::pair<std::uint32_t, char>> kLegend = {{kRed, 'R'},    {kGreen, 'G'}, {kBlue, 'B'},
                                                                    {kYellow, 'Y'}, {kCyan, 'C'},  {kMagenta, 'M'},
                                                                    {kWhite, 'W'},  {kBlack, 'K'}, {kGrey, 'g'}};

// Art from rows of legend characters; '.' is transparent.
inline void write_art(const fs::path& path, const std::vector<std::string>& rows) {
  // The width is taken from the first row, so `rows` must hold at least one row and every row must
  // be as long as the first.
  skin_test::write_png(path, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), [&](int x, int y) {
    const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    // A transparent pixel is white with alpha 0, so anything drawn under it shows through once the
    // art is stretched over a control.
    if (c == '.') return Rgba{255, 255, 255, 0};
    for (const auto& [colour, character] : kLegend)
      if (character == c) return skin_test::rgba(colour);
    // A character missing from the legend becomes opaque black, the same as 'K'.
    return Rgba{0, 0, 0, 255};
  });
}

// A check box's art: a 14 x 14 box (black border, `inside` within) at (1, 1) of an 18 x 16
// picture whose other pixels are transparent; the box is the left border of the nine-grid.
inline void write_check_art(const fs::path& path, char inside) {
  // Start with 16 rows of 18 transparent pixels; only the box drawn next is opaque.
  std::vector<std::string> rows(16, std::string(18, '.'));
  // x and y run from 1 to 14, giving a 14-pixel square whose edges (x or y equal to 1 or 14) are
  // black. Row 0, column 0, row 15 and columns 15 to 17 stay transparent.
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x)
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          (x == 1 || x == 14 || y == 1 || y == 14) ? 'K' : inside;
  // For example, 'R' gives a red box with a black frame, which is the checked look.
  write_art(path, rows);
}

// The six looks of a skin button under one picture each.
inline std::string button_looks(const std::string& normal, const std::string& extra = {}) {
  // Builds the Normal look with a one-pixel inset on every side, the small font and black text.
  // `extra` is appended as it stands, so callers pass further look elements with their own line
  // breaks.
  return R"(<look name="Normal" picture=")" + normal +
         R"(" insets="1 1 1 1" middle="stretch" font="small" colour="#000000"/>)" + extra;
}

// Positions are at scale 1 on a form designed for the Smartphone's 176 x 180 work area; the
// form fills the work area of every profile (StartPosition 3), so anchors show.
inline const std::string kSkinSource = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <fonts>
    <font id="small" size="9" face="Tahoma"/>
    <font id="title" size="9" bold="1" face="Tahoma"/>
  </fonts>
  <pictures>
    <picture name="page" file="art/page.png"/>
    <picture name="bar" file="art/bar.png"/>
    <picture name="btn" file="art/btn.png"/>
    <picture name="btn_down" file="art/btn_down.png"/>
    <picture name="btn_hot" file="art/btn_hot.png"/>
    <picture name="btn_focus" file="art/btn_focus.png"/>
    <picture name="btn_off" file="art/btn_off.png"/>
    <picture name="check_off" file="art/check_off.png"/>
    <picture name="check_down" file="art/check_down.png"/>
    <picture name="check_on" file="art/check_on.png"/>
    <picture name="state0" file="art/state0.png"/>
    <picture name="state1" file="art/state1.png"/>
    <picture name="state2" file="art/state2.png"/>
    <picture name="icon" file="art/icon.png"/>
    <picture name="photo" file="art/photo.png"/>
    <picture name="square" file="art/square.png"/>
    <picture name="group" file="art/group.png"/>
  </pictures>
  <form name="FormMain">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <picture name="Background" ref="page" middle="stretch"/>
    <control name="frmTitle" class="Frame">
      <point name="Position" x="0" y="0"/>
      <point name="Size" x="176" y="20"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <look name="Normal" picture="bar" insets="0 0 0 1" middle="stretch" font="title" colour="#FFFF00"/>
      <string name="Text" value="lblAlarm"/>
      <string name="HAlignment" value="LEFT"/>
      <point name="BorderMin" x="4" y="4"/>
    </control>
    <control name="frmWrap" class="Frame">
      <point name="Position" x="4" y="24"/>
      <point name="Size" x="80" y="36"/>
      <look name="Normal" font="small" colour="#000000"/>
      <colour name="Disabled" value="#808080"/>
      <string name="Text" value="Wake me at\nseven"/>
      <string name="HAlignment" value="LEFT"/>
      <string name="VAlignment" value="TOP"/>
      <integer name="Wrap" value="1"/>
    </control>
    <control name="frmEllipsis" class="Frame">
      <point name="Position" x="88" y="24"/>
      <point name="Size" x="32" y="12"/>
      <look name="Normal" font="small" colour="#0000FF"/>
      <string name="Text" value="abcdefgh"/>
      <string name="HAlignment" value="LEFT"/>
      <integer name="Ellipsis" value="1"/>
    </control>
    <control name="frmMulti" class="Frame">
      <point name="Position" x="124" y="24"/>
      <point name="Size" x="48" y="24"/>
      <look name="Normal" font="small" colour="#FF0000"/>
      <string name="Text" value="one two three four"/>
      <string name="HAlignment" value="LEFT"/>
      <string name="VAlignment" value="TOP"/>
      <integer name="Wrap" value="1"/>
      <integer name="Ellipsis" value="1"/>
    </control>
    <control name="chkAlarm" class="CheckBox">
      <point name="Position" x="4" y="62"/>
      <point name="Size" x="120" y="16"/>
      <string name="AnchorX" value="RATIO"/>
      <look name="Normal" picture="check_off" insets="16 0 1 0" middle="stretch" font="small" colour="#000000"/>
      <look name="Pressed" picture="check_down" insets="16 0 1 0" middle="stretch"/>
      <look name="CheckedNormal" picture="check_on" insets="16 0 1 0" middle="stretch" font="small" colour="#000000"/>
      <string name="Text" value="lblRing"/>
      <string name="CheckedText" value="lblRinging"/>
      <string name="HAlignment" value="LEFT"/>
      <point name="BorderMin" x="20" y="0"/>
    </control>
    <control name="btnState" class="MultiState">
      <point name="Position" x="140" y="58"/>
      <point name="Size" x="24" y="24"/>
      <string name="AnchorX" value="CENTER"/>
      <picture name="State0Normal" ref="state0" middle="stretch"/>
      <picture name="State1Normal" ref="state1" middle="stretch"/>
      <picture name="State2Normal" ref="state2" middle="stretch"/>
    </control>
    <control name="chkPlain" class="CheckBox">
      <point name="Position" x="4" y="80"/>
      <point name="Size" x="120" y="16"/>
      <look name="Normal" picture="check_off" insets="16 0 1 0" middle="stretch" font="small" colour="#000000"/>
      <look name="CheckedNormal" picture="check_on" insets="16 0 1 0" middle="stretch" font="small" colour="#000000"/>
      <string name="Text" value="Snooze"/>
      <string name="HAlignment" value="LEFT"/>
      <point name="BorderMin" x="20" y="0"/>
    </control>
    <control name="pnlGroup" class="Panel">
      <point name="Position" x="4" y="100"/>
      <point name="Size" x="100" y="44"/>
      <string name="AnchorY" value="BOTH_SIDE"/>
      <string name="FormTemplate" value="FormGroup"/>
      <picture name="Background" ref="bar"/>
    </control>
    <control name="picIcon" class="Picture">
      <point name="Position" x="120" y="96"/>
      <point name="Size" x="48" y="48"/>
      <picture name="Picture" ref="icon"/>
    </control>
    <control name="btnOk" class="Button">
      <point name="Position" x="4" y="150"/>
      <point name="Size" x="60" y="24"/>
      <string name="AnchorY" value="MAX_SIDE"/>
      )" + button_looks("btn", R"(
      <look name="Pressed" picture="btn_down" insets="1 1 1 1" middle="stretch"/>
      <look name="Highlighted" picture="btn_hot" insets="1 1 1 1" middle="stretch"/>
      <look name="NormalFocus" picture="btn_focus" insets="1 1 1 1" middle="stretch"/>
      <look name="Disabled" picture="btn_off" insets="1 1 1 1" middle="stretch" colour="#FFFFFF"/>)") +
                                       R"(
      <string name="Text" value="lblOk"/>
    </control>
    <control name="btnCancel" class="Button">
      <point name="Position" x="112" y="150"/>
      <point name="Size" x="60" y="24"/>
      <string name="AnchorX" value="MAX_SIDE"/>
      <string name="AnchorY" value="MAX_SIDE"/>
      )" + button_looks("btn", R"(
      <look name="Pressed" picture="btn_down" insets="1 1 1 1" middle="stretch"/>)") +
                                       R"(
      <string name="Text" value="lblCancel"/>
    </control>
  </form>
  <form name="FormGroup">
    <point name="Size" x="100" y="44"/>
    <picture name="Background" ref="group" middle="stretch"/>
    <control name="btnInner" class="Button">
      <point name="Position" x="4" y="4"/>
      <point name="Size" x="36" y="14"/>
      )" + button_looks("btn") + R"(
      <string name="Text" value="In"/>
    </control>
    <control name="frmGrow" class="Frame">
      <point name="Position" x="44" y="28"/>
      <point name="Size" x="40" y="12"/>
      <string name="AnchorX" value="BOTH_SIDE"/>
      <look name="Normal" font="small" colour="#000000"/>
      <string name="Text" value="growing text"/>
      <string name="HAlignment" value="LEFT"/>
      <integer name="AutoSize" value="1"/>
    </control>
    <control name="autoButton" class="Button"><string name="Text" value="made"/></control>
    <control name="autoFrame" class="Frame"><string name="Text" value="made"/></control>
    <control name="autoPicture" class="Picture"><picture name="Picture" ref="square"/></control>
    <control name="autoPanel" class="Panel"/>
    <auto name="frmGrow" class="Auto.Frame"/>
  </form>
  <form name="FormPictures">
    <point name="Size" x="176" y="180"/>
    <control name="picPhoto" class="Picture"><picture name="Picture" ref="photo"/></control>
    <control name="picSquare" class="Picture"><picture name="Picture" ref="square"/></control>
  </form>
</skin>
)";

// Writes every picture file that kSkinSource names. It must run before skin_test::compile, which
// reads the art from this folder, as ControlsFixture does.
inline void write_fixture_art(const fs::path& folder) {
  write_art(folder / "art/page.png", {"W"});
  // A one-pixel column of three blue rows over a black one, so a stretched bar keeps its black
  // pixels in one place.
  write_art(folder / "art/bar.png", {"B", "B", "B", "K"});
  // Each button picture is 4 x 4 with transparent corners. For example, 'C' gives ".CC.", "CCCC",
  // "CCCC", ".CC.".
  const auto rounded = [](char c) {
    const std::string full(4, c);
    const std::string cut = "." + std::string(2, c) + ".";
    return std::vector<std::string>{cut, full, full, cut};
  };
  // Each button state gets its own colour: cyan normal, magenta pressed, green highlighted, yellow
  // focused, grey disabled. A screenshot therefore shows which look was drawn.
  write_art(folder / "art/btn.png", rounded('C'));
  write_art(folder / "art/btn_down.png", rounded('M'));
  write_art(folder / "art/btn_hot.png", rounded('G'));
  write_art(folder / "art/btn_focus.png", rounded('Y'));
  write_art(folder / "art/btn_off.png", rounded('g'));
  // The three check box pictures differ only inside the box: white when off, grey while pressed,
  // red when checked.
  write_check_art(folder / "art/check_off.png", 'W');
  write_check_art(folder / "art/check_down.png", 'g');
  write_check_art(folder / "art/check_on.png", 'R');
  // The three states of btnState are solid 2 x 2 red, green and blue, stretched over the control.
  write_art(folder / "art/state0.png", {"RR", "RR"});
  write_art(folder / "art/state1.png", {"GG", "GG"});
  write_art(folder / "art/state2.png", {"BB", "BB"});
  // 64 x 32: red on the left half, blue on the right.
  skin_test::write_png(folder / "art/icon.png", 64, 32,
                       [](int x, int) { return skin_test::rgba(x < 32 ? kRed : kBlue); });
  // The photo (200 x 100) and the square (50 x 50) differ in size and aspect. Their Picture
  // controls in FormPictures give no Position or Size.
  skin_test::write_png(folder / "art/photo.png", 200, 100, [](int, int) { return skin_test::rgba(kGreen); });
  skin_test::write_png(folder / "art/square.png", 50, 50, [](int, int) { return skin_test::rgba(kYellow); });
  // Stretched over the panel: the top left quarter is transparent.
  write_art(folder / "art/group.png", {".G", "GG"});
}

// The constructor writes to this same path as a narrow literal, so the two must be kept equal.
constexpr char16_t kSkinPath[] = u"\\Program Files\\Bellwick\\controls.skin";
// Likewise for the language file written by write_host.
constexpr char16_t kLanguagePath[] = u"\\Program Files\\Bellwick\\en.lng";

// The fixture form: every control of "FormMain" built by code, as an application form does,
// and the button inside the panel; the events that reach the form are written to `journal`.
class MainForm final : public skinner::Form {
 public:
  // Every control is found by its name in FormMain. `inner` is looked up in the panel's inner
  // form, so `group` must already be built. The member order below, with `group` declared before
  // `inner`, makes sure of that.
  explicit MainForm(skinner::Properties& properties)
      : Form(nullptr, properties, u"FormMain"),
        title(*this, u"frmTitle", Mode::named),
        wrap(*this, u"frmWrap", Mode::named),
        ellipsis(*this, u"frmEllipsis", Mode::named),
        multi(*this, u"frmMulti", Mode::named),
        alarm(*this, u"chkAlarm", Mode::named),
        state(3, *this, u"btnState", Mode::named),
        plain(*this, u"chkPlain", Mode::named),
        group(*this, u"pnlGroup", Mode::named),
        icon(*this, u"picIcon", Mode::named),
        ok(*this, u"btnOk", Mode::named),
        cancel(*this, u"btnCancel", Mode::named),
        inner(group.inner(), u"btnInner", Mode::named) {}

  // Each handler writes one journal line and returns true. Tests compare the journal with the
  // exact lines expected, in order, such as "click btnOk 3,4".
  bool on_click_broadcast(skinner::Control* sender, const Point& point) override {
    journal.push_back("click " + name(sender) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
    return true;
  }
  bool on_item_activated(skinner::Control* sender) override {
    journal.push_back("activated " + name(sender));
    return true;
  }
  // The value is written as a whole number under the word "pressed", whatever kind of control sent
  // it.
  bool on_value_changed(skinner::Control* sender, std::intptr_t value) override {
    journal.push_back("pressed " + name(sender) + " " + std::to_string(value));
    return true;
  }
  bool on_focus_changed(skinner::Control* sender) override {
    journal.push_back("focus " + name(sender));
    return true;
  }
  // Each UTF-16 unit is narrowed to one char, which gives the expected text only for ASCII
  // commands.
  bool on_command(const std::u16string& command) override {
    journal.push_back("command " + std::string(command.begin(), command.end()));
    return true;
  }

  // A null sender is written as "null", so an event with no control still gives a journal line.
  static std::string name(const skinner::Control* control) {
    if (!control) return "null";
    return std::string(control->id().begin(), control->id().end());
  }

  skinner::ControlFrame title;
  skinner::ControlFrame wrap;
  skinner::ControlFrame ellipsis;
  skinner::ControlFrame multi;
  skinner::ControlCheckBox alarm;
  skinner::ControlMultiState state;
  skinner::ControlCheckBox plain;
  skinner::ControlPanel group;
  skinner::ControlPicture icon;
  skinner::ControlButton ok;
  skinner::ControlButton cancel;
  skinner::ControlButton inner;
  std::vector<std::string> journal;
};

// For example, position (150,10) and size 10 x 100 give "(150,10 10x100)".
inline std::string describe(const Point& position, const Point& size) {
  return "(" + std::to_string(position.x) + "," + std::to_string(position.y) + " " + std::to_string(size.x) + "x" +
         std::to_string(size.y) + ")";
}
inline std::string rect_of(const skinner::Control& control) { return describe(control.position(), control.size()); }

// x goes in the low 16 bits and y in the high 16, as a mouse message carries them. A negative
// coordinate keeps its 16-bit two's complement, so -1 becomes 0xFFFF. Going through uint32_t keeps
// the high word from being sign-extended into a 64-bit LPARAM.
inline LPARAM point_lparam(const Point& point) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(point.y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(point.x & 0xFFFF));
}

// A fresh device of the profile with the test font and a 32-bit screen, the fixture skin and
// its language, and the program's skin holder; the skin is loaded for the device's screen.
class ControlsFixture {
 public:
  // device_ is declared first, so the device and its profile exist before the art folder is made
  // and before anything is written to the device.
  explicit ControlsFixture(const std::string& preset = "pocketpc-240x320")
      : device_("font = test\nscreen_bits = 32", preset) {
    // mkdtemp replaces the XXXXXX in place, so `pattern` becomes the folder it created. On failure
    // the constructor throws before any art is written.
    std::string pattern = (fs::temp_directory_path() / "bellwick-controls-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_folder_ = pattern;
    write_fixture_art(art_folder_);
    // The art must be on disk by now: the compile step reads it from art_folder_ and packs the
    // result into an archive named "controls".
    device_.write("\\Program Files\\Bellwick\\controls.skin",
                  skin_test::archive_of(skin_test::compile(kSkinSource, art_folder_), "controls"));
    // Each line holds a key and its text, separated by CRLF. The keys match the Text and
    // CheckedText values that start with "lbl" in the skin.
    platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"),
                                  "lblAlarm Alarm\r\nlblOk OK\r\nlblCancel Cancel\r\nlblRing Ring\r\n"
                                  "lblRinging Ringing\r\n");
    holder_ = skinner::create_skin_engine();
    // load_skin is given the full screen and the work area's width and height, both taken from the
    // profile of the device made above.
    const platform::device::Profile& profile = platform::device::profile();
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, kSkinPath, kLanguagePath, {profile.screen_width, profile.screen_height},
                       {area.right - area.left, area.bottom - area.top});
  }
  // The skin engine is torn down before its art folder is deleted. The error_code overload keeps
  // remove_all from throwing out of a destructor.
  ~ControlsFixture() {
    skinner::destroy_skin_engine(std::move(holder_));
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }
  // Copying is deleted because the fixture owns the temporary folder and the engine; a copy would
  // tear both down a second time.
  ControlsFixture(const ControlsFixture&) = delete;
  ControlsFixture& operator=(const ControlsFixture&) = delete;

  skinner::Properties& holder() { return *holder_; }
  // The scale the loaded skin chose for this screen, read from the holder's store.
  int scale() const { return holder_->store().scale(); }
  const skin_test::Device& device() const { return device_; }

 private:
  skin_test::Device device_;
  fs::path art_folder_;
  std::unique_ptr<skinner::Properties> holder_;
};

// Shows the form active, paints what is dirty and dispatches what waits.
inline void show_and_paint(skinner::Form& form) {
  // The window is made visible before the form is told it is shown.
  ShowWindow(form.hwnd(), SW_SHOW);
  form.show(true);
  // Paints right away before the message loop runs.
  UpdateWindow(form.hwnd());
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  // Dispatched messages can make parts of the window dirty again, so it is painted once more to
  // leave nothing pending.
  UpdateWindow(form.hwnd());
}

// Repaints what is dirty and reads the form window's client area.
inline std::unique_ptr<Target> grab(skinner::Form& form) {
  // Painting and the message loop come first, so the copy shows the effect of every earlier call
  // on the form.
  UpdateWindow(form.hwnd());
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  const Point size = form.get_size();
  // The target is 32 bits deep and exactly the form's size. BitBlt copies from the origin of the
  // window's DC, which is the client area's top left corner.
  auto target = std::make_unique<Target>(size.x, size.y, 32);
  HDC window = GetDC(form.hwnd());
  BitBlt(target->dc(), 0, 0, size.x, size.y, window, 0, 0, SRCCOPY);
  // The DC from GetDC is released before returning; only the copied target leaves this function.
  ReleaseDC(form.hwnd(), window);
  return target;
}

// Saves the target as <BELLWICK_TEST_SHOTS>/<name>.png when that variable is set.
inline void save_shot(const Target& target, const std::string& name) {
  // A missing or empty variable saves nothing, so tests can call this every time without checking
  // first.
  const char* folder = std::getenv("BELLWICK_TEST_SHOTS");
  if (!folder || !*folder) return;
  // Every pixel of the target is written at its own size.
  skin_test::write_png(fs::path(folder) / (name + ".png"), target.width(), target.height(),
                       [&](int x, int y) { return skin_test::rgba(target.at(x, y)); });
}

// The pixels of a rectangle through the legend, one string per row.
inline std::vector<std::string> rows(const Target& target, const Point& position, const Point& size) {
  // Each pixel becomes its legend character through Target::picture. The strings can then be
  // compared with expected rows written in the same letters as the art.
  return target.picture(position.x, position.y, size.x, size.y, kLegend);
}

}  // namespace controls_test
