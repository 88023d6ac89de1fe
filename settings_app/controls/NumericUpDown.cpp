/*
 * Provides a numeric field made of a value frame and two buttons, which keeps an integer clamped
 * to a range and shows it with at least two digits. Clicks on the buttons and the left and right
 * keys step the value with wrap-around, while digit keys and typed digit characters overwrite the
 * digit at a cursor that moves right and wraps. The frame's methods report whether the stored
 * value changed, and the panel raises its change notification only in that case. Gaining focus
 * puts the cursor back on the first digit. While the panel is active, the digit under the cursor
 * is drawn over the selection picture.
 */
#include "settings_app/controls/NumericUpDown.h"

#include <algorithm>

#include "base/Text.h"
#include "skin/FormImpl.h"
#include "skin/controls/TextDrawing.h"

using skinner::Canvas;
using skinner::Container;
using skinner::Control;
using skinner::Mode;

namespace {

// Negative values count as 0, so they give 1 digit. For example, 59 gives 2 digits and 100 gives
// 3.
int decimal_digits(int value) {
  int digits = 1;
  for (value = std::max(value, 0); value >= 10; value /= 10) ++digits;
  return digits;
}

}  // namespace

// A maximum below the minimum is raised to it, and the value starts at the minimum. The typing
// width comes from the maximum: a maximum of 23 gives a last digit index of 1.
PanelNumericEdit::FrameValue::FrameValue(Container& container, std::u16string_view name, Mode mode, int minimum,
                                         int maximum)
    : ControlFrame(container, name, mode),
      value_(minimum),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      last_digit_index_(decimal_digits(maximum_) - 1) {
  load_looks();
  set_text(two_digit_text(value_));
}

PanelNumericEdit::FrameValue::~FrameValue() = default;

// After the base reload, the looks are read again and the text is reset from the current value.
void PanelNumericEdit::FrameValue::load() {
  ControlFrame::load();
  load_looks();
  set_text(two_digit_text(value_));
}

// Each look falls back to a less specific one when absent: SelectionFocused falls back to the
// Selection colour, which falls back to Normal, and NormalFocused falls back to the Normal
// picture.
void PanelNumericEdit::FrameValue::load_looks() {
  normal_colour_ = get_color_property(u"Normal", skinner::Color{});
  selection_colour_ = get_color_property(u"Selection", normal_colour_);
  selection_focused_colour_ = get_color_property(u"SelectionFocused", selection_colour_);
  selection_picture_ = get_picture_property(u"Selection", skinner::Picture());
  normal_picture_ = get_picture_property(u"Normal", skinner::Picture());
  normal_focused_picture_ = get_picture_property(u"NormalFocused", normal_picture_);
  normal_font_ = get_font_property(u"Normal", skinner::Font());
}

// Out-of-range input is clamped rather than rejected: with a range of 0 to 59, 75 is stored as 59.
// The frame repaints even when the value is unchanged.
bool PanelNumericEdit::FrameValue::set_value(int value) {
  const int clamped = std::clamp(value, minimum_, maximum_);
  const bool changed = clamped != value_;
  value_ = clamped;
  set_text(two_digit_text(value_));
  invalidate();
  return changed;
}

// Wraps within the range: with 1 to 12, a value of 12 plus 1 gives offset 12, wrapped 0, so 1. A
// value of 1 minus 1 gives offset -1, and (-1 % 12 + 12) % 12 = 11, so 12.
bool PanelNumericEdit::FrameValue::step(int delta) {
  const int range = maximum_ - minimum_ + 1;
  const int offset = value_ + delta - minimum_;
  const int wrapped = delta >= 1 ? offset % range : (offset % range + range) % range;
  return set_value(minimum_ + wrapped);
}

// For example, with a maximum of 59, a value of 7 and the cursor at 0, typing 4 turns "07" into
// "47" and moves the cursor to 1. A result above the maximum, such as "75", is then clamped by
// set_value. If parsing fails, the old value is kept.
bool PanelNumericEdit::FrameValue::type_digit(int digit) {
  if (digit_cursor_ < 0 || digit < 0 || digit > 9) return false;
  // The field is as many digits wide as the maximum has, so a digit always lands in a
  // position that exists (two for the hour and the minute).
  std::u16string text = two_digit_text(value_);
  const auto width = static_cast<std::size_t>(last_digit_index_ + 1);
  if (text.size() < width) text.insert(0, width - text.size(), u'0');
  if (text.size() > width) text.erase(0, text.size() - width);
  text[static_cast<std::size_t>(digit_cursor_)] = static_cast<char16_t>(u'0' + digit);
  int typed = value_;
  liba::parse_int(text, typed);
  // After the last digit position, the cursor returns to the first.
  digit_cursor_ = digit_cursor_ >= last_digit_index_ ? 0 : digit_cursor_ + 1;
  // The cursor moved even when the value stays: set_value repaints either way.
  return set_value(typed);
}

void PanelNumericEdit::FrameValue::reset_digit_cursor() {
  digit_cursor_ = 0;
  invalidate();
}

bool PanelNumericEdit::FrameValue::paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  const std::u16string text = two_digit_text(value_);
  const liba::Point measured = skinner::measure_text(normal_font_, text);
  const liba::Point text_position{this->position().x + (this->size().x - measured.x) / 2,
                                  this->position().y + (this->size().y - measured.y) / 2};
  // When the container is not active, the whole text is drawn in the normal colour with no digit
  // highlighted.
  if (!container().is_active()) {
    normal_picture_.draw(canvas, this->position(), this->size());
    normal_font_.draw_text(canvas, normal_colour_, text, text_position, measured, skinner::horizontal::CENTER,
                           skinner::vertical::CENTER);
    Control::paint(canvas, position, size);
    return true;
  }
  normal_focused_picture_.draw(canvas, this->position(), this->size());
  // Each digit is drawn centred in its own share of the text's width, so the highlighted
  // one sits under its selection picture.
  const int count = static_cast<int>(text.size());
  // Each digit cell gets the text width divided by the digit count, using integer division.
  const int share = count > 0 ? measured.x / count : 0;
  // The cursor counts from the right end when the text is wider than the typed digits.
  const int selected = digit_cursor_ < 0 ? -1 : digit_cursor_ + count - (last_digit_index_ + 1);
  for (int i = 0; i < count; ++i) {
    const liba::Point cell_position{text_position.x + i * share, text_position.y};
    const liba::Point cell_size{share, measured.y};
    const bool at_cursor = i == selected;
    if (at_cursor) selection_picture_.draw(canvas, cell_position, cell_size);
    normal_font_.draw_text(canvas, at_cursor ? selection_focused_colour_ : normal_colour_,
                           std::u16string_view(text).substr(static_cast<std::size_t>(i), 1), cell_position, cell_size,
                           skinner::horizontal::CENTER, skinner::vertical::CENTER);
  }
  Control::paint(canvas, position, size);
  return true;
}

// The three children live in the inner container under their skin names.
PanelNumericEdit::PanelNumericEdit(Container& container, std::u16string_view name, Mode mode, int minimum, int maximum)
    : ControlPanel(container, name, mode),
      value_frame_(inner(), u"editText", Mode::named, minimum, maximum),
      decrease_(inner(), u"btnDecrease", Mode::named),
      increase_(inner(), u"btnIncrease", Mode::named) {
  // The focus stays on the field while its buttons are pressed.
  decrease_.set_want_focus(false);
  increase_.set_want_focus(false);
}

PanelNumericEdit::~PanelNumericEdit() = default;

void PanelNumericEdit::set_value(int value) { value_frame_.set_value(value); }

// Only 0 to 9 gain a leading zero: 7 becomes "07", while 10 and -3 stay as they are.
std::u16string PanelNumericEdit::two_digit_text(int value) {
  std::u16string text;
  liba::narrow_to_wide(liba::int_to_text(value), text);
  if (value >= 0 && value < 10) text.insert(0, 1, u'0');
  return text;
}

// Raises the text-changed notification with this panel as sender and get_value's result.
void PanelNumericEdit::notify_change() { Control::on_text_changed(this, get_value()); }

// Clicks on its own buttons are consumed even when stepping leaves the value unchanged; clicks on
// anything else go to the base panel.
bool PanelNumericEdit::on_click_broadcast(Control* sender, const liba::Point& point) {
  if (sender == &decrease_ || sender == &increase_) {
    if (value_frame_.step(sender == &decrease_ ? -1 : 1)) notify_change();
    return true;
  }
  return ControlPanel::on_click_broadcast(sender, point);
}

// Digit keys are consumed here. Left and right step the value down or up and then still fall
// through to the base handler.
bool PanelNumericEdit::on_key_down(int key) {
  if (key >= skinner::key::DIGIT_0 && key <= skinner::key::DIGIT_0 + 9) {
    if (value_frame_.type_digit(key - skinner::key::DIGIT_0)) notify_change();
    return true;
  }
  if (key == skinner::key::LEFT || key == skinner::key::RIGHT) {
    if (value_frame_.step(key == skinner::key::LEFT ? -1 : 1)) notify_change();
  }
  return ControlPanel::on_key_down(key);
}

// On a smartphone, or for anything other than a single digit character, the input is left to the
// base panel.
bool PanelNumericEdit::on_char(std::u16string_view text) {
  if (skinner::FormImpl::is_smartphone() || text.size() != 1 || text[0] < u'0' || text[0] > u'9')
    return ControlPanel::on_char(text);
  if (value_frame_.type_digit(text[0] - u'0')) notify_change();
  return true;
}

// The cursor is reset before the base focus handling runs.
void PanelNumericEdit::on_focus_gained() {
  value_frame_.reset_digit_cursor();
  ControlPanel::on_focus_gained();
}
