// The container: anchor layout (as arithmetic and as laid out on three devices), z-order,
// focus traversal, pen routing with capture, the needed size, events passed up through
// nested containers, and the fatal duplicate id.
#include <gtest/gtest.h>

#include "skin/tests/FormTestSupport.h"

namespace {

using form_test::CodeContainer;
using form_test::EventLog;
using form_test::Probe;
using form_test::Rect;
using skinner::AnchorMode;
namespace key = skinner::key;

// Shared fixture for the container tests: containers are built on holder_, and probes given &log_
// append their events there, so the tests can compare event order.
class ContainerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Modifier keys injected by a test must not stay down for the next one.
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if (platform::window::input::key_down(vk)) platform::window::input::key(vk, false);
    // Pumps messages after the releases so the key state has settled before the next test starts.
    form_test::pump();
  }

  platform::testing::TempDevice device_;
  // A default-built property set that every code-made container here is built on.
  skinner::Properties holder_;
  // The probes built with &log_ append one string per event here, in the order the events happen.
  EventLog log_;
};

// One case along one axis. Origin and actual are the container's position and size, design its
// designed size, position and size the control's designed values, and the expected pair the
// laid-out result.
struct AnchorCase {
  const char* name;
  AnchorMode mode;
  int origin, actual, design, position, size;
  int expected_position, expected_size;
};

// The expected values follow from integer formulas. MIN_SIDE adds the origin to the position.
// BOTH_SIDE adds actual minus design to the size: 20+64=84. MAX_SIDE adds that difference to the
// position: 10+64=74. RATIO scales the designed start and end by actual/design and takes their
// difference: 10*240/176=13 and 30*240/176=40, so the size is 27.
TEST_F(ContainerTest, anchors_place_a_control_by_the_container_area_in_truncating_integer_arithmetic) {
  // CENTER scales the designed centre and subtracts half the size. Widening gives
  // (10+20/2)*240/176=27 and 27-10=17; shrinking gives 20*100/176=11 and 11-10=1. In "ratio
  // negative", -10*240/176 truncates to -13 and 10*240/176 to 13, so the size is 26. A sizeless
  // design makes the difference the whole actual: 20+100=120, and 3+10+100=113.
  const AnchorCase cases[] = {
      // 240 actual against 176 designed: the common widening.
      {"min", AnchorMode::MIN_SIDE, 0, 240, 176, 10, 20, 10, 20},
      {"both", AnchorMode::BOTH_SIDE, 0, 240, 176, 10, 20, 10, 84},
      {"max", AnchorMode::MAX_SIDE, 0, 240, 176, 10, 20, 74, 20},
      {"ratio", AnchorMode::RATIO, 0, 240, 176, 10, 20, 13, 27},
      {"center", AnchorMode::CENTER, 0, 240, 176, 10, 20, 17, 20},
      // Narrower than designed: positions and sizes go below zero, signed.
      {"max shrink", AnchorMode::MAX_SIDE, 0, 100, 176, 10, 20, -66, 20},
      {"both shrink", AnchorMode::BOTH_SIDE, 0, 100, 176, 10, 20, 10, -56},
      {"ratio shrink", AnchorMode::RATIO, 0, 100, 176, 10, 20, 5, 12},
      {"center shrink", AnchorMode::CENTER, 0, 100, 176, 10, 20, 1, 20},
      // Truncation is toward zero, also for negative products.
      {"ratio negative", AnchorMode::RATIO, 0, 240, 176, -10, 20, -13, 26},
      // An odd size: half of 21 is 10.
      {"center odd", AnchorMode::CENTER, 0, 240, 176, 10, 21, 17, 21},
      {"center odd shrink", AnchorMode::CENTER, 0, 100, 176, 10, 21, 1, 21},
      // The origin shifts every mode.
      {"min origin", AnchorMode::MIN_SIDE, 5, 240, 176, 10, 20, 15, 20},
      {"center origin", AnchorMode::CENTER, 5, 240, 176, 10, 20, 22, 20},
      // A sizeless container has no ratio or centre: those stay where they were designed.
      {"ratio sizeless", AnchorMode::RATIO, 3, 100, 0, 10, 20, 13, 20},
      {"center sizeless", AnchorMode::CENTER, 3, 100, 0, 10, 20, 13, 20},
      {"both sizeless", AnchorMode::BOTH_SIDE, 3, 100, 0, 10, 20, 13, 120},
      {"max sizeless", AnchorMode::MAX_SIDE, 3, 100, 0, 10, 20, 113, 20},
  };
  // Each case runs on both axes with two fresh containers, so one layout cannot leak into the
  // other.
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // x carries the case; y, anchored at MIN_SIDE, must stay as designed.
    CodeContainer container(holder_, {c.design, 50});
    // With the container at y=7 and the y anchor at MIN_SIDE, the expected y is 7+4=11 and the
    // height stays 9.
    container.set_rect({c.origin, 7}, {c.actual, 80});
    // The rectangle is read right after set_design_rect, so setting the design rectangle lays the
    // probe out against the area set just before.
    Probe probe(container, u"p", nullptr);
    probe.set_anchors(c.mode, AnchorMode::MIN_SIDE);
    probe.set_design_rect({c.position, 4}, {c.size, 9});
    EXPECT_EQ(form_test::rect_of(probe), (Rect{c.expected_position, 11, c.expected_size, 9}));
    // The same case along y.
    probe.set_anchors(AnchorMode::MIN_SIDE, c.mode);
    // Built with the design along y, so the same case is checked transposed: x now lands at 7+4=11
    // with a width of 9.
    CodeContainer tall(holder_, {50, c.design});
    tall.set_rect({7, c.origin}, {80, c.actual});
    Probe along_y(tall, u"q", nullptr);
    along_y.set_anchors(AnchorMode::MIN_SIDE, c.mode);
    along_y.set_design_rect({4, c.position}, {9, c.size});
    EXPECT_EQ(form_test::rect_of(along_y), (Rect{11, c.expected_position, 9, c.expected_size}));
  }
}

// The children get their design rectangles first and the area afterwards, so set_rect on the
// container must lay out every child again.
TEST_F(ContainerTest, a_new_area_lays_out_every_child_again) {
  CodeContainer container(holder_, {176, 100});
  Probe a(container, u"a", nullptr);
  a.set_anchors(AnchorMode::MAX_SIDE, AnchorMode::BOTH_SIDE);
  a.set_design_rect({10, 10}, {20, 20});
  Probe b(container, u"b", nullptr);
  b.set_anchors(AnchorMode::BOTH_SIDE, AnchorMode::MIN_SIDE);
  b.set_design_rect({0, 0}, {176, 10});
  // Widening from 176x100 to 240x120 adds 64 along x and 20 along y.
  container.set_rect({0, 0}, {240, 120});
  // MAX_SIDE x gives 10+64=74; BOTH_SIDE y gives a height of 20+20=40. b, anchored BOTH_SIDE along
  // x, spans 176+64=240.
  EXPECT_EQ(form_test::rect_of(a), (Rect{74, 10, 20, 40}));
  EXPECT_EQ(form_test::rect_of(b), (Rect{0, 0, 240, 10}));
}

// ---- The same anchors laid out from a skin on three devices ----

const char kLayoutSkin[] = R"(<skin devices="SP">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <form name="FormLayout">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="mn"><point name="Position" x="10" y="20"/><point name="Size" x="20" y="30"/></control>
    <control name="bo">
      <point name="Position" x="10" y="20"/><point name="Size" x="20" y="30"/>
      <string name="AnchorX" value="BOTH_SIDE"/><string name="AnchorY" value="BOTH_SIDE"/>
    </control>
    <control name="mx">
      <point name="Position" x="10" y="20"/><point name="Size" x="20" y="30"/>
      <string name="AnchorX" value="MAX_SIDE"/><string name="AnchorY" value="MAX_SIDE"/>
    </control>
    <control name="ra">
      <point name="Position" x="10" y="20"/><point name="Size" x="20" y="30"/>
      <string name="AnchorX" value="RATIO"/><string name="AnchorY" value="RATIO"/>
    </control>
    <control name="ce">
      <point name="Position" x="10" y="20"/><point name="Size" x="21" y="31"/>
      <string name="AnchorX" value="CENTER"/><string name="AnchorY" value="CENTER"/>
    </control>
  </form>
</skin>
)";

// One device profile: preset names the device FormFixture is built on, and area is the form size
// the test expects there.
struct DeviceLayout {
  const char* preset;
  // The form fills the work area; the rectangles of mn, bo, mx, ra, ce.
  liba::Point area;
  Rect min, both, max, ratio, center;
};

// The preset reaches FormFixture in the constructor, so the device is in place before load_skin
// runs in the test body.
class AnchorLayoutTest : public form_test::FormFixture, public ::testing::WithParamInterface<DeviceLayout> {
 protected:
  AnchorLayoutTest() : FormFixture(GetParam().preset) {}
};

TEST_P(AnchorLayoutTest, the_skin_controls_follow_their_anchors_when_the_form_fills_the_work_area) {
  const DeviceLayout& expected = GetParam();
  load_skin(kLayoutSkin);
  form_test::TestForm& form = this->form(u"FormLayout");
  // The form takes the work area, not its designed 176x180, and that difference drives every
  // anchor below.
  EXPECT_EQ(form.get_size(), expected.area);
  // Mode::named makes each probe read its position, size and anchors from the control of the same
  // name in the form.
  Probe min(form, u"mn", nullptr, skinner::Mode::named);
  Probe both(form, u"bo", nullptr, skinner::Mode::named);
  Probe max(form, u"mx", nullptr, skinner::Mode::named);
  Probe ratio(form, u"ra", nullptr, skinner::Mode::named);
  Probe center(form, u"ce", nullptr, skinner::Mode::named);
  EXPECT_EQ(form_test::rect_of(min), expected.min);
  EXPECT_EQ(form_test::rect_of(both), expected.both);
  EXPECT_EQ(form_test::rect_of(max), expected.max);
  EXPECT_EQ(form_test::rect_of(ratio), expected.ratio);
  EXPECT_EQ(form_test::rect_of(center), expected.center);
}

// On 240x320 the area grows by 64 along x and 268-180=88 along y. BOTH_SIDE gives 84x118, and
// MAX_SIDE puts the control at 74,108. RATIO along y gives 20*268/180=29 and 50*268/180=74, a
// height of 45. CENTER along y gives (20+15)*268/180=52, and 52-15=37. At scale 2 the design is
// 352x360, so x grows by 128: BOTH_SIDE is 40+128=168 wide, MAX_SIDE sits at 20+128=148, and
// CENTER along x gives (20+21)*480/352=55, then 55-21=34.
INSTANTIATE_TEST_SUITE_P(
    Devices, AnchorLayoutTest,
    ::testing::Values(
        // The work area is the designed size: everything stays as designed.
        DeviceLayout{"smartphone-176x220", {176, 180}, {10, 20, 20, 30}, {10, 20, 20, 30}, {10, 20, 20, 30},
                     {10, 20, 20, 30}, {10, 20, 21, 31}},
        DeviceLayout{"pocketpc-240x320", {240, 268}, {10, 20, 20, 30}, {10, 20, 84, 118}, {74, 108, 20, 30},
                     {13, 29, 27, 45}, {17, 37, 21, 31}},
        // Scale 2: the skin's values are doubled, then laid out.
        DeviceLayout{"pocketpc-480x640", {480, 536}, {20, 40, 40, 60}, {20, 40, 168, 236}, {148, 216, 40, 60},
                     {27, 59, 54, 89}, {34, 74, 42, 62}}),
    [](const ::testing::TestParamInfo<DeviceLayout>& info) {
      // gtest parameter names may hold only letters, digits and underscores, so "pocketpc-240x320"
      // becomes "pocketpc_240x320".
      std::string name = info.param.preset;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// ---- Z-order ----

TEST_F(ContainerTest, equal_z_orders_paint_in_registration_order_and_the_later_one_is_hit) {
  // Three fully overlapping probes at equal z-order; their registration order alone decides
  // stacking.
  CodeContainer container(holder_, {100, 100});
  Probe a(container, u"a", &log_);
  Probe b(container, u"b", &log_);
  Probe c(container, u"c", &log_);
  for (Probe* probe : {&a, &b, &c}) probe->set_design_rect({0, 0}, {50, 50});
  // Outside the painted area: not asked to paint.
  Probe far(container, u"far", &log_);
  far.set_design_rect({80, 80}, {10, 10});

  // The canvas covers 60x60 from the origin, which leaves far at 80,80 outside it.
  skin_test::Target target(100, 100, 32);
  skinner::Canvas canvas(target.dc(), {0, 0}, {60, 60});
  // Painting goes bottom to top, so the log order is the stacking order. hit_control takes the
  // topmost control at the point, so the last one painted, c, is hit.
  container.paint(canvas, {0, 0}, {60, 60});
  EXPECT_EQ(log_, (EventLog{"a paint", "b paint", "c paint"}));
  EXPECT_EQ(container.hit_control({10, 10}), &c);

  // A lower z-order goes below; equal ones keep their order.
  log_.clear();
  // Only c moves down; a and b keep their mutual order, and b becomes topmost at 10,10.
  c.set_z_order(-1);
  container.paint(canvas, {0, 0}, {60, 60});
  EXPECT_EQ(log_, (EventLog{"c paint", "a paint", "b paint"}));
  EXPECT_EQ(container.hit_control({10, 10}), &b);

  // Hidden controls are neither painted nor hit.
  log_.clear();
  // Hiding logs "b active-" at once, before any painting; b then drops out of both painting and
  // hit-testing.
  b.set_visible(false);
  container.paint(canvas, {0, 0}, {60, 60});
  EXPECT_EQ(log_, (EventLog{"b active-", "c paint", "a paint"}));
  EXPECT_EQ(container.hit_control({10, 10}), &a);
}

// ---- Focus ----

class FocusTest : public ContainerTest {
 protected:
  // By tab order: b (1), a (2), f (2, after a in z-order); c is disabled, d hidden, e does
  // not want the focus.
  void SetUp() override {
    // Every probe gets the same 10x10 rectangle, so only tab order, enabled, visible and
    // want-focus decide focus.
    for (auto [probe, order] : {std::pair{&a, 2}, {&b, 1}, {&c, 3}, {&d, 1}, {&e, 0}, {&f, 2}}) {
      probe->set_tab_order(order);
      probe->set_design_rect({0, 0}, {10, 10});
    }
    c.set_enabled(false);
    d.set_visible(false);
    e.set_want_focus(false);
    // Showing focuses b, the first candidate. The log is cleared so each test sees only its own
    // events.
    container.show(true);
    log_.clear();
  }

  // on_key_down takes only the key, so modifiers reach it through the real input state. Each step
  // presses the modifier before the call and releases it after.
  void press_modifier(UINT vk, bool down) { platform::window::input::key(vk, down); }

  // Members are built in declaration order, so the container exists before the probes that
  // register with it and outlives them on destruction.
  CodeContainer container{holder_, {100, 100}};
  Probe a{container, u"a", &log_};
  Probe b{container, u"b", &log_};
  Probe c{container, u"c", &log_};
  Probe d{container, u"d", &log_};
  Probe e{container, u"e", &log_};
  Probe f{container, u"f", &log_};
};

TEST_F(FocusTest, activating_focuses_the_first_in_tab_order_and_tells_it_once) {
  // In a separate container, x has tab order 5 and y keeps its default, which the assertion shows
  // sorts first.
  CodeContainer other(holder_, {100, 100});
  Probe x(other, u"x", &log_);
  Probe y(other, u"y", &log_);
  x.set_tab_order(5);
  other.show(true);
  EXPECT_EQ(other.focused_control(), &y);
  EXPECT_EQ(log_, (EventLog{"y focus+"}));
  log_.clear();
  // Hiding and showing again tells the focused control once on each side, with no repeated focus+.
  other.show(false);
  other.show(true);
  EXPECT_EQ(log_, (EventLog{"y focus-", "y focus+"}));
}

TEST_F(FocusTest, keys_move_the_focus_through_the_candidates_and_report_a_wrap_as_unhandled) {
  // handled is the expected return of on_key_down; focused is the control expected to hold the
  // focus afterwards.
  struct Step {
    const char* name;
    int key;
    UINT modifier;  // 0: none
    bool handled;
    const Probe* focused;
  };
  // Traced through the candidate order b, a, f: tab from b goes to a, then to f. Tab from f wraps
  // to b and returns false even though the focus moved. Shift tab from b wraps to f, down acts as
  // tab, and up as shift tab.
  const Step steps[] = {
      {"tab", key::TAB, 0, true, &a},
      {"tab to the equal tab order", key::TAB, 0, true, &f},
      {"tab wraps", key::TAB, 0, false, &b},
      {"shift tab wraps back", key::TAB, VK_SHIFT, false, &f},
      {"shift tab", key::TAB, VK_SHIFT, true, &a},
      {"down", key::DOWN, 0, true, &f},
      {"up", key::UP, 0, true, &a},
      {"control tab is not ours", key::TAB, VK_CONTROL, false, &a},
      {"alt tab is not ours", key::TAB, VK_MENU, false, &a},
      {"other keys are not ours", key::LEFT, 0, false, &a},
  };
  // SetUp leaves b focused, since it has the lowest tab order among the candidates.
  ASSERT_EQ(container.focused_control(), &b);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // EXPECT_EQ does not leave the loop on failure, so the modifier is always released before the
    // next step.
    if (step.modifier) press_modifier(step.modifier, true);
    EXPECT_EQ(container.on_key_down(step.key), step.handled);
    if (step.modifier) press_modifier(step.modifier, false);
    EXPECT_EQ(container.focused_control(), step.focused);
  }
}

TEST_F(FocusTest, a_focused_control_that_takes_the_key_keeps_the_focus) {
  // handle_keys makes b consume keys. The container offers the key to the focused control first
  // and moves no focus when the control takes it.
  b.handle_keys = true;
  EXPECT_TRUE(container.on_key_down(key::TAB));
  EXPECT_EQ(container.focused_control(), &b);
  EXPECT_EQ(log_, (EventLog{"b key-down 18"}));
}

TEST_F(FocusTest, hiding_or_disabling_the_focused_control_moves_the_focus_on_from_it) {
  a.set_focus();
  ASSERT_EQ(container.focused_control(), &a);
  // Hiding logs "a active-" before "a focus-", and the focus goes to the candidate after a, which
  // is f.
  a.set_visible(false);
  EXPECT_EQ(container.focused_control(), &f);
  f.set_enabled(false);
  // f was last: the focus goes round to the first.
  EXPECT_EQ(container.focused_control(), &b);
  // With a hidden, f and c disabled, d hidden and e unwilling, b was the last candidate, so no
  // control keeps the focus.
  b.set_want_focus(false);
  EXPECT_EQ(container.focused_control(), nullptr);
  EXPECT_EQ(log_, (EventLog{"b focus-", "a focus+", "a active-", "a focus-", "f focus+", "f enabled-", "f focus-",
                            "b focus+", "b focus-"}));
}

TEST_F(FocusTest, showing_a_focusable_control_in_a_container_without_focus_focuses_it) {
  for (Probe* probe : {&a, &b, &f}) probe->set_visible(false);
  ASSERT_EQ(container.focused_control(), nullptr);
  // d takes the focus only because no control had it; its tab order plays no part here.
  d.set_visible(true);
  EXPECT_EQ(container.focused_control(), &d);
  // Not when another control has the focus already.
  b.set_visible(true);
  EXPECT_EQ(container.focused_control(), &d);
}

TEST_F(FocusTest, without_candidates_the_focus_is_cleared) {
  // Disabling the three candidates leaves none. After that, focus_next returns 0 and tab goes
  // unhandled.
  for (Probe* probe : {&a, &b, &f}) probe->set_enabled(false);
  EXPECT_EQ(container.focused_control(), nullptr);
  EXPECT_EQ(container.focus_next(true), 0);
  EXPECT_FALSE(container.on_key_down(key::TAB));
}

// ---- Pen ----

class PenTest : public ContainerTest {
 protected:
  // a spans x 0..20 and b spans 30..50 on the same row. Showing the container focuses a control,
  // so the log is cleared afterwards.
  void SetUp() override {
    a.set_design_rect({0, 0}, {20, 20});
    b.set_design_rect({30, 0}, {20, 20});
    container.show(true);
    log_.clear();
  }

  CodeContainer container{holder_, {100, 100}};
  Probe a{container, u"a", &log_};
  Probe b{container, u"b", &log_};
};

TEST_F(PenTest, a_release_outside_reaches_the_control_that_was_pressed) {
  // The first move makes a the control under the pointer, so it logs enter then move. The press
  // captures a, so the move over b and the release at 90,90 still go to a. Only the move after the
  // release works the target out again: a leave, b enter, b move.
  container.on_pointer_move({5, 5});
  container.on_pointer_down({5, 5}, 0);
  container.on_pointer_move({40, 5});
  container.on_pointer_up({90, 90}, 0);
  container.on_pointer_move({40, 5});
  EXPECT_EQ(log_, (EventLog{"a enter 5,5", "a move 5,5", "a down 5,5 0", "a move 40,5", "a up 90,90 0", "a leave 40,5",
                            "b enter 40,5", "b move 40,5"}));
  EXPECT_EQ(container.captured_control(), nullptr);
}

TEST_F(PenTest, the_capture_lasts_until_the_last_button_comes_up) {
  // The second press at 40,5 lies over b, yet it goes to the captured a. Releasing the first
  // button leaves the second one down, so the capture lasts until on_second_up.
  container.on_pointer_down({5, 5}, 1);
  container.on_second_down({40, 5}, 0);
  EXPECT_EQ(container.captured_control(), &a);
  container.on_pointer_up({41, 5}, 0);
  EXPECT_EQ(container.captured_control(), &a);
  container.on_pointer_move({42, 5});
  container.on_second_up({43, 5}, 0);
  EXPECT_EQ(container.captured_control(), nullptr);
  // The comparison starts at the second entry, leaving out the entry logged ahead of the first
  // press.
  EXPECT_EQ(EventLog(log_.begin() + 1, log_.end()),
            (EventLog{"a down 5,5 1", "a second-down 40,5 0", "a up 41,5 0", "a move 42,5", "a second-up 43,5 0"}));
}

TEST_F(PenTest, a_disabled_control_takes_neither_capture_nor_focus) {
  container.on_pointer_move({5, 5});
  // Disabling a while it is under the pointer moves the focus to b at once. The next move logs a's
  // leave, and the press and release at 6,6 reach no control.
  a.set_enabled(false);
  container.on_pointer_move({6, 6});
  container.on_pointer_down({6, 6}, 0);
  container.on_pointer_up({6, 6}, 0);
  EXPECT_EQ(log_, (EventLog{"a enter 5,5", "a move 5,5", "a enabled-", "a focus-", "b focus+", "a leave 6,6"}));
  EXPECT_EQ(container.captured_control(), nullptr);
  EXPECT_EQ(container.control_under_pointer(), nullptr);
  EXPECT_EQ(container.focused_control(), &b);
}

TEST_F(PenTest, disabling_the_container_releases_only_the_buttons_that_are_down) {
  // After the release at 7,7, only the context button is still held.
  container.on_pointer_down({5, 5}, 0);
  container.on_context_down({6, 6}, 0);
  container.on_pointer_up({7, 7}, 0);
  log_.clear();
  // Disabling notifies both children, then uses the last pointer position, 7,7, for the leave and
  // the context-up.
  container.set_enabled(false);
  // No first-button or second-button release appears: only the held context press ends.
  EXPECT_EQ(log_, (EventLog{"a enabled-", "b enabled-", "a leave 7,7", "a context-up 7,7 0"}));
  EXPECT_EQ(container.captured_control(), nullptr);
}

TEST_F(PenTest, a_control_that_goes_away_takes_the_capture_focus_and_pointer_with_it) {
  // Built on the heap so it can be destroyed mid-test while it holds the capture.
  auto gone = std::make_unique<Probe>(container, u"gone", &log_);
  gone->set_design_rect({60, 60}, {20, 20});
  container.on_pointer_down({65, 65}, 0);
  ASSERT_EQ(container.captured_control(), gone.get());
  // Destruction unregisters the control. The release and the move to 5,5 that follow show routing
  // going on normally, to a.
  gone.reset();
  EXPECT_EQ(container.captured_control(), nullptr);
  EXPECT_EQ(container.focused_control(), nullptr);
  EXPECT_EQ(container.control_under_pointer(), nullptr);
  container.on_pointer_up({65, 65}, 0);
  container.on_pointer_move({5, 5});
  EXPECT_EQ(log_.back(), "a move 5,5");
}

// ---- Needed size ----

class Grower final : public Probe {
 public:
  // Reports a design size larger than its designed rectangle, so the container sees a child that
  // needs more room.
  Grower(skinner::Container& container, liba::Point wanted) : Probe(container, u"grow", nullptr), wanted_(wanted) {}
  liba::Point get_design_size() override { return wanted_; }

 private:
  liba::Point wanted_;
};

TEST_F(ContainerTest, a_child_anchored_to_both_sides_that_needs_more_grows_the_needed_size) {
  CodeContainer container(holder_, {100, 80});
  Grower grower(container, {70, 50});
  grower.set_design_rect({0, 0}, {40, 30});
  // With MIN_SIDE anchors, the excess is ignored and the needed size is the container's designed
  // 100x80.
  EXPECT_EQ(container.get_needed_size(), (liba::Point{100, 80}));
  grower.set_anchors(AnchorMode::BOTH_SIDE, AnchorMode::MIN_SIDE);
  // BOTH_SIDE along x adds the excess 70-40=30: 100+30=130.
  EXPECT_EQ(container.get_needed_size(), (liba::Point{130, 80}));
  grower.set_anchors(AnchorMode::BOTH_SIDE, AnchorMode::BOTH_SIDE);
  // BOTH_SIDE along y adds 50-30=20: 80+20=100.
  EXPECT_EQ(container.get_needed_size(), (liba::Point{130, 100}));
}

// ---- Events through nested containers ----

class Spy final : public skinner::Listener {
 public:
  // Each handler records what reached it and returns true, so the raising control sees the event
  // as handled.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point&) override {
    senders.push_back(sender);
    return true;
  }
  bool on_focus_changed(skinner::Control* sender) override {
    senders.push_back(sender);
    return true;
  }
  bool on_command(const std::u16string& command) override {
    commands.push_back(command);
    return true;
  }
  std::vector<skinner::Control*> senders;
  std::vector<std::u16string> commands;
};

class ListenedContainer final : public skinner::Container {
 public:
  // A parentless code-mode container with an empty name that hands its events to the given
  // listener.
  ListenedContainer(skinner::Properties& properties, skinner::Listener* listener)
      : Container(nullptr, properties, u"", skinner::Mode::code, listener) {}
};

// A control holding a container of its own, as a panel does.
class Box final : public skinner::Control {
 public:
  Box(skinner::Container& container, std::u16string_view name, skinner::Properties& properties)
      : Control(container, name, skinner::Mode::code), inner(properties, this) {}
  // Exposes inner as the container held by this control.
  skinner::Container* get_child_container() override { return &inner; }
  ListenedContainer inner;
};

TEST_F(ContainerTest, events_raised_deep_inside_reach_the_top_with_their_sender_and_focus_news_stops_at_controls) {
  Spy spy;
  // The chain runs leaf, inner.inner, inner, outer.inner, outer, top, spy: two boxes lie between
  // the leaf and the listener.
  ListenedContainer top(holder_, &spy);
  Box outer(top, u"outer", holder_);
  Box inner(outer.inner, u"inner", holder_);
  Probe leaf(inner.inner, u"leaf", nullptr);
  // The click crosses both boxes and reaches the spy with leaf as its sender, not either box, and
  // the spy's true comes back to the leaf.
  EXPECT_TRUE(leaf.on_click_broadcast(&leaf, {1, 2}));
  EXPECT_TRUE(leaf.on_command(u"cmdGo"));
  EXPECT_EQ(spy.senders, (std::vector<skinner::Control*>{&leaf}));
  EXPECT_EQ(spy.commands, (std::vector<std::u16string>{u"cmdGo"}));
  // The control's own answer: not passed on.
  EXPECT_FALSE(leaf.on_focus_changed(&leaf));
  // A container without a listener answers nothing.
  CodeContainer alone(holder_, {10, 10});
  Probe lonely(alone, u"lonely", nullptr);
  // With no listener at the top, the event ends unanswered and false comes back.
  EXPECT_FALSE(lonely.on_click_broadcast(&lonely, {0, 0}));
}

// ---- Registration ----

TEST_F(ContainerTest, controls_without_id_may_repeat_and_are_found_by_id_only_when_named) {
  // Two controls with empty ids register side by side; only the named one can be looked up.
  CodeContainer container(holder_, {10, 10});
  Probe first(container, u"", nullptr);
  Probe second(container, u"", nullptr);
  Probe named(container, u"named", nullptr);
  EXPECT_EQ(container.children().size(), 3u);
  EXPECT_EQ(container.find_control(u"named"), &named);
  EXPECT_EQ(container.find_control(u"other"), nullptr);
}

TEST_F(ContainerTest, a_second_control_with_an_id_already_registered_ends_the_program) {
  // EXPECT_EXIT runs the block in a child process. Registering btnOk twice must end it with exit
  // code 3 and print exactly the fatal line naming Container::register_control.
  skin_test::FastDeathTests fast;
  EXPECT_EXIT(
      {
        CodeContainer container(holder_, {10, 10});
        Probe first(container, u"btnOk", nullptr);
        Probe second(container, u"btnOk", nullptr);
      },
      ::testing::ExitedWithCode(3),
      skin_test::literally(
          skin_test::fatal_line("Container::register_control", "control with id {btnOk} already exists in container")));
}

}  // namespace
