/*
 * Implements the render surface, its size accounting, clip views and the copying routines.
 * Surfaces with pixels of their own are recorded in one static registry of sizes and a pixel
 * total; they are added on construction or recreate, and removed on destruction or just before a
 * recreate. Every copy passes the same gate: it refuses bad sizes and source rectangles, cuts the
 * target rectangle to the clip (itself cut to the pixels), moves the source start by whatever was
 * cut off the left and top, and hands each row to a SpanRoutines row routine. blend_to adds a
 * BlendPlan, so colour-key runs are skipped and opaque runs are copied with memcpy.
 */
#include "clock_ui/RenderSurface.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/Log.h"
#include "display/MemorySurface.h"

namespace skinner {
namespace {

// sizes is kept in descending order of area; total is the sum of all their areas, held in 64 bits.
struct Registry {
  std::vector<std::pair<int, int>> sizes;
  std::int64_t total = 0;
};

// At 1 << 20 pixels, a start times 1024 is 2^30, which still fits the signed 32-bit fixed-point
// positions of stretch_blit.
constexpr int kMaxStretchSource = 1 << 20;

Registry& registry_state() {
  static Registry registry;
  return registry;
}

// Widened before multiplying so that width times height cannot overflow int.
std::int64_t area(const std::pair<int, int>& size) { return static_cast<std::int64_t>(size.first) * size.second; }

void add_to_registry(const std::pair<int, int>& size) {
  Registry& registry = registry_state();
  registry.total += area(size);
  // Inserts before the first entry of smaller area, so equal areas keep their arrival order. With
  // (10,10) and (5,5) stored, (20,5), of area 100, goes between them.
  const auto place = std::find_if(registry.sizes.begin(), registry.sizes.end(),
                                  [&](const std::pair<int, int>& entry) { return area(entry) < area(size); });
  registry.sizes.insert(place, size);
}

// The clip rectangle cut to the pixels, so that a clip set from outside never lets a copy
// write beyond them.
RECT usable_clip(const RECT& clip, const display::Surface& pixels) {
  return RECT{std::max<LONG>(clip.left, 0), std::max<LONG>(clip.top, 0), std::min<LONG>(clip.right, pixels.width),
              std::min<LONG>(clip.bottom, pixels.height)};
}

// The flags word is ignored; a plain copy does no blending.
void plain_row(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::uint32_t) {
  std::memcpy(first, source, static_cast<std::size_t>(last - first) * sizeof(std::uint16_t));
}

void plain_row_stepped(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::int32_t start,
                       std::int32_t step, std::uint32_t) {
  // position is 22.10 fixed point, and position >> 10 is the source index. With start 0 and step
  // 512, targets 0 to 3 read sources 0, 0, 1 and 1.
  for (std::int32_t position = start; first != last; ++first, position += step) *first = source[position >> 10];
}

// The flag words the program draws with get rows of their own, so that the per-pixel rule
// folds to a fixed sum.
template <std::uint32_t kFlags>
void blend_row_fixed(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::uint32_t) {
  for (; first != last; ++first, ++source) *first = blend_pixel(*first, *source, kFlags);
}

template <std::uint32_t kFlags>
void blend_row_stepped_fixed(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::int32_t start,
                             std::int32_t step, std::uint32_t) {
  for (std::int32_t position = start; first != last; ++first, position += step)
    *first = blend_pixel(*first, source[position >> 10], kFlags);
}

void blend_row(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::uint32_t flags) {
  for (; first != last; ++first, ++source) *first = blend_pixel(*first, *source, flags);
}

void blend_row_stepped(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::int32_t start,
                       std::int32_t step, std::uint32_t flags) {
  for (std::int32_t position = start; first != last; ++first, position += step)
    *first = blend_pixel(*first, source[position >> 10], flags);
}

// A pixel equal to the old one is written as it is. A changed pixel gets the opaque bit, so a
// blend of this surface copies that pixel instead of adding it.
std::uint16_t marked(std::uint16_t old_pixel, std::uint16_t source) {
  return source == old_pixel ? source : static_cast<std::uint16_t>(source | kOpaqueBit);
}

void mark_row(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::uint32_t) {
  for (; first != last; ++first, ++source) *first = marked(*first, *source);
}

void mark_row_stepped(std::uint16_t* first, std::uint16_t* last, const std::uint16_t* source, std::int32_t start,
                      std::int32_t step, std::uint32_t) {
  for (std::int32_t position = start; first != last; ++first, position += step)
    *first = marked(*first, source[position >> 10]);
}

}  // namespace

// Registers (0, 0) so that the destructor's unregister finds a matching entry; this adds nothing
// to the total.
RenderSurface::RenderSurface() : registered_(true) { add_to_registry(registered_size_); }

// A borrowed surface is not registered. Its clip covers the whole surface only when there are
// pixels.
RenderSurface::RenderSurface(display::Surface* borrowed) : buffer_(borrowed) {
  if (buffer_) clip_ = RECT{0, 0, buffer_->width, buffer_->height};
}

RenderSurface::~RenderSurface() { unregister(); }

// Removes only one matching entry, since several surfaces of the same size each hold their own.
void RenderSurface::unregister() {
  if (!registered_) return;
  Registry& registry = registry_state();
  registry.total -= area(registered_size_);
  const auto entry = std::find(registry.sizes.begin(), registry.sizes.end(), registered_size_);
  if (entry != registry.sizes.end()) registry.sizes.erase(entry);
  registered_ = false;
}

bool RenderSurface::recreate(int width, int height) {
  // Any size without area becomes (0, 0), so (0, 5) and (-1, -1) both match an empty surface and
  // return false.
  if (width <= 0 || height <= 0) width = height = 0;
  const SIZE current = size();
  if (current.cx == width && current.cy == height) return false;
  // An open ClipView would later restore a rectangle taken for the old pixels.
  if (clip_count_ != 0) os::fatal_error(u"RenderSurface::recreate", u"Clip is in effect, cannot resize");
  // Unregistered before the pixels are dropped so the old area leaves the total. A borrowed
  // surface holds owned pixels from here on.
  unregister();
  buffer_ = nullptr;
  owned_.reset();
  if (width > 0) {
    owned_ = display::MemorySurface::create(width, height);
    buffer_ = owned_.get();
  }
  // A failed allocation leaves an empty surface, accounted as such.
  registered_size_ = buffer_ ? std::pair<int, int>(width, height) : std::pair<int, int>(0, 0);
  // The clip follows the accounted size, so a failed allocation leaves the clip at (0, 0, 0, 0).
  clip_ = RECT{0, 0, registered_size_.first, registered_size_.second};
  add_to_registry(registered_size_);
  registered_ = true;
  return true;
}

SIZE RenderSurface::size() const {
  if (!buffer_) return SIZE{0, 0};
  return SIZE{buffer_->width, buffer_->height};
}

void RenderSurface::draw_to(RenderSurface& target, POINT position, const SpanRoutines& routines) const {
  const SIZE own = size();
  blit(target, position.x, position.y, own.cx, own.cy, *this, 0, 0, target.clip(), routines);
}

void RenderSurface::stretch_to(RenderSurface& target, POINT position, SIZE size, const SpanRoutines& routines) const {
  const SIZE own = this->size();
  stretch_blit(target, position.x, position.y, size.cx, size.cy, *this, 0, 0, own.cx, own.cy, target.clip(), routines);
}

const std::vector<std::pair<int, int>>& RenderSurface::registry() { return registry_state().sizes; }

std::int64_t RenderSurface::total_pixels() { return registry_state().total; }

RenderSurface::ClipView::ClipView(RenderSurface& surface, POINT position, SIZE size)
    : surface_(&surface), saved_(surface.clip_) {
  ++surface.clip_count_;
  RECT& clip = surface.clip_;
  // The sums are done in 64 bits so that a position plus a size cannot wrap. Views nest: each one
  // intersects the clip as narrowed by the views opened before it.
  const std::int64_t right = static_cast<std::int64_t>(position.x) + size.cx;
  const std::int64_t bottom = static_cast<std::int64_t>(position.y) + size.cy;
  clip.left = std::max(clip.left, position.x);
  clip.top = std::max(clip.top, position.y);
  clip.right = static_cast<LONG>(std::min<std::int64_t>(clip.right, right));
  clip.bottom = static_cast<LONG>(std::min<std::int64_t>(clip.bottom, bottom));
  // A clip of (0,0,100,100) and a view at (150,10) of size (20,20) give left 150 past right 100,
  // which collapses to (150,10,150,10).
  if (clip.right <= clip.left || clip.bottom <= clip.top) {
    clip.right = clip.left;
    clip.bottom = clip.top;
  }
}

RenderSurface::ClipView::~ClipView() { close(); }

void RenderSurface::ClipView::close() {
  // After an explicit close, the destructor's call does nothing.
  if (!surface_) return;
  surface_->clip_ = saved_;
  --surface_->clip_count_;
  surface_ = nullptr;
}

const SpanRoutines& SpanRoutines::copy() {
  static const SpanRoutines routines{plain_row, plain_row_stepped, 0};
  return routines;
}

SpanRoutines SpanRoutines::blend(std::uint32_t flags) {
  // Only these two flag words get their own template rows; any other flags use the generic rows,
  // which test each flag at every pixel.
  switch (flags) {
    case kBlendQuarter:
      return SpanRoutines{blend_row_fixed<kBlendQuarter>, blend_row_stepped_fixed<kBlendQuarter>, flags};
    case kBlendHalf:
      return SpanRoutines{blend_row_fixed<kBlendHalf>, blend_row_stepped_fixed<kBlendHalf>, flags};
    default:
      return SpanRoutines{blend_row, blend_row_stepped, flags};
  }
}

const SpanRoutines& SpanRoutines::mark_changed() {
  static const SpanRoutines routines{mark_row, mark_row_stepped, 0};
  return routines;
}

namespace {

// Where a copy of a source rectangle lands once cut to the clip.
struct Placement {
  int x;
  int y;
  int width;
  int height;
  int source_x;
  int source_y;
};

std::optional<Placement> place(const display::Surface& to, const display::Surface& from, int x, int y, int width,
                               int height, int source_x, int source_y, const RECT& clip) {
  if (width < 1 || height < 1 || source_x < 0 || source_y < 0) return std::nullopt;
  // The sums are done in 64 bits so that a source rectangle reaching past the source pixels is
  // caught without int overflow.
  if (static_cast<std::int64_t>(source_x) + width > from.width ||
      static_cast<std::int64_t>(source_y) + height > from.height)
    return std::nullopt;
  const RECT cut = usable_clip(clip, to);
  // The part hanging over the left edge is cut from the width and skipped in the source. A clip
  // left of 10 with x 4 and width 20 gives x 10, source_x plus 6 and width 14.
  if (x < cut.left) {
    const std::int64_t overhang = static_cast<std::int64_t>(cut.left) - x;
    if (overhang >= width) return std::nullopt;
    x += static_cast<int>(overhang);
    source_x += static_cast<int>(overhang);
    width -= static_cast<int>(overhang);
  }
  if (y < cut.top) {
    const std::int64_t overhang = static_cast<std::int64_t>(cut.top) - y;
    if (overhang >= height) return std::nullopt;
    y += static_cast<int>(overhang);
    source_y += static_cast<int>(overhang);
    height -= static_cast<int>(overhang);
  }
  // The right and bottom cuts only shorten the rectangle; the source start stays where it is.
  if (static_cast<std::int64_t>(x) + width > cut.right) width = cut.right - x;
  if (static_cast<std::int64_t>(y) + height > cut.bottom) height = cut.bottom - y;
  // Catches a rectangle lying wholly right of or below the clip, where the cut left no width or
  // height.
  if (width < 1 || height < 1) return std::nullopt;
  return Placement{x, y, width, height, source_x, source_y};
}

}  // namespace

void blit(RenderSurface& target, int x, int y, int width, int height, const RenderSurface& source, int source_x,
          int source_y, const RECT& clip, const SpanRoutines& routines) {
  const display::Surface* to = target.buffer();
  const display::Surface* from = source.buffer();
  if (!to || !from) return;
  const std::optional<Placement> at = place(*to, *from, x, y, width, height, source_x, source_y, clip);
  if (!at) return;
  for (int row = 0; row < at->height; ++row) {
    std::uint16_t* first = to->row(at->y + row) + at->x;
    routines.copy_row(first, first + at->width, from->row(at->source_y + row) + at->source_x);
  }
}

namespace {

// Shorter runs cost more to start than they save.
constexpr int kShortestRun = 16;

// The same order as blend_pixel: the colour key first, then the opaque bit.
BlendPlan::Kind kind_of(std::uint16_t pixel) {
  if (pixel == kColourKey) return BlendPlan::Kind::keep;
  return (pixel & kOpaqueBit) ? BlendPlan::Kind::copy : BlendPlan::Kind::blend;
}

}  // namespace

BlendPlan::BlendPlan(const RenderSurface& surface) {
  const display::Surface* pixels = surface.buffer();
  if (!pixels) return;
  // row_starts_ holds height + 1 offsets, so the runs of row y are runs_[row_starts_[y]] up to
  // runs_[row_starts_[y + 1]].
  row_starts_.reserve(static_cast<std::size_t>(pixels->height) + 1);
  row_starts_.push_back(0);
  for (int y = 0; y < pixels->height; ++y) {
    const std::uint16_t* row = pixels->row(y);
    const std::size_t first = runs_.size();
    for (int x = 0; x < pixels->width;) {
      const Kind kind = kind_of(row[x]);
      const int begin = x;
      while (x < pixels->width && kind_of(row[x]) == kind) ++x;
      // A short run joins the blended run before it, or starts one; blending gives any pixel
      // what its own kind gives it.
      const Kind taken = x - begin < kShortestRun ? Kind::blend : kind;
      // Runs merge only within one row, because first marks where this row's runs begin. For
      // example, 3 opaque pixels followed by 40 blended ones become blend [0, 3), which the next
      // run then extends to [0, 43).
      if (runs_.size() > first && runs_.back().kind == taken)
        runs_.back().end = x;
      else
        runs_.push_back(Run{begin, x, taken});
    }
    row_starts_.push_back(runs_.size());
  }
}

void blend_to(RenderSurface& target, POINT position, const RenderSurface& source, const BlendPlan& plan,
              std::uint32_t flags) {
  const display::Surface* to = target.buffer();
  const display::Surface* from = source.buffer();
  if (!to || !from) return;
  // Uses the same routines that SpanRoutines::blend gives, so planned and unplanned draws produce
  // the same pixels.
  const SpanRoutines routines = SpanRoutines::blend(flags);
  if (plan.rows() != from->height) {
    blit(target, position.x, position.y, from->width, from->height, source, 0, 0, target.clip(), routines);
    return;
  }
  const std::optional<Placement> at =
      place(*to, *from, position.x, position.y, from->width, from->height, 0, 0, target.clip());
  if (!at) return;
  // left and right are the source columns still visible after clipping.
  const int left = at->source_x;
  const int right = at->source_x + at->width;
  // A keep run matches neither branch and writes nothing, so the target's pixels stay.
  const auto draw_run = [&](std::uint16_t* out, const std::uint16_t* in, BlendPlan::Kind kind, int begin, int end) {
    if (kind == BlendPlan::Kind::copy)
      std::memcpy(out + begin, in + begin, static_cast<std::size_t>(end - begin) * sizeof(std::uint16_t));
    else if (kind == BlendPlan::Kind::blend)
      routines.copy_row(out + begin, out + end, in + begin);
  };
  const bool whole_rows = left == 0 && right == from->width;
  for (int row = 0; row < at->height; ++row) {
    // out is moved back by left so that source column c lands at out + c. With at->x 10 and left
    // 6, column 6 goes to target x 10.
    std::uint16_t* out = to->row(at->y + row) + at->x - left;
    const std::uint16_t* in = from->row(at->source_y + row);
    const std::span<const BlendPlan::Run> runs = plan.row(at->source_y + row);
    if (whole_rows) {
      for (const BlendPlan::Run& run : runs) draw_run(out, in, run.kind, run.begin, run.end);
      continue;
    }
    for (const BlendPlan::Run& run : runs) {
      // Each run is clamped to the visible columns, and a run wholly outside them is skipped.
      const int begin = std::max<int>(run.begin, left);
      const int end = std::min<int>(run.end, right);
      if (begin < end) draw_run(out, in, run.kind, begin, end);
    }
  }
}

void stretch_blit(RenderSurface& target, int x, int y, int width, int height, const RenderSurface& source, int source_x,
                  int source_y, int source_width, int source_height, const RECT& clip, const SpanRoutines& routines) {
  const display::Surface* to = target.buffer();
  const display::Surface* from = source.buffer();
  if (!to || !from) return;
  if (width < 1 || height < 1 || source_x < 0 || source_y < 0) return;
  // An empty source has no pixel to show; reading one would go past its edge.
  if (source_width < 1 || source_height < 1) return;
  if (static_cast<std::int64_t>(source_x) + source_width > from->width ||
      static_cast<std::int64_t>(source_y) + source_height > from->height)
    return;
  // Positions are 22.10 fixed point in 32 bits.
  if (from->width > kMaxStretchSource || from->height > kMaxStretchSource) return;
  // The steps are source pixels per target pixel in 1/1024ths. A source 100 wide drawn 200 wide
  // gives 102400 / 200 = 512, half a source pixel per target pixel.
  const std::int32_t x_step = static_cast<std::int32_t>((static_cast<std::int64_t>(source_width) << 10) / width);
  const std::int32_t y_step = static_cast<std::int32_t>((static_cast<std::int64_t>(source_height) << 10) / height);
  std::int32_t x_start = source_x * 1024;
  std::int32_t y_position = source_y * 1024;
  const RECT cut = usable_clip(clip, *to);
  if (x < cut.left) {
    const std::int64_t overhang = static_cast<std::int64_t>(cut.left) - x;
    if (overhang >= width) return;
    x += static_cast<int>(overhang);
    // The cut columns move the source start by the steps they would have taken, so the visible
    // part keeps its place in the stretch.
    x_start += static_cast<std::int32_t>(overhang * x_step);
    width -= static_cast<int>(overhang);
  }
  if (y < cut.top) {
    const std::int64_t overhang = static_cast<std::int64_t>(cut.top) - y;
    if (overhang >= height) return;
    y += static_cast<int>(overhang);
    y_position += static_cast<std::int32_t>(overhang * y_step);
    height -= static_cast<int>(overhang);
  }
  if (static_cast<std::int64_t>(x) + width > cut.right) width = cut.right - x;
  if (static_cast<std::int64_t>(y) + height > cut.bottom) height = cut.bottom - y;
  if (width < 1 || height < 1) return;
  for (int row = 0; row < height; ++row, y_position += y_step) {
    std::uint16_t* first = to->row(y + row) + x;
    // Each target row reads source row y_position >> 10, so rows repeat when y_step is below 1024
    // and are skipped when it is above.
    routines.copy_row_stepped(first, first + width, from->row(y_position >> 10), x_start, x_step);
  }
}

void fill_rect(RenderSurface& surface, POINT position, SIZE size, std::uint32_t colour) {
  const display::Surface* pixels = surface.buffer();
  if (!pixels) return;
  const RECT cut = usable_clip(surface.clip(), *pixels);
  // The edges are computed in 64 bits so that position plus size cannot wrap before the clip cut.
  const std::int64_t left = std::max<std::int64_t>(position.x, cut.left);
  const std::int64_t top = std::max<std::int64_t>(position.y, cut.top);
  const std::int64_t right = std::min<std::int64_t>(static_cast<std::int64_t>(position.x) + size.cx, cut.right);
  const std::int64_t bottom = std::min<std::int64_t>(static_cast<std::int64_t>(position.y) + size.cy, cut.bottom);
  if (left >= right || top >= bottom) return;
  // Red is in the low byte, so 0x0000FF gives rgb_to_565(255, 0, 0) = 0xF800.
  const std::uint16_t pixel = rgb_to_565(static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                         static_cast<std::uint8_t>(colour >> 16));
  const std::size_t count = static_cast<std::size_t>(right - left);
  // White, which every frame starts with, and black are bytes of one value: memset fills
  // them fastest.
  const bool bytes_alike = (pixel & 0xFF) == (pixel >> 8);
  // 0xFFFF and 0x0000 take the memset path; 0xF800, whose bytes are 0xF8 and 0x00, goes through
  // fill_n.
  for (std::int64_t y = top; y < bottom; ++y) {
    std::uint16_t* out = pixels->row(static_cast<int>(y)) + left;
    if (bytes_alike)
      std::memset(out, pixel & 0xFF, count * sizeof(std::uint16_t));
    else
      std::fill_n(out, count, pixel);
  }
}

// Masking with 0xF820 keeps bits 11 to 15 and bit 5, so an opaque pixel stays opaque after the
// change.
void make_disabled(display::Surface& pixels) {
  for (int y = 0; y < pixels.height; ++y) {
    std::uint16_t* row = pixels.row(y);
    for (int x = 0; x < pixels.width; ++x)
      if (row[x] != kColourKey) row[x] &= 0xF820;
  }
}

}  // namespace skinner
