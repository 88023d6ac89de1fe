// The clock container: registration in z-order and drawing in that order, the child under
// the pen, pen routing with capture and the hot control, keys bound to controls, focus in
// tab order and activation, a duplicate id, panels and their inner containers, and reloads
// of the skin through the holder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock_ui/Container.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/ControlPanel.h"
#include "clock_ui/EngineKeys.h"
#include "clock_ui/RenderSurface.h"
#include "clock_ui/tests/FormTestSupport.h"

namespace {

using form_test::FormTest;
using form_test::Journal;
using form_test::ProbeControl;
using form_test::RecordingListener;
using skinner::Container;
using skinner::Control;
using skinner::Mode;

// Digit keys follow DIGIT_0, so this is the key the skins' Bind value "5" is expected to bind.
constexpr int kKey5 = skinner::engine_keys::DIGIT_0 + 5;
constexpr int kEnter = skinner::engine_keys::ENTER;

// Wraps a control's property sources in a control element with the given name.
std::string control(const std::string& name, const std::string& body) {
  return "<control name=\"" + name + "\">" + body + "</control>";
}

// A control's bounds as two points: Position and Size.
std::string rect(int x, int y, int width, int height) {
  return "<point name=\"Position\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\"/><point name=\"Size\" x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(height) + "\"/>";
}

std::string integer(const std::string& name, int value) {
  return "<integer name=\"" + name + "\" value=\"" + std::to_string(value) + "\"/>";
}

std::string text(const std::string& name, const std::string& value) {
  return "<string name=\"" + name + "\" value=\"" + value + "\"/>";
}

// Forms built by main_form belong to owner_, which writes state and click events to events_, while
// the probe controls write theirs to journal_.
class ContainerTest : public FormTest {
 protected:
  // A shown, active form of the skin's "Main" with the owner listening.
  std::unique_ptr<Container> main_form(const std::string& controls) {
    // The skin's Main form is 200 by 100 with an AnimationKind of "SCALE"; controls is placed
    // inside it.
    load_skin(R"(<form name="Main"><point name="Size" x="200" y="100"/>)" + text("AnimationKind", "SCALE") + controls +
              "</form>");
    auto form =
        std::make_unique<Container>(holder_, u"Main", Mode::named, &owner_, liba::Point{0, 0}, liba::Point{200, 100});
    // The form is shown but not made active; tests that need focus or pen capture activate it
    // themselves.
    form->set_shown(true);
    return form;
  }

  std::vector<std::string> child_ids(const Container& form) const {
    std::vector<std::string> ids;
    for (const Control* child : form.children()) ids.push_back(form_test::id_of(child));
    return ids;
  }

  // events_ is declared before owner_ so that it already exists when owner_ is built with a
  // reference to it.
  Journal events_;
  RecordingListener owner_{events_};
};

TEST_F(ContainerTest, a_form_reads_its_transition_and_design_size_and_a_nameless_one_reads_nothing) {
  auto form = main_form("");
  // The text "SCALE" read from the form maps to AnimationKind::SCALE.
  EXPECT_EQ(form->animation_kind(), skinner::AnimationKind::SCALE);
  EXPECT_EQ(form->design_size(), (liba::Point{200, 100}));
  EXPECT_EQ(form->size(), (liba::Point{200, 100}));
  EXPECT_FALSE(form->is_active());
  EXPECT_TRUE(form->is_enabled());

  // A container with an empty form name reads nothing: zero design size, no animation, and it
  // starts hidden.
  Container nameless(holder_, u"", Mode::named, nullptr, {0, 0}, {240, 320});
  EXPECT_EQ(nameless.design_size(), (liba::Point{0, 0}));
  EXPECT_EQ(nameless.animation_kind(), skinner::AnimationKind::NONE);
  EXPECT_FALSE(nameless.is_shown());
  // In code mode a form name missing from the skin also reads nothing, and construction goes on
  // without a report.
  Container in_code(holder_, u"Missing", Mode::code, nullptr, {0, 0}, {240, 320});
  EXPECT_EQ(in_code.design_size(), (liba::Point{0, 0}));
}

TEST_F(ContainerTest, children_stay_in_z_order_and_equal_orders_keep_registration_order) {
  // high has ZOrder 1 and the other two have none, so it is ordered after them though registered
  // first.
  auto form = main_form(control("high", rect(0, 0, 20, 20) + integer("ZOrder", 1)) +
                        control("low", rect(10, 0, 20, 20)) + control("twin", rect(20, 0, 20, 20)));
  ProbeControl high(*form, u"high", journal_, Mode::named, 0x0000FF);  // red
  ProbeControl low(*form, u"low", journal_, Mode::named, 0x00FF00);    // green
  ProbeControl twin(*form, u"twin", journal_, Mode::named, 0xFF0000);  // blue
  // children() is in drawing order, the last child being drawn on top.
  EXPECT_EQ(child_ids(*form), (std::vector<std::string>{"low", "twin", "high"}));

  // Later children cover earlier ones: high covers low, twin covers low.
  skinner::RenderSurface target;
  target.recreate(60, 20);
  form->draw(target, {0, 0});
  // At x 15 both low and high lie under the point and high is drawn last, so red wins; at x 25
  // twin, drawn after low, gives blue.
  EXPECT_EQ(form_test::pixel_at(target, 15, 5), 0xF800);
  EXPECT_EQ(form_test::pixel_at(target, 25, 5), 0x001F);
  // The container's origin is where its target position lies.
  form->set_rect({10, 0}, {200, 100});
  skinner::fill_rect(target, {0, 0}, {60, 20}, 0);
  // With the container at x 10 and drawn at target x 5, its child at form x 0 lands on target x 5,
  // and target x 4 stays clear.
  form->draw(target, {5, 0});
  EXPECT_EQ(form_test::pixel_at(target, 4, 5), 0);
  EXPECT_EQ(form_test::pixel_at(target, 5, 5), 0xF800);

  // A hidden child is not drawn.
  high.set_visible(false);
  skinner::fill_rect(target, {0, 0}, {60, 20}, 0);
  form->draw(target, {0, 0});
  // With high hidden, low's green shows at x 15.
  EXPECT_EQ(form_test::pixel_at(target, 15, 5), 0x07E0);

  // Setting high's order to 0 still leaves it after low and twin, though it was registered first.
  high.set_z_order(0);
  EXPECT_EQ(child_ids(*form), (std::vector<std::string>{"low", "twin", "high"}));
  // A negative order puts twin ahead of every other child.
  twin.set_z_order(-1);
  EXPECT_EQ(child_ids(*form), (std::vector<std::string>{"twin", "low", "high"}));
}

TEST_F(ContainerTest, the_child_at_a_point_is_the_topmost_visible_one) {
  auto form = main_form(control("under", rect(0, 0, 40, 40)) + control("over", rect(20, 20, 40, 40)));
  ProbeControl under(*form, u"under", journal_);
  ProbeControl over(*form, u"over", journal_);
  // over, registered later, is on top where the two overlap at 30, 30.
  EXPECT_EQ(form->child_at({30, 30}), &over);
  EXPECT_EQ(form->child_at({10, 10}), &under);
  EXPECT_EQ(form->child_at({70, 70}), nullptr);
  over.set_visible(false);
  EXPECT_EQ(form->child_at({30, 30}), &under);
  // A hidden container reports no child anywhere.
  form->set_shown(false);
  EXPECT_EQ(form->child_at({30, 30}), nullptr);
}

TEST_F(ContainerTest, the_pen_is_routed_to_the_hot_child_and_held_by_the_captured_one) {
  auto form = main_form(control("a", rect(10, 10, 40, 20)) + control("b", rect(60, 10, 40, 20)));
  ProbeControl a(*form, u"a", journal_);
  ProbeControl b(*form, u"b", journal_);
  // The form is made active so that a pen down can move the focus from a to b.
  form->set_active(true);
  form->set_focused_control(&a);
  journal_.clear();

  // Clears the journal, runs one action and checks exactly what the probes recorded for it.
  const auto step = [&](const char* what, auto action, const Journal& expected) {
    SCOPED_TRACE(what);
    journal_.clear();
    action();
    EXPECT_EQ(journal_, expected);
  };
  step("over a", [&] { form->on_pen_move({20, 15, 0}); }, {"a enter 20 15 0", "a move 20 15 0"});
  // Moving from a to b gives a its leave before b gets its enter and move.
  step("over b", [&] { form->on_pen_move({70, 15, 0}); }, {"a leave 70 15 0", "b enter 70 15 0", "b move 70 15 0"});
  // The pen down moves the focus to b before b sees the down, and b captures the pen.
  step("down on b", [&] { form->on_pen_down({70, 15, 0}); }, {"a focus-lost", "b focus-gained", "b down 70 15 0"});
  EXPECT_EQ(form->captured_control(), &b);
  // While b holds the capture it receives the move though the pen is over a, and a gets no enter.
  step("captured b follows the pen over a", [&] { form->on_pen_move({20, 15, 0}); }, {"b move 20 15 0"});
  // The third field is the button; a second button going down goes to the captured control.
  step("second button", [&] { form->on_pen_down({20, 15, 1}); }, {"b down 20 15 1"});
  // Capture lasts until every button that went down is up again.
  step("first button up: still captured", [&] { form->on_pen_up({20, 15, 0}); }, {"b up 20 15 0 enabled"});
  EXPECT_EQ(form->captured_control(), &b);
  step("other event to the captured", [&] { form->on_pen_other({20, 15, 2}); }, {"b other 20 15 2"});
  step("last button up", [&] { form->on_pen_up({20, 15, 1}); }, {"b up 20 15 1 enabled"});
  EXPECT_EQ(form->captured_control(), nullptr);
  // Once the capture ends, hot tracking resumes: b leaves and a enters.
  step("free again", [&] { form->on_pen_move({21, 15, 0}); }, {"b leave 21 15 0", "a enter 21 15 0", "a move 21 15 0"});
  // An other event without capture goes to the control under the pen, b, rather than to the hot a.
  step("other event to the one under the pen", [&] { form->on_pen_other({70, 15, 2}); }, {"b other 70 15 2"});
  // A pen up with nothing captured goes to no control.
  step("up without capture", [&] { form->on_pen_up({21, 15, 0}); }, {});
  step("down on nothing", [&] { form->on_pen_down({150, 80, 0}); }, {});
  EXPECT_EQ(form->captured_control(), nullptr);

  // A disabled a takes no down, no move and no hot status.
  a.set_enabled(false);
  step("a disabled child is neither captured nor hot",
       [&] {
         form->on_pen_down({20, 15, 0});
         form->on_pen_move({22, 15, 0});
       },
       {});
  EXPECT_EQ(form->captured_control(), nullptr);
  EXPECT_EQ(form->hot_control(), nullptr);
}

TEST_F(ContainerTest, ending_a_press_from_outside_releases_the_button_without_a_click) {
  struct Case {
    const char* name;
    void (*end)(Container&);
  };
  const std::vector<Case> cases = {
      {"container disabled", [](Container& form) { form.set_enabled(false); }},
      {"capture lost", [](Container& form) { form.on_capture_lost(); }},
  };
  // A real button stands in for the probe so that press state and clicks reach the owner.
  auto form = main_form(control("btn", rect(10, 10, 40, 20)));
  skinner::ControlButton button(*form, u"btn", Mode::named);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form is enabled again before each case, since the first case disables it.
    form->set_enabled(true);
    events_.clear();
    form->on_pen_down({20, 15, 0});
    ASSERT_TRUE(button.is_pressed());
    c.end(*form);
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(form->captured_control(), nullptr);
    // The press and its release each send one state event, and no click follows.
    EXPECT_EQ(events_, (Journal{"state btn", "state btn"}));
    // The pen's own release then reaches nobody.
    form->on_pen_up({20, 15, 0});
    // After the press has ended, the pen's own up reaches nobody and adds no event.
    EXPECT_EQ(events_.size(), 2u);
  }
  // After the last case, the loss of capture, the button stays hot because the pen is still over
  // it.
  EXPECT_EQ(form->hot_control(), &button);  // the capture loss keeps the pen over it
  form->set_enabled(false);
  EXPECT_EQ(form->hot_control(), nullptr);
}

TEST_F(ContainerTest, a_key_goes_to_the_control_bound_to_it_as_enter_else_to_the_focused_one) {
  // bound carries Bind "5"; focused and plain have no binding.
  auto form = main_form(control("focused", "") + control("bound", text("Bind", "5")) + control("plain", ""));
  ProbeControl focused(*form, u"focused", journal_);
  ProbeControl bound(*form, u"bound", journal_);
  ProbeControl plain(*form, u"plain", journal_);
  // A control without Bind reports key 0.
  ASSERT_EQ(plain.bound_key(), 0);
  form->set_focused_control(&focused);

  struct Case {
    const char* name;
    void (*prepare)(ProbeControl& bound);
    int key;
    Journal expected;
  };
  // A bound control receives its key as the Enter key, as the recorded 9 shows; unbound keys,
  // including 0, reach the focused control unchanged.
  const std::vector<Case> cases = {
      {"bound key", [](ProbeControl&) {}, kKey5, {"bound key-down 9", "bound key-up 9"}},
      {"key None is bound to nothing", [](ProbeControl&) {}, 0, {"focused key-down 0", "focused key-up 0"}},
      {"unbound key", [](ProbeControl&) {}, kEnter, {"focused key-down 9", "focused key-up 9"}},
      {"bound but hidden",
       [](ProbeControl& c) { c.set_visible(false); },
       kKey5,
       {"focused key-down 51", "focused key-up 51"}},
      {"bound but disabled",
       [](ProbeControl& c) { c.set_enabled(false); },
       kKey5,
       {"focused key-down 51", "focused key-up 51"}},
      {"bound but unfocusable",
       [](ProbeControl& c) { c.set_focusable(false); },
       kKey5,
       {"focused key-down 51", "focused key-up 51"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // bound is made visible, enabled and focusable, and focused gets the focus back, before each
    // case's own change.
    bound.set_visible(true);
    bound.set_enabled(true);
    bound.set_focusable(true);
    form->set_focused_control(&focused);
    c.prepare(bound);
    journal_.clear();
    EXPECT_TRUE(form->on_key_down(c.key));
    EXPECT_TRUE(form->on_key_up(c.key));
    EXPECT_EQ(journal_, c.expected);
  }

  // The answer is the receiver's; without a focused control nothing takes the key.
  bound.set_focusable(true);
  // With handles cleared, the bound control refuses the key and on_key_down returns false.
  bound.handles = false;
  EXPECT_FALSE(form->on_key_down(kKey5));
  // With no focused control, keys and characters are unhandled and no probe records anything.
  form->set_focused_control(nullptr);
  journal_.clear();
  EXPECT_FALSE(form->on_key_down(0));
  EXPECT_FALSE(form->on_char(u"x"));
  EXPECT_TRUE(journal_.empty());
  form->set_focused_control(&plain);
  EXPECT_TRUE(form->on_char(u"x"));
  EXPECT_EQ(journal_, (Journal{"plain char x"}));
}

TEST_F(ContainerTest, a_bound_button_is_clicked_by_its_key_while_another_control_has_the_focus) {
  auto form = main_form(control("focused", "") + control("btn", rect(10, 10, 40, 20) + text("Bind", "5")));
  ProbeControl focused(*form, u"focused", journal_);
  skinner::ControlButton button(*form, u"btn", Mode::named);
  form->set_active(true);
  form->set_focused_control(&focused);
  journal_.clear();
  // The bound button is pressed and released by its key without taking the focus.
  EXPECT_TRUE(form->on_key_down(kKey5));
  EXPECT_TRUE(form->on_key_up(kKey5));
  // A key click is reported at the button's centre: 10 + 40 / 2 = 30 and 10 + 20 / 2 = 20.
  EXPECT_EQ(events_, (Journal{"state btn", "state btn", "click btn 30 20"}));
  EXPECT_EQ(journal_, (Journal{}));
  EXPECT_EQ(form->focused_control(), &focused);
}

TEST_F(ContainerTest, the_focus_moves_in_tab_order_and_wraps_both_ways) {
  auto form = main_form(control("t2", integer("TabOrder", 2)) + control("t1", integer("TabOrder", 1)) +
                        control("t3", integer("TabOrder", 3)) + control("hidden", "") + control("off", "") +
                        control("still", "") + control("t1b", integer("TabOrder", 1)));
  ProbeControl t2(*form, u"t2", journal_);
  ProbeControl t1(*form, u"t1", journal_);
  ProbeControl t3(*form, u"t3", journal_);
  ProbeControl hidden(*form, u"hidden", journal_);
  ProbeControl off(*form, u"off", journal_);
  ProbeControl still(*form, u"still", journal_);
  ProbeControl t1b(*form, u"t1b", journal_);
  // These three are hidden, disabled and unfocusable, so the tab cycle skips them.
  hidden.set_visible(false);
  off.set_enabled(false);
  still.set_focusable(false);

  struct Case {
    Control* from;
    bool forward;
    Control* to;
  };
  // The cycle is t1, t1b, t2, t3: equal tab orders keep registration order, and it wraps at both
  // ends; no focus, or a start outside the cycle, goes to the first or the last.
  const std::vector<Case> cases = {
      {&t3, true, &t1},   {&t1, true, &t1b},    {&t1b, true, &t2},     {&t2, true, &t3},    {&t1, false, &t3},
      {&t2, false, &t1b}, {nullptr, true, &t1}, {nullptr, false, &t3}, {&still, true, &t1}, {&hidden, false, &t3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(form_test::id_of(c.from) + (c.forward ? " forward" : " backward"));
    form->set_focused_control(c.from);
    form->focus_next(c.forward);
    EXPECT_EQ(form->focused_control(), c.to);
  }

  // With nothing focusable the focus becomes null, even when starting from a control.
  for (ProbeControl* candidate : {&t1, &t2, &t3, &t1b}) candidate->set_focusable(false);
  form->set_focused_control(&still);
  form->focus_next(true);
  EXPECT_EQ(form->focused_control(), nullptr);
}

TEST_F(ContainerTest, activation_focuses_the_first_in_tab_order_and_tells_the_focus_once) {
  auto form = main_form(control("b", integer("TabOrder", 2)) + control("a", integer("TabOrder", 1)));
  ProbeControl b(*form, u"b", journal_);
  ProbeControl a(*form, u"a", journal_);
  journal_.clear();
  // Activation gives the focus to the lowest tab order, a, and tells it once.
  form->set_active(true);
  EXPECT_EQ(form->focused_control(), &a);
  EXPECT_TRUE(form->is_focused(&a));
  EXPECT_EQ(journal_, (Journal{"a focus-gained"}));

  journal_.clear();
  form->set_active(false);
  // The second deactivation sends nothing; the focus stays on a, but a is no longer focused.
  form->set_active(false);
  EXPECT_EQ(journal_, (Journal{"a focus-lost"}));
  EXPECT_EQ(form->focused_control(), &a);
  EXPECT_FALSE(form->is_focused(&a));

  // While inactive the focus moves silently, and activation tells the one it rests on.
  journal_.clear();
  // While inactive, setting the focus sends no event, and activation later tells b.
  form->set_focused_control(&b);
  EXPECT_TRUE(journal_.empty());
  form->set_active(true);
  EXPECT_EQ(journal_, (Journal{"b focus-gained"}));
}

TEST_F(ContainerTest, a_repeated_id_ends_the_program_and_empty_ids_repeat_freely) {
  auto form = main_form("");
  // Controls made in code mode register without reading the skin, so these names need no entry in
  // the form.
  ProbeControl first(*form, u"a", journal_, Mode::code);
  ProbeControl nameless_1(*form, u"", journal_, Mode::code);
  ProbeControl nameless_2(*form, u"", journal_, Mode::code);
  ProbeControl by_kind(*form, u"kindless", journal_, Mode::code);
  EXPECT_EQ(form->children().size(), 4u);
  // Only a non-empty id that is already registered ends the program, with this report.
  EXPECT_DEATH(ProbeControl(*form, u"a", journal_, Mode::code),
               "Container::register_control @ control with id \\{a\\} already exists in container");
}

class PanelTest : public ContainerTest {
 protected:
  void SetUp() override {
    // The panel takes its inside from Template, bare has no template, and Template's button is
    // bound to key 5.
    load_skin(R"(<form name="Outer"><point name="Size" x="240" y="320"/>)" +
              control("panel", rect(20, 40, 100, 60) + text("FormTemplate", "Template") +
                                   R"(<picture name="Background" ref="tile" rect="0 0 2 2"/>)") +
              control("bare", rect(0, 200, 50, 50) + R"(<picture name="Background" ref="tile" rect="0 0 3 3"/>)") +
              control("other", rect(150, 0, 20, 20)) +
              R"(</form><form name="Template"><point name="Size" x="100" y="60"/>
                   <picture name="Background" ref="tile" rect="0 0 4 4"/>)" +
              control("btn", rect(10, 10, 30, 20) + text("Bind", "5")) + "</form>");
  }
};

TEST_F(PanelTest, a_panel_builds_its_inner_container_from_the_template_over_its_rectangle) {
  Container outer(holder_, u"Outer", Mode::named, &owner_, {0, 0}, {240, 320});
  // Building a panel also builds its inner container from the panel's FormTemplate over the
  // panel's rectangle.
  skinner::ControlPanel panel(outer, u"panel", Mode::named);
  skinner::ControlPanel bare(outer, u"bare", Mode::named);
  skinner::ControlButton button(panel.inner(), u"btn", Mode::named);
  EXPECT_EQ(panel.get_child_container(), &panel.inner());
  EXPECT_EQ(panel.inner().form_name(), u"Template");
  EXPECT_EQ(panel.inner().origin(), (liba::Point{20, 40}));
  EXPECT_EQ(panel.inner().size(), (liba::Point{100, 60}));
  EXPECT_EQ(panel.inner().owner(), &panel);
  // Template's button at 10, 10 sits inside the panel at 20, 40, giving 30, 50 on the outer form.
  EXPECT_EQ(button.position(), (liba::Point{30, 50}));
  // The template's background wins over the panel's own; without a template the panel's.
  EXPECT_EQ(panel.background().outer_bottom_right.x, 4);
  EXPECT_EQ(bare.background().outer_bottom_right.x, 3);
  EXPECT_EQ(bare.inner().form_name(), u"");
  EXPECT_EQ(bare.inner().design_size(), (liba::Point{0, 0}));

  // Moving the panel moves its inside.
  panel.set_rect({30, 40}, {100, 60});
  EXPECT_EQ(button.position(), (liba::Point{40, 50}));
}

TEST_F(PanelTest, the_inner_container_is_shown_enabled_and_active_as_the_panel_is) {
  Container outer(holder_, u"Outer", Mode::named, &owner_, {0, 0}, {240, 320});
  skinner::ControlPanel panel(outer, u"panel", Mode::named);
  ProbeControl other(outer, u"other", journal_);
  skinner::ControlButton button(panel.inner(), u"btn", Mode::named);
  // The inner container is shown only once the outer form is shown and the panel is visible.
  EXPECT_FALSE(panel.inner().is_shown());
  outer.set_shown(true);
  EXPECT_TRUE(panel.inner().is_shown());
  EXPECT_TRUE(button.is_visible());
  panel.set_visible(false);
  EXPECT_FALSE(panel.inner().is_shown());
  panel.set_visible(true);

  outer.set_active(true);
  outer.set_focused_control(&other);
  EXPECT_FALSE(panel.inner().is_active());
  // Giving the panel the focus activates its inner container, whose first control takes the focus;
  // focusing another control deactivates it.
  panel.set_focus();
  EXPECT_TRUE(panel.inner().is_active());
  EXPECT_TRUE(button.is_focused());
  other.set_focus();
  EXPECT_FALSE(panel.inner().is_active());

  // Disabling the panel disables the controls inside it.
  panel.set_enabled(false);
  EXPECT_FALSE(button.is_enabled());
  panel.set_enabled(true);
  EXPECT_TRUE(button.is_enabled());
}

TEST_F(PanelTest, a_click_inside_a_panel_reaches_the_form_owner_with_the_inner_control_as_sender) {
  Container outer(holder_, u"Outer", Mode::named, &owner_, {0, 0}, {240, 320});
  outer.set_shown(true);
  skinner::ControlPanel panel(outer, u"panel", Mode::named);
  skinner::ControlButton button(panel.inner(), u"btn", Mode::named);
  // 35, 55 lies within the button's outer bounds of 30 to 60 and 50 to 70, so the button becomes
  // the inner container's hot control.
  outer.on_pen_move({35, 55, 0});
  EXPECT_EQ(panel.inner().hot_control(), &button);
  outer.on_pen_down({35, 55, 0});
  outer.on_pen_up({36, 56, 0});
  // The click is reported at the pen's up point in outer coordinates, 36, 56.
  EXPECT_EQ(events_, (Journal{"state btn", "state btn", "click btn 36 56"}));
  // Leaving the panel leaves the button.
  outer.on_pen_move({200, 200, 0});
  EXPECT_EQ(panel.inner().hot_control(), nullptr);
}

TEST_F(PanelTest, ending_a_press_inside_a_panel_from_outside_releases_the_button_without_a_click) {
  struct Case {
    const char* name;
    void (*end)(Container& outer, skinner::ControlPanel& panel);
  };
  const std::vector<Case> cases = {
      {"form disabled", [](Container& outer, skinner::ControlPanel&) { outer.set_enabled(false); }},
      {"panel disabled", [](Container&, skinner::ControlPanel& panel) { panel.set_enabled(false); }},
      {"panel hidden", [](Container&, skinner::ControlPanel& panel) { panel.set_visible(false); }},
      {"capture lost", [](Container& outer, skinner::ControlPanel&) { outer.on_capture_lost(); }},
  };
  Container outer(holder_, u"Outer", Mode::named, &owner_, {0, 0}, {240, 320});
  outer.set_shown(true);
  skinner::ControlPanel panel(outer, u"panel", Mode::named);
  skinner::ControlButton button(panel.inner(), u"btn", Mode::named);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the form and panel enabled and the panel visible, since some cases
    // change them.
    outer.set_enabled(true);
    panel.set_enabled(true);
    panel.set_visible(true);
    events_.clear();
    outer.on_pen_down({35, 55, 0});
    ASSERT_TRUE(button.is_pressed());
    c.end(outer, panel);
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(outer.captured_control(), nullptr);
    // The press must end in both containers, so that neither keeps a capture.
    EXPECT_EQ(panel.inner().captured_control(), nullptr);
    EXPECT_EQ(events_, (Journal{"state btn", "state btn"}));
    outer.on_pen_up({35, 55, 0});
    EXPECT_EQ(events_.size(), 2u);
  }
}

TEST_F(PanelTest, keys_reach_the_inner_container_first_and_are_unhandled_when_it_does_not_take_them) {
  Container outer(holder_, u"Outer", Mode::named, &owner_, {0, 0}, {240, 320});
  outer.set_shown(true);
  skinner::ControlPanel panel(outer, u"panel", Mode::named);
  skinner::ControlButton button(panel.inner(), u"btn", Mode::named);
  outer.set_active(true);
  // Focusing the panel activates the inner container, whose button then takes its bound key.
  panel.set_focus();
  events_.clear();
  EXPECT_TRUE(outer.on_key_down(kKey5));
  EXPECT_TRUE(outer.on_key_up(kKey5));
  // The button's centre on the outer form is 30 + 30 / 2 = 45 and 50 + 20 / 2 = 60.
  EXPECT_EQ(events_, (Journal{"state btn", "state btn", "click btn 45 60"}));
  // A key and a character that the inner container does not take are unhandled by the outer form
  // as well.
  EXPECT_FALSE(outer.on_key_down(skinner::engine_keys::SPACE));
  EXPECT_FALSE(outer.on_char(u"x"));
}

TEST_F(PanelTest, a_skin_reload_rereads_every_container_keeping_children_and_remaking_automatic_controls) {
  Container outer(holder_, u"Outer", Mode::named, &owner_, {0, 0}, {240, 320});
  outer.set_shown(true);
  skinner::ControlPanel panel(outer, u"panel", Mode::named);
  ProbeControl other(outer, u"other", journal_);
  skinner::ControlButton button(panel.inner(), u"btn", Mode::named);
  // The first skin lists no automatic controls.
  EXPECT_TRUE(outer.auto_controls().empty());

  // The new skin moves "other" and the template's button, and lists two automatic buttons.
  write_skin(R"(<form name="Outer"><point name="Size" x="240" y="320"/>)" +
             control("panel", rect(20, 40, 100, 60) + text("FormTemplate", "Template")) +
             control("other", rect(160, 5, 20, 20)) + control("auto1", rect(0, 300, 20, 20)) +
             control("auto2", rect(30, 300, 20, 20)) +
             R"(<auto name="auto1" class="Auto.Button"/><auto name="auto2" class="Auto.Button"/>
                </form><form name="Template"><point name="Size" x="100" y="60"/>)" +
             control("btn", rect(5, 5, 30, 20)) + "</form>");
  // Loading through the holder makes every container reread the skin.
  holder_.load(u"\\Skins\\English.lng", form_test::kSkinPath, {240, 320, 96});
  EXPECT_EQ(other.position(), (liba::Point{160, 5}));
  // The new template puts the button at 5, 5, giving 25, 45 in the panel at 20, 40, and drops its
  // Bind, so the bound key becomes 0.
  EXPECT_EQ(button.position(), (liba::Point{25, 45}));
  EXPECT_EQ(button.bound_key(), 0);
  ASSERT_EQ(outer.auto_controls().size(), 2u);
  EXPECT_EQ(outer.auto_controls()[1]->id(), u"auto2");
  EXPECT_EQ(outer.auto_controls()[1]->position(), (liba::Point{30, 300}));
  // Automatic controls are registered after the existing children, in the skin's order.
  EXPECT_EQ(child_ids(outer), (std::vector<std::string>{"panel", "other", "auto1", "auto2"}));
  EXPECT_EQ(child_ids(panel.inner()), (std::vector<std::string>{"btn"}));

  // Reloading again makes them afresh, never twice.
  outer.reload_skin();
  EXPECT_EQ(child_ids(outer), (std::vector<std::string>{"panel", "other", "auto1", "auto2"}));
}

}  // namespace
