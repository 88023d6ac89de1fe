// The track and progress bars: where the pen points along a bar of each orientation, how the
// value is clamped and announced, how the bar, its fill and its thumb are painted, and how the
// pen's proposals reach the form, which alone decides the value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/testing/support/VirtualClock.h"
#include "platform/window/Input.h"
#include "skin/controls/ControlTrack.h"
#include "skin/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;
using platform::window::input::Pen;
using skinner::ControlProgress;
using skinner::ControlTrack;

struct Bar {
  std::string name;
  std::string orientation;  // empty: not given
  int x, y, width, height, track_size;
  std::string extra = {};
};

std::string bar_control(const Bar& bar) {
  std::string text = R"(    <control name=")" + bar.name + R"(" class="Track">
      <point name="Position" x=")" +
                     std::to_string(bar.x) + R"(" y=")" + std::to_string(bar.y) + R"("/>
      <point name="Size" x=")" +
                     std::to_string(bar.width) + R"(" y=")" + std::to_string(bar.height) + R"("/>
      <integer name="TrackSize" value=")" +
                     std::to_string(bar.track_size) + R"("/>
      <picture name="Background" ref="back" middle="stretch"/>
      <picture name="Progress" ref="fill" middle="stretch"/>
      <picture name="Track" ref="thumb" middle="stretch"/>
      <picture name="TrackDisabled" ref="thumb_off" middle="stretch"/>
)";
  if (!bar.orientation.empty()) text += R"(      <integer name="Orientation" value=")" + bar.orientation + "\"/>\n";
  return text + bar.extra + "    </control>\n";
}

// Four bars of 100 x 10 with a 10-pixel thumb, one per orientation (the first without an
// Orientation, which means filling from the left), one with an orientation no bar knows, one
// without a thumb and one exactly as long as its thumb (framed in yellow while focused). The
// pictures are solid: blue background, green fill, red thumb, grey disabled thumb, on a white
// page. The bottom bar's orientation and thumb may be given otherwise.
std::string track_skin(const std::string& bottom_orientation = "2", int bottom_thumb = 10) {
  const Bar bars[] = {
      {"barLeft", "", 10, 10, 100, 10, 10},
      {"barRight", "1", 10, 30, 100, 10, 10},
      {"barTop", "0", 130, 10, 10, 100, 10},
      {"barBottom", bottom_orientation, 150, 10, 10, 100, bottom_thumb},
      {"barOdd", "7", 10, 50, 100, 10, 10},
      {"barThumbless", "3", 10, 70, 100, 10, 0},
      {"barStub", "3", 10, 90, 10, 10, 10,
       R"(      <picture name="Focus" ref="focus" insets="1 1 1 1" middle="stretch"/>
)"},
  };
  std::string source = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <pictures>
    <picture name="page" file="art/page.png"/>
    <picture name="back" file="art/back.png"/>
    <picture name="fill" file="art/fill.png"/>
    <picture name="thumb" file="art/thumb.png"/>
    <picture name="thumb_off" file="art/thumb_off.png"/>
    <picture name="focus" file="art/focus.png"/>
  </pictures>
  <form name="FormTrack">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <picture name="Background" ref="page" middle="stretch"/>
)";
  for (const Bar& bar : bars) source += bar_control(bar);
  return source + "  </form>\n</skin>\n";
}

constexpr char16_t kTrackSkinPath[] = u"\\Program Files\\Bellwick\\track.skin";

// A fresh device of the profile with the bars' skin loaded for its screen.
class TrackFixture {
 public:
  explicit TrackFixture(const std::string& preset) : device_("font = test\nscreen_bits = 32", preset) {
    std::string pattern = (fs::temp_directory_path() / "bellwick-track-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_folder_ = pattern;
    write_art(art_folder_ / "art/page.png", {"W"});
    write_art(art_folder_ / "art/back.png", {"BB", "BB"});
    write_art(art_folder_ / "art/fill.png", {"GG", "GG"});
    write_art(art_folder_ / "art/thumb.png", {"RR", "RR"});
    write_art(art_folder_ / "art/thumb_off.png", {"gg", "gg"});
    write_art(art_folder_ / "art/focus.png", {"YYY", "Y.Y", "YYY"});
    holder_ = skinner::create_skin_engine();
    reload(track_skin());
  }
  ~TrackFixture() {
    skinner::destroy_skin_engine(std::move(holder_));
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }
  TrackFixture(const TrackFixture&) = delete;
  TrackFixture& operator=(const TrackFixture&) = delete;

  // Compiles the source over the skin and loads it again, which every live form hears.
  void reload(const std::string& source) {
    device_.write("\\Program Files\\Bellwick\\track.skin",
                  skin_test::archive_of(skin_test::compile(source, art_folder_), "track"));
    const platform::device::Profile& profile = platform::device::profile();
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, kTrackSkinPath, u"", {profile.screen_width, profile.screen_height},
                       {area.right - area.left, area.bottom - area.top});
  }
  skinner::Properties& holder() { return *holder_; }

 private:
  skin_test::Device device_;
  fs::path art_folder_;
  std::unique_ptr<skinner::Properties> holder_;
};

std::string text_of(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The bars' form: it writes the proposals and changes that reach it, and, when told to,
// decides every proposal in tenths.
class TrackForm final : public skinner::Form {
 public:
  explicit TrackForm(skinner::Properties& properties)
      : Form(nullptr, properties, u"FormTrack"),
        left(*this, u"barLeft", Mode::named),
        right(*this, u"barRight", Mode::named),
        top(*this, u"barTop", Mode::named),
        bottom(*this, u"barBottom", Mode::named),
        odd(*this, u"barOdd", Mode::named),
        thumbless(*this, u"barThumbless", Mode::named),
        stub(*this, u"barStub", Mode::named) {}

  bool on_track(skinner::Control* sender, std::intptr_t first, std::intptr_t second) override {
    const double value = ControlTrack::track_value(first, second);
    journal.push_back("track " + MainForm::name(sender) + " " + text_of(value));
    if (decide_in_tenths)
      if (auto* track = dynamic_cast<ControlTrack*>(sender)) track->set_value(std::round(value * 10) / 10);
    return true;
  }
  bool on_value_changed(skinner::Control* sender, std::intptr_t) override {
    const auto* track = dynamic_cast<const ControlTrack*>(sender);
    journal.push_back("changed " + MainForm::name(sender) + " " + text_of(track ? track->get_value() : -1));
    return true;
  }

  ControlProgress left;
  ControlProgress right;
  ControlProgress top;
  ControlProgress bottom;
  ControlProgress odd;
  ControlProgress thumbless;
  ControlProgress stub;
  std::vector<std::string> journal;
  bool decide_in_tenths = false;
};

class TrackTest : public ::testing::Test {
 protected:
  TrackFixture fixture_{"pocketpc-240x320"};
  TrackForm form_{fixture_.holder()};
};

TEST_F(TrackTest, the_skin_gives_orientation_thumb_length_and_pictures_with_filling_from_the_left_by_default) {
  EXPECT_EQ(form_.left.orientation(), skinner::orientation::FROM_LEFT);
  EXPECT_EQ(form_.top.orientation(), skinner::orientation::FROM_TOP);
  EXPECT_EQ(form_.left.track_size(), 10);
  EXPECT_EQ(form_.thumbless.track_size(), 0);
  EXPECT_TRUE(form_.left.background().loaded());
  EXPECT_TRUE(form_.left.progress().loaded());
  EXPECT_TRUE(form_.left.thumb().loaded());
  EXPECT_TRUE(form_.left.thumb_disabled().loaded());
  EXPECT_EQ(rect_of(form_.bottom), "(150,10 10x100)");
}

TEST_F(TrackTest, the_pen_stands_for_its_place_along_the_bar_less_half_a_thumb_at_either_end) {
  struct Case {
    std::string name;
    const ControlProgress* bar;
    Point offset;  // from the bar's corner
    double value;
  };
  const Case cases[] = {
      {"left: near end", &form_.left, {5, 5}, 0.0},
      {"left: middle", &form_.left, {50, 5}, 0.5},
      {"left: far end", &form_.left, {95, 5}, 1.0},
      {"left: between", &form_.left, {27, 5}, 22.0 / 90},
      {"left: before the bar", &form_.left, {-30, 5}, 0.0},
      {"left: past the bar, and off it across", &form_.left, {150, 40}, 1.0},
      {"right: near end", &form_.right, {95, 5}, 0.0},
      {"right: middle", &form_.right, {50, 5}, 0.5},
      {"right: far end", &form_.right, {5, 5}, 1.0},
      {"top: near end", &form_.top, {5, 5}, 0.0},
      {"top: middle", &form_.top, {5, 50}, 0.5},
      {"top: far end", &form_.top, {5, 95}, 1.0},
      {"bottom: near end", &form_.bottom, {5, 95}, 0.0},
      {"bottom: middle", &form_.bottom, {5, 50}, 0.5},
      {"bottom: far end", &form_.bottom, {5, 5}, 1.0},
      {"bottom: above the bar", &form_.bottom, {5, -40}, 1.0},
      {"no thumb: the whole length counts", &form_.thumbless, {25, 5}, 0.25},
      {"a bar no longer than its thumb", &form_.stub, {9, 5}, 0.0},
      {"an unknown orientation", &form_.odd, {95, 5}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Point at = c.bar->position();
    EXPECT_DOUBLE_EQ(c.bar->value_at({at.x + c.offset.x, at.y + c.offset.y}), c.value);
  }
}

TEST_F(TrackTest, set_value_clamps_and_announces_only_a_change) {
  struct Step {
    double given;
    double stored;
    std::vector<std::string> journal;
  };
  const Step steps[] = {
      {1.5, 1.0, {"changed barLeft 1"}},
      {1.0, 1.0, {}},
      {-0.2, 0.0, {"changed barLeft 0"}},
      {std::numeric_limits<double>::quiet_NaN(), 0.0, {}},
      {0.3, 0.3, {"changed barLeft 0.3"}},
      {0.3, 0.3, {}},
      {std::numeric_limits<double>::infinity(), 1.0, {"changed barLeft 1"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(text_of(step.given));
    form_.journal.clear();
    form_.left.set_value(step.given);
    EXPECT_EQ(form_.left.get_value(), step.stored);
    EXPECT_EQ(form_.journal, step.journal);
  }
}

TEST(TrackWordsTest, the_two_words_carry_every_bit_of_the_value_low_half_first) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           0.1,
                           1.0 / 3,
                           0.999999999999,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max()};
  for (double value : values) {
    SCOPED_TRACE(text_of(value));
    const auto [first, second] = ControlTrack::track_words(value);
    const double back = ControlTrack::track_value(first, second);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value));
  }
  // 1.0 is 0x3FF0000000000000: nothing in the low word. A word may be handed on sign-extended
  // (a 32-bit word widened): only its low 32 bits count.
  EXPECT_EQ(ControlTrack::track_words(1.0), (std::pair<std::intptr_t, std::intptr_t>{0, 0x3FF00000}));
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(0.1);
  const auto low = static_cast<std::intptr_t>(static_cast<std::int32_t>(bits & 0xFFFFFFFF));
  EXPECT_EQ(ControlTrack::track_value(low, static_cast<std::intptr_t>(bits >> 32)), 0.1);
}

// A strip of runs, "G45 R10 B45": 45 green, 10 red, 45 blue pixels.
std::string expand(const std::string& runs) {
  std::istringstream in(runs);
  std::string run;
  std::string strip;
  while (in >> run) strip += std::string(static_cast<std::size_t>(std::stoi(run.substr(1))), run[0]);
  return strip;
}

// The bar's rectangle with a one-pixel margin of page around it, `strip` running along the bar
// from its left or top end.
std::vector<std::string> bar_rows(const ControlProgress& bar, const std::string& strip) {
  const Point size = bar.size();
  const bool vertical = size.y > size.x;
  std::vector<std::string> expected(static_cast<std::size_t>(size.y + 2), std::string(size.x + 2, 'W'));
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x)
      expected[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(x + 1)] =
          strip[static_cast<std::size_t>(vertical ? y : x)];
  return expected;
}

std::vector<std::string> painted(TrackForm& form, const ControlProgress& bar) {
  const auto target = grab(form);
  return rows(*target, {bar.position().x - 1, bar.position().y - 1}, {bar.size().x + 2, bar.size().y + 2});
}

TEST_F(TrackTest, each_bar_fills_from_its_edge_with_the_thumb_at_the_end_of_the_fill) {
  show_and_paint(form_);
  struct Case {
    std::string name;
    ControlProgress* bar;
    double value;
    std::string runs;  // along the bar from its left or top end
  };
  // L = 100 - 10 = 90 pixels of travel; fill and rest are each cut to whole pixels.
  const Case cases[] = {
      {"left, empty", &form_.left, 0.0, "R10 B90"},
      {"left, half", &form_.left, 0.5, "G45 R10 B45"},
      {"left, full", &form_.left, 1.0, "G90 R10"},
      {"right, a quarter", &form_.right, 0.25, "B67 R10 G23"},
      {"right, full", &form_.right, 1.0, "R10 G90"},
      {"top, a quarter", &form_.top, 0.25, "G22 R10 B68"},
      {"bottom, a quarter", &form_.bottom, 0.25, "B67 R10 G23"},
      {"bottom, empty", &form_.bottom, 0.0, "B90 R10"},
      {"an unknown orientation fills from the left", &form_.odd, 0.5, "G45 R10 B45"},
      {"no thumb", &form_.thumbless, 0.3, "G30 B70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.bar->set_value(c.value);
    EXPECT_EQ(painted(form_, *c.bar), bar_rows(*c.bar, expand(c.runs)));
  }
  save_shot(*grab(form_), "track-bars");
}

TEST_F(TrackTest, a_disabled_bar_draws_its_disabled_thumb_and_the_enabled_one_when_enabled_again) {
  show_and_paint(form_);
  form_.left.set_value(0.5);
  form_.left.set_enabled(false);
  EXPECT_EQ(painted(form_, form_.left), bar_rows(form_.left, expand("G45 g10 B45")));
  form_.left.set_enabled(true);
  EXPECT_EQ(painted(form_, form_.left), bar_rows(form_.left, expand("G45 R10 B45")));
}

TEST_F(TrackTest, a_focused_bar_draws_the_focus_picture_over_itself) {
  show_and_paint(form_);
  form_.stub.set_focus();
  std::vector<std::string> framed = bar_rows(form_.stub, std::string(10, 'R'));
  for (int i = 1; i <= 10; ++i) {
    framed[1][static_cast<std::size_t>(i)] = framed[10][static_cast<std::size_t>(i)] = 'Y';
    framed[static_cast<std::size_t>(i)][1] = framed[static_cast<std::size_t>(i)][10] = 'Y';
  }
  EXPECT_EQ(painted(form_, form_.stub), framed);
  form_.left.set_focus();
  EXPECT_EQ(painted(form_, form_.stub), bar_rows(form_.stub, std::string(10, 'R')));
}

TEST_F(TrackTest, a_reload_keeps_the_value_and_rereads_the_bar) {
  show_and_paint(form_);
  form_.bottom.set_value(0.25);
  EXPECT_EQ(painted(form_, form_.bottom), bar_rows(form_.bottom, expand("B67 R10 G23")));
  form_.journal.clear();
  // The new skin turns the bar round and lengthens its thumb: 80 pixels of travel.
  fixture_.reload(track_skin("0", 20));
  EXPECT_EQ(form_.bottom.get_value(), 0.25);
  EXPECT_EQ(form_.bottom.orientation(), skinner::orientation::FROM_TOP);
  EXPECT_EQ(form_.bottom.track_size(), 20);
  EXPECT_TRUE(form_.journal.empty());
  EXPECT_EQ(painted(form_, form_.bottom), bar_rows(form_.bottom, expand("G20 R20 B60")));
}

TEST(ScaledTrackTest, the_thumb_length_scales_with_the_skin) {
  TrackFixture fixture("pocketpc-480x640");
  TrackForm form(fixture.holder());
  show_and_paint(form);
  EXPECT_EQ(rect_of(form.left), "(20,20 200x20)");
  EXPECT_EQ(form.left.track_size(), 20);
  const Point at = form.left.position();
  EXPECT_EQ(form.left.value_at({at.x + 10, at.y}), 0.0);
  EXPECT_EQ(form.left.value_at({at.x + 55, at.y}), 0.25);
  EXPECT_EQ(form.left.value_at({at.x + 190, at.y}), 1.0);
  // 180 pixels of travel: a quarter fills 45.
  form.left.set_value(0.25);
  EXPECT_EQ(painted(form, form.left), bar_rows(form.left, expand("G45 R20 B135")));
}

class TrackPenTest : public TrackTest {
 protected:
  void SetUp() override {
    show_and_paint(form_);
    form_.journal.clear();
  }
  // The pen at a point of the form's client area, then every message it caused.
  void pen(Pen action, const Point& point) {
    POINT screen{point.x, point.y};
    ClientToScreen(form_.hwnd(), &screen);
    platform::window::input::pen(action, screen);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  Point on_left(int x, int y = 5) const { return {form_.left.position().x + x, form_.left.position().y + y}; }

  platform::testing::VirtualClock clock_{SYSTEMTIME{2024, 3, 0, 14, 9, 0, 0, 0}};
};

TEST_F(TrackPenTest, a_drag_proposes_each_place_in_order_and_the_bar_keeps_its_value_meanwhile) {
  pen(Pen::down, on_left(5));
  EXPECT_TRUE(form_.left.dragging());
  pen(Pen::move, on_left(50));
  // Off the bar and across it: the bar holds the pen until it is lifted.
  pen(Pen::move, on_left(140, 60));
  pen(Pen::move, on_left(-8, -8));
  pen(Pen::up, on_left(-8, -8));
  EXPECT_FALSE(form_.left.dragging());
  pen(Pen::move, on_left(50));
  EXPECT_EQ(form_.journal,
            (std::vector<std::string>{"track barLeft 0", "track barLeft 0.5", "track barLeft 1", "track barLeft 0"}));
  EXPECT_EQ(form_.left.get_value(), 0.0);
  EXPECT_EQ(form_.right.get_value(), 0.0);
}

TEST_F(TrackPenTest, the_form_decides_the_value_from_the_proposals) {
  form_.decide_in_tenths = true;
  pen(Pen::down, on_left(32));  // 27 / 90 = 0.3
  pen(Pen::move, on_left(33));  // 0.311: decided as 0.3 again, no change
  pen(Pen::move, on_left(50));
  pen(Pen::up, on_left(50));
  EXPECT_EQ(form_.journal,
            (std::vector<std::string>{"track barLeft 0.3", "changed barLeft 0.3", "track barLeft 0.311111",
                                      "track barLeft 0.5", "changed barLeft 0.5"}));
  EXPECT_EQ(painted(form_, form_.left), bar_rows(form_.left, expand("G45 R10 B45")));
}

// Quick taps on a bar are all proposals: the second press of a double tap is a press too.
TEST_F(TrackPenTest, the_second_press_of_a_double_tap_drags_like_any_press) {
  pen(Pen::down, on_left(50));
  pen(Pen::up, on_left(50));
  // At once and in the same place: the window takes it as a double tap.
  pen(Pen::down, on_left(51));
  EXPECT_TRUE(form_.left.dragging());
  pen(Pen::move, on_left(95));
  pen(Pen::up, on_left(95));
  EXPECT_EQ(form_.journal, (std::vector<std::string>{"track barLeft 0.5", "track barLeft 0.511111",
                                                     "track barLeft 1"}));
}

}  // namespace
