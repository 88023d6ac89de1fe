/*
 * Builds a skinned scroll bar out of five buttons, and a scroll view that places a content
 * rectangle and up to two bars around it. Each ControlScrollButton keeps a pointer to its bar and
 * moves the bar's position through set_position. The arrows and page areas step it on press and
 * again on timer ticks. The thumb instead maps the pen's place along the track to a value between
 * min and max. ControlScrollBar clamps min, max, page and position on every change and lays its
 * buttons out in set_rect from those values. ControlScrollView first decides in layout_content
 * which bars the content needs, then place_bars sets them beside the content rectangle that
 * layout_content computed.
 */
#include "skin/controls/ControlScrollBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skinner {
namespace {

// Each button of a bar repeats every 0.1 s; the first five ticks only count down, so the
// first repeat comes 0.6 s after the press.
constexpr double kRepeatPeriod = 0.1;
// The countdown starts at 5 and on_timer decrements it before testing for below zero, so ticks one
// to five only count down (4 to 0) and the sixth tick, at 0.6 s, repeats first.
constexpr int kRepeatDelayTicks = 5;

// The length a value of `part` out of `whole` takes of `length`, truncated (exact integers:
// a thumb must not move a pixel because of a rounding error).
int share_of(int length, std::int64_t part, std::int64_t whole) {
  // A zero or negative whole gives 0 rather than dividing by zero; set_rect never passes a whole
  // below 1.
  if (whole <= 0) return 0;
  // Widened to 64 bits so that length times part cannot overflow; e.g. length 160, part 50, whole
  // 100 gives 80.
  return static_cast<int>(std::int64_t{length} * part / whole);
}

}  // namespace

// ---- ControlScrollButton ----

ControlScrollButton::ControlScrollButton(ControlScrollBar& bar, Role role, std::u16string_view kind)
    : ControlButton(bar.inner(), kind, Mode::kind), bar_(&bar), role_(role), repeat_period_(kRepeatPeriod) {
  set_want_focus(false);
}

ControlScrollButton::~ControlScrollButton() = default;

// set_position clamps, so a step past either end just stops there; false means a step that changes
// nothing does not lay the bar out again.
void ControlScrollButton::perform_action() {
  ControlScrollBar& bar = *bar_;
  switch (role_) {
    case Role::DECREMENT:
      bar.set_position(bar.get_position() - bar.line_step(), false);
      break;
    case Role::INCREMENT:
      bar.set_position(bar.get_position() + bar.line_step(), false);
      break;
    case Role::PAGE_BEFORE:
      bar.set_position(bar.get_position() - bar.get_page(), false);
      break;
    case Role::PAGE_AFTER:
      bar.set_position(bar.get_position() + bar.get_page(), false);
      break;
    case Role::THUMB:
      break;
  }
}

void ControlScrollButton::on_pointer_down(const liba::Point& point, int flag) {
  // A zero period turns repetition off; the constructor sets kRepeatPeriod, so here it is on.
  if (repeat_period_ != 0) {
    repeat_countdown_ = kRepeatDelayTicks;
    start_timer(repeat_period_);
  }
  // Where inside the button the pen went down; a thumb drag subtracts it so that the same spot
  // stays under the pen.
  press_offset_ = {point.x - position().x, point.y - position().y};
  // The action runs once at once, before any timer tick.
  perform_action();
  ControlButtonBase::on_pointer_down(point, flag);
}

void ControlScrollButton::on_timer() {
  // Ticks after the button stopped being pressed are ignored and do not consume the countdown.
  if (!is_pressed()) return;
  --repeat_countdown_;
  if (repeat_countdown_ < 0 && is_enabled()) perform_action();
}

void ControlScrollButton::on_pointer_up(const liba::Point& point, int flag) {
  // The timer stops before the base handling, so no repeat follows the release.
  stop_timer();
  ControlButtonBase::on_pointer_up(point, flag);
}

void ControlScrollButton::on_pointer_move(const liba::Point& point) {
  ControlButtonBase::on_pointer_move(point);
  // Only a pressed thumb follows the pen; the other roles act through the timer instead.
  if (role_ != Role::THUMB || !is_pressed()) return;
  ControlScrollBar& bar = *bar_;
  const int track = bar.track_length();
  double fraction = 0;
  if (track != 0) {
    // The distance from the track's start to the thumb's leading edge; e.g. bar at y 0, top arrow
    // 16, offset 5, pen at y 71 gives 50, and a track of 100 makes the fraction 0.5.
    const int along = bar.is_vertical() ? point.y - press_offset_.y - bar.position().y - bar.min_button_size()
                                        : point.x - press_offset_.x - bar.position().x - bar.min_button_size();
    fraction = std::clamp(static_cast<double>(along) / track, 0.0, 1.0);
  }
  // Computed in double so that max minus min cannot overflow; e.g. min 0, max 200, fraction 0.5
  // asks for 100, which set_position then clamps to max minus page.
  const double span = static_cast<double>(bar.get_max()) - bar.get_min();
  bar.set_position(bar.get_min() + static_cast<int>(std::trunc(span * fraction)), false);
}

// ---- ControlScrollBar ----

ControlScrollBar::ControlScrollBar(Container& container, std::u16string_view kind)
    : ControlPanel(container, kind, Mode::kind) {
  // The page areas and the arrows go first, so that the thumb lies on top of them.
  const std::u16string kind_min = get_string_property(u"KindMin", u"");
  const std::u16string kind_max = get_string_property(u"KindMax", u"");
  const std::u16string kind_space = get_string_property(u"KindSpace", u"");
  const std::u16string kind_track = get_string_property(u"KindTrack", u"");
  using Role = ControlScrollButton::Role;
  // Each button is stored at its Role index, which is what button() looks up; both page areas
  // share the "KindSpace" kind.
  const auto make = [&](Role role, const std::u16string& button_kind) {
    buttons_[static_cast<std::size_t>(role)] = new ControlScrollButton(*this, role, button_kind);
  };
  make(Role::DECREMENT, kind_min);
  make(Role::INCREMENT, kind_max);
  make(Role::PAGE_BEFORE, kind_space);
  make(Role::PAGE_AFTER, kind_space);
  make(Role::THUMB, kind_track);
  // load_bar runs before the forced set_position, so the orientation and arrow sizes are known
  // when the buttons are first placed.
  load_bar();
  set_position(position_, true);
}

ControlScrollBar::~ControlScrollBar() {
  // Each slot is nulled after deletion, so set_rect's check of the first slot sees no buttons.
  for (ControlScrollButton*& button : buttons_) {
    delete button;
    button = nullptr;
  }
}

// No null check: this is valid only between the constructor's make calls and the destructor.
ControlScrollButton& ControlScrollBar::button(ControlScrollButton::Role role) const {
  return *buttons_[static_cast<std::size_t>(role)];
}

void ControlScrollBar::load() {
  ControlPanel::load();
  load_bar();
  // Forced, because the reloaded orientation and arrow sizes must be applied even when the
  // position is unchanged.
  set_position(position_, true);
}

void ControlScrollBar::load_bar() {
  vertical_ = get_int_property(u"Vertical", 0) != 0;
  min_button_size_ = get_scaled_int_property(u"MinButtonSize", 0);
  max_button_size_ = get_scaled_int_property(u"MaxButtonSize", 0);
  // The range and page come from the program only.
  check_unsupported_int(u"Min");
  check_unsupported_int(u"Max");
  check_unsupported_int(u"Page");
}

void ControlScrollBar::on_position_changed() { on_notify_12(this); }

void ControlScrollBar::set_range(int min, int max) {
  if (min == min_ && max == max_) return;
  min_ = min;
  max_ = max;
  // The forced call clamps page and position into the new range and lays the thumb out again.
  set_position(position_, true);
  repaint();
}

void ControlScrollBar::set_page(int page) {
  if (page == page_) return;
  page_ = page;
  set_position(position_, true);
}

void ControlScrollBar::set_position(int position, bool forced) {
  // Max is raised to min first, then page is clamped to 0..span, so max minus page can never fall
  // below min and the two position clamps cannot conflict; e.g. min 0, max 100, page 30, position
  // 90 becomes 70.
  max_ = std::max(max_, min_);
  const std::int64_t span = std::int64_t{max_} - min_;
  page_ = static_cast<int>(std::clamp<std::int64_t>(page_, 0, span));
  position = std::max(position, min_);
  position = std::min(position, max_ - page_);
  // Listeners are notified before the layout, so they already see the new position.
  if (position != position_) {
    position_ = position;
    on_position_changed();
    apply_rect();
  } else if (forced) {
    apply_rect();
  }
}

void ControlScrollBar::set_rect(const liba::Point& position, const liba::Point& size) {
  // The buttons are placed here, not by their anchors.
  set_rect_without_layout(position, size);
  const int length = vertical_ ? size.y : size.x;
  // Nothing is placed for an empty bar or while the button slots are null, as they are before the
  // constructor makes the buttons and after the destructor.
  if (length < 1 || !buttons_[0]) return;

  const std::int64_t span = std::int64_t{max_} - min_;
  // With nothing to scroll the thumb fills the track.
  const std::int64_t before_part = span == 0 ? 0 : std::int64_t{position_} - min_;
  const std::int64_t page_part = span == 0 ? 1 : page_;
  const std::int64_t whole = span == 0 ? 1 : span;

  using Role = ControlScrollButton::Role;
  const Picture& thumb_picture = button(Role::THUMB).get_state_looks().looks[StateLooks::NORMAL].picture;
  const int thumb_minimum = vertical_ ? thumb_picture.border_size().y : thumb_picture.border_size().x;
  // The thumb's border size along the axis is kept out of the track, so the thumb is never shorter
  // than it unless the track is clamped to 0.
  track_length_ = std::max(length - min_button_size_ - max_button_size_ - thumb_minimum, 0);

  const int start = vertical_ ? position.y : position.x;
  const int track_start = start + min_button_size_;
  const int track_end = start + length - max_button_size_;
  const int thumb_start = track_start + share_of(track_length_, before_part, whole);
  const int after = share_of(track_length_, whole - before_part - page_part, whole);
  // Both edges are truncated shares, so any rounding goes to the thumb; e.g. length 200, arrows
  // 16, thumb border 8, track 160, min 0, max 100, page 25, position 50: start 96, after 40, track
  // end 184, thumb 48.
  thumb_size_ = track_end - after - thumb_start;

  // (start along the bar, length along the bar) for each role.
  const auto place = [&](Role role, int at, int extent) {
    if (vertical_)
      button(role).set_rect({position.x, at}, {size.x, extent});
    else
      button(role).set_rect({at, position.y}, {extent, size.y});
  };
  place(Role::DECREMENT, start, min_button_size_);
  place(Role::INCREMENT, track_end, max_button_size_);
  // The page areas fill the gaps between the arrows and the thumb; PAGE_AFTER begins where the
  // thumb ends.
  place(Role::PAGE_BEFORE, track_start, thumb_start - track_start);
  place(Role::THUMB, thumb_start, thumb_size_);
  place(Role::PAGE_AFTER, track_end - after, after);
}

// ---- ControlScrollView ----

ControlScrollView::ControlScrollView(Container& container, std::u16string_view name, Mode mode)
    : ControlPanel(container, name, mode) {
  load_view();
  // In code mode the bars get an empty kind instead of the view's properties.
  const std::u16string vertical_kind = mode == Mode::code ? u"" : get_string_property(u"KindScroll", u"");
  const std::u16string horizontal_kind = mode == Mode::code ? u"" : get_string_property(u"KindHScroll", u"");
  vertical_bar_ = new ControlScrollBar(inner(), vertical_kind);
  horizontal_bar_ = new ControlScrollBar(inner(), horizontal_kind);
  // Both bars start hidden until layout_content decides which ones are needed.
  for (ControlScrollBar* bar : {vertical_bar_, horizontal_bar_}) {
    bar->set_want_focus(false);
    bar->set_visible(false);
  }
}

ControlScrollView::~ControlScrollView() {
  delete horizontal_bar_;
  delete vertical_bar_;
}

void ControlScrollView::load() {
  ControlPanel::load();
  load_view();
  // The panel's load placed the bars by their anchors: the view places them again.
  apply_rect();
}

void ControlScrollView::load_view() {
  // In code mode the sizes and borders keep their zero defaults.
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  scroll_width_ = get_scaled_int_property(u"ScrollWidth", 0);
  // Each "Max" or "Height" property defaults to its partner, so giving one value makes both sides
  // alike.
  scroll_height_ = get_scaled_int_property(u"ScrollHeight", scroll_width_);
  border_min_ = get_point_property(u"BorderMin", {0, 0});
  border_max_ = get_point_property(u"BorderMax", border_min_);
  scroll_border_min_ = get_point_property(u"ScrollBorderMin", {0, 0});
  scroll_border_max_ = get_point_property(u"ScrollBorderMax", scroll_border_min_);
}

void ControlScrollView::set_rect(const liba::Point& position, const liba::Point& size) {
  ControlPanel::set_rect(position, size);
  // No content is laid out until layout_content has been called once.
  if (content_) layout_content(content_, needed_);
  place_bars();
}

void ControlScrollView::layout_content(Control* content, const liba::Point& needed) {
  content_ = content;
  needed_ = needed;
  content_position_ = {position().x + border_min_.x, position().y + border_min_.y};
  content_size_ = {size().x - border_min_.x - border_max_.x, size().y - border_min_.y - border_max_.y};
  const int vertical_room = scroll_border_min_.x + scroll_border_max_.x + scroll_width_;
  const int horizontal_room = scroll_border_min_.y + scroll_border_max_.y + scroll_height_;
  // The vertical bar is decided first, from the height; the horizontal bar then from the width
  // left over; e.g. content 100x100, bar 10, no borders, needed 95x105: vertical yes, width 90,
  // horizontal yes because 95 > 90.
  vertical_needed_ = needed.y > content_size_.y;
  if (vertical_needed_) content_size_.x -= vertical_room;
  horizontal_needed_ = needed.x > content_size_.x;
  if (horizontal_needed_) {
    content_size_.y -= horizontal_room;
    // The horizontal bar's height may have made the content too short after all.
    if (!vertical_needed_ && needed.y > content_size_.y) {
      vertical_needed_ = true;
      content_size_.x -= vertical_room;
    }
  }
  // Clamped so that a view smaller than its borders and bars gives an empty content, not a
  // negative one.
  content_size_ = os::point_max(content_size_, {0, 0});
  if (content) content->set_rect(content_position_, content_size_);
  vertical_bar_->set_visible(vertical_needed_);
  horizontal_bar_->set_visible(horizontal_needed_);
}

void ControlScrollView::place_bars() {
  // The vertical bar goes to the right of the content and the horizontal bar below it, each inset
  // by the scroll borders; both are placed even when hidden, from the last layout_content's
  // rectangle.
  vertical_bar_->set_rect(
      {content_position_.x + content_size_.x + scroll_border_min_.x, content_position_.y + scroll_border_min_.y},
      {scroll_width_, content_size_.y - scroll_border_min_.y - scroll_border_max_.y});
  horizontal_bar_->set_rect(
      {content_position_.x + scroll_border_min_.x, content_position_.y + content_size_.y + scroll_border_min_.y},
      {content_size_.x - scroll_border_min_.x - scroll_border_max_.x, scroll_height_});
}

}  // namespace skinner
