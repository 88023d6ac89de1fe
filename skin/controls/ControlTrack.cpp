/*
 * Implements a track control that turns pointer presses and drags into value proposals, and a
 * progress bar that maps pointer positions and its stored value to geometry along one of four
 * edges. A press sets dragging_ and proposes value_at(point), moves propose only while dragging_
 * is set, and a release clears it. Proposals pass through on_track(double), which splits the
 * double's bits into two words with track_words; track_value joins them back. value_ is assigned
 * only in set_value, which clamps it and then notifies and repaints. ControlProgress supplies
 * value_at and paint, building filled_rect and thumb_rect from drawn_orientation and travel.
 */
#include "skin/controls/ControlTrack.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace skinner {
namespace {

// A zero or negative size draws nothing, so a filled part of length 0 (value 0) or an uncovered
// background of length 0 (value 1) is skipped rather than handed to the picture.
void draw_over(const Picture& picture, Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  if (size.x <= 0 || size.y <= 0) return;
  picture.draw(canvas, position, size);
}

// A length times a fraction, cut to whole pixels.
int part_of(int length, double fraction) { return static_cast<int>(length * fraction); }

}  // namespace

// ---- ControlTrack ----

ControlTrack::ControlTrack(Container& container, std::u16string_view name, Mode mode) : Control(container, name, mode) {
  // The constructor reads the pictures once; load() reads them again after the base control has
  // reloaded.
  load_track();
}

ControlTrack::~ControlTrack() = default;

void ControlTrack::load() {
  Control::load();
  load_track();
}

void ControlTrack::load_track() {
  // A control made in code reads no skin properties, so its pictures keep their default Picture().
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  background_ = get_picture_property(u"Background", Picture());
  thumb_ = get_picture_property(u"Track", Picture());
  thumb_disabled_ = get_picture_property(u"TrackDisabled", Picture());
}

// The second press of a double tap is a press like any other: quick taps on a bar must not be lost.
void ControlTrack::on_pointer_down(const liba::Point& point, int) {
  // dragging_ is set before the proposal, so every later move until the release proposes as well.
  dragging_ = true;
  // The plain track's value_at always gives 0, so only a subclass with geometry proposes anything
  // useful here.
  on_track(value_at(point));
}

void ControlTrack::on_pointer_move(const liba::Point& point) {
  if (dragging_) on_track(value_at(point));
}

// The release proposes nothing: the last value proposed is the one from the final move or the
// press.
void ControlTrack::on_pointer_up(const liba::Point&, int) { dragging_ = false; }

void ControlTrack::on_track(double value) {
  // For example 0.5 has the bits 0x3FE0000000000000, so first is 0 and second is 0x3FE00000.
  const auto [first, second] = track_words(value);
  on_track(this, first, second);
}

// The second argument is always 0 here; the form reads the new value with get_value.
void ControlTrack::on_value_changed() { on_value_changed(this, 0); }

double ControlTrack::value_at(const liba::Point&) const { return 0.0; }

void ControlTrack::set_value(double value) {
  // A value that is not a number would compare unequal forever and poison the geometry.
  if (std::isnan(value)) return;
  // For example 1.7 is stored as 1.0 and -0.2 as 0.0.
  value = std::clamp(value, 0.0, 1.0);
  // An unchanged value raises no event and causes no repaint.
  if (value == value_) return;
  value_ = value;
  // Listeners are told before the repaint is asked for, so they can read get_value already
  // updated.
  on_value_changed();
  repaint();
}

std::pair<std::intptr_t, std::intptr_t> ControlTrack::track_words(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return {static_cast<std::intptr_t>(static_cast<std::uint32_t>(bits)),
          static_cast<std::intptr_t>(static_cast<std::uint32_t>(bits >> 32))};
}

// Each word is cut back to its low 32 bits first, so a low half above 0x7FFFFFFF that became
// negative in a 32-bit intptr_t still restores its exact bits.
double ControlTrack::track_value(std::intptr_t first, std::intptr_t second) {
  const std::uint64_t bits =
      std::uint64_t{static_cast<std::uint32_t>(first)} | std::uint64_t{static_cast<std::uint32_t>(second)} << 32;
  return std::bit_cast<double>(bits);
}

// ---- ControlProgress ----

ControlProgress::ControlProgress(Container& container, std::u16string_view name, Mode mode)
    : ControlTrack(container, name, mode) {
  load_progress();
}

ControlProgress::~ControlProgress() = default;

void ControlProgress::load() {
  ControlTrack::load();
  load_progress();
}

void ControlProgress::load_progress() {
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  // Orientation falls back to filling from the left; the thumb length is scaled by the skin and
  // defaults to 0.
  orientation_ = get_int_property(u"Orientation", orientation::FROM_LEFT);
  progress_ = get_picture_property(u"Progress", Picture());
  track_size_ = get_scaled_int_property(u"TrackSize", 0);
}

double ControlProgress::value_at(const liba::Point& point) const {
  // All geometry is widened to 64 bits, so the subtractions below cannot overflow int.
  const std::int64_t x = position().x;
  const std::int64_t y = position().y;
  const std::int64_t width = size().x;
  const std::int64_t height = size().y;
  const std::int64_t thumb = track_size_;
  const std::int64_t half = track_size_ / 2;
  std::int64_t along = 0;
  std::int64_t length = 0;
  switch (orientation_) {
    case orientation::FROM_TOP:
      // The thumb's half length is taken off, so the pen at the thumb's centre maps to the value.
      // For example, with FROM_LEFT, x 10, width 110 and track_size_ 10, a pen at x 65 gives along
      // 65-5-10 = 50 over length 100, which is 0.5.
      along = point.y - half - y;
      length = height - thumb;
      break;
    case orientation::FROM_RIGHT:
      // This is mirrored from the right edge: the pen at the right end, less half the thumb, is 0.
      along = width - half - point.x + x;
      length = width - thumb;
      break;
    case orientation::FROM_BOTTOM:
      along = height - half - point.y + y;
      length = height - thumb;
      break;
    case orientation::FROM_LEFT:
      along = point.x - half - x;
      length = width - thumb;
      break;
    default:
      return 0.0;
  }
  // Checking for a zero length avoids a division by zero when the bar is exactly as long as its
  // thumb.
  if (length == 0) return 0.0;
  return std::clamp(static_cast<double>(along) / static_cast<double>(length), 0.0, 1.0);
}

int ControlProgress::drawn_orientation() const {
  // Values outside 0..3 paint as FROM_LEFT, while value_at gives 0 for them.
  return orientation_ >= orientation::FROM_TOP && orientation_ <= orientation::FROM_LEFT ? orientation_
                                                                                         : orientation::FROM_LEFT;
}

int ControlProgress::travel(int drawn) const {
  // The length is taken along the bar's axis: the height for top and bottom, the width for left
  // and right.
  const bool vertical = drawn == orientation::FROM_TOP || drawn == orientation::FROM_BOTTOM;
  // A thumb longer than the bar leaves nothing to fill.
  return std::max((vertical ? size().y : size().x) - track_size_, 0);
}

std::pair<liba::Point, liba::Point> ControlProgress::filled_rect(double fraction) const {
  const int drawn = drawn_orientation();
  const int length = travel(drawn);
  // filled and rest are truncated separately, so they can add up to one less than length. For
  // example, length 101 at 0.5 gives 50 and 50.
  const int filled = part_of(length, fraction);
  const int rest = part_of(length, 1.0 - fraction);
  const liba::Point& at = position();
  switch (drawn) {
    case orientation::FROM_TOP:
      return {at, {size().x, filled}};
    case orientation::FROM_RIGHT:
      // When filling from the right, the filled part starts rest pixels in from the left edge and
      // keeps the full height.
      return {{at.x + rest, at.y}, {filled, size().y}};
    case orientation::FROM_BOTTOM:
      return {{at.x, at.y + rest}, {size().x, filled}};
    default:
      return {at, {filled, size().y}};
  }
}

std::pair<liba::Point, liba::Point> ControlProgress::thumb_rect(double fraction) const {
  const int drawn = drawn_orientation();
  // The thumb is placed from the filled part: after its end for top and left, and at its start for
  // right and bottom.
  const auto [filled_at, filled_size] = filled_rect(fraction);
  switch (drawn) {
    case orientation::FROM_TOP:
      return {{filled_at.x, filled_at.y + filled_size.y}, {size().x, track_size_}};
    case orientation::FROM_RIGHT:
      return {filled_at, {track_size_, size().y}};
    case orientation::FROM_BOTTOM:
      return {filled_at, {size().x, track_size_}};
    default:
      return {{filled_at.x + filled_size.x, filled_at.y}, {track_size_, size().y}};
  }
}

bool ControlProgress::paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  // Painting shows the stored value, never the value under the pen.
  const double value = get_value();
  const int drawn = drawn_orientation();
  // For the near edges, the background covers the whole bar and the progress picture is drawn over
  // the filled rectangle.
  if (drawn == orientation::FROM_TOP || drawn == orientation::FROM_LEFT) {
    draw_over(background(), canvas, this->position(), this->size());
    const auto [filled_at, filled_size] = filled_rect(value);
    draw_over(progress_, canvas, filled_at, filled_size);
  } else {
    // Filling from the far edge: the filled part is what the background leaves uncovered
    // before the thumb.
    draw_over(progress_, canvas, this->position(), this->size());
    // The same truncated rest as in filled_rect, so the uncovered background ends where the filled
    // part begins.
    const int rest = part_of(travel(drawn), 1.0 - value);
    const liba::Point empty =
        drawn == orientation::FROM_BOTTOM ? liba::Point{this->size().x, rest} : liba::Point{rest, this->size().y};
    draw_over(background(), canvas, this->position(), empty);
  }
  const auto [thumb_at, thumb_size] = thumb_rect(value);
  // A disabled control draws the thumb_disabled picture instead.
  draw_over(is_enabled() ? thumb() : thumb_disabled(), canvas, thumb_at, thumb_size);
  // The base control paints last, on top of the bar and the thumb; paint reports true in every
  // case.
  Control::paint(canvas, position, size);
  return true;
}

}  // namespace skinner
