// The control base: where its properties are read, the common properties, the report of a
// property the engine no longer takes, the named-value tables, the dirty rectangle of a
// move or a hide, and timers on the virtual clock.
#include <gtest/gtest.h>

#include "skin/tests/FormTestSupport.h"

namespace {

using form_test::EventLog;
using form_test::Probe;
using form_test::Rect;
using skinner::AnchorMode;
using skinner::Mode;

// named sets every common property; bad and quiet carry Wisible; flavoured carries an unsupported
// string; square has a plain rectangle for the dirty tests. The kind KindProbe has its own
// Position and Mark.
const char kSkin[] = R"(<skin devices="SP">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <form name="FormControls">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="4"/>
    <control name="named">
      <point name="Position" x="10" y="20"/>
      <point name="Size" x="30" y="40"/>
      <string name="AnchorX" value="MAX_SIDE"/>
      <string name="AnchorY" value="center"/>
      <integer name="TabOrder" value="7"/>
      <integer name="ZOrder" value="3"/>
      <string name="Cursor" value="HAND"/>
      <integer name="Mark" value="1"/>
    </control>
    <control name="bad">
      <point name="Size" x="10" y="10"/>
      <integer name="TabOrder" value="1"/>
      <integer name="Wisible" value="1"/>
    </control>
    <control name="quiet"><integer name="Wisible" value="199901"/></control>
    <control name="flavoured"><string name="Flavour" value="x"/></control>
    <control name="square">
      <point name="Position" x="50" y="60"/>
      <point name="Size" x="10" y="10"/>
    </control>
  </form>
  <kind name="KindProbe">
    <point name="Position" x="1" y="2"/>
    <integer name="Mark" value="2"/>
  </kind>
</skin>
)";

// "Wisible" in the source is "Visible" in the skin: the compiler refuses the real name.
const std::map<std::u16string, std::u16string> kRenames = {{u"Wisible", u"Visible"}};

class ControlTest : public form_test::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    // The device log is switched on, so log_text holds the unsupported-property reports the tests
    // look for.
    device_.set_log(true);
    load_skin(kSkin, kRenames);
  }
};

TEST_F(ControlTest, a_named_control_reads_its_form_a_kind_reads_the_kind_and_code_reads_nothing) {
  form_test::TestForm& form = this->form(u"FormControls");
  // Mode::named reads every value from the control named "named" inside FormControls.
  Probe named(form, u"named", nullptr, Mode::named);
  EXPECT_EQ(named.design_position(), (liba::Point{10, 20}));
  EXPECT_EQ(named.design_size(), (liba::Point{30, 40}));
  EXPECT_EQ(named.anchor_x(), AnchorMode::MAX_SIDE);
  // Anchor words are matched exactly: "center" is no anchor.
  EXPECT_EQ(named.anchor_y(), AnchorMode::MIN_SIDE);
  EXPECT_EQ(named.tab_order(), 7);
  EXPECT_EQ(named.z_order(), 3);
  // The HAND cursor word yields a non-empty cursor, while a code control's cursor stays empty.
  EXPECT_FALSE(named.get_cursor().empty());
  EXPECT_EQ(named.get_int_property(u"Mark", 0), 1);

  // Mode::kind takes the name as a kind: values come from the kind element, and the id stays
  // empty.
  Probe kind(form, u"KindProbe", nullptr, Mode::kind);
  EXPECT_EQ(kind.id(), u"");
  EXPECT_EQ(kind.kind(), u"KindProbe");
  EXPECT_EQ(kind.design_position(), (liba::Point{1, 2}));
  EXPECT_EQ(kind.get_int_property(u"Mark", 0), 2);

  // The query counter is saved so the test can show that building a code-mode probe makes no store
  // queries.
  const auto queries = holder_->store().counters().queries;
  Probe code(form, u"notInTheSkin", nullptr, Mode::code);
  EXPECT_EQ(holder_->store().counters().queries, queries);
  EXPECT_TRUE(code.get_cursor().empty());
  EXPECT_EQ(code.anchor_x(), AnchorMode::MIN_SIDE);
  EXPECT_EQ(code.design_position(), (liba::Point{0, 0}));
  EXPECT_EQ(code.design_size(), (liba::Point{0, 0}));
  // With nothing read, a code control keeps the defaults: MIN_SIDE anchors, a zero rectangle, and
  // visible, enabled and wanting focus.
  EXPECT_TRUE(code.own_visible() && code.own_enabled() && code.own_want_focus());
}

TEST_F(ControlTest, code_made_controls_need_no_skin_at_all) {
  skinner::Properties empty;
  // Even a Properties never given a skin serves a code control, with zero queries.
  form_test::CodeContainer container(empty, {10, 10});
  Probe code(container, u"x", nullptr);
  EXPECT_EQ(empty.store().counters().queries, 0u);
  EXPECT_TRUE(code.is_visible());
}

TEST_F(ControlTest, a_property_the_engine_no_longer_takes_is_logged_at_once_and_shown_once_after_the_form_is_built) {
  form_test::TestForm& form = this->form(u"FormControls");
  // Building bad logs its report right away, naming the property by its skin name, Visible.
  Probe bad(form, u"bad", nullptr, Mode::named);
  Probe quiet(form, u"quiet", nullptr, Mode::named);
  Probe flavoured(form, u"flavoured", nullptr, Mode::named);
  // An unsupported string key that holds a value is reported like a count property, under "String
  // Property".
  flavoured.check_unsupported_string(u"Flavour");
  // The sentinel value itself is never reported; a string key that is absent neither.
  flavoured.check_unsupported_string(u"Absent");

  const std::string visible = "Form {FormControls}\nControl {bad}\nCount Property {Visible}\n";
  const std::string flavour = "Form {FormControls}\nControl {flavoured}\nString Property {Flavour}\n";
  const std::string log = device_.log_text();
  EXPECT_NE(log.find("Unsupported: " + visible), std::string::npos) << log;
  EXPECT_NE(log.find("Unsupported: " + flavour), std::string::npos) << log;
  // quiet's value is one that is never reported, so no line names it.
  EXPECT_EQ(log.find("Control {quiet}"), std::string::npos);
  // The value is not taken: the control stays visible.
  EXPECT_TRUE(bad.is_visible());

  // Message boxes wait for the pump: none before it, then one per report, owned by the form's
  // window with an OK button, and none more on the next pump.
  EXPECT_TRUE(platform::shell::testing::shown_message_boxes().empty());
  form_test::pump();
  const auto boxes = platform::shell::testing::shown_message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, form.hwnd());
  EXPECT_EQ(boxes[0].caption, u"Unsupported");
  EXPECT_EQ(form_test::narrow(boxes[0].text), visible);
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(form_test::narrow(boxes[1].text), flavour);
  form_test::pump();
  EXPECT_EQ(platform::shell::testing::shown_message_boxes().size(), 2u);
}

TEST_F(ControlTest, a_reload_reports_again_but_each_load_reports_once) {
  form_test::TestForm& form = this->form(u"FormControls");
  Probe bad(form, u"bad", nullptr, Mode::named);
  form_test::pump();
  ASSERT_EQ(platform::shell::testing::shown_message_boxes().size(), 1u);
  // A language change reloads the form, which reports the property again, in one more box.
  holder_->notify_language_changed();
  form_test::pump();
  EXPECT_EQ(platform::shell::testing::shown_message_boxes().size(), 2u);
}

TEST(NamedValues, skin_words_are_matched_exactly_and_anything_else_keeps_the_default) {
  struct Case {
    std::span<const skinner::NamedValue> table;
    std::u16string_view text;
    int expected;
  };
  const Case cases[] = {
      {skinner::anchor_names(), u"MIN_SIDE", 0},
      {skinner::anchor_names(), u"BOTH_SIDE", 1},
      {skinner::anchor_names(), u"MAX_SIDE", 2},
      {skinner::anchor_names(), u"RATIO", 3},
      {skinner::anchor_names(), u"CENTER", 4},
      {skinner::anchor_names(), u"center", -1},
      {skinner::anchor_names(), u"", -1},
      {skinner::anchor_names(), u"CENTER ", -1},
      {skinner::horizontal_alignment_names(), u"LEFT", 0},
      {skinner::horizontal_alignment_names(), u"CENTER", 1},
      {skinner::horizontal_alignment_names(), u"RIGHT", 2},
      {skinner::horizontal_alignment_names(), u"VCENTER", -1},
      {skinner::vertical_alignment_names(), u"TOP", 0},
      {skinner::vertical_alignment_names(), u"VCENTER", 1},
      {skinner::vertical_alignment_names(), u"BOTTOM", 2},
      {skinner::vertical_alignment_names(), u"CENTER", -1},
      {skinner::hit_zone_names(), u"NOTHING", 0},
      {skinner::hit_zone_names(), u"CAPTION", 1},
      {skinner::hit_zone_names(), u"BUTTON_CLOSE", 10},
      {skinner::hit_zone_names(), u"BUTTON_OK", 14},
      {skinner::hit_zone_names(), u"BUTTON_NO_MENU", 17},
      {skinner::hit_zone_names(), u"BUTTON_NO", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(form_test::narrow(c.text));
    // parse_named_value returns the value of the entry that matches exactly, else the given
    // default of -1. Case, a trailing space or a word from another table all fall back. Values
    // need not be consecutive: BUTTON_CLOSE is 10.
    EXPECT_EQ(skinner::parse_named_value(c.table, c.text, -1), c.expected);
  }
  EXPECT_EQ(skinner::hit_zone_names().size(), 18u);
}

// ---- The dirty rectangle ----

class DirtyTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form_ = &form(u"FormControls");
    square_ = std::make_unique<Probe>(*form_, u"square", nullptr, Mode::named);
    // The pump paints the form and clears its dirty rectangle, so every test starts from all
    // zeros.
    form_test::pump();
    ASSERT_EQ(dirty(), (Rect{0, 0, 0, 0}));
  }
  void TearDown() override {
    // The probe is destroyed before ControlTest::TearDown runs, not later with the fixture's
    // members.
    square_.reset();
    ControlTest::TearDown();
  }
  // Reads the form window's dirty rectangle as position and size; all zeros means nothing to
  // repaint.
  Rect dirty() const {
    const skinner::FormImpl& window = form_->window();
    return {window.dirty_position().x, window.dirty_position().y, window.dirty_size().x, window.dirty_size().y};
  }

  form_test::TestForm* form_ = nullptr;
  std::unique_ptr<Probe> square_;
};

TEST_F(DirtyTest, an_unchanged_rectangle_repaints_nothing_and_a_move_repaints_old_and_new) {
  square_->set_rect({50, 60}, {10, 10});
  EXPECT_EQ(dirty(), (Rect{0, 0, 0, 0}));
  square_->set_rect({70, 65}, {10, 10});
  // Moving from 50,60 to 70,65 at 10x10 dirties the union of both: x 50..80 and y 60..75, which is
  // 30x15.
  EXPECT_EQ(dirty(), (Rect{50, 60, 30, 15}));
  // apply_rect on an unchanged rectangle adds nothing to the dirty area.
  square_->apply_rect();
  EXPECT_EQ(dirty(), (Rect{50, 60, 30, 15}));
}

TEST_F(DirtyTest, hiding_a_control_repaints_where_it_was_and_a_hidden_control_repaints_nothing) {
  square_->set_visible(false);
  // Hiding dirties the rectangle the control had.
  EXPECT_EQ(dirty(), (Rect{50, 60, 10, 10}));
  form_test::pump();
  // While the control is hidden, neither set_rect nor invalidate marks anything dirty.
  square_->set_rect({0, 0}, {5, 5});
  square_->invalidate();
  EXPECT_EQ(dirty(), (Rect{0, 0, 0, 0}));
  square_->set_visible(true);
  // Showing dirties only the new rectangle; the old area was cleared by the pump.
  EXPECT_EQ(dirty(), (Rect{0, 0, 5, 5}));
}

TEST_F(DirtyTest, hiding_the_whole_container_repaints_its_controls) {
  form_->set_shown(false);
  // Hiding the form dirties square's rectangle, and is_visible turns false though square's own
  // visibility is unchanged.
  EXPECT_EQ(dirty(), (Rect{50, 60, 10, 10}));
  EXPECT_FALSE(square_->is_visible());
}

// ---- Timers ----

class TimerTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form_ = &form(u"FormControls");
    first_ = std::make_unique<Probe>(*form_, u"first", &log_);
    second_ = std::make_unique<Probe>(*form_, u"second", &log_);
    // Pumping and clearing the log leaves the timer tests only their own events.
    form_test::pump();
    log_.clear();
  }
  void TearDown() override {
    first_.reset();
    second_.reset();
    ControlTest::TearDown();
  }
  void advance(std::uint64_t milliseconds) {
    // The virtual clock moves first, then the pump delivers the timers that have come due.
    clock_.advance(milliseconds);
    window_test::within_seconds(10, [] { form_test::pump(); });
  }

  form_test::TestForm* form_ = nullptr;
  std::unique_ptr<Probe> first_;
  std::unique_ptr<Probe> second_;
};

TEST_F(TimerTest, timers_get_consecutive_ids_and_a_restart_gets_a_new_one) {
  first_->start_timer(1);
  // A running timer has a non-zero id; stop_timer sets it back to 0.
  const unsigned id = first_->timer_id();
  EXPECT_NE(id, 0u);
  second_->start_timer(1);
  EXPECT_EQ(second_->timer_id(), id + 1);
  first_->start_timer(1);
  EXPECT_EQ(first_->timer_id(), id + 2);
  first_->stop_timer();
  EXPECT_EQ(first_->timer_id(), 0u);
  // The next one still counts on: ids are never reused.
  first_->start_timer(1);
  EXPECT_EQ(first_->timer_id(), id + 3);
}

TEST_F(TimerTest, a_period_in_seconds_runs_in_whole_milliseconds_and_repeats) {
  // 0.05 seconds is 50 ms: nothing at 49, the first call at 50, and another at 100.
  first_->start_timer(0.05);
  advance(49);
  EXPECT_EQ(first_->timer_calls, 0);
  advance(1);
  EXPECT_EQ(first_->timer_calls, 1);
  advance(50);
  EXPECT_EQ(first_->timer_calls, 2);
  EXPECT_EQ(second_->timer_calls, 0);
}

TEST_F(TimerTest, a_period_below_a_millisecond_is_asked_as_one_and_never_spins) {
  // A zero period would be due at every look at the queue: the pump would never end. The
  // device rounds every period below 10 ms up to 10 ms.
  first_->start_timer(0.0001);
  advance(0);
  EXPECT_EQ(first_->timer_calls, 0);
  advance(10);
  EXPECT_EQ(first_->timer_calls, 1);
  advance(10);
  EXPECT_EQ(first_->timer_calls, 2);
}

TEST_F(TimerTest, a_stale_id_runs_nothing) {
  first_->start_timer(1);
  const unsigned old = first_->timer_id();
  first_->start_timer(1);
  // A replaced id and 0 match no running timer, so nothing runs.
  form_->on_timer(old);
  form_->on_timer(0);
  EXPECT_EQ(first_->timer_calls, 0);
  // The current id runs the control's timer directly, once.
  form_->on_timer(first_->timer_id());
  EXPECT_EQ(first_->timer_calls, 1);
  // The running timer goes on.
  advance(1000);
  // The restarted one-second timer fires once in 1000 ms, making two calls in all.
  EXPECT_EQ(first_->timer_calls, 2);
}

TEST_F(TimerTest, a_control_deleted_with_its_timer_running_hears_nothing_more) {
  first_->start_timer(0.01);
  second_->start_timer(0.01);
  // Deleting first stops its timer, so only second fires at 10 ms.
  first_.reset();
  advance(10);
  EXPECT_EQ(log_, (EventLog{"second timer"}));
}

}  // namespace
