#include "platform/gdi/Surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace platform::gdi {
namespace {

constexpr std::size_t largest_surface = std::size_t{1} << 30;

Rgb widen555(std::uint32_t v) {
  std::uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
  r = (r << 3) | (r >> 2);
  g = (g << 3) | (g >> 2);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

Rgb widen565(std::uint32_t v) {
  std::uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

std::uint32_t nearest_index(const std::vector<Rgb>& palette, Rgb rgb) {
  int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
      b = static_cast<int>(rgb & 0xFF);
  std::uint32_t best = 0;
  long best_distance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    int dr = r - static_cast<int>((palette[i] >> 16) & 0xFF), dg = g - static_cast<int>((palette[i] >> 8) & 0xFF),
        db = b - static_cast<int>(palette[i] & 0xFF);
    long distance = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
    if (best_distance < 0 || distance < best_distance) {
      best = static_cast<std::uint32_t>(i);
      best_distance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

// Turns raw values of one surface into raw values of another, through 0x00RRGGBB unless
// both share the format (and the colour table).
class Converter final {
 public:
  Converter(const Surface& from, const Surface& to)
      : from_(from), to_(to), same_(from.format() == to.format() && from.palette() == to.palette()) {}

  bool identity() const { return same_; }

  std::uint32_t operator()(std::uint32_t value) {
    if (same_) return value;
    Rgb rgb = from_.to_rgb(value);
    if (!is_indexed(to_.format())) return to_.from_rgb(rgb);
    auto found = nearest_.find(rgb);
    if (found != nearest_.end()) return found->second;
    std::uint32_t index = to_.from_rgb(rgb);
    nearest_.emplace(rgb, index);
    return index;
  }

 private:
  const Surface& from_;
  const Surface& to_;
  bool same_;
  std::unordered_map<Rgb, std::uint32_t> nearest_;
};

std::uint32_t combine(std::uint32_t target, std::uint32_t source, RasterOp op) {
  switch (op) {
    case RasterOp::Copy:
      return source;
    case RasterOp::Paint:
      return target | source;
    case RasterOp::And:
      return target & source;
  }
  return source;
}

// Source index of each of `count` target positions, stretched nearest-neighbour.
std::vector<int> stretch_map(int count, int source_start, int source_count) {
  std::vector<int> map(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    map[static_cast<std::size_t>(i)] =
        source_start + static_cast<int>(static_cast<std::int64_t>(i) * source_count / count);
  return map;
}

// The first and one-past-last positions whose source index lies in [low, high).
std::pair<int, int> valid_span(const std::vector<int>& map, int low, int high) {
  int first = 0, last = static_cast<int>(map.size());
  while (first < last && map[static_cast<std::size_t>(first)] < low) ++first;
  while (last > first && map[static_cast<std::size_t>(last - 1)] >= high) --last;
  return {first, last};
}

std::shared_ptr<Surface> copy_of(const Surface& source, const RECT& area) {
  auto copy =
      Surface::create({area.right - area.left, area.bottom - area.top, source.format(), false, 4}, source.palette());
  if (!copy) return nullptr;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) copy->set_pixel(x - area.left, y - area.top, source.pixel(x, y));
  return copy;
}

}  // namespace

int bits_of(PixelFormat format) {
  switch (format) {
    case PixelFormat::Index1:
      return 1;
    case PixelFormat::Index4:
      return 4;
    case PixelFormat::Index8:
      return 8;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
      return 16;
    case PixelFormat::Rgb24:
      return 24;
    case PixelFormat::Rgb32:
      return 32;
  }
  return 0;
}

bool is_indexed(PixelFormat format) {
  return format == PixelFormat::Index1 || format == PixelFormat::Index4 || format == PixelFormat::Index8;
}

std::shared_ptr<Surface> Surface::create(const Layout& layout, std::vector<Rgb> palette) {
  if (layout.width <= 0 || layout.height <= 0 || layout.row_alignment <= 0) return nullptr;
  std::size_t bits = static_cast<std::size_t>(bits_of(layout.format));
  std::size_t alignment_bits = static_cast<std::size_t>(layout.row_alignment) * 8;
  std::size_t row_bytes = (static_cast<std::size_t>(layout.width) * bits + alignment_bits - 1) / alignment_bits *
                          static_cast<std::size_t>(layout.row_alignment);
  if (row_bytes > largest_surface / static_cast<std::size_t>(layout.height)) return nullptr;
  std::shared_ptr<Surface> surface(new Surface);
  surface->width_ = layout.width;
  surface->height_ = layout.height;
  surface->format_ = layout.format;
  surface->bottom_up_ = layout.bottom_up;
  surface->row_bytes_ = row_bytes;
  try {
    surface->storage_.assign(row_bytes * static_cast<std::size_t>(layout.height), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (is_indexed(layout.format)) {
    palette.resize(std::size_t{1} << bits, 0);
    surface->palette_ = std::move(palette);
  }
  return surface;
}

std::uint32_t Surface::pixel(int x, int y) const {
  const std::uint8_t* p = row(y);
  switch (format_) {
    case PixelFormat::Index1:
      return (p[x >> 3] >> (7 - (x & 7))) & 1u;
    case PixelFormat::Index4:
      return (x & 1) ? (p[x >> 1] & 0x0Fu) : (p[x >> 1] >> 4);
    case PixelFormat::Index8:
      return p[x];
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565: {
      std::uint16_t v;
      std::memcpy(&v, p + 2 * x, 2);
      return v;
    }
    case PixelFormat::Rgb24:
      p += 3 * x;
      return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
             (static_cast<std::uint32_t>(p[2]) << 16);
    case PixelFormat::Rgb32: {
      std::uint32_t v;
      std::memcpy(&v, p + 4 * x, 4);
      return v;
    }
  }
  return 0;
}

void Surface::set_pixel(int x, int y, std::uint32_t value) {
  std::uint8_t* p = row(y);
  switch (format_) {
    case PixelFormat::Index1: {
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      p[x >> 3] = static_cast<std::uint8_t>((value & 1) ? (p[x >> 3] | bit) : (p[x >> 3] & ~bit));
      return;
    }
    case PixelFormat::Index4:
      if (x & 1)
        p[x >> 1] = static_cast<std::uint8_t>((p[x >> 1] & 0xF0) | (value & 0x0F));
      else
        p[x >> 1] = static_cast<std::uint8_t>((p[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
      return;
    case PixelFormat::Index8:
      p[x] = static_cast<std::uint8_t>(value);
      return;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565: {
      std::uint16_t v = static_cast<std::uint16_t>(value);
      std::memcpy(p + 2 * x, &v, 2);
      return;
    }
    case PixelFormat::Rgb24:
      p += 3 * x;
      p[0] = static_cast<std::uint8_t>(value);
      p[1] = static_cast<std::uint8_t>(value >> 8);
      p[2] = static_cast<std::uint8_t>(value >> 16);
      return;
    case PixelFormat::Rgb32:
      std::memcpy(p + 4 * x, &value, 4);
      return;
  }
}

Rgb Surface::to_rgb(std::uint32_t value) const {
  switch (format_) {
    case PixelFormat::Index1:
    case PixelFormat::Index4:
    case PixelFormat::Index8:
      return value < palette_.size() ? palette_[value] : 0;
    case PixelFormat::Rgb555:
      return widen555(value);
    case PixelFormat::Rgb565:
      return widen565(value);
    case PixelFormat::Rgb24:
    case PixelFormat::Rgb32:
      return value & 0xFFFFFF;
  }
  return 0;
}

std::uint32_t Surface::from_rgb(Rgb rgb) const {
  std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (format_) {
    case PixelFormat::Index1:
    case PixelFormat::Index4:
    case PixelFormat::Index8:
      return nearest_index(palette_, rgb & 0xFFFFFF);
    case PixelFormat::Rgb555:
      return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PixelFormat::Rgb565:
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PixelFormat::Rgb24:
    case PixelFormat::Rgb32:
      return rgb & 0xFFFFFF;
  }
  return 0;
}

void blit(Surface& target, const RECT& target_rect, const Surface& source, const RECT& source_rect, RasterOp op,
          const Region& clip, const RECT& source_limit) {
  int width = target_rect.right - target_rect.left, height = target_rect.bottom - target_rect.top;
  int source_width = source_rect.right - source_rect.left, source_height = source_rect.bottom - source_rect.top;
  if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return;
  RECT limit = intersection(source_limit, source.bounds());
  if (rect_empty(limit)) return;

  if (&target == &source && !rect_empty(intersection(target_rect, source_rect))) {
    // Overlapping parts of one surface: read from a copy so no pixel is read after it was written.
    RECT readable = intersection(source_rect, limit);
    if (rect_empty(readable)) return;
    std::shared_ptr<Surface> copy = copy_of(source, readable);
    if (!copy) return;
    RECT moved{source_rect.left - readable.left, source_rect.top - readable.top, source_rect.right - readable.left,
               source_rect.bottom - readable.top};
    blit(target, target_rect, *copy, moved, op, clip, copy->bounds());
    return;
  }

  std::vector<int> columns = stretch_map(width, source_rect.left, source_width);
  std::vector<int> rows = stretch_map(height, source_rect.top, source_height);
  auto [first_column, end_column] = valid_span(columns, limit.left, limit.right);
  auto [first_row, end_row] = valid_span(rows, limit.top, limit.bottom);
  RECT reach = intersection(target.bounds(), {target_rect.left + first_column, target_rect.top + first_row,
                                              target_rect.left + end_column, target_rect.top + end_row});
  if (rect_empty(reach)) return;

  Converter convert(source, target);
  bool unscaled_rows = width == source_width;
  int byte_depth = target.bits() / 8;
  bool byte_copy = convert.identity() && unscaled_rows && target.bits() >= 8;
  std::vector<std::uint32_t> values;
  for (const RECT& area : clip.rects()) {
    RECT r = intersection(area, reach);
    if (rect_empty(r)) continue;
    int count = r.right - r.left;
    values.resize(static_cast<std::size_t>(count));
    for (int y = r.top; y < r.bottom; ++y) {
      int source_y = rows[static_cast<std::size_t>(y - target_rect.top)];
      const int* source_x = columns.data() + (r.left - target_rect.left);
      if (byte_copy) {
        std::uint8_t* to = target.row(y) + static_cast<std::size_t>(r.left) * byte_depth;
        const std::uint8_t* from = source.row(source_y) + static_cast<std::size_t>(source_x[0]) * byte_depth;
        std::size_t bytes = static_cast<std::size_t>(count) * byte_depth;
        if (op == RasterOp::Copy) {
          std::memcpy(to, from, bytes);
        } else if (op == RasterOp::Paint) {
          for (std::size_t i = 0; i < bytes; ++i) to[i] |= from[i];
        } else {
          for (std::size_t i = 0; i < bytes; ++i) to[i] &= from[i];
        }
        continue;
      }
      for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = convert(source.pixel(source_x[i], source_y));
      for (int i = 0; i < count; ++i) {
        int x = r.left + i;
        std::uint32_t value = values[static_cast<std::size_t>(i)];
        target.set_pixel(x, y, op == RasterOp::Copy ? value : combine(target.pixel(x, y), value, op));
      }
    }
  }
}

void fill(Surface& target, const RECT& rect, Rgb colour, const Region& clip) {
  RECT reach = intersection(rect, target.bounds());
  if (rect_empty(reach)) return;
  std::uint32_t value = target.from_rgb(colour);
  for (const RECT& area : clip.rects()) {
    RECT r = intersection(area, reach);
    if (rect_empty(r)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      std::uint8_t* p = target.row(y);
      switch (target.format()) {
        case PixelFormat::Index8:
          std::memset(p + r.left, static_cast<int>(value), static_cast<std::size_t>(r.right - r.left));
          break;
        case PixelFormat::Rgb555:
        case PixelFormat::Rgb565: {
          std::uint16_t v = static_cast<std::uint16_t>(value);
          for (int x = r.left; x < r.right; ++x) std::memcpy(p + 2 * x, &v, 2);
          break;
        }
        case PixelFormat::Rgb32:
          for (int x = r.left; x < r.right; ++x) std::memcpy(p + 4 * x, &value, 4);
          break;
        default:
          for (int x = r.left; x < r.right; ++x) target.set_pixel(x, y, value);
      }
    }
  }
}

void line(Surface& target, POINT from, POINT to, Rgb colour, const Region& clip) {
  std::uint32_t value = target.from_rgb(colour);
  RECT bounds = target.bounds();
  int x = from.x, y = from.y;
  int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  int step_x = from.x < to.x ? 1 : -1, step_y = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  while (x != to.x || y != to.y) {
    if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom && clip.contains(x, y))
      target.set_pixel(x, y, value);
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

void blend_coverage(Surface& target, int x, int y, const std::uint8_t* coverage, int width, int height, int pitch,
                    Rgb colour, const Region& clip) {
  RECT reach = intersection(target.bounds(), {x, y, x + width, y + height});
  if (rect_empty(reach)) return;
  std::uint32_t solid = target.from_rgb(colour);
  int cr = static_cast<int>((colour >> 16) & 0xFF), cg = static_cast<int>((colour >> 8) & 0xFF),
      cb = static_cast<int>(colour & 0xFF);
  for (const RECT& area : clip.rects()) {
    RECT r = intersection(area, reach);
    if (rect_empty(r)) continue;
    for (int py = r.top; py < r.bottom; ++py) {
      const std::uint8_t* cover = coverage + static_cast<std::ptrdiff_t>(py - y) * pitch - x;
      for (int px = r.left; px < r.right; ++px) {
        int a = cover[px];
        if (a == 0) continue;
        if (a == 255) {
          target.set_pixel(px, py, solid);
          continue;
        }
        Rgb under = target.to_rgb(target.pixel(px, py));
        auto mix = [a](int below, int over) { return (below * (255 - a) + over * a + 127) / 255; };
        Rgb mixed = (static_cast<Rgb>(mix(static_cast<int>((under >> 16) & 0xFF), cr)) << 16) |
                    (static_cast<Rgb>(mix(static_cast<int>((under >> 8) & 0xFF), cg)) << 8) |
                    static_cast<Rgb>(mix(static_cast<int>(under & 0xFF), cb));
        target.set_pixel(px, py, target.from_rgb(mixed));
      }
    }
  }
}

}  // namespace platform::gdi
