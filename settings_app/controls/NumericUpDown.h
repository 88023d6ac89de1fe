// The settings program's two-digit number field (the alarm editor's hour and minute): a
// value frame between a decrease and an increase button, laid out by the panel's template.
// The buttons and the Left/Right keys step the value, wrapping around the range; the keypad's
// digits replace the digit under the cursor, one position at a time. Every change the user
// makes reaches the panel's container as a text change whose sender is the panel.
#pragma once

#include <string>
#include <string_view>

#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlPanel.h"

class PanelNumericEdit final : public skinner::ControlPanel {
 public:
  // The frame "editText": it holds the value and draws it, with the digit under the cursor
  // highlighted while the field has the focus.
  class FrameValue final : public skinner::ControlFrame {
   public:
    // The value starts at the minimum; typing stays off until the field first has the focus.
    FrameValue(skinner::Container& container, std::u16string_view name, skinner::Mode mode, int minimum, int maximum);
    ~FrameValue() override;

    bool paint(skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
    void load() override;

    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // -1 while typing is off, then 0 .. last_digit_index().
    int digit_cursor() const { return digit_cursor_; }
    // The number of decimal digits of the maximum, less one.
    int last_digit_index() const { return last_digit_index_; }

    // Stores the value clamped to the range and repaints; returns whether it changed.
    bool set_value(int value);
    // Adds the delta and wraps the sum into the range; returns whether the value changed.
    bool step(int delta);
    // Replaces the digit under the cursor, clamps, and moves the cursor on (back to the first
    // digit after the last); returns whether the value changed. Ignored while typing is off.
    bool type_digit(int digit);
    // Typing starts again at the first digit.
    void reset_digit_cursor();

   private:
    void load_looks();

    int value_;
    int minimum_;
    int maximum_;
    int last_digit_index_;
    int digit_cursor_ = -1;
    skinner::Color normal_colour_;
    skinner::Color selection_colour_;
    skinner::Color selection_focused_colour_;
    skinner::Picture selection_picture_;
    skinner::Picture normal_picture_;
    skinner::Picture normal_focused_picture_;
    skinner::Font normal_font_;
  };

  // `name` and `mode` as for any panel; the children come from its "FormTemplate".
  PanelNumericEdit(skinner::Container& container, std::u16string_view name, skinner::Mode mode, int minimum,
                   int maximum);
  ~PanelNumericEdit() override;

  int get_value() const { return value_frame_.value(); }
  // Clamps to the range and repaints, without a change notification.
  void set_value(int value);

  // "btnDecrease" steps by -1, "btnIncrease" by +1; other clicks go on to the container.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // Digits are typed and consumed; Left and Right step and then go on to the panel's own
  // handling like every other key.
  bool on_key_down(int key) override;
  // A Pocket PC's input panel sends digits as characters without keys: they are typed as the
  // keypad's are. A Smartphone sends each digit as a key and a character, so there the key
  // alone types.
  bool on_char(std::u16string_view text) override;
  // Typing starts at the first digit each time the field gains the focus.
  void on_focus_gained() override;

  FrameValue& value_frame() { return value_frame_; }
  skinner::ControlButton& decrease_button() { return decrease_; }
  skinner::ControlButton& increase_button() { return increase_; }

  // The value with a leading "0" below 10.
  static std::u16string two_digit_text(int value);

 private:
  void notify_change();

  FrameValue value_frame_;
  skinner::ControlButton decrease_;
  skinner::ControlButton increase_;
};
