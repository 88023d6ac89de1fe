/*
 * Shows one skin picture inside a button that takes no focus and no taps. The picture is scaled
 * down to fit the control's rectangle with its aspect kept, then placed by the horizontal and
 * vertical alignment. picture_rect works out the drawn rectangle. paint uses it only when the
 * platform part is shown and the picture has a positive size.
 */
#include "skin/controls/ControlPicture.h"

#include <algorithm>
#include <cstdint>

namespace skinner {
namespace {

// The offset of a `drawn` extent within `room` by an alignment index.
int aligned(int room, int drawn, int alignment) {
  // Index 1 centres the extent and 2 puts it at the far end; any other index puts it at the start.
  // For example, room 100 and drawn 60 give 20 for index 1 and 40 for index 2.
  if (alignment == 1) return (room - drawn) / 2;
  if (alignment == 2) return room - drawn;
  return 0;
}

}  // namespace

ControlPicture::ControlPicture(Container& container, std::u16string_view name, Mode mode)
    : ControlButton(container, name, mode) {
  set_want_focus(false);
  load_picture();
}

ControlPicture::~ControlPicture() = default;

void ControlPicture::load() {
  ControlButton::load();
  load_picture();
}

void ControlPicture::load_picture() {
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  picture_h_alignment_ = parse_named_value(horizontal_alignment_names(), get_string_property(u"PictureHAlignment", u""),
                                           horizontal::CENTER);
  picture_v_alignment_ =
      parse_named_value(vertical_alignment_names(), get_string_property(u"PictureVAlignment", u""), vertical::CENTER);
  picture_ = get_picture_property(u"Picture", Picture());
}

void ControlPicture::set_picture(const Picture& picture) {
  picture_ = picture;
  repaint();
}

void ControlPicture::set_picture_alignment(int horizontal, int vertical) {
  picture_h_alignment_ = horizontal;
  picture_v_alignment_ = vertical;
  repaint();
}

std::pair<liba::Point, liba::Point> ControlPicture::picture_rect() const {
  const liba::Point picture = picture_.get_size();
  // The scale as a fraction, so that the axis that limits it comes out exactly.
  std::int64_t numerator = 1;
  std::int64_t denominator = 1;
  auto limit = [&](int room, int extent) {
    // A negative room counts as 0, which scales that picture to a zero size.
    room = std::max(room, 0);
    // A picture that fits is never enlarged. A larger one lowers the scale only when room/extent
    // is below the current fraction, which is tested by cross-multiplying in 64 bits.
    if (extent <= room) return;
    // room / extent < numerator / denominator
    if (std::int64_t{room} * denominator < numerator * extent) {
      numerator = room;
      denominator = extent;
    }
  };
  limit(size().x, picture.x);
  limit(size().y, picture.y);
  // Example: a 200x100 picture in a 100x100 control gets 100/200 from x, and y's 100/100 is not
  // smaller. The drawn size is 100x50, and vertical index 1 offsets it by 25.
  const liba::Point drawn{static_cast<int>(picture.x * numerator / denominator),
                          static_cast<int>(picture.y * numerator / denominator)};
  return {{position().x + aligned(size().x, drawn.x, picture_h_alignment_),
           position().y + aligned(size().y, drawn.y, picture_v_alignment_)},
          drawn};
}

bool ControlPicture::paint(Canvas& canvas, const liba::Point&, const liba::Point&) {
  const ControlButtonImpl* part = platform_part();
  if (!part || !part->shown()) return false;
  const liba::Point picture = picture_.get_size();
  if (picture.x <= 0 || picture.y <= 0) return false;
  const auto [position, size] = picture_rect();
  // Stretched as a whole, whatever middle the skin gave the picture.
  Picture stretched = picture_;
  stretched.set_middle_mode(kMiddleStretch);
  stretched.draw(canvas, position, size);
  return true;
}

// The picture never claims a point in hit testing.
bool ControlPicture::hit_test(const liba::Point&) { return false; }

}  // namespace skinner
