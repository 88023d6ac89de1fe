// The clock program's pictures: 16-bit bitmap files loaded once into RGB565 pixels and
// drawn into render surfaces as nine-grids (fixed corners and edges, a middle that
// repeats), at their own size or with every stored pixel doubled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "clock_ui/RenderSurface.h"
#include "display/MemorySurface.h"
#include "win32/gdi.h"

namespace skinner {

// Reads path + ".bmp", a 16-bit bitmap whose values are RGB565 as stored, rows bottom-up
// or top-down. None ("no pixels", logged) for a file that is missing, not 16-bit, of no
// area or of an absurd size, or when memory runs out. Rows a short file lacks stay zero.
std::unique_ptr<display::MemorySurface> load_565(std::u16string_view path);

class Picture565 {
 public:
  // `path` is without the ".bmp" extension. A drawing scale other than 1 draws every
  // stored pixel as 2 x 2 pixels.
  Picture565(std::u16string path, int drawing_scale);
  virtual ~Picture565();
  Picture565(const Picture565&) = delete;
  Picture565& operator=(const Picture565&) = delete;

  // The stored bitmap's width and height; (0, 0) without pixels.
  virtual SIZE get_size() const;
  // The disabled look, in place: every handle sharing this picture shows it.
  virtual void make_disabled();
  // Draws the nine-grid given by the four points (in drawing units, so already doubled for
  // a doubled picture) into (position, size) of the target, cut to its clip rectangle.
  // Pixels are copied as they are, the colour key too. Points outside the picture are
  // clamped to it.
  virtual void draw(RenderSurface& target, POINT position, SIZE size, POINT outer_top_left, POINT inner_top_left,
                    POINT inner_bottom_right, POINT outer_bottom_right) const;
  virtual const std::u16string& path() const;

  int drawing_scale() const { return drawing_scale_; }
  // Null when the picture has no pixels.
  display::MemorySurface* buffer() const { return buffer_.get(); }

 private:
  std::u16string path_;
  int drawing_scale_;
  std::unique_ptr<display::MemorySurface> buffer_;
};

// A shared picture and the nine-grid geometry a skin entry gives it; `value` is the
// entry's geometry flag (or 0) and is not read by drawing.
struct Picture565Handle {
  std::shared_ptr<Picture565> picture;
  POINT outer_top_left{0, 0};
  POINT inner_top_left{0, 0};
  POINT inner_bottom_right{0, 0};
  POINT outer_bottom_right{0, 0};
  std::int32_t value = 0;

  // The picture drawn with this geometry; nothing without a picture.
  void draw(RenderSurface& target, POINT position, SIZE size) const;
};

// A handle holding a new picture loaded from `path`, all points 0.
Picture565Handle make_picture_handle(const std::u16string& path, std::int32_t value, int drawing_scale);

// The plan of one axis of a nine-grid: runs of drawn target pixels and where each takes
// its source coordinates (in drawing units).
struct NineGridAxis {
  int target_start = 0;  // the first drawn target coordinate
  int head = 0;          // taken from head_source on
  int head_source = 0;
  int middle = 0;  // cycling through middle_period coordinates from middle_source
  int middle_source = 0;
  int middle_period = 0;
  int middle_phase = 0;  // where in the cycle the first drawn middle pixel is
  int tail = 0;          // taken from tail_source on
  int tail_source = 0;

  friend bool operator==(const NineGridAxis&, const NineGridAxis&) = default;
};

// Plans target pixels [start, start + length) cut to [clip_start, clip_end) against the
// source points p1 <= p2 <= p3 <= p4. A middle with no source of its own repeats the
// nearest border pixel, or is left out when there is none.
NineGridAxis plan_nine_grid_axis(int start, int length, int p1, int p2, int p3, int p4, int clip_start, int clip_end);

}  // namespace skinner
