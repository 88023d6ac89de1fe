/*
 * Gives a button a Normal face cut from the Normal picture of a background control, taken from the
 * part that lies under the button. cut_background works out the clamped rectangle and
 * update_background puts it on the button. The cut is made again at construction, on load and when
 * the button's rectangle changes. The skin offset is read in the member initialiser and read again
 * on each load, always before the cut.
 */
#include "clock/face/ButtonWithBackground.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::u16string_view kOffsetKey = u"BackgroundOffset";

}  // namespace

skinner::Picture565Handle cut_background(const skinner::Picture565Handle& source, liba::Point background_position,
                                         liba::Point position, liba::Point size, liba::Point offset) {
  if (!source.picture) return {};
  const SIZE stored = source.picture->get_size();
  // Any drawing scale other than 1 counts as 2, and the stored size is multiplied by it to give
  // drawing coordinates: a stored 120×80 picture at scale 2 gives limits of 240×160.
  const int scale = source.picture->drawing_scale() == 1 ? 1 : 2;
  const std::int64_t width = std::int64_t{stored.cx} * scale;
  const std::int64_t height = std::int64_t{stored.cy} * scale;
  // In 64 bits: skin points and positions are not trusted to keep the sums in range.
  const std::int64_t left = std::int64_t{position.x} - background_position.x + source.outer_top_left.x + offset.x;
  // Example: a button at (30,40) over a background at (10,10), with source origin (0,0) and offset
  // (5,0), gives left 25 and top 30.
  const std::int64_t top = std::int64_t{position.y} - background_position.y + source.outer_top_left.y + offset.y;
  const auto clamp = [](std::int64_t value, std::int64_t limit) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, 0, limit));
  };
  skinner::Picture565Handle face = source;
  face.outer_top_left = {clamp(left, width), clamp(top, height)};
  // A negative size counts as zero, so the bottom-right corner is never above or left of the
  // top-left corner before clamping. A cut lying wholly outside the picture collapses to an empty
  // rectangle at the edge.
  face.outer_bottom_right = {clamp(left + std::max(size.x, 0), width), clamp(top + std::max(size.y, 0), height)};
  // One piece drawn 1:1: no fixed borders.
  face.inner_top_left = face.outer_top_left;
  face.inner_bottom_right = face.outer_bottom_right;
  return face;
}

ButtonWithBackground::ButtonWithBackground(skinner::Container& container, std::u16string_view name, skinner::Mode kind,
                                           skinner::ControlButton* background)
    : ControlButton(container, name, kind), background_(background), offset_(read_point(kOffsetKey, {0, 0})) {
  update_background();
}

void ButtonWithBackground::update_background() {
  if (!background_) return;
  // The current Normal look is copied, so everything but its picture is kept.
  skinner::ButtonLook look = looks()[NORMAL];
  look.picture =
      cut_background(background_->looks()[NORMAL].picture, background_->position(), position(), size(), offset_);
  set_look(NORMAL, look);
}

void ButtonWithBackground::load() {
  ControlButton::load();
  offset_ = read_point(kOffsetKey, {0, 0});
  update_background();
}

// With a background, the base handling is not called.
void ButtonWithBackground::on_rect_changed() {
  // Setting the face repaints, as the button's own handling would.
  if (background_)
    update_background();
  else
    ControlButton::on_rect_changed();
}
