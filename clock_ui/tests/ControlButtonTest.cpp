// The clock's button: its label's lines and their placement (with a fake font), and on a
// fixture clock skin its looks, its pixels, pressing by pen and key, the Smartphone key
// hint and the automatic controls. The fixture's font is the device's test face: at the
// fixture's size every character is 8 pixels wide, a line 16 high, and a visible
// character a solid box of 7 x 12 pixels at the top of its cell.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clock_ui/AutoControls.h"
#include "clock_ui/Container.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/EngineKeys.h"
#include "clock_ui/Properties.h"
#include "clock_ui/tests/ClockSkinSupport.h"

namespace {

using skinner::Container;
using skinner::Control;
using skinner::ControlButton;
using skinner::HorizontalAlignment;
using skinner::LabelFormat;
using skinner::LabelLine;
using skinner::Mode;
using skinner::PenEvent;
using skinner::RenderSurface;
using skinner::TextBox;
using skinner::VerticalAlignment;
namespace keys = skinner::engine_keys;

// ---- The label's lines, with a font whose characters are 10 x 16 ----

SIZE fake_measure(std::u16string_view text) { return {static_cast<LONG>(10 * text.size()), 16}; }

// Each case runs break_label with fake_measure, so a line is 10 pixels per character. For "the
// last blank before the overflow" at width 75, "aaa bbb" measures 70 and fits, but "aaa bbb ccc"
// measures 110, so the break falls at the second blank. At width 30 only "aaa" (exactly 30) fits,
// so every blank breaks. In the source, u"\\n" is the two-character marker, a backslash then n,
// while u"\n" is a real line feed; "a\\b" shows that a backslash before another letter stays as
// text.
TEST(LabelLinesTest, lines_break_at_the_marker_at_line_feeds_and_at_the_last_blank_that_fits) {
  struct Case {
    const char* what;
    std::u16string text;
    bool wrap;
    int width;
    std::vector<std::u16string> lines;
  };
  const std::vector<Case> cases = {
      {"unwrapped text is one line, marker and all", u"one\\ntwo three", false, 30, {u"one\\ntwo three"}},
      {"the marker", u"one\\ntwo", true, 200, {u"one", u"two"}},
      {"a line feed", u"one\ntwo", true, 200, {u"one", u"two"}},
      {"a carriage return before a line feed", u"one\r\ntwo", true, 200, {u"one", u"two"}},
      {"two markers in a row", u"a\\n\\nb", true, 200, {u"a", u"", u"b"}},
      {"a backslash alone", u"a\\b", true, 200, {u"a\\b"}},
      {"the last blank before the overflow", u"aaa bbb ccc", true, 75, {u"aaa bbb", u"ccc"}},
      {"every blank when only words fit", u"aaa bbb ccc", true, 30, {u"aaa", u"bbb", u"ccc"}},
      {"a run of blanks", u"aaa   bbb", true, 40, {u"aaa", u"bbb"}},
      {"a tab is a blank", u"aaa\tbbb", true, 40, {u"aaa", u"bbb"}},
      {"a word longer than the line stays whole", u"abcdefghij kl", true, 50, {u"abcdefghij", u"kl"}},
      {"a long word after a short one", u"ab abcdefghij", true, 50, {u"ab", u"abcdefghij"}},
      {"an overflow right before a forced break", u"aaa bbb\\nc", true, 50, {u"aaa", u"bbb", u"c"}},
      {"a trailing line feed leaves an empty line", u"ab\n", true, 200, {u"ab", u""}},
      {"no text", u"", true, 200, {u""}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case's description to any failure in this iteration, so a failing row
    // can be found in the table.
    SCOPED_TRACE(c.what);
    // break_label takes the text, whether to wrap, the width and the measuring function, and
    // returns the lines as strings; the first case shows that unwrapped text stays one line with
    // the marker still in it.
    EXPECT_EQ(skinner::break_label(c.text, c.wrap, c.width, fake_measure), c.lines);
  }
}

// Builds the TextBox a LabelLine is expected to carry. The alignments default to left and top, so
// expected lines name only what differs.
TextBox box(int x, int y, int width, int height, HorizontalAlignment horizontal = HorizontalAlignment::left,
            VerticalAlignment vertical = VerticalAlignment::top) {
  return {{x, y}, {width, height}, horizontal, vertical};
}

}  // namespace

namespace skinner {

// gtest finds this printer by argument-dependent lookup, so it has to sit in namespace skinner
// beside LabelLine. A failed comparison then prints the text, the box, the alignments as integers,
// and " cut" when cut_at_end is set. The text is narrowed one code unit per char.
void PrintTo(const LabelLine& line, std::ostream* out) {
  *out << "\"" << std::string(line.text.begin(), line.text.end()) << "\" at (" << line.box.position.x << ", "
       << line.box.position.y << ") " << line.box.size.cx << "x" << line.box.size.cy << " h"
       << static_cast<int>(line.box.horizontal) << " v" << static_cast<int>(line.box.vertical)
       << (line.cut_at_end ? " cut" : "");
}

}  // namespace skinner

namespace {

// With BorderMin (4, 2) and BorderMax (6, 8), a 100 x 50 box leaves 100 - 4 - 6 = 90 by 50 - 2 - 8
// = 40 between the margins, starting at (4, 2). A single line gets that whole box, with the
// format's vertical alignment and a cut flag equal to the ellipsis setting. Several lines get
// 16-pixel boxes, stacked from a start that the vertical alignment picks.
TEST(LabelLinesTest, lines_are_placed_inside_the_margins_by_the_alignments) {
  const std::u16string ellipsis(1, skinner::FontRep::kEllipsis);
  LabelFormat margins;
  margins.border_min = {4, 2};
  margins.border_max = {6, 8};
  margins.horizontal = HorizontalAlignment::right;
  // Every case copies the shared margins and right alignment, and varies only the vertical
  // alignment, wrap and ellipsis.
  const auto format = [&](VerticalAlignment vertical, bool wrap, bool cut) {
    LabelFormat result = margins;
    result.vertical = vertical;
    result.wrap = wrap;
    result.ellipsis = cut;
    return result;
  };
  const HorizontalAlignment right = HorizontalAlignment::right;
  struct Case {
    const char* what;
    std::u16string text;
    SIZE size;
    LabelFormat format;
    std::vector<LabelLine> lines;
  };
  // Two 16-pixel lines take 32 of the 40 rows: centred they start at 2 + (40 - 32) / 2 = 6, at the
  // bottom at 2 + 40 - 32 = 10. Three lines need 48 rows, so even centred they start at the top
  // margin. The third, at 34, would end at 50, past the margin at 42, and the ellipsis line takes
  // its place. Without the ellipsis, the four-line case keeps only the two lines that end by 42.
  const std::vector<Case> cases = {
      {"one line fills the box between the margins",
       u"one",
       {100, 50},
       format(VerticalAlignment::bottom, true, true),
       {{u"one", box(4, 2, 90, 40, right, VerticalAlignment::bottom), true}}},
      {"one line without the ellipsis is not cut",
       u"one",
       {100, 50},
       format(VerticalAlignment::centre, false, false),
       {{u"one", box(4, 2, 90, 40, right, VerticalAlignment::centre), false}}},
      {"lines from the top margin",
       u"a\nb",
       {100, 50},
       format(VerticalAlignment::top, true, true),
       {{u"a", box(4, 2, 90, 16, right)}, {u"b", box(4, 18, 90, 16, right)}}},
      {"lines centred",
       u"a\nb",
       {100, 50},
       format(VerticalAlignment::centre, true, true),
       {{u"a", box(4, 6, 90, 16, right)}, {u"b", box(4, 22, 90, 16, right)}}},
      {"lines ending at the bottom margin",
       u"a\nb",
       {100, 50},
       format(VerticalAlignment::bottom, true, true),
       {{u"a", box(4, 10, 90, 16, right)}, {u"b", box(4, 26, 90, 16, right)}}},
      {"centred lines taller than the box start at the top margin, the overflow becomes the ellipsis",
       u"a\nb\nc",
       {100, 50},
       format(VerticalAlignment::centre, true, true),
       {{u"a", box(4, 2, 90, 16, right)}, {u"b", box(4, 18, 90, 16, right)}, {ellipsis, box(4, 34, 90, 16, right)}}},
      {"without the ellipsis the overflowing line and the rest are left out",
       u"a\nb\nc\nd",
       {100, 50},
       format(VerticalAlignment::top, true, false),
       {{u"a", box(4, 2, 90, 16, right)}, {u"b", box(4, 18, 90, 16, right)}}},
      {"wrapping at the width between the margins",
       u"aaa bbb",
       {100, 60},
       [&] {
         // A BorderMax.x of 66 leaves 100 - 4 - 66 = 30 pixels, exactly "aaa" at 10 per character,
         // so "aaa bbb" (70) wraps into two lines.
         LabelFormat narrow = format(VerticalAlignment::top, true, true);
         narrow.border_max = {66, 0};
         return narrow;
       }(),
       {{u"aaa", box(4, 2, 30, 16, right)}, {u"bbb", box(4, 18, 30, 16, right)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // lay_out_label measures with fake_measure, so these rows depend on its 10 x 16 cell and not
    // on a real font.
    EXPECT_EQ(skinner::lay_out_label(c.text, c.size, c.format, fake_measure), c.lines);
  }
}

// ---- Buttons on a fixture clock skin ----

constexpr char16_t kSkinPath[] = u"\\Skins\\clock\\clock.skin";
// The skin's path in narrow characters, for the device's host-path mapping; kSkinPath is the same
// path for Properties::load.
constexpr char kSkinDevicePath[] = "\\Skins\\clock\\clock.skin";
// The colour key marks pixels of a surface that carry nothing, so ink() over a button's own
// surface counts every other pixel as drawn.
constexpr std::uint16_t kKey = skinner::kColourKey;
// Label glyphs drawn with colour "#FFFFFF" are expected to read back as this value.
constexpr std::uint16_t kWhite = 0xFFFF;
// Bench::draw fills the target with this value first, so any pixel that differs afterwards was
// drawn by the form.
constexpr std::uint16_t kBackground = 0x1234;

// Each picture is one solid colour.
struct SolidPicture {
  // Matches a <picture name> in kSkin and names the PNG that Bench writes for it.
  const char* name;
  skinner::Color colour;
};
// Bench writes each of these as 6 x 4 pixels of one colour. The looks test tells pictures apart by
// the colour of a single pixel, so the colours have to stay distinct.
const SolidPicture kPictures[] = {
    {"normal", {255, 0, 0, 255}},        {"normal_focus", {0, 255, 0, 255}},        {"pressed", {0, 0, 255, 255}},
    {"highlighted", {255, 255, 0, 255}}, {"highlighted_focus", {0, 255, 255, 255}}, {"disabled", {128, 128, 128, 255}},
    {"badge", {0, 0, 128, 255}},
};

// As the skin's 16-bit picture holds the colour: opaque.
std::uint16_t stored(const skinner::Color& colour) {
  // Converts to 5-6-5 and sets kOpaqueBit, giving the value expected when a picture's pixel is
  // read back from a surface.
  return skinner::rgb_to_565(colour.red, colour.green, colour.blue) | skinner::kOpaqueBit;
}
std::uint16_t stored(const char* picture) {
  for (const SolidPicture& p : kPictures)
    if (std::string(p.name) == picture) return stored(p.colour);
  // An unknown name throws rather than returning a value that could match by chance, so a misspelt
  // expectation fails loudly.
  throw std::invalid_argument(picture);
}

// A 240 x 320 form. btnAll, btnTwo and btnOther differ only in how many looks they name (six, two
// and one), for the fallback test. btnOk's odd 41 x 21 size makes its centre truncate. The lbl
// controls vary BorderMin, BorderMax, the alignments and Wrap. The hint controls bind keys through
// a "Bind" look; hintPicture uses a 6 x 4 rect of the badge. btnAuto pairs a control with an
// <auto> element of class Auto.Button.
const std::string kSkin = R"(<skin engine="clock">
  <fonts><font id="label" size="12" face="Tahoma"/></fonts>
  <pictures>
    <picture name="normal" file="normal.png"/>
    <picture name="normal_focus" file="normal_focus.png"/>
    <picture name="pressed" file="pressed.png"/>
    <picture name="highlighted" file="highlighted.png"/>
    <picture name="highlighted_focus" file="highlighted_focus.png"/>
    <picture name="disabled" file="disabled.png"/>
    <picture name="badge" file="badge.png"/>
  </pictures>
  <form name="FormButtons">
    <point name="Size" x="240" y="320"/>
    <control name="btnAll">
      <point name="Size" x="40" y="20"/>
      <look name="Normal" picture="normal"/>
      <look name="NormalFocus" picture="normal_focus"/>
      <look name="Pressed" picture="pressed"/>
      <look name="Highlighted" picture="highlighted"/>
      <look name="HighlightedFocus" picture="highlighted_focus"/>
      <look name="Disabled" picture="disabled"/>
    </control>
    <control name="btnTwo">
      <point name="Position" x="50" y="0"/><point name="Size" x="40" y="20"/>
      <look name="Normal" picture="normal"/>
      <look name="Highlighted" picture="highlighted"/>
    </control>
    <control name="btnText">
      <point name="Position" x="0" y="30"/><point name="Size" x="60" y="20"/>
      <look name="Normal" font="label" colour="#FFFFFF"/>
      <string name="Text" value="AB"/>
      <string name="HAlignment" value="LEFT"/><string name="VAlignment" value="TOP"/>
    </control>
    <control name="lblLeftTop">
      <point name="Position" x="0" y="60"/><point name="Size" x="60" y="30"/>
      <look name="Normal" font="label" colour="#FFFFFF"/><string name="Text" value="AB"/>
      <point name="BorderMin" x="4" y="2"/>
      <string name="HAlignment" value="LEFT"/><string name="VAlignment" value="TOP"/>
    </control>
    <control name="lblRightBottom">
      <point name="Position" x="0" y="100"/><point name="Size" x="60" y="30"/>
      <look name="Normal" font="label" colour="#FFFFFF"/><string name="Text" value="AB"/>
      <point name="BorderMin" x="4" y="2"/>
      <string name="HAlignment" value="RIGHT"/><string name="VAlignment" value="BOTTOM"/>
    </control>
    <control name="lblCentred">
      <point name="Position" x="0" y="140"/><point name="Size" x="60" y="30"/>
      <look name="Normal" font="label" colour="#FFFFFF"/><string name="Text" value="AB"/>
      <point name="BorderMin" x="4" y="2"/><point name="BorderMax" x="10" y="6"/>
    </control>
    <control name="lblWrapped">
      <point name="Position" x="0" y="180"/><point name="Size" x="30" y="36"/>
      <look name="Normal" font="label" colour="#FFFFFF"/><string name="Text" value="AB CD EF"/>
      <integer name="Wrap" value="1"/><integer name="Ellipsis" value="1"/>
      <string name="HAlignment" value="LEFT"/><string name="VAlignment" value="TOP"/>
    </control>
    <control name="btnOk">
      <point name="Position" x="100" y="40"/><point name="Size" x="41" y="21"/>
      <look name="Normal" picture="normal"/>
    </control>
    <control name="btnOther">
      <point name="Position" x="100" y="80"/><point name="Size" x="40" y="20"/>
      <look name="Normal" picture="normal"/>
    </control>
    <control name="hintBack">
      <point name="Position" x="150" y="0"/><point name="Size" x="40" y="20"/>
      <string name="Bind" value="Backspace"/><look name="Bind" font="label" colour="#FFFFFF"/>
      <point name="BindPosition" x="2" y="2"/><point name="BindSize" x="16" y="16"/>
    </control>
    <control name="hintSoft">
      <point name="Position" x="150" y="30"/><point name="Size" x="40" y="20"/>
      <string name="Bind" value="SOFT_LEFT"/><look name="Bind" font="label" colour="#FFFFFF"/>
      <point name="BindPosition" x="2" y="2"/><point name="BindSize" x="16" y="16"/>
    </control>
    <control name="hint7">
      <point name="Position" x="150" y="60"/><point name="Size" x="40" y="20"/>
      <string name="Bind" value="7"/><look name="Bind" font="label" colour="#FFFFFF"/>
      <point name="BindPosition" x="2" y="2"/><point name="BindSize" x="16" y="16"/>
    </control>
    <control name="hintUp">
      <point name="Position" x="150" y="90"/><point name="Size" x="40" y="20"/>
      <string name="Bind" value="Up"/><look name="Bind" font="label" colour="#FFFFFF"/>
      <point name="BindPosition" x="2" y="2"/><point name="BindSize" x="16" y="16"/>
    </control>
    <control name="hintPicture">
      <point name="Position" x="150" y="120"/><point name="Size" x="40" y="20"/>
      <point name="BorderMin" x="3" y="1"/>
      <string name="Bind" value="Backspace"/><look name="Bind" picture="badge" rect="0 0 6 4"/>
    </control>
    <control name="btnAuto"><point name="Position" x="0" y="240"/><point name="Size" x="30" y="20"/></control>
    <auto name="btnAuto" class="Auto.Button"/>
  </form>
</skin>)";

// What reaches the form: clicks with their points, and pressed-state changes.
struct Recorder final : skinner::Listener {
  // Keeps the sender and point of each click, in arrival order, for the tests to compare.
  bool on_click_broadcast(Control* sender, const liba::Point& point) override {
    clicks.emplace_back(sender, point);
    return true;
  }
  // Counts the pressed-state changes the buttons report; the Enter test expects one on press and
  // one on release.
  bool on_state_changed(Control*) override {
    ++state_changes;
    return true;
  }
  std::vector<std::pair<Control*, liba::Point>> clicks;
  int state_changes = 0;
};

// A device of the preset with the fixture skin loaded for the metrics, and the form's
// container, shown.
class Bench {
 public:
  // Works in dependency order. The device, with the test font, maps host paths; the PNGs and the
  // converted skin are written there; Properties loads the language file and the skin for the
  // metrics; only then can the container read form "FormButtons". The default metrics are 240 x
  // 320 at 96 dots per inch, and a Smartphone preset keeps them unless metrics are also passed.
  explicit Bench(const std::string& preset = "pocketpc-240x320", skinner::ScreenMetrics metrics = {240, 320, 96})
      : device_("font = test", preset) {
    const clock_test::fs::path art = device_.host("\\art");
    for (const SolidPicture& picture : kPictures)
      clock_test::write_png(art / (std::string(picture.name) + ".png"), 6, 4, [&](int, int) -> clock_test::Rgba {
        return {picture.colour.red, picture.colour.green, picture.colour.blue, 255};
      });
    clock_test::write_clock_skin(kSkin, art, device_.host(kSkinDevicePath));
    holder_.load(u"\\Skins\\none.lng", kSkinPath, metrics);
    // The recorder is the form's listener, so clicks and state changes from every button land in
    // recorder_.
    container_ = std::make_unique<Container>(holder_, u"FormButtons", Mode::named, &recorder_, liba::Point{0, 0},
                                             liba::Point{metrics.width, metrics.height});
    container_->set_shown(true);
    // The target is the form's size, so draw() covers the whole form.
    target_.recreate(metrics.width, metrics.height);
  }

  // Each call builds a new ControlButton from the skin control of that name on this container, in
  // named mode. The caller owns it; each test holds it in a unique_ptr while it drives the form.
  std::unique_ptr<ControlButton> button(std::u16string_view name) {
    return std::make_unique<ControlButton>(*container_, name, Mode::named);
  }
  Container& container() { return *container_; }
  Recorder& recorder() { return recorder_; }

  // The form drawn over a plain background.
  const RenderSurface& draw() {
    // Every row is reset through its row pointer, so pixels from an earlier draw cannot pass as
    // the form's.
    const display::Surface& pixels = *target_.buffer();
    for (int y = 0; y < pixels.height; ++y) std::fill_n(pixels.row(y), pixels.width, kBackground);
    container_->draw(target_, {0, 0});
    return target_;
  }

  // Calls one of Container's pen handlers through a member pointer, so a test picks down, move or
  // up. Button 0 is the pen's first button; the pen test shows button 1 gives no click.
  void pen(void (Container::*event)(const PenEvent&), int x, int y, int button = 0) {
    (container_.get()->*event)(PenEvent{x, y, button});
  }

 private:
  // Members are destroyed in reverse order, so the container goes before recorder_, its listener,
  // and before holder_ and device_, the source of its skin.
  clock_test::Device device_;
  skinner::Properties holder_;
  Recorder recorder_;
  std::unique_ptr<Container> container_;
  RenderSurface target_;
};

// Reads the 16-bit pixel at column x of row y in the surface's buffer.
std::uint16_t pixel(const RenderSurface& surface, int x, int y) { return surface.buffer()->row(y)[x]; }

// The rectangle (right and bottom exclusive) holding the pixels of the region that are not
// `blank`, and how many there are.
struct Ink {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int count = 0;
  // Defaulted equality lets EXPECT_EQ compare a whole Ink, and the PrintTo below shows it as
  // half-open ranges on failure.
  friend bool operator==(const Ink&, const Ink&) = default;
};

void PrintTo(const Ink& ink, std::ostream* out) {
  *out << "[" << ink.left << ", " << ink.right << ") x [" << ink.top << ", " << ink.bottom << ") count " << ink.count;
}

// Scans the region row by row. The first non-blank pixel seeds a one-pixel rectangle, because
// starting from the zero fields would drag left and top to 0. When nothing differs, the result
// stays all zero and equals Ink{}. For "AB" at the top left, A covers columns 0 to 6 and B columns
// 8 to 14, both on rows 0 to 11, giving [0, 15) x [0, 12) and 2 x 84 pixels.
Ink ink(const RenderSurface& surface, std::uint16_t blank, RECT region) {
  Ink found;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      if (pixel(surface, x, y) == blank) continue;
      if (found.count == 0) found = {x, y, x + 1, y + 1, 0};
      found.left = std::min(found.left, x);
      found.top = std::min(found.top, y);
      found.right = std::max(found.right, x + 1);
      found.bottom = std::max(found.bottom, y + 1);
      ++found.count;
    }
  return found;
}

// Scans a whole surface, with the colour key as blank, since a button's own surface holds the key
// wherever nothing is drawn.
Ink ink(const RenderSurface& surface) {
  const SIZE size = surface.size();
  return ink(surface, kKey, {0, 0, size.cx, size.cy});
}

// One glyph box is 7 x 12 pixels.
constexpr int kGlyph = 7 * 12;

TEST(ControlButtonTest, a_button_without_a_picture_shows_only_its_text) {
  Bench bench;
  const auto button = bench.button(u"btnText");
  // "AB" at the top left: two glyph boxes a cell apart, the rest the colour key.
  EXPECT_EQ(ink(button->surface()), (Ink{0, 0, 15, 12, 2 * kGlyph}));
  // The 60 x 20 surface holds only the two white glyph boxes, so 1200 - 168 = 1032 pixels are not
  // white.
  EXPECT_EQ(ink(button->surface(), kWhite, {0, 0, 60, 20}).count, 60 * 20 - 2 * kGlyph);

  // Over the form only the text changes the background.
  const RenderSurface& target = bench.draw();
  // The key pixels let the background through, so drawing the form changes only the glyph boxes,
  // moved down by the control's position (0, 30).
  EXPECT_EQ(ink(target, kBackground, {0, 0, 240, 320}), (Ink{0, 30, 15, 42, 2 * kGlyph}));
  EXPECT_EQ(pixel(target, 0, 30), kWhite);
}

// lblLeftTop starts its text at BorderMin (4, 2). lblRightBottom has no BorderMax, so its box runs
// from (4, 2) to (56, 28); "AB" is 16 wide and starts at 40, and the 16-high line ends at 28,
// putting the glyphs on rows 12 to 23. lblCentred's box is 60 - 4 - 10 = 46 by 30 - 2 - 6 = 22, so
// x = 4 + (46 - 16) / 2 = 19 and y = 2 + (22 - 16) / 2 = 5.
TEST(ControlButtonTest, the_label_is_placed_by_its_alignments_inside_the_margins) {
  Bench bench;
  struct Case {
    std::u16string name;
    POINT border_max;
    Ink text;
  };
  const std::vector<Case> cases = {
      {u"lblLeftTop", {4, 2}, {4, 2, 19, 14, 2 * kGlyph}},
      // Without "BorderMax" the right and bottom margins are "BorderMin"'s; the line's 4
      // pixels of descent and each cell's last column stay empty.
      {u"lblRightBottom", {4, 2}, {40, 12, 55, 24, 2 * kGlyph}},
      // Centred in the 46 x 22 box at (4, 2).
      {u"lblCentred", {10, 6}, {19, 5, 34, 17, 2 * kGlyph}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    const auto button = bench.button(c.name);
    // label_format() exposes the margins the button read from the skin, including the defaulted
    // BorderMax.
    EXPECT_EQ(button->label_format().border_max.x, c.border_max.x);
    EXPECT_EQ(button->label_format().border_max.y, c.border_max.y);
    EXPECT_EQ(ink(button->surface()), c.text);
  }
}

// In 30 pixels "AB" (16) fits but "AB CD" (40) does not, so the text breaks into three lines at 0,
// 16 and 32. The third would end at 48 in a surface 36 high, so it becomes the ellipsis. Only the
// top 4 rows of its 7 x 12 glyph fall on the surface: 7 x 4 = 28 pixels.
TEST(ControlButtonTest, a_wrapped_label_that_overflows_ends_in_an_ellipsis_line) {
  Bench bench;
  const auto button = bench.button(u"lblWrapped");
  const RenderSurface& surface = button->surface();
  // "AB", "CD", and in place of "EF" one character, the ellipsis, cut by the bottom.
  EXPECT_EQ(ink(surface, kKey, {0, 0, 30, 16}), (Ink{0, 0, 15, 12, 2 * kGlyph}));
  EXPECT_EQ(ink(surface, kKey, {0, 16, 30, 32}), (Ink{0, 16, 15, 28, 2 * kGlyph}));
  EXPECT_EQ(ink(surface, kKey, {0, 32, 30, 36}), (Ink{0, 32, 7, 36, 7 * 4}));
}

// btnAll names none of Wrap, Ellipsis or the alignments, so it shows the defaults for a skin
// button: no ellipsis, no wrap, centred both ways. lblWrapped turns the ellipsis on with
// Ellipsis="1". A Mode::code button has it on with no skin control at all.
TEST(ControlButtonTest, ellipsis_is_on_only_for_buttons_made_in_code_unless_the_skin_asks) {
  Bench bench;
  const auto plain = bench.button(u"btnAll");
  const LabelFormat& format = plain->label_format();
  EXPECT_FALSE(format.ellipsis);
  EXPECT_FALSE(format.wrap);
  EXPECT_EQ(format.horizontal, HorizontalAlignment::centre);
  EXPECT_EQ(format.vertical, VerticalAlignment::centre);
  EXPECT_TRUE(bench.button(u"lblWrapped")->label_format().ellipsis);
  EXPECT_TRUE(ControlButton(bench.container(), u"made", Mode::code).label_format().ellipsis);
}

// current_look() reports the state whatever pictures exist, so it is the same for all three
// buttons. The drawn picture falls back when a look is missing: focused, pressed and disabled fall
// to Normal, the focused highlight to Highlighted, and with only Normal every state draws Normal.
// Disabled wins over held, and a disabled form disables the button too.
TEST(ControlButtonTest, the_look_follows_enabled_pressed_hot_and_focused_with_its_defaults) {
  struct Case {
    const char* what;
    std::function<void(Bench&, ControlButton&)> set_up;
    ControlButton::Look look;
    const char* all_looks;  // the picture shown when the skin has all six looks
    const char* two_looks;  // when it has only "Normal" and "Highlighted"
    const char* one_look;   // when it has only "Normal"
  };
  // Activates the form first, then focuses the button, the same order the Enter test uses.
  const auto focus = [](Bench& bench, ControlButton& button) {
    bench.container().set_active(true);
    button.set_focus();
  };
  // A pen move one pixel inside the button's top-left corner puts the pen over it without
  // pressing.
  const auto hover = [](Bench& bench, ControlButton& button) {
    bench.pen(&Container::on_pen_move, button.position().x + 1, button.position().y + 1);
  };
  const std::vector<Case> cases = {
      {"normal", [](Bench&, ControlButton&) {}, ControlButton::NORMAL, "normal", "normal", "normal"},
      {"focused", focus, ControlButton::NORMAL_FOCUS, "normal_focus", "normal", "normal"},
      {"pressed by the pen",
       [](Bench& bench, ControlButton& button) {
         bench.pen(&Container::on_pen_down, button.position().x + 1, button.position().y + 1);
       },
       ControlButton::PRESSED, "pressed", "normal", "normal"},
      {"under the pen", hover, ControlButton::HIGHLIGHTED, "highlighted", "highlighted", "normal"},
      {"focused under the pen",
       [&](Bench& bench, ControlButton& button) {
         focus(bench, button);
         hover(bench, button);
       },
       ControlButton::HIGHLIGHTED_FOCUS, "highlighted_focus", "highlighted", "normal"},
      {"disabled and held",
       [](Bench&, ControlButton& button) {
         button.set_held(true);
         button.set_enabled(false);
       },
       ControlButton::DISABLED, "disabled", "normal", "normal"},
      {"in a disabled form", [](Bench& bench, ControlButton&) { bench.container().set_enabled(false); },
       ControlButton::DISABLED, "disabled", "normal", "normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, picture] :
         {std::pair{u"btnAll", c.all_looks}, std::pair{u"btnTwo", c.two_looks}, std::pair{u"btnOther", c.one_look}}) {
      // A fresh bench for each case and each button, so focus, hover or a disabled form left by
      // one setup cannot carry into the next.
      Bench bench;
      const auto button = bench.button(name);
      c.set_up(bench, *button);
      EXPECT_EQ(button->current_look(), c.look);
      // The pixel 3 in from the button's top-left shows which look picture was drawn; stored()
      // gives the expected 16-bit value.
      EXPECT_EQ(pixel(bench.draw(), button->position().x + 3, button->position().y + 3), stored(picture)) << picture;
    }
  }
}

// Only Enter acts; Space is reported unhandled on both down and up. Enter down presses the button
// and reports one state change without clicking. Enter up releases it, reports a second change and
// clicks once at the centre. A release with no press before it is still handled, but clicks
// nothing.
TEST(ControlButtonTest, space_is_not_handled_and_enter_clicks_once_at_the_centre_on_release) {
  Bench bench;
  const auto ok = bench.button(u"btnOk");
  const auto other = bench.button(u"btnOther");
  Container& form = bench.container();
  form.set_active(true);
  ok->set_focus();

  EXPECT_FALSE(form.on_key_down(keys::SPACE));
  EXPECT_FALSE(form.on_key_up(keys::SPACE));
  EXPECT_FALSE(ok->is_pressed());
  // A release without a press clicks nothing.
  EXPECT_TRUE(form.on_key_up(keys::ENTER));
  EXPECT_TRUE(bench.recorder().clicks.empty());

  EXPECT_TRUE(form.on_key_down(keys::ENTER));
  EXPECT_TRUE(ok->is_pressed());
  EXPECT_EQ(bench.recorder().state_changes, 1);
  EXPECT_TRUE(bench.recorder().clicks.empty());
  EXPECT_TRUE(form.on_key_up(keys::ENTER));
  EXPECT_FALSE(ok->is_pressed());
  EXPECT_EQ(bench.recorder().state_changes, 2);
  // (100, 40) plus half of 41 x 21, truncated.
  ASSERT_EQ(bench.recorder().clicks.size(), 1u);
  EXPECT_EQ(bench.recorder().clicks[0].first, ok.get());
  EXPECT_EQ(bench.recorder().clicks[0].second, (liba::Point{120, 50}));

  // The key's press ends with the focus, without a click.
  form.on_key_down(keys::ENTER);
  other->set_focus();
  EXPECT_FALSE(ok->is_pressed());
  form.on_key_up(keys::ENTER);
  EXPECT_EQ(bench.recorder().clicks.size(), 1u);
}

// Each case replays its steps on a fresh bench and collects the click points, all expected from
// btnOk. A click carries the point where the pen was lifted, and (140, 60) still counts as inside.
// Moving off and back before lifting still clicks. The second pen button, an Enter press during
// the pen's press, or a form disabled before the lift each leave no click.
TEST(ControlButtonTest, the_pen_clicks_only_when_lifted_over_the_enabled_button) {
  using Step = std::function<void(Bench&)>;
  const auto down = [](int x, int y, int button = 0) -> Step {
    return [=](Bench& bench) { bench.pen(&Container::on_pen_down, x, y, button); };
  };
  const auto move = [](int x, int y) -> Step {
    return [=](Bench& bench) { bench.pen(&Container::on_pen_move, x, y); };
  };
  const auto up = [](int x, int y, int button = 0) -> Step {
    return [=](Bench& bench) { bench.pen(&Container::on_pen_up, x, y, button); };
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<liba::Point> clicks;
  };
  // btnOk covers (100, 40) to (141, 61).
  const std::vector<Case> cases = {
      {"down and up over it", {down(105, 45), up(106, 46)}, {{106, 46}}},
      {"up at its last pixel", {down(105, 45), up(140, 60)}, {{140, 60}}},
      {"moved off before the release", {down(105, 45), move(150, 45), up(150, 45)}, {}},
      {"moved off and back", {down(105, 45), move(150, 45), move(110, 50), up(110, 50)}, {{110, 50}}},
      {"the second pen button", {down(105, 45, 1), up(105, 45, 1)}, {}},
      {"tapped while Enter holds it",
       {down(105, 45), [](Bench& bench) { bench.container().on_key_down(keys::ENTER); }, up(105, 45)},
       {}},
      {"the form disabled during the press",
       {down(105, 45), [](Bench& bench) { bench.container().set_enabled(false); }, up(105, 45)},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench;
    const auto ok = bench.button(u"btnOk");
    for (const Step& step : c.steps) step(bench);
    std::vector<liba::Point> clicks;
    for (const auto& [sender, point] : bench.recorder().clicks) {
      EXPECT_EQ(sender, ok.get());
      clicks.push_back(point);
    }
    EXPECT_EQ(clicks, c.clicks);
  }
}

// The hint area follows BindPosition (2, 2) and BindSize 16 x 16. On the Pocket PC preset the hint
// surface is empty and nothing is drawn there. On the Smartphone preset the Backspace, SOFT_LEFT
// and 7 bindings each get one glyph, while Up gets none. The 8-pixel cell is centred at (16 - 8) /
// 2 = 4, so the box covers columns 4 to 10; on the form it lands at the button's position plus 2 +
// 4 = 6.
TEST(ControlButtonTest, a_smartphone_shows_the_bound_keys_hint_and_a_pocket_pc_none) {
  struct Case {
    std::u16string name;
    bool has_text;
  };
  const std::vector<Case> cases = {{u"hintBack", true}, {u"hintSoft", true}, {u"hint7", true}, {u"hintUp", false}};
  for (const bool smartphone : {true, false}) {
    SCOPED_TRACE(smartphone ? "Smartphone" : "Pocket PC");
    Bench bench(smartphone ? "smartphone-176x220" : "pocketpc-240x320");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
      const auto button = bench.button(c.name);
      const liba::Point at = button->position();
      const RenderSurface& target = bench.draw();
      const RECT hint_area{at.x + 2, at.y + 2, at.x + 18, at.y + 18};
      if (!smartphone) {
        EXPECT_EQ(button->hint_surface().size().cx, 0);
        EXPECT_EQ(ink(target, kBackground, hint_area).count, 0);
        continue;
      }
      ASSERT_EQ(button->hint_surface().size().cx, 16);
      ASSERT_EQ(button->hint_surface().size().cy, 16);
      // One character centred in 16 x 16, drawn at the button's position + "BindPosition".
      const Ink text = c.has_text ? Ink{4, 0, 11, 12, kGlyph} : Ink{};
      EXPECT_EQ(ink(button->hint_surface()), text);
      const Ink drawn = c.has_text ? Ink{at.x + 6, at.y + 2, at.x + 13, at.y + 14, kGlyph} : Ink{};
      EXPECT_EQ(ink(target, kBackground, hint_area), drawn);

      // Hiding the button empties both its surface and its hint surface.
      button->set_visible(false);
      EXPECT_EQ(button->surface().size().cx, 0);
      EXPECT_EQ(button->hint_surface().size().cx, 0);
    }
  }
}

// At 192 dots per inch, twice the default 96, the 6 x 4 badge rect becomes a 12 x 8 hint. With no
// BindPosition, the hint sits at BorderMin (3, 1), scaled to (6, 2). Pixel (11, 7) is the hint's
// bottom-right, so the badge colour there shows the picture fills the whole scaled size.
TEST(ControlButtonTest, the_hint_is_the_scaled_size_of_its_picture_at_the_top_left_margin_by_default) {
  Bench bench("smartphone-176x220", {480, 640, 192});
  const auto button = bench.button(u"hintPicture");
  EXPECT_EQ(button->hint_size().cx, 12);
  EXPECT_EQ(button->hint_size().cy, 8);
  EXPECT_EQ(button->hint_position().x, 6);
  EXPECT_EQ(button->hint_position().y, 2);
  EXPECT_EQ(pixel(button->hint_surface(), 11, 7), stored("badge"));
}

TEST(ControlButtonTest, the_same_text_again_does_not_repaint) {
  Bench bench;
  const auto button = bench.button(u"btnText");
  const display::Surface& pixels = *button->surface().buffer();
  // A marker pixel at the surface's bottom-right, outside the glyphs, is overwritten by hand. The
  // same text leaves it, so nothing was redrawn. "ABC" redraws the surface back to the key, with a
  // third glyph ending at column 16 + 7 = 23.
  pixels.row(19)[59] = kBackground;
  button->set_text(u"AB");
  EXPECT_EQ(pixel(button->surface(), 59, 19), kBackground);
  button->set_text(u"ABC");
  EXPECT_EQ(pixel(button->surface(), 59, 19), kKey);
  EXPECT_EQ(ink(button->surface()).right, 23);
}

// The container builds one control from the skin's only <auto> element: a ControlButton named
// btnAuto. create_auto_control matches the class name exactly, so another class, different case, a
// trailing blank or an empty name gives nullptr. "Auto.Button" gives a ControlButton that reads
// btnOk's entry, here its 41 x 21 size.
TEST(ControlButtonTest, only_the_auto_button_class_makes_a_control) {
  Bench bench;
  // The form's own list, made through the factory.
  ASSERT_EQ(bench.container().auto_controls().size(), 1u);
  const Control& listed = *bench.container().auto_controls().front();
  EXPECT_EQ(listed.id(), u"btnAuto");
  EXPECT_NE(dynamic_cast<const ControlButton*>(&listed), nullptr);

  for (const std::u16string class_name : {u"Auto.Frame", u"auto.button", u"Auto.Button ", u""})
    EXPECT_EQ(skinner::create_auto_control(class_name, bench.container(), u"btnOk", Mode::named), nullptr);
  const std::unique_ptr<Control> made =
      skinner::create_auto_control(u"Auto.Button", bench.container(), u"btnOk", Mode::named);
  ASSERT_NE(dynamic_cast<ControlButton*>(made.get()), nullptr);
  EXPECT_EQ(made->id(), u"btnOk");
  EXPECT_EQ(made->size(), (liba::Point{41, 21}));
}

}  // namespace
