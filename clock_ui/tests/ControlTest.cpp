// The clock control base: what it reads from its record, the anchor layout in its
// container's area and at skin scale 2, the hit rectangle, the show and hide animation
// (offsets, step, end and the stretched snapshot), how visibility, enabling and focus
// wishes move the focus, and the lifetime rules between controls and containers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock_ui/Container.h"
#include "clock_ui/Control.h"
#include "clock_ui/ControlPanel.h"
#include "clock_ui/EngineKeys.h"
#include "clock_ui/RenderSurface.h"
#include "clock_ui/tests/FormTestSupport.h"

namespace {

using form_test::FormTest;
using form_test::Journal;
using form_test::ProbeControl;
using form_test::RecordingListener;
using skinner::AnchorMode;
using skinner::AnimationKind;
using skinner::Container;
using skinner::Mode;

// Builds a control record designed at (20, 10) with size 40 x 30, and puts the given words into
// its AnchorX and AnchorY strings unchanged.
std::string anchored(const std::string& name, const std::string& x, const std::string& y) {
  return "<control name=\"" + name + R"("><point name="Position" x="20" y="10"/><point name="Size" x="40" y="30"/>)" +
         "<string name=\"AnchorX\" value=\"" + x + "\"/><string name=\"AnchorY\" value=\"" + y + "\"/></control>";
}

// Six controls share one design rectangle and differ only in their anchors. "unknown" uses a
// lower-case word and an empty string, and the cases below expect these to lay out like MIN_SIDE.
std::string anchored_controls() {
  return anchored("min", "MIN_SIDE", "MIN_SIDE") + anchored("both", "BOTH_SIDE", "BOTH_SIDE") +
         anchored("max", "MAX_SIDE", "MAX_SIDE") + anchored("ratio", "RATIO", "RATIO") +
         anchored("center", "CENTER", "CENTER") + anchored("unknown", "center", "");
}

class ControlTest : public FormTest {};

TEST_F(ControlTest, the_anchors_place_a_control_in_an_area_other_than_its_design) {
  // Designed at (20, 10) 40 x 30 in 200 x 100; the area is 300 x 150 at (5, 7). Without a
  // design size RATIO and CENTER keep the designed place.
  load_skin(R"(<form name="Sized"><point name="Size" x="200" y="100"/>)" + anchored_controls() +
            R"(</form><form name="Sizeless">)" + anchored_controls() + "</form>");
  struct Case {
    const char* id;
    liba::Point sized_position;
    liba::Point sized_size;
    liba::Point sizeless_position;
  };
  // The area is 100 wider and 50 higher than the design. MIN_SIDE adds only the area origin: (5 +
  // 20, 7 + 10). BOTH_SIDE grows by the difference, to 140 x 80. MAX_SIDE moves by it, to (125,
  // 67). RATIO scales by 1.5, giving (35, 22) and 60 x 45. CENTER scales only the control's centre
  // and keeps the size: x = 5 + 40 * 1.5 - 20 = 45, y = 7 + 25 * 1.5 - 15 = 29. With a design size
  // of 0 x 0, MAX_SIDE moves by the whole area: 5 + 20 + 300 = 325.
  const std::vector<Case> cases = {
      {"min", {25, 17}, {40, 30}, {25, 17}},    {"both", {25, 17}, {140, 80}, {25, 17}},
      {"max", {125, 67}, {40, 30}, {325, 167}}, {"ratio", {35, 22}, {60, 45}, {25, 17}},
      {"center", {45, 29}, {40, 30}, {25, 17}}, {"unknown", {25, 17}, {40, 30}, {25, 17}},
  };
  Container sized(holder_, u"Sized", Mode::named, nullptr, {5, 7}, {300, 150});
  Container sizeless(holder_, u"Sizeless", Mode::named, nullptr, {5, 7}, {300, 150});
  EXPECT_EQ(sized.design_size(), (liba::Point{200, 100}));
  EXPECT_EQ(sizeless.design_size(), (liba::Point{0, 0}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Widens the ASCII id one char at a time into the UTF-16 name that ProbeControl expects.
    const std::u16string id(c.id, c.id + std::char_traits<char>::length(c.id));
    ProbeControl in_sized(sized, id, journal_);
    EXPECT_EQ(in_sized.position(), c.sized_position);
    EXPECT_EQ(in_sized.size(), c.sized_size);
    // get_size must agree with size for every anchor, RATIO's scaled size included.
    EXPECT_EQ(in_sized.get_size(), c.sized_size);
    ProbeControl in_sizeless(sizeless, id, journal_);
    EXPECT_EQ(in_sizeless.position(), c.sizeless_position);
  }
}

TEST_F(ControlTest, a_new_area_or_design_rectangle_lays_the_control_out_again) {
  load_skin(R"(<form name="Main"><point name="Size" x="200" y="100"/>)" + anchored_controls() + "</form>");
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  ProbeControl both(form, u"both", journal_);
  EXPECT_EQ(both.size(), (liba::Point{40, 30}));
  // The area grows by 50 x 20 over the 200 x 100 design. BOTH_SIDE keeps its offset from the new
  // origin, giving (10 + 20, 0 + 10), and grows to 40 + 50 by 30 + 20.
  form.set_rect({10, 0}, {250, 120});
  EXPECT_EQ(both.position(), (liba::Point{30, 10}));
  EXPECT_EQ(both.size(), (liba::Point{90, 50}));
  // A new design rectangle for the control is laid out against the current area at once. (0, 0)
  // becomes the area origin (10, 0), and 100 x 100 grows by the same 50 x 20.
  both.set_rect({0, 0}, {100, 100});
  EXPECT_EQ(both.design_size(), (liba::Point{100, 100}));
  EXPECT_EQ(both.position(), (liba::Point{10, 0}));
  EXPECT_EQ(both.size(), (liba::Point{150, 120}));
}

TEST_F(ControlTest, positions_and_sizes_follow_the_skin_scale_of_a_dense_screen) {
  // The third figure, 192, gives skin scale 2 here, so every designed figure below is doubled
  // before anchoring.
  load_skin(R"(<form name="Main"><point name="Size" x="200" y="100"/>)" + anchored_controls() + "</form>",
            {480, 640, 192});
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {480, 640});
  EXPECT_EQ(form.design_size(), (liba::Point{400, 200}));
  ProbeControl min(form, u"min", journal_);
  EXPECT_EQ(min.position(), (liba::Point{40, 20}));
  EXPECT_EQ(min.size(), (liba::Point{80, 60}));
  ProbeControl max(form, u"max", journal_);
  // MAX_SIDE keeps the doubled distance to the far edges. The area is 480 x 640 against a doubled
  // design of 400 x 200, so the control moves by 80 and 440.
  EXPECT_EQ(max.position(), (liba::Point{40 + 80, 20 + 440}));
}

TEST_F(ControlTest, a_control_reads_its_named_record_its_kind_record_or_nothing) {
  load_skin(R"(<form name="Main"><point name="Size" x="200" y="100"/>
      <control name="probe">
        <point name="Position" x="1" y="2"/><point name="Size" x="3" y="4"/>
        <integer name="ZOrder" value="5"/><integer name="TabOrder" value="6"/>
        <string name="Bind" value="5"/><string name="AnimationKind" value="BOTTOM"/>
        <picture name="Focus" ref="tile"/>
      </control>
      <control name="misnamed"><string name="Bind" value="five"/><string name="AnimationKind" value="left"/></control>
    </form>
    <kind name="probe">
      <point name="Position" x="7" y="8"/><integer name="TabOrder" value="9"/><string name="Bind" value="SOFT_LEFT"/>
    </kind>)");
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});

  ProbeControl named(form, u"probe", journal_);
  EXPECT_EQ(named.id(), u"probe");
  EXPECT_EQ(named.kind_name(), u"");
  EXPECT_EQ(named.design_position(), (liba::Point{1, 2}));
  EXPECT_EQ(named.design_size(), (liba::Point{3, 4}));
  EXPECT_EQ(named.z_order(), 5);
  EXPECT_EQ(named.tab_order(), 6);
  // The Bind value "5" names a digit, read as an offset from DIGIT_0.
  EXPECT_EQ(named.bound_key(), skinner::engine_keys::DIGIT_0 + 5);
  // AnimationKind matches the upper-case word; the misnamed record below shows that "left" in
  // lower case does not.
  EXPECT_EQ(named.animation_kind(), AnimationKind::BOTTOM);
  EXPECT_NE(named.focus_picture().picture, nullptr);

  // Unknown words read as 0: no key, no animation.
  ProbeControl misnamed(form, u"misnamed", journal_);
  EXPECT_EQ(misnamed.bound_key(), 0);
  EXPECT_EQ(misnamed.animation_kind(), AnimationKind::NONE);

  // Mode::kind reads the kind record of that name instead of the form's control record, and leaves
  // the id empty.
  ProbeControl by_kind(form, u"probe", journal_, Mode::kind);
  EXPECT_EQ(by_kind.id(), u"");
  EXPECT_EQ(by_kind.kind_name(), u"probe");
  EXPECT_EQ(by_kind.design_position(), (liba::Point{7, 8}));
  EXPECT_EQ(by_kind.tab_order(), 9);
  EXPECT_EQ(by_kind.bound_key(), skinner::engine_keys::SOFT_LEFT);

  // A control made in code reads nothing, even where a record of its name exists.
  Container code_form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  // This is a second container over the same record, so the control made in code cannot find the
  // "probe" control from the first one.
  ProbeControl in_code(code_form, u"probe", journal_, Mode::code);
  EXPECT_EQ(in_code.id(), u"probe");
  EXPECT_EQ(in_code.design_size(), (liba::Point{0, 0}));
  EXPECT_EQ(in_code.z_order(), 0);
  EXPECT_EQ(in_code.bound_key(), 0);
  // A control that read nothing still starts focusable, visible and enabled.
  EXPECT_TRUE(in_code.is_focusable());
  EXPECT_TRUE(in_code.own_visible());
  EXPECT_TRUE(in_code.own_enabled());
}

TEST_F(ControlTest, the_rectangle_takes_its_left_and_top_edges_but_not_its_right_and_bottom) {
  load_skin(R"(<form name="Main"><point name="Size" x="200" y="100"/>)" + anchored_controls() + "</form>");
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  ProbeControl min(form, u"min", journal_);  // (20, 10) 40 x 30
  struct Case {
    POINT point;
    bool inside;
  };
  // The rectangle covers x from 20 up to but not including 60, and y from 10 up to but not
  // including 40. (59, 39) is the last pixel inside; 60 and 40 are the first ones outside.
  for (const Case& c : std::vector<Case>{{{20, 10}, true},
                                         {{59, 39}, true},
                                         {{60, 10}, false},
                                         {{20, 40}, false},
                                         {{19, 10}, false},
                                         {{20, 9}, false}}) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(min.hit_test(c.point), c.inside);
  }
}

class AnimationTest : public ControlTest {
 protected:
  void SetUp() override {
    load_skin(R"(<form name="Main"><point name="Size" x="200" y="100"/>
        <control name="slide"><point name="Position" x="50" y="60"/><point name="Size" x="100" y="40"/>
          <string name="AnimationKind" value="LEFT"/></control>
      </form>)");
  }
};

// Each direction moves the control by half its 100 x 40 size at progress 0.5. LEFT gives x = 50 -
// 50, RIGHT gives 50 + 50, TOP gives y = 60 - 20 and BOTTOM gives 60 + 20. SCALE and NONE keep the
// place.
TEST_F(AnimationTest, the_animation_offsets_the_control_by_its_size_times_the_progress) {
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  ProbeControl slide(form, u"slide", journal_);
  ASSERT_EQ(slide.animation_kind(), AnimationKind::LEFT);
  struct Case {
    AnimationKind kind;
    liba::Point position;
  };
  for (const Case& c : std::vector<Case>{{AnimationKind::LEFT, {0, 60}},
                                         {AnimationKind::RIGHT, {100, 60}},
                                         {AnimationKind::TOP, {50, 40}},
                                         {AnimationKind::BOTTOM, {50, 80}},
                                         {AnimationKind::SCALE, {50, 60}},
                                         {AnimationKind::NONE, {50, 60}}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    slide.set_animation_kind(c.kind);
    // Direction 0 with progress 0.5 holds the control still at half offset, so only the kind
    // decides the position.
    slide.start_animation(0, 0.5);
    EXPECT_EQ(slide.position(), c.position);
    // No kind changes the laid-out size; only the place moves.
    EXPECT_EQ(slide.size(), (liba::Point{100, 40}));
  }
}

TEST_F(AnimationTest, a_step_runs_a_quarter_second_animation_and_its_end_stops_it) {
  struct Case {
    const char* name;
    int direction;
    double start;
    std::vector<double> steps;
    double progress;  // after the steps
    int direction_after;
    bool visible_after;
    int endings;
    liba::Point position;
  };
  // Progress moves 4 per second. Hiding (1) ends once progress reaches 1: 0.5 + 0.125 * 4 = 1 ends
  // the animation. Showing (-1) ends only once progress drops below 0: 0.5 - 0.5 = 0 goes on,
  // while 0.25 - 0.5 ends. An end resets progress and direction to 0, sends one state notice, and
  // hides the control only when it was hiding.
  const std::vector<Case> cases = {
      {"still", 0, 0.5, {0.3}, 0.5, 0, true, 0, {0, 60}},
      {"hiding, under way", 1, 0.0, {0.1}, 0.4, 1, true, 0, {10, 60}},
      {"hiding past the end", 1, 0.0, {0.3}, 0.0, 0, false, 1, {50, 60}},
      {"hiding exactly to the end", 1, 0.5, {0.125}, 0.0, 0, false, 1, {50, 60}},
      {"showing, under way", -1, 0.75, {0.125}, 0.25, -1, true, 0, {25, 60}},
      {"showing exactly to 0 goes on", -1, 0.5, {0.125}, 0.0, -1, true, 0, {50, 60}},
      {"showing past the start", -1, 0.75, {0.125, 0.125}, 0.0, 0, true, 1, {50, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal events;
    RecordingListener owner(events);
    Container form(holder_, u"Main", Mode::named, &owner, {0, 0}, {200, 100});
    form.set_shown(true);
    ProbeControl slide(form, u"slide", journal_);
    slide.start_animation(c.direction, c.start);
    // The container's update drives each of its controls' animations by the elapsed seconds.
    for (double dt : c.steps) form.update(dt);
    EXPECT_NEAR(slide.progress(), c.progress, 1e-9);
    EXPECT_EQ(slide.direction(), c.direction_after);
    EXPECT_EQ(slide.own_visible(), c.visible_after);
    // The owner receives one "state slide" per ended animation, with the control as the sender.
    EXPECT_EQ(events, Journal(c.endings, "state slide"));
    // At LEFT, progress 0.4 moves the control by 40, to x = 10. An end puts it back at (50, 60).
    EXPECT_EQ(slide.position(), c.position);
  }
}

TEST_F(AnimationTest, a_scale_animation_draws_a_snapshot_shrinking_towards_the_target_point) {
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  form.set_shown(true);
  ProbeControl slide(form, u"slide", journal_);  // red, (50, 60) 100 x 40
  slide.set_animation_kind(AnimationKind::SCALE);
  slide.set_scale_target({10, 20});
  // Starting a SCALE animation takes a snapshot as large as the control, 100 x 40.
  slide.start_animation(1, 0.5);
  EXPECT_EQ(slide.snapshot().size().cx, 100);
  EXPECT_EQ(slide.snapshot().size().cy, 40);

  skinner::RenderSurface target;
  target.recreate(200, 100);
  // Clears the target to 0 so that any pixel the snapshot does not cover can be told apart from
  // the control's red.
  skinner::fill_rect(target, {0, 0}, {200, 100}, 0);
  form.draw(target, {0, 0});
  // Half the size, at the middle of (50, 60) and (10, 20).
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // At progress 0.5 the 100 x 40 snapshot is drawn at 50 x 20. Its corner is the midpoint of
      // (50, 60) and (10, 20), which is (30, 40), so it covers x 30 to 79 and y 40 to 59.
      const bool inside = x >= 30 && x < 80 && y >= 40 && y < 60;
      ASSERT_EQ(form_test::pixel_at(target, x, y), inside ? 0xF800 : 0) << x << "," << y;
    }
  }
  // The end of the animation lets the snapshot go.
  form.update(0.2);
  EXPECT_EQ(slide.snapshot().size().cx, 0);
  EXPECT_EQ(slide.snapshot().size().cy, 0);
}

class FocusTest : public ControlTest {
 protected:
  void SetUp() override {
    // Records a and b have tab orders 1 and 2, so a is first in the order in which focus is handed
    // out.
    load_skin(R"(<form name="Main"><point name="Size" x="200" y="100"/>
        <control name="a"><integer name="TabOrder" value="1"/></control>
        <control name="b"><integer name="TabOrder" value="2"/></control>
      </form>)");
  }
};

TEST_F(FocusTest, a_focused_control_that_can_no_longer_take_the_focus_passes_it_on) {
  struct Case {
    const char* name;
    void (*take_away)(ProbeControl&);
  };
  const std::vector<Case> cases = {
      {"hidden", [](ProbeControl& control) { control.set_visible(false); }},
      {"disabled", [](ProbeControl& control) { control.set_enabled(false); }},
      {"unfocusable", [](ProbeControl& control) { control.set_focusable(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
    form.set_shown(true);
    ProbeControl a(form, u"a", journal_);
    ProbeControl b(form, u"b", journal_);
    // Activating the container gives the focus to the first control in tab order.
    form.set_active(true);
    ASSERT_EQ(form.focused_control(), &a);
    c.take_away(a);
    // Each of the three ways passes the focus to the next control that can still take it. When
    // none is left, the focus becomes null.
    EXPECT_EQ(form.focused_control(), &b);
    c.take_away(b);
    EXPECT_EQ(form.focused_control(), nullptr);
  }
}

TEST_F(FocusTest, a_control_shown_in_a_container_without_focus_takes_it) {
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  form.set_shown(true);
  ProbeControl a(form, u"a", journal_);
  // Hiding the only control leaves the container without a focused control.
  a.set_visible(false);
  EXPECT_EQ(form.focused_control(), nullptr);
  a.set_visible(true);
  EXPECT_EQ(form.focused_control(), &a);

  // Not when it cannot take the focus, nor when another control holds it.
  ProbeControl b(form, u"b", journal_);
  b.set_visible(true);
  EXPECT_EQ(form.focused_control(), &a);
  a.set_focusable(false);
  a.set_visible(false);
  // Focus is cleared by hand here so that only a's lack of focusability keeps it from taking the
  // focus again.
  form.set_focused_control(nullptr);
  a.set_visible(true);
  EXPECT_EQ(form.focused_control(), nullptr);
}

TEST_F(FocusTest, visibility_is_told_only_when_the_effective_visibility_changes) {
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  ProbeControl a(form, u"a", journal_);
  // Here only the control's own flag changes. Its effective visibility stays false, so no notice
  // is sent.
  a.set_visible(false);  // the container is not shown: still invisible
  a.set_visible(true);
  EXPECT_TRUE(journal_.empty());
  // Showing the container makes a effectively visible and sends "a shown". The second
  // set_visible(false) changes nothing and adds no notice.
  form.set_shown(true);
  a.set_visible(false);
  a.set_visible(false);
  EXPECT_EQ(journal_, (Journal{"a shown", "a hidden"}));
  EXPECT_FALSE(a.is_visible());
}

TEST_F(FocusTest, set_focus_focuses_the_control_and_tells_the_owner) {
  Journal events;
  RecordingListener owner(events);
  Container form(holder_, u"Main", Mode::named, &owner, {0, 0}, {200, 100});
  form.set_shown(true);
  ProbeControl a(form, u"a", journal_);
  ProbeControl b(form, u"b", journal_);
  form.set_active(true);
  journal_.clear();
  b.set_focus();
  // The old control hears that it lost the focus before the new one hears that it gained it.
  EXPECT_EQ(journal_, (Journal{"a focus-lost", "b focus-gained"}));
  // The owner hears of the change once, through the container.
  EXPECT_EQ(events, (Journal{"focus b"}));
  EXPECT_TRUE(b.is_focused());
  EXPECT_FALSE(a.is_focused());
}

TEST_F(FocusTest, events_raised_by_a_control_reach_the_owner_with_the_control_as_sender) {
  Journal events;
  RecordingListener owner(events);
  Container form(holder_, u"Main", Mode::named, &owner, {0, 0}, {200, 100});
  ProbeControl a(form, u"a", journal_);
  // Each forwarded event returns true when an owner took it, and the owner logs the control's id
  // as the sender.
  EXPECT_TRUE(a.on_click_broadcast(&a, {3, 4}));
  EXPECT_TRUE(a.on_notify_1(&a, 7));
  EXPECT_TRUE(a.on_state_changed(&a));
  // The focus notice is the container's own business, not the control's.
  EXPECT_FALSE(a.on_focus_changed(&a));
  EXPECT_EQ(events, (Journal{"click a 3 4", "notify1 a 7", "state a"}));

  Container alone(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  ProbeControl lonely(alone, u"a", journal_);
  // Without an owner the same event is not taken and returns false.
  EXPECT_FALSE(lonely.on_click_broadcast(&lonely, {3, 4}));
}

TEST_F(FocusTest, a_destroyed_control_leaves_no_reference_in_its_container) {
  Container form(holder_, u"Main", Mode::named, nullptr, {0, 0}, {200, 100});
  form.set_shown(true);
  form.set_active(true);
  auto a = std::make_unique<ProbeControl>(form, u"a", journal_);
  a->set_rect({0, 0}, {50, 50});
  form.set_focused_control(a.get());
  // A press inside a's 50 x 50 rectangle makes a both the captured and the hot control.
  form.on_pen_down({10, 10, 0});
  ASSERT_EQ(form.captured_control(), a.get());
  ASSERT_EQ(form.hot_control(), a.get());
  // Destroying the control removes it from the children and clears the focused, hot and captured
  // pointers, so none of them is left dangling.
  a.reset();
  EXPECT_TRUE(form.children().empty());
  EXPECT_EQ(form.focused_control(), nullptr);
  EXPECT_EQ(form.hot_control(), nullptr);
  EXPECT_EQ(form.captured_control(), nullptr);
  // A new press starts afresh.
  ProbeControl b(form, u"b", journal_);
  b.set_rect({0, 0}, {50, 50});
  // Releasing first ends the old press, so the next press captures b.
  form.on_pen_up({10, 10, 0});
  form.on_pen_down({10, 10, 0});
  EXPECT_EQ(form.captured_control(), &b);
}

// A form that holds its controls as members, the way the clock's forms do.
struct MemberForm : Container {
  MemberForm(skinner::Properties& holder, Journal& journal)
      : Container(holder, u"Main", Mode::named, nullptr, {0, 0}, {200, 100}), a(*this, u"a", journal) {}
  ProbeControl a;
};

TEST_F(FocusTest, controls_and_containers_may_go_in_either_order) {
  { MemberForm form(holder_, journal_); }
  {
    auto form =
        std::make_unique<Container>(holder_, u"Main", Mode::named, nullptr, liba::Point{0, 0}, liba::Point{200, 100});
    auto a = std::make_unique<ProbeControl>(*form, u"a", journal_);
    // This time the container goes first and the control outlives it, then is destroyed alone.
    form.reset();
    a.reset();
  }
  {
    Container outer(holder_, u"Main", Mode::code, nullptr, {0, 0}, {200, 100});
    auto panel = std::make_unique<skinner::ControlPanel>(outer, u"panel", Mode::code);
    ProbeControl inside(panel->inner(), u"a", journal_, Mode::code);
    // The panel and its inner container are destroyed while a control built on that inner
    // container still lives. The control goes afterwards, at the end of the block.
    panel.reset();
  }
  // A container gone no longer reloads.
  holder_.load(u"\\Skins\\English.lng", form_test::kSkinPath, {240, 320, 96});
}

}  // namespace
