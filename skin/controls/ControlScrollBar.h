// The skinned scroll bar assembled from five buttons (two arrows, two page areas and a
// thumb), and the scroll view: a panel that decides which bars a content of a given size
// needs and where the content and the bars go.
#pragma once
#include <array>
#include <string_view>
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlPanel.h"

namespace skinner {

class ControlScrollBar;

// One of a bar's five buttons: it repeats its action while held (the first repeat 0.6 s
// after the press, then every 0.1 s) and, as the thumb, follows the pen.
class ControlScrollButton : public ControlButton {
 public:
  enum class Role { DECREMENT, INCREMENT, PAGE_BEFORE, THUMB, PAGE_AFTER };

  // Made from the kind, in the bar's inner container; does not want the focus.
  ControlScrollButton(ControlScrollBar& bar, Role role, std::u16string_view kind);
  ~ControlScrollButton() override;

  void on_pointer_move(const liba::Point& point) override;
  void on_pointer_down(const liba::Point& point, int flag) override;
  void on_pointer_up(const liba::Point& point, int flag) override;
  void on_timer() override;

  Role role() const { return role_; }

 private:
  // The role's move of the bar's position (the thumb has none).
  void perform_action();

  ControlScrollBar* bar_;
  Role role_;
  liba::Point press_offset_;
  double repeat_period_ = 0.1;
  int repeat_countdown_ = 0;
};

// Min ≤ Max, 0 ≤ Page ≤ Max − Min and Min ≤ Position ≤ Max − Page hold after every change.
class ControlScrollBar : public ControlPanel {
 public:
  // Made from the kind (mode kind) in the container.
  ControlScrollBar(Container& container, std::u16string_view kind);
  ~ControlScrollBar() override;

  // Places the five buttons, even when the rectangle is unchanged.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  void load() override;

  // Raises on_notify_12 with the bar as sender.
  virtual void on_position_changed();

  // Nothing when both are unchanged; otherwise re-applies the position (forced) and repaints.
  void set_range(int min, int max);
  // Nothing when unchanged; otherwise re-applies the position (forced).
  void set_page(int page);
  // Clamps; a change raises on_position_changed and lays the bar out; an unchanged position
  // lays it out only when forced.
  void set_position(int position, bool forced);

  int get_position() const { return position_; }
  int get_page() const { return page_; }
  int get_min() const { return min_; }
  int get_max() const { return max_; }
  int line_step() const { return line_step_; }
  bool is_vertical() const { return vertical_; }
  int min_button_size() const { return min_button_size_; }
  int max_button_size() const { return max_button_size_; }
  // The length the thumb moves along (the bar's length less both arrows and the thumb's
  // smallest length), as of the last layout.
  int track_length() const { return track_length_; }
  ControlScrollButton& button(ControlScrollButton::Role role) const;

 private:
  void load_bar();

  int min_button_size_ = 0;
  int max_button_size_ = 0;
  int thumb_size_ = 0;
  int track_length_ = 0;
  std::array<ControlScrollButton*, 5> buttons_{};  // owned, in Role order
  int min_ = 0;
  int max_ = 0;
  int page_ = 1;
  int line_step_ = 1;
  int position_ = 0;
  bool vertical_ = false;
};

// A panel with a vertical and a horizontal bar around a content rectangle. A derived control
// (the grid) calls layout_content and place_bars whenever its rectangle or its content
// changes.
class ControlScrollView : public ControlPanel {
 public:
  ControlScrollView(Container& container, std::u16string_view name, Mode mode);
  ~ControlScrollView() override;

  void load() override;
  // Places the last laid-out content and the bars again, even when the rectangle is unchanged.
  void set_rect(const liba::Point& position, const liba::Point& size) override;

  // Computes the content rectangle for a content that needs `needed` pixels, shows exactly
  // the bars it needs and gives the content control the content rectangle.
  void layout_content(Control* content, const liba::Point& needed);
  void place_bars();

  const liba::Point& content_position() const { return content_position_; }
  const liba::Point& content_size() const { return content_size_; }
  ControlScrollBar& vertical_bar() const { return *vertical_bar_; }
  ControlScrollBar& horizontal_bar() const { return *horizontal_bar_; }
  bool needs_vertical_bar() const { return vertical_needed_; }
  bool needs_horizontal_bar() const { return horizontal_needed_; }
  int scroll_width() const { return scroll_width_; }
  int scroll_height() const { return scroll_height_; }
  // The view's "BorderMin" / "BorderMax" (the content insets).
  const liba::Point& view_border_min() const { return border_min_; }
  const liba::Point& view_border_max() const { return border_max_; }

 private:
  void load_view();

  liba::Point content_position_;
  liba::Point content_size_;
  int scroll_width_ = 0;
  int scroll_height_ = 0;
  liba::Point border_min_;
  liba::Point border_max_;
  liba::Point scroll_border_min_;
  liba::Point scroll_border_max_;
  ControlScrollBar* vertical_bar_ = nullptr;    // owned
  ControlScrollBar* horizontal_bar_ = nullptr;  // owned
  bool vertical_needed_ = false;
  bool horizontal_needed_ = false;
  // What the last layout_content was given, for set_rect to lay out again.
  Control* content_ = nullptr;
  liba::Point needed_;
};

}  // namespace skinner
