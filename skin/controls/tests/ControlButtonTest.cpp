// The button family in the fixture form on a Pocket PC: the pen, the action key and the
// program press a button, and only a release over it (or of the key) clicks; check boxes
// toggle before they click; multi-state buttons wrap; commands named like a button click it.
#include <gtest/gtest.h>

#include "skin/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;
using skinner::key::ACTION;
using skinner::key::TAB;
using Journal = std::vector<std::string>;

class ButtonControlTest : public ::testing::Test {
 protected:
  // The form is shown and painted first, and the journal is cleared so it holds only what each
  // test does.
  void SetUp() override {
    show_and_paint(form_);
    form_.journal.clear();
  }
  // SendMessageW delivers the pen message synchronously, so the journal is complete as soon as it
  // returns.
  void pen(UINT message, const Point& point) { SendMessageW(form_.hwnd(), message, 0, point_lparam(point)); }
  // Lets the window paint, so that the dirty rectangle is empty again.
  void settle() { grab(form_); }

  ControlsFixture fixture_;
  MainForm form_{fixture_.holder()};
};

TEST_F(ButtonControlTest, only_a_pen_lifted_over_an_enabled_button_clicks_it) {
  const Point cancel = form_.cancel.position();  // (176, 238), 60 x 24, transparent corners
  const Point inside{cancel.x + 10, cancel.y + 10};
  const Point corner = cancel;
  const Point outside{cancel.x - 20, cancel.y - 20};
  struct Case {
    std::string name;
    Point down;
    std::vector<Point> moves;
    Point up;
    bool enabled;
    Journal journal;
  };
  // A pen click reports the pen's point: 186,248 is the cancel button at (176, 238) plus 10 on
  // each axis.
  const Case cases[] = {
      {"up inside", inside, {}, inside, true, {"pressed btnCancel 0", "click btnCancel 186,248"}},
      {"moved off and up outside", inside, {outside}, outside, true, {"pressed btnCancel 0"}},
      {"moved off and back",
       inside,
       {outside, inside},
       inside,
       true,
       {"pressed btnCancel 0", "click btnCancel 186,248"}},
      {"up on a transparent pixel", inside, {}, corner, true, {"pressed btnCancel 0"}},
      {"down on a transparent pixel", corner, {}, inside, true, {}},
      {"disabled", inside, {}, inside, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.cancel.set_enabled(c.enabled);
    form_.journal.clear();
    pen(WM_LBUTTONDOWN, c.down);
    for (const Point& move : c.moves) pen(WM_MOUSEMOVE, move);
    pen(WM_LBUTTONUP, c.up);
    EXPECT_EQ(form_.journal, c.journal);
    EXPECT_FALSE(form_.cancel.is_pressed());
    pen(WM_MOUSEMOVE, {0, 30});  // away, so that no highlight stays
    // The button is enabled again so the next case starts from the same state.
    form_.cancel.set_enabled(true);
  }
}

TEST_F(ButtonControlTest, a_button_released_off_the_pen_returns_to_its_plain_look) {
  const Point cancel = form_.cancel.position();
  pen(WM_LBUTTONDOWN, {cancel.x + 10, cancel.y + 10});
  // While the pen holds it, the button shows its PRESSED look.
  EXPECT_EQ(&form_.cancel.current_look(), &form_.cancel.get_state_looks().looks[skinner::StateLooks::PRESSED]);
  pen(WM_MOUSEMOVE, {0, 30});
  EXPECT_TRUE(form_.cancel.is_pressed());  // still held: the pen has not let go
  pen(WM_LBUTTONUP, {0, 30});
  EXPECT_FALSE(form_.cancel.is_pressed());
  EXPECT_TRUE(form_.journal.size() == 1 && form_.journal[0] == "pressed btnCancel 0");
  // After the release away from the button, the repainted pixel near its corner is kCyan.
  EXPECT_EQ(grab(form_)->at(cancel.x + 3, cancel.y + 3), kCyan);
}

TEST_F(ButtonControlTest, the_action_key_clicks_a_focused_button_once_on_release) {
  form_.cancel.set_focus();
  form_.journal.clear();
  // The form passes the action key on to the focused button, which journals the press at once.
  EXPECT_TRUE(form_.on_key_down(ACTION));
  EXPECT_TRUE(form_.cancel.is_pressed());
  EXPECT_EQ(form_.journal, (Journal{"pressed btnCancel 1"}));
  EXPECT_TRUE(form_.on_key_up(ACTION));
  // A keyboard click reports 206,250, the centre of the button: (176 + 60/2, 238 + 24/2).
  EXPECT_EQ(form_.journal, (Journal{"pressed btnCancel 1", "pressed btnCancel 0", "click btnCancel 206,250"}));
  // Other keys are not the button's.
  EXPECT_FALSE(form_.cancel.on_key_down(skinner::key::SPACE));
  EXPECT_FALSE(form_.cancel.on_key_up(skinner::key::SPACE));
}

TEST_F(ButtonControlTest, the_action_key_held_while_the_focus_moves_away_never_clicks) {
  form_.cancel.set_focus();
  form_.journal.clear();
  EXPECT_TRUE(form_.on_key_down(ACTION));
  // TAB moves the focus away, which ends the key's press without a click, so the later key release
  // clicks nothing.
  form_.on_key_down(TAB);
  EXPECT_FALSE(form_.cancel.is_focused());
  EXPECT_FALSE(form_.cancel.is_pressed());
  form_.on_key_up(ACTION);
  EXPECT_EQ(form_.journal, (Journal{"pressed btnCancel 1", "pressed btnCancel 0"}));
}

TEST_F(ButtonControlTest, losing_the_focus_keeps_a_press_of_the_pen_or_the_program) {
  form_.cancel.set_focus();
  // A press set by the program survives the loss of focus, unlike a press of the action key.
  form_.cancel.set_pressed(true);
  form_.alarm.set_focus();
  EXPECT_TRUE(form_.cancel.is_pressed());
  form_.journal.clear();
  form_.cancel.set_pressed(true);  // no change: nothing happens
  EXPECT_TRUE(form_.journal.empty());
  form_.cancel.set_pressed(false);
  // Releasing a program press clicks at the button's centre, just as the key does.
  EXPECT_EQ(form_.journal, (Journal{"pressed btnCancel 0", "click btnCancel 206,250"}));
}

TEST_F(ButtonControlTest, a_check_box_toggles_and_is_activated_before_the_click_reaches_the_form) {
  const Point plain = form_.plain.position();
  pen(WM_LBUTTONDOWN, {plain.x + 5, plain.y + 5});
  pen(WM_LBUTTONUP, {plain.x + 5, plain.y + 5});
  EXPECT_TRUE(form_.plain.is_checked());
  // The click reports the pen's point, the check box's position plus 5 on each axis; activation is
  // journaled before the click.
  EXPECT_EQ(form_.journal, (Journal{"pressed chkPlain 0", "activated chkPlain", "click chkPlain 9,85"}));
  // Without "CheckedText" the text is the same checked and unchecked.
  EXPECT_EQ(form_.plain.text(), u"Snooze");
  EXPECT_EQ(form_.plain.checked_text(), u"Snooze");

  EXPECT_EQ(form_.alarm.text(), u"Ring");
  // click() toggles the check box, and its text switches to the checked text.
  form_.alarm.click();
  EXPECT_TRUE(form_.alarm.is_checked());
  EXPECT_EQ(form_.alarm.text(), u"Ringing");
  form_.alarm.click();
  EXPECT_EQ(form_.alarm.text(), u"Ring");

  form_.journal.clear();
  form_.alarm.set_checked(false);  // unchanged
  EXPECT_TRUE(form_.journal.empty());
  // Checking from the program journals the activation but no click.
  form_.alarm.set_checked(true);  // by the program: activated, no click
  EXPECT_EQ(form_.journal, (Journal{"activated chkAlarm"}));
}

TEST_F(ButtonControlTest, a_reloaded_check_box_keeps_its_state_and_shows_its_text) {
  form_.alarm.set_checked(true);
  form_.alarm.load();
  EXPECT_TRUE(form_.alarm.is_checked());
  EXPECT_EQ(form_.alarm.text(), u"Ringing");
  EXPECT_EQ(form_.alarm.unchecked_text(), u"Ring");
  // A new text replaces both the checked and the unchecked text.
  form_.alarm.set_text(u"Bell");
  EXPECT_EQ(form_.alarm.checked_text(), u"Bell");
  EXPECT_EQ(form_.alarm.unchecked_text(), u"Bell");
  EXPECT_EQ(form_.alarm.text(), u"Bell");
}

TEST_F(ButtonControlTest, a_multi_state_button_steps_through_its_states_and_wraps) {
  EXPECT_EQ(form_.state.state_count(), 3);
  std::vector<int> states;
  for (int i = 0; i < 3; ++i) {
    form_.state.click();
    states.push_back(form_.state.state());
  }
  EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(form_.journal.size(), 3u);

  settle();
  // Out-of-range states and the current state are all ignored, so nothing is marked dirty.
  for (int ignored : {3, -1, 0}) {
    SCOPED_TRACE(ignored);
    form_.state.set_state(ignored);
    EXPECT_EQ(form_.state.state(), 0);
    EXPECT_EQ(form_.window().dirty_size(), (Point{0, 0}));
  }
  form_.state.set_state(2);
  EXPECT_EQ(form_.state.state(), 2);
  // A real change marks part of the window dirty.
  EXPECT_NE(form_.window().dirty_size(), (Point{0, 0}));
}

TEST_F(ButtonControlTest, a_multi_state_button_has_at_least_one_state) {
  // A count of zero is raised to one state, so a click wraps back to 0.
  skinner::ControlMultiState none(0, form_, u"", Mode::code);
  EXPECT_EQ(none.state_count(), 1);
  none.click();
  EXPECT_EQ(none.state(), 0);
}

TEST_F(ButtonControlTest, a_command_named_like_the_button_clicks_it_only_while_it_is_enabled) {
  EXPECT_TRUE(form_.cancel.on_command(u"btnCancel"));
  EXPECT_EQ(form_.journal, (Journal{"click btnCancel 206,250"}));
  form_.journal.clear();
  form_.cancel.set_enabled(false);
  // A disabled button still reports its own command as handled, but it does not click.
  EXPECT_TRUE(form_.cancel.on_command(u"btnCancel"));
  EXPECT_TRUE(form_.journal.empty());
  form_.cancel.click();
  EXPECT_TRUE(form_.journal.empty());
  // Any other command goes on to the form.
  form_.cancel.on_command(u"mnuAbout");
  EXPECT_EQ(form_.journal, (Journal{"command mnuAbout"}));
}

TEST_F(ButtonControlTest, a_new_text_repaints_the_button_only_when_it_differs) {
  settle();
  form_.cancel.set_text(u"Cancel");
  // Setting the same text leaves the dirty rectangle empty; a different text dirties exactly the
  // button's size.
  EXPECT_EQ(form_.window().dirty_size(), (Point{0, 0}));
  form_.cancel.set_text(u"Back");
  EXPECT_EQ(form_.cancel.text(), u"Back");
  EXPECT_EQ(form_.window().dirty_size(), form_.cancel.size());
}

}  // namespace
