// The skinned push button: six state looks (picture, font and text colour each), a text,
// press tracking by pen, action key and program, and the click that reaches the form as
// on_click_broadcast.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "skin/Control.h"
#include "skin/menu/ControlButtonImpl.h"

namespace skinner {

// One visual state, read under one property name.
struct StateLook {
  Picture picture;
  Font font;
  Color colour;
};

// "Normal", "NormalFocus", "Pressed", "Highlighted", "HighlightedFocus", "Disabled".
struct StateLooks {
  enum Index : int { NORMAL = 0, NORMAL_FOCUS, PRESSED, HIGHLIGHTED, HIGHLIGHTED_FOCUS, DISABLED, COUNT };
  std::array<StateLook, COUNT> looks;
  // Reads the six looks under the prefix ("", "Checked", "State0", ...), each missing one
  // defaulting within the set.
  void load(const Control& control, std::u16string_view prefix);
};

class ControlButtonBase : public Control {
 public:
  ControlButtonBase(Container& container, std::u16string_view name, Mode mode);
  ~ControlButtonBase() override;

  // ---- Control operations the family refines ----
  bool on_command(const std::u16string& command) override;
  bool wants_focus() const override;
  void on_focus_lost() override;
  void set_active(bool active) override;
  void on_enabled_changed(bool enabled) override;
  bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
  bool hit_test(const liba::Point& point) override;
  // The look follows the pen: entering and leaving repaint.
  void on_pointer_enter(const liba::Point& point) override;
  void on_pointer_leave(const liba::Point& point) override;
  void on_pointer_move(const liba::Point& point) override;
  void on_pointer_down(const liba::Point& point, int flag) override;
  void on_pointer_up(const liba::Point& point, int flag) override;
  bool on_key_down(int key) override;
  bool on_key_up(int key) override;
  void load() override;

  // ---- The family's own operations ----
  virtual void set_text(std::u16string_view text);
  // Tells the platform part, then raises on_click_broadcast with the point.
  virtual void on_click(const liba::Point& point);
  virtual void on_pressed_changed();
  // The look set in force (the checked set, a state's set).
  virtual const StateLooks& get_state_looks() const;

  // When enabled: on_click at the centre of the rectangle.
  void click();
  // The program's press (default buttons); a release from pressed clicks.
  void set_pressed(bool pressed);
  bool is_pressed() const;
  const std::u16string& text() const { return text_; }
  HitZone action() const { return action_; }
  const StateLook& current_look() const;
  ControlButtonImpl* platform_part() const { return part_.get(); }
  // Where the text is drawn: the rectangle less BorderMin and BorderMax.
  liba::Point text_position() const;
  liba::Point text_size() const;
  int horizontal_alignment() const { return h_alignment_; }
  int vertical_alignment() const { return v_alignment_; }

 protected:
  // Reads the family's properties (not the control's common ones).
  void load_button();
  // Builds the platform part again from the Action (not for the bare base).
  virtual void rebuild_platform_part();
  void set_platform_part(std::unique_ptr<ControlButtonImpl> part);
  void draw_look(Canvas& canvas, const StateLook& look);

  liba::Point border_min_;
  liba::Point border_max_;
  HitZone action_ = HitZone::NOTHING;
  StateLooks looks_;
  int h_alignment_ = 1;
  int v_alignment_ = 1;
  bool pressed_by_pen_ = false;
  bool pressed_by_key_ = false;
  bool pressed_by_program_ = false;
  std::u16string text_;

 private:
  std::unique_ptr<ControlButtonImpl> part_;
};

// A button with a platform part built from its Action.
class ControlButton : public ControlButtonBase {
 public:
  ControlButton(Container& container, std::u16string_view name, Mode mode);
  void set_want_focus(bool want) override;
  void load() override;

 protected:
  void rebuild_platform_part() override;
};

}  // namespace skinner
