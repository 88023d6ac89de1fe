// The hour and minute fields of the alarm editor: stepping wraps around the range, typed
// digits replace one position at a time and are clamped, typing waits for the first focus,
// and every change the user makes (never one the program makes) reaches the form. Driven by
// keys on a Smartphone and by the pen and the input panel on a Pocket PC.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "settings_app/controls/NumericUpDown.h"
#include "skin/controls/TextDrawing.h"
#include "skin/tests/FormTestSupport.h"

namespace {

using skinner::Mode;
namespace input = platform::window::input;
using Changes = std::vector<std::string>;

// Colours a 16-bit screen shows as they are.
constexpr std::uint32_t kNormal = 0x0000FF;
// kNormal, kFocused and kSelection fill the three art pictures in SetUp; kText and kSelectedText
// equal the skin's Normal and SelectionFocused colour values, so each expected pixel names where
// it came from.
constexpr std::uint32_t kFocused = 0x00FF00;
constexpr std::uint32_t kSelection = 0xFF0000;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kSelectedText = 0xFFFFFF;

// Two fields from one template and a button to take the focus elsewhere.
constexpr char kSkin[] = R"(<skin engine="settings" kind="" devices="">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <fonts><font id="digits" size="10"/></fonts>
  <pictures>
    <picture name="normal" file="art/normal.png"/>
    <picture name="focused" file="art/focused.png"/>
    <picture name="selection" file="art/selection.png"/>
  </pictures>
  <form name="FormNumeric">
    <point name="Size" x="170" y="150"/>
    <control name="pnlHour" class="Panel">
      <point name="Position" x="10" y="10"/><point name="Size" x="90" y="30"/>
      <string name="FormTemplate" value="TplNumeric"/>
      <integer name="TabOrder" value="1"/>
    </control>
    <control name="pnlMinute" class="Panel">
      <point name="Position" x="10" y="60"/><point name="Size" x="90" y="30"/>
      <string name="FormTemplate" value="TplNumeric"/>
      <integer name="TabOrder" value="2"/>
    </control>
    <control name="btnOther" class="Button">
      <point name="Position" x="10" y="110"/><point name="Size" x="60" y="24"/>
      <integer name="TabOrder" value="3"/>
      <string name="Action" value="BUTTON_NO_MENU"/>
    </control>
  </form>
  <form name="TplNumeric">
    <point name="Size" x="90" y="30"/>
    <control name="btnDecrease" class="Button">
      <point name="Position" x="0" y="0"/><point name="Size" x="20" y="30"/>
      <string name="Action" value="BUTTON_NO_MENU"/>
    </control>
    <control name="editText" class="Frame">
      <point name="Position" x="20" y="0"/><point name="Size" x="50" y="30"/>
      <picture name="Normal" ref="normal" middle="stretch"/>
      <picture name="NormalFocused" ref="focused" middle="stretch"/>
      <picture name="Selection" ref="selection" middle="stretch"/>
      <colour name="Normal" value="#000000"/>
      <colour name="SelectionFocused" value="#FFFFFF"/>
      <font name="Normal" ref="digits"/>
    </control>
    <control name="btnIncrease" class="Button">
      <point name="Position" x="70" y="0"/><point name="Size" x="20" y="30"/>
      <string name="Action" value="BUTTON_NO_MENU"/>
    </control>
  </form>
</skin>
)";

// The form under test: an hour field (0 .. 23) and a minute field (0 .. 59) built from the same
// template, recording every text change it receives in the order it arrives.
class NumericForm final : public skinner::Form {
 public:
  explicit NumericForm(skinner::Properties& properties)
      : Form(nullptr, properties, u"FormNumeric"),
        hour(*this, u"pnlHour", Mode::named, 0, 23),
        minute(*this, u"pnlMinute", Mode::named, 0, 59),
        other(*this, u"btnOther", Mode::named) {
    // Placed once the members exist, so the two panels and the button count in the layout.
    place_window();
  }

  bool on_text_changed(skinner::Control* sender, std::intptr_t value) override {
    // The sender is the panel, not its frame, so entries read "pnlHour=10" or "pnlMinute=7", with
    // the field's new number after the sign.
    changes.push_back(form_test::narrow(sender->id()) + "=" + std::to_string(value));
    return true;
  }
  // The end key ends a loop over the input queued before it.
  bool on_key_down(int key) override {
    // Every other key, Down included, takes the form's own path, which is how the focus moves
    // between the fields by tab order.
    if (key != skinner::key::CALL_END) return Form::on_key_down(key);
    // Closing is what makes run_message_loop return in run().
    close();
    return true;
  }

  PanelNumericEdit hour;
  PanelNumericEdit minute;
  skinner::ControlButton other;
  Changes changes;
};

class NumericFixture : public form_test::FormFixture {
 protected:
  explicit NumericFixture(const std::string& preset) : FormFixture(preset) {}

  void SetUp() override {
    FormFixture::SetUp();
    const skin_test::fs::path folder = device_.host("\\art-source");
    skin_test::fs::create_directories(folder / "art");
    const std::pair<const char*, std::uint32_t> art[] = {
        {"normal", kNormal}, {"focused", kFocused}, {"selection", kSelection}};
    for (const auto& [name, colour] : art)
      skin_test::write_png(folder / "art" / (std::string(name) + ".png"), 4, 4,
                           [colour](int, int) { return skin_test::rgba(colour); });
    device_.write("\\Program Files\\Bellwick\\test.skin", skin_test::archive_of(skin_test::compile(kSkin, folder)));
    skinner::load_skin(*holder_, form_test::kSkinPath, u"", skinner::FormImpl::get_screen_size(),
                       skinner::FormImpl::get_work_area(false).second);
    // A fatal failure here keeps the test bodies from running against a store that could not be
    // read.
    ASSERT_TRUE(holder_->store().usable());
    form_ = std::make_unique<NumericForm>(*holder_);
    // Injected input reaches only a shown window in the foreground; pump lets showing and
    // activation finish first.
    ShowWindow(form_->hwnd(), SW_SHOW);
    SetForegroundWindow(form_->hwnd());
    form_->show(true);
    form_test::pump();
  }
  void TearDown() override {
    // The form goes before the fixture's own teardown, the reverse of SetUp's order.
    form_.reset();
    FormFixture::TearDown();
  }

  // Closing hid the window after the last run: input goes to a shown, active window only.
  void activate() {
    // Clears the end request the last close left, so the next loop runs.
    form_->set_end_requested(false);
    ShowWindow(form_->hwnd(), SW_SHOW);
    SetForegroundWindow(form_->hwnd());
    form_test::pump();
  }
  // Injects the end key and runs the form's loop over the input queued before it.
  void run() {
    // Queued behind the test's own input, so the loop handles all of it first and then closes the
    // form.
    input::key(VK_F4, true);
    input::key(VK_F4, false);
    // The loop is bounded to 20 seconds.
    window_test::within_seconds(20, [&] { return form_->window().run_message_loop(); });
  }
  void press(std::initializer_list<UINT> keys) {
    activate();
    for (UINT key : keys) {
      input::key(key, true);
      input::key(key, false);
    }
    run();
  }
  // Queues a pen down and up at the control's position plus the offset; it does not pump, so
  // callers pump or run before checking.
  void tap(const skinner::Control& control, const liba::Point& offset = {5, 5}) {
    const POINT at =
        form_test::screen_point(form_->hwnd(), {control.position().x + offset.x, control.position().y + offset.y});
    input::pen(input::Pen::down, at);
    input::pen(input::Pen::up, at);
  }
  std::uint32_t pixel(int x, int y) {
    // Finishes any pending paint first, so the pixel shows the latest state.
    UpdateWindow(form_->hwnd());
    return form_test::window_pixel(form_->hwnd(), x, y);
  }

  std::unique_ptr<NumericForm> form_;
};

class NumericOnSmartphone : public NumericFixture {
 protected:
  // The sizes of both presets appear in the skin's size list.
  NumericOnSmartphone() : NumericFixture("smartphone-176x220") {}
};

class NumericOnPocketPc : public NumericFixture {
 protected:
  NumericOnPocketPc() : NumericFixture("pocketpc-240x320") {}
};

// Wrapping at both ends of both ranges plus one ordinary step each way: hour 23 plus one gives 0,
// minute 0 minus one gives 59, minute 30 plus one gives 31.
TEST_F(NumericOnSmartphone, left_and_right_step_and_wrap_around_the_range) {
  struct Case {
    const char* name;
    bool hour;
    int start;
    UINT key;
    int expected;
  };
  const Case cases[] = {
      {"hour 23 plus one", true, 23, VK_RIGHT, 0},     {"hour 0 minus one", true, 0, VK_LEFT, 23},
      {"minute 59 plus one", false, 59, VK_RIGHT, 0},  {"minute 0 minus one", false, 0, VK_LEFT, 59},
      {"minute 30 plus one", false, 30, VK_RIGHT, 31}, {"hour 12 minus one", true, 12, VK_LEFT, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelNumericEdit& field = c.hour ? form_->hour : form_->minute;
    field.set_value(c.start);
    field.set_focus();
    // Cleared after the program's own set_value and the focus change, so each case expects only
    // the key's single report.
    form_->changes.clear();
    press({c.key});
    EXPECT_EQ(field.get_value(), c.expected);
    EXPECT_EQ(form_->changes, (Changes{form_test::narrow(field.id()) + "=" + std::to_string(c.expected)}));
  }
}

// Each digit replaces the position under the cursor, then the cursor moves on: from 30, '7' makes
// 70, clamped to 59, then '5' replaces the second digit for 55; hour 08 with '9' makes 98, clamped
// to 23, then '1' gives 21.
TEST_F(NumericOnSmartphone, digits_replace_one_position_at_a_time_and_are_clamped_to_the_range) {
  struct Case {
    const char* name;
    bool hour;
    int start;
    std::vector<UINT> digits;
    std::vector<int> values;  // after each digit
  };
  // In the last case '1' makes 10, '2' makes 12 and the cursor returns to the first digit, so '3'
  // makes 32.
  const Case cases[] = {
      {"minute 30, 4 then 5", false, 30, {'4', '5'}, {40, 45}},
      {"minute 30, 7 is clamped, then 5", false, 30, {'7', '5'}, {59, 55}},
      {"hour 8, 9 is clamped, then 1", true, 8, {'9', '1'}, {23, 21}},
      {"the cursor comes back to the first digit", false, 30, {'1', '2', '3'}, {10, 12, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelNumericEdit& field = c.hour ? form_->hour : form_->minute;
    // Moving the focus away first makes set_focus a real gain, so every case starts typing at the
    // first digit.
    form_->other.set_focus();
    field.set_value(c.start);
    field.set_focus();
    for (std::size_t i = 0; i < c.digits.size(); ++i) {
      // One run per digit, so the value can be checked after each.
      press({c.digits[i]});
      EXPECT_EQ(field.get_value(), c.values[i]) << "after digit " << i;
    }
  }
}

TEST_F(NumericOnSmartphone, a_digit_that_leaves_the_value_as_it_was_is_not_reported) {
  form_->minute.set_value(45);
  form_->minute.set_focus();
  form_->changes.clear();
  // '4' over the first digit of 45 leaves 45 unreported; '6' then replaces the second digit and is
  // the only report.
  press({'4', '6'});
  EXPECT_EQ(form_->minute.get_value(), 46);
  EXPECT_EQ(form_->changes, (Changes{"pnlMinute=46"}));
}

TEST_F(NumericOnSmartphone, down_moves_from_the_hour_to_the_minute_and_typing_starts_there_at_the_first_digit) {
  form_->hour.set_focus();
  // The hour starts at its minimum, 00: '1' gives 10 and '5' gives 15; Down moves the focus to the
  // minute, whose gain puts its cursor on the first digit; '0' leaves 00 unreported and '7' gives
  // 07.
  press({'1', '5', VK_DOWN, '0', '7'});
  EXPECT_EQ(form_->hour.get_value(), 15);
  EXPECT_EQ(form_->minute.get_value(), 7);
  EXPECT_TRUE(form_->minute.is_focused());
  EXPECT_EQ(form_->changes, (Changes{"pnlHour=10", "pnlHour=15", "pnlMinute=7"}));
}

TEST_F(NumericOnSmartphone, the_program_sets_a_clamped_value_without_a_report) {
  // Values above the maximum or below the minimum become the nearest end; values at an end stay.
  const std::pair<int, int> cases[] = {{75, 59}, {-3, 0}, {59, 59}, {0, 0}};
  for (const auto& [given, stored] : cases) {
    SCOPED_TRACE(given);
    form_->minute.set_value(given);
    EXPECT_EQ(form_->minute.get_value(), stored);
    // The frame shows the two-digit text, so 0 shows as "00".
    EXPECT_EQ(form_->minute.value_frame().text(), PanelNumericEdit::two_digit_text(stored));
  }
  EXPECT_TRUE(form_->changes.empty());
}

TEST_F(NumericOnSmartphone, digits_before_the_field_ever_had_the_focus_are_ignored_but_taken) {
  form_->minute.set_value(30);
  EXPECT_EQ(form_->minute.value_frame().digit_cursor(), -1);
  // Called on the panel directly, so the minute never gains the focus: the cursor stays -1, the
  // key is still consumed, and nothing changes.
  EXPECT_TRUE(form_->minute.on_key_down(skinner::key::DIGIT_0 + 4));
  EXPECT_EQ(form_->minute.get_value(), 30);
  EXPECT_TRUE(form_->changes.empty());
}

TEST_F(NumericOnSmartphone, gaining_the_focus_again_starts_typing_at_the_first_digit) {
  form_->minute.set_value(30);
  form_->minute.set_focus();
  press({'4'});  // 40, the cursor on the second digit
  form_->other.set_focus();
  form_->minute.set_focus();
  // Without the reset on the new focus, '2' would land on the second digit and give 42.
  press({'2'});
  EXPECT_EQ(form_->minute.get_value(), 20);
}

TEST_F(NumericOnSmartphone, the_focused_field_highlights_the_digit_under_the_cursor) {
  skinner::ControlFrame& frame = form_->minute.value_frame();
  form_->minute.set_value(30);
  // The test face draws each digit as a box over the ascent, leaving the descent rows free:
  // there the selection picture shows.
  const liba::Point text = skinner::measure_text(frame.font(), u"30");
  // The text is centred in the frame; left and top are its first column and row, bottom its last
  // row, where the descent shows the background.
  const int left = frame.position().x + (frame.size().x - text.x) / 2;
  const int top = frame.position().y + (frame.size().y - text.y) / 2;
  const int bottom = top + text.y - 1;
  // The middle column of the text, taken as the first column of the second digit.
  const int second = left + text.x / 2;
  // The first digit and below it, the second digit and below it, the background.
  using Look = std::array<std::uint32_t, 5>;
  auto look = [&] {
    return Look{pixel(left, top), pixel(left, bottom), pixel(second, top), pixel(second, bottom),
                pixel(frame.position().x + 1, frame.position().y + 1)};
  };

  // Unfocused: both digits in the normal colour over the normal picture, with no highlight.
  EXPECT_EQ(look(), (Look{kText, kNormal, kText, kNormal, kNormal})) << "unfocused";
  form_->minute.set_focus();
  // With the focus the cursor is on the first digit, so it alone is drawn in the selected colour
  // over the selection picture; the rest shows the focused picture.
  EXPECT_EQ(look(), (Look{kSelectedText, kSelection, kText, kFocused, kFocused})) << "focused";
  // Straight to the form: the end of a run would hide the window and take the focus away.
  form_->on_key_down(skinner::key::DIGIT_0 + 4);
  // The digit makes 40 and moves the cursor, so the highlight moves to the second digit.
  EXPECT_EQ(look(), (Look{kText, kFocused, kSelectedText, kSelection, kFocused})) << "after one digit";
}

// Each tap steps the hour and leaves the focus on the field, not the button: 23 becomes 0, then
// two decreases give 23 and 22, one report each.
TEST_F(NumericOnPocketPc, the_buttons_step_with_wrap_around_and_give_the_field_the_focus) {
  form_->hour.set_value(23);
  tap(form_->hour.increase_button());
  // tap only queues the pen input; pump delivers it.
  form_test::pump();
  EXPECT_EQ(form_->hour.get_value(), 0);
  EXPECT_TRUE(form_->hour.is_focused());
  EXPECT_FALSE(form_->hour.increase_button().is_focused());
  tap(form_->hour.decrease_button());
  tap(form_->hour.decrease_button());
  form_test::pump();
  EXPECT_EQ(form_->hour.get_value(), 22);
  EXPECT_EQ(form_->changes, (Changes{"pnlHour=0", "pnlHour=23", "pnlHour=22"}));
}

// The input panel's '4' arrives as a character alone and the '5' as a key; each reaches the value
// once: 30 becomes 40, then 45, with two reports.
TEST_F(NumericOnPocketPc, digits_from_the_input_panel_and_from_keys_are_typed_once_each) {
  form_->minute.set_value(30);
  tap(form_->minute.value_frame());
  form_test::pump();
  ASSERT_TRUE(form_->minute.is_focused());
  activate();
  input::character(u'4');
  input::key('5', true);
  input::key('5', false);
  run();
  EXPECT_EQ(form_->minute.get_value(), 45);
  EXPECT_EQ(form_->changes, (Changes{"pnlMinute=40", "pnlMinute=45"}));
}

}  // namespace
