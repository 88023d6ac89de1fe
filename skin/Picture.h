// Skin picture handles: small values that share one loaded picture (PictureRep) through a
// process-wide cache with use counts, each with its own nine-grid geometry and middle
// mode. A picture is loaded once, by the first handle with its key, and freed with the last.
// The cache itself lives while any picture handle, empty ones included, does.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "base/Point.h"
#include "skin/Canvas.h"
#include "skin/NinePart.h"
#include "skin/PictureRep.h"

namespace skinner {

struct PictureEntry {
  std::unique_ptr<PictureRep> rep;
  int uses = 0;
};
using PictureCache = std::map<PictureKey, PictureEntry>;

class Picture final {
 public:
  // An empty handle: draws nothing.
  Picture();
  // The picture of the key, loaded when no handle holds it yet. The geometry covers the
  // whole picture: (0, 0), (0, 0), (w, h), (w, h).
  Picture(std::u16string_view archive, std::u16string_view name, int mode, int scale = 1);
  // A picture from a plain file: its folder joined with "fun" (an archive that does not
  // exist, so loading falls through to the loose files) and its base name.
  static Picture from_file(std::u16string_view path, int mode, int scale);

  Picture(const Picture& other);
  Picture& operator=(const Picture& other);
  ~Picture();
  // Gives the entry back; the handle becomes empty.
  void release();

  bool empty() const;
  // Whether the picture bitmap could be loaded.
  bool loaded() const;
  // Handles on this handle's entry; 0 for an empty handle.
  int use_count() const;
  const PictureRep* rep() const;

  // Nine-part into the rectangle: masked, blended through 32-bit surfaces when the picture
  // has an alpha picture, plain otherwise. Nothing for an empty or unloaded picture.
  void draw(const Canvas& canvas, const liba::Point& position, const liba::Point& size) const;
  // The point mapped into the source as drawing maps it: true outside the rectangle;
  // false inside when the picture has no mask (alpha pictures have none); else whether the
  // mask pixel there is black.
  bool is_transparent_at(const liba::Point& position, const liba::Point& size, const liba::Point& point) const;

  // (x3 - x0, y3 - y0)
  liba::Point get_size() const;
  // ((x1 - x0) + (x3 - x2), (y1 - y0) + (y3 - y2))
  liba::Point border_size() const;
  const PictureGeometry& geometry() const { return geometry_; }
  void set_outer_top_left(const liba::Point& point);
  void set_inner_top_left(const liba::Point& point);
  void set_inner_bottom_right(const liba::Point& point);
  void set_outer_bottom_right(const liba::Point& point);
  void set_middle_mode(int mode) { geometry_.mode = mode; }

 private:
  PictureCache::iterator position_;
  PictureGeometry geometry_;
};

}  // namespace skinner
