// The clock's push button: a nine-grid picture, a font and a text colour for each of six
// states, a label that may wrap, align and end in an ellipsis, pressing by pen and by the
// Enter key, and on a Smartphone a hint beside it naming the key bound to it. The button
// paints into a surface of its own when something about it changes, and every frame only
// copies that surface into its container's target.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clock_ui/Control.h"
#include "clock_ui/FontRep.h"
#include "clock_ui/Picture565.h"
#include "clock_ui/RenderSurface.h"

namespace skinner {

// One state's appearance, read under the state's name.
struct ButtonLook {
  Picture565Handle picture;
  std::shared_ptr<FontRep> font;
  Color colour;
};

// How a label sits in its button.
struct LabelFormat {
  POINT border_min{0, 0};  // left and top margins
  POINT border_max{0, 0};  // right and bottom margins
  HorizontalAlignment horizontal = HorizontalAlignment::centre;
  VerticalAlignment vertical = VerticalAlignment::centre;
  bool wrap = false;
  bool ellipsis = true;
};

// One line of a laid-out label and where it is drawn.
struct LabelLine {
  std::u16string text;
  TextBox box;
  // Cut with an ellipsis at the end when wider than its box.
  bool cut_at_end = false;

  friend bool operator==(const LabelLine& a, const LabelLine& b);
};

// A font's extent of a text.
using MeasureText = std::function<SIZE(std::u16string_view)>;

// The two characters a label writes for a line break: backslash and "n".
inline constexpr std::u16string_view kLineBreakMarker = u"\\n";

// The label's lines. Without wrapping the whole text is one line. With it, a line feed and
// the marker always end a line, and otherwise a line ends at the last blank or control
// character before it grows wider than `width`; a word wider than that stays whole.
std::vector<std::u16string> break_label(std::u16string_view text, bool wrap, int width, const MeasureText& measure);

// The label broken and placed inside the margins of a button of `size`. One line fills the
// box between the margins with the format's alignments. Several lines are stacked from the
// top margin, centred (never above the top margin) or ending at the bottom margin; a line
// that would pass the bottom margin is replaced by a line holding only the ellipsis when
// the format asks for one, and nothing follows it.
std::vector<LabelLine> lay_out_label(std::u16string_view text, SIZE size, const LabelFormat& format,
                                     const MeasureText& measure);

class ControlButton : public Control {
 public:
  enum Look : int { NORMAL = 0, NORMAL_FOCUS, PRESSED, HIGHLIGHTED, HIGHLIGHTED_FOCUS, DISABLED, LOOK_COUNT };
  using Looks = std::array<ButtonLook, LOOK_COUNT>;

  ControlButton(Container& container, std::u16string_view name, Mode kind);
  ~ControlButton() override;

  // Repaints when the text differs from the current one.
  void set_text(std::u16string text);
  const std::u16string& text() const { return text_; }
  // A click at the button's centre.
  void click_by_key();
  // Raises on_click_broadcast with the point.
  virtual void click(const PenEvent& event);
  // Raises on_state_changed.
  virtual void on_pressed_changed(bool pressed, bool was_pressed);

  bool is_pressed() const { return pressed_by_pen_ || pressed_by_key_ || held_; }
  // A press the program holds, beside the pen's and the key's; it never clicks.
  void set_held(bool held);

  const Looks& looks() const { return looks_; }
  // The state the button is shown in now.
  Look current_look() const;
  // For buttons made in code, which read nothing from the skin.
  void set_look(Look which, const ButtonLook& look);
  const LabelFormat& label_format() const { return format_; }
  void set_label_format(const LabelFormat& format);

  // What the button draws; only the button paints them.
  const RenderSurface& surface() const { return surface_; }
  const RenderSurface& hint_surface() const { return hint_surface_; }
  POINT hint_position() const { return hint_position_; }
  SIZE hint_size() const { return hint_size_; }

  void on_focus_lost() override;
  void on_visibility_changed(bool visible) override;
  void on_enabled_changed(bool enabled) override;
  void draw(RenderSurface& target, POINT position) override;
  void on_pen_move(const PenEvent& event) override;
  void on_pen_down(const PenEvent& event) override;
  void on_pen_up(const PenEvent& event) override;
  bool on_key_down(int engine_key) override;
  bool on_key_up(int engine_key) override;
  void on_rect_changed() override;
  void load() override;

 protected:
  // Paints the surfaces again for the current state, while the button is visible.
  void repaint();

 private:
  void load_button();
  void paint_hint();
  // Sets or clears one press flag, reporting a change of the pressed state; whether the
  // button was pressed before.
  bool set_press(bool& flag, bool value);

  RenderSurface surface_;
  RenderSurface hint_surface_;
  // Made whenever the surfaces are painted, so that drawing them blends only what needs it.
  BlendPlan plan_;
  BlendPlan hint_plan_;
  Looks looks_;
  LabelFormat format_;
  bool pressed_by_pen_ = false;
  bool pressed_by_key_ = false;
  bool held_ = false;
  std::u16string text_;
  POINT hint_position_{0, 0};
  SIZE hint_size_{0, 0};
  ButtonLook hint_look_;
  bool smartphone_ = false;
  // The look the surface shows, so that a change of hot or focused control the button
  // hears nothing about still repaints it before the next frame.
  int painted_look_ = -1;
};

}  // namespace skinner
