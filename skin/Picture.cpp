/*
 * Implements the picture handle. Each non-empty handle holds an iterator into a shared map from
 * key to loaded PictureRep with a use count: construction and copying count it up, and release
 * counts it down, erasing the entry at zero. The map itself is created by the first Picture
 * constructed and deleted by the last one destroyed, counted apart from the uses, so empty handles
 * keep it alive too and can compare against its end(). Drawing and the hit test both go through
 * the nine-part layout with the handle's own geometry, so they agree on which source pixel a
 * destination point shows.
 */
#include "skin/Picture.h"

#include <algorithm>
#include <optional>

#include "base/Path.h"
#include "skin/HDCSelector.h"
#include "skin/PicturePainter.h"
#include "skin/Surface32.h"

namespace skinner {
namespace {

// Main thread only, as all drawing.
PictureCache* cache = nullptr;
// Counts every Picture object, empty or not. The cache is allocated when this goes from 0 to 1 and
// freed when it returns to 0.
long live_handles = 0;

PictureCache& open_cache() {
  // Post-increment, so only the first handle, seeing 0, creates the map.
  if (live_handles++ == 0) cache = new PictureCache;
  return *cache;
}

void close_cache() {
  if (--live_handles == 0) {
    delete cache;
    cache = nullptr;
  }
}

// The canvas's clip, which is the DC's; none when the canvas has none (or an empty one,
// where nothing is drawn anyway).
std::optional<RECT> visible_part(const Canvas& canvas) {
  const RECT clip = canvas.clip();
  if (clip.right <= clip.left || clip.bottom <= clip.top) return std::nullopt;
  return clip;
}

}  // namespace

// Every constructor opens the cache first so that end() exists; an empty handle is one whose
// iterator equals end(). A std::map keeps end() and other entries' iterators valid across
// insertions and erasures, which lets a stored iterator stand for the handle.
Picture::Picture() : position_(open_cache().end()) {}

Picture::Picture(std::u16string_view archive, std::u16string_view name, int mode, int scale)
    : position_(open_cache().end()) {
  // The scale is part of the key, so the same picture at another scale is a separate entry with
  // its own bitmaps.
  PictureKey key{std::u16string(archive), std::u16string(name), scale};
  position_ = cache->find(key);
  if (position_ == cache->end()) {
    auto rep = std::make_unique<PictureRep>(key);
    // A new entry starts at zero uses and is counted up below, exactly like one that was found.
    position_ = cache->emplace(std::move(key), PictureEntry{std::move(rep), 0}).first;
  }
  ++position_->second.uses;
  const PictureRep& rep = *position_->second.rep;
  // For example, a 40x20 picture gives (0,0), (0,0), (40,20), (40,20): no borders, all middle. For
  // a pending picture the size comes from the pending size, without decoding it.
  geometry_ = {0, 0, 0, 0, rep.width(), rep.height(), rep.width(), rep.height(), mode};
}

Picture Picture::from_file(std::u16string_view path, int mode, int scale) {
  return Picture(os::path_join(os::path_directory(path), u"fun"), os::path_base_name(path), mode, scale);
}

Picture::Picture(const Picture& other) : position_(open_cache().end()), geometry_(other.geometry_) {
  position_ = other.position_;
  if (position_ != cache->end()) ++position_->second.uses;
}

Picture& Picture::operator=(const Picture& other) {
  geometry_ = other.geometry_;
  // The same entry needs no recounting. Releasing first could drop the count to zero and erase the
  // entry still being assigned.
  if (position_ == other.position_) return *this;
  release();
  position_ = other.position_;
  if (position_ != cache->end()) ++position_->second.uses;
  return *this;
}

Picture::~Picture() {
  release();
  // release must run before close_cache: it dereferences the cache, which close_cache deletes when
  // this is the last handle.
  close_cache();
}

void Picture::release() {
  if (position_ == cache->end()) return;
  // Erasing destroys the entry's unique_ptr, and with it the PictureRep and its bitmaps.
  if (--position_->second.uses == 0) cache->erase(position_);
  position_ = cache->end();
}

bool Picture::empty() const { return position_ == cache->end(); }

bool Picture::loaded() const { return !empty() && position_->second.rep->loaded(); }

int Picture::use_count() const { return empty() ? 0 : position_->second.uses; }

const PictureRep* Picture::rep() const { return empty() ? nullptr : position_->second.rep.get(); }

void Picture::draw(const Canvas& canvas, const liba::Point& position, const liba::Point& size) const {
  if (!loaded()) return;
  const PictureRep& rep = *position_->second.rep;
  // Decoded now if it waited to be; one that no longer decodes draws nothing.
  if (!rep.picture()) return;
  if (rep.has_alpha()) {
    // Only the part inside the canvas's clip can change, so only that is blended.
    RECT area{position.x, position.y, position.x + size.x, position.y + size.y};
    if (const std::optional<RECT> clip = visible_part(canvas))
      area = {std::max(area.left, clip->left), std::max(area.top, clip->top), std::min(area.right, clip->right),
              std::min(area.bottom, clip->bottom)};
    if (area.right <= area.left || area.bottom <= area.top) return;
    // The blended surface is rendered for the whole size and kept by the rep per geometry and
    // size, so repeated draws reuse it.
    const PictureRep::Rendering& rendering = position_->second.rep->rendering(*this, size);
    const Surface32& over = *rendering.surface;
    if (const CanvasPixels* pixels = canvas.pixels()) {
      // What the DC would let the copy back change: the area (already within a clip that lets
      // anything through) inside the bitmap; an empty clip lets nothing through.
      if (canvas.has_clip() && !visible_part(canvas)) return;
      const RECT reach{std::max<int>(area.left, 0), std::max<int>(area.top, 0),
                       std::min<int>(area.right, pixels->width), std::min<int>(area.bottom, pixels->height)};
      if (reach.right > reach.left && reach.bottom > reach.top)
        over.blend_onto(*pixels, reach, position, *rendering.planes);
      return;
    }
    // Without pixel access the area is captured from the DC, blended at its offset into the
    // rendering, and written back. For example, area (10,10) at position (5,5) takes the rendering
    // from (5,5).
    Surface32 under =
        Surface32::capture(canvas, {area.left, area.top}, {area.right - area.left, area.bottom - area.top});
    under.blend(over, {area.left - position.x, area.top - position.y});
    under.blit(canvas, {area.left, area.top});
    return;
  }
  // Non-alpha pictures select the picture and its companion bitmap into DCs and paint through the
  // GDI painter, limited to the canvas's clip.
  const HDCSelector picture(canvas.dc(), rep.picture());
  const HDCSelector mask(canvas.dc(), rep.second());
  PicturePainter painter(canvas.dc(), picture.dc(), mask.dc(), SRCCOPY, visible_part(canvas));
  // The key's scale lets one-pixel edges and middles of the unscaled picture be painted as single
  // colours.
  draw_nine_part(geometry_, {position.x, position.y, position.x + size.x, position.y + size.y}, rep.key().scale,
                 painter);
}

bool Picture::is_transparent_at(const liba::Point& position, const liba::Point& size, const liba::Point& point) const {
  const PictureGeometry& g = geometry_;
  const std::optional<int> x = map_to_source(point.x - position.x, size.x, g.x0, g.x1, g.x2, g.x3, g.mode);
  const std::optional<int> y = map_to_source(point.y - position.y, size.y, g.y0, g.y1, g.y2, g.y3, g.mode);
  // A point that maps to no source pixel, outside the rectangle, counts as transparent.
  if (!x || !y) return true;
  const PictureRep* picture = rep();
  // Without a mask every mapped point is opaque.
  if (!picture || !picture->has_mask()) return false;
  const HDCSelector mask(nullptr, picture->second());
  // Black in the mask means transparent, the same rule the painter uses to leave a pixel out.
  return GetPixel(mask.dc(), *x, *y) == RGB(0, 0, 0);
}

liba::Point Picture::get_size() const { return {geometry_.x3 - geometry_.x0, geometry_.y3 - geometry_.y0}; }

// For example, x0 = 0, x1 = 4, x2 = 36, x3 = 40 gives a width of 4 + 4 = 8.
liba::Point Picture::border_size() const {
  return {(geometry_.x1 - geometry_.x0) + (geometry_.x3 - geometry_.x2),
          (geometry_.y1 - geometry_.y0) + (geometry_.y3 - geometry_.y2)};
}

void Picture::set_outer_top_left(const liba::Point& point) {
  geometry_.x0 = point.x;
  geometry_.y0 = point.y;
}

void Picture::set_inner_top_left(const liba::Point& point) {
  geometry_.x1 = point.x;
  geometry_.y1 = point.y;
}

void Picture::set_inner_bottom_right(const liba::Point& point) {
  geometry_.x2 = point.x;
  geometry_.y2 = point.y;
}

void Picture::set_outer_bottom_right(const liba::Point& point) {
  geometry_.x3 = point.x;
  geometry_.y3 = point.y;
}

}  // namespace skinner
