/*
 * Surfaces keep their pixels as rows in one byte buffer in one of seven formats, and this code
 * reads, writes and converts those pixels, blits, fills, draws lines and blends coverage onto
 * them. Raw values of different formats meet through 0x00RRGGBB in Converter, which caches nearest
 * colour-table entries for the length of one blit. blit() sends formats under 8 bits per pixel to
 * the per-pixel path and otherwise chooses, row by row, between copying or combining bytes, a
 * one-pass 16/32-bit conversion, and a general fetch, convert and store through per-thread
 * RowBuffers. Storage of large surfaces goes back to a process-wide SpareStorage when a surface is
 * destroyed, and create() takes from it.
 */
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/kernel/CpuClones.h"

namespace platform::gdi {
namespace {

// 1 GiB: row_bytes_of refuses any layout whose whole buffer would be larger.
constexpr std::size_t largest_surface = std::size_t{1} << 30;

// The storage of large surfaces lately freed, kept for the next ones of about their size: a
// window made and destroyed again and again (a form opened and closed) would otherwise have the
// allocator give the memory back to the system and fault every page of it in anew, or not,
// as the heap happens to lie.
class SpareStorage final {
 public:
  // A kept buffer of at least `bytes` and at most twice that, or an empty one.
  std::vector<std::uint8_t> take(std::size_t bytes) {
    std::vector<std::uint8_t> storage;
    // Requests under 64 KiB never use the kept buffers; the empty vector makes create() allocate.
    if (bytes < smallest) return storage;
    std::lock_guard lock(mutex_);
    auto best = kept_.end();
    // Picks the smallest capacity in [bytes, 2 x bytes]: a request of 100 KiB takes a kept 150 KiB
    // buffer but not a 250 KiB one.
    for (auto spare = kept_.begin(); spare != kept_.end(); ++spare)
      if (spare->capacity() >= bytes && spare->capacity() / 2 <= bytes &&
          (best == kept_.end() || spare->capacity() < best->capacity()))
        best = spare;
    if (best != kept_.end()) {
      storage = std::move(*best);
      kept_.erase(best);
    }
    return storage;
  }

  // Keeps a large buffer, letting the one kept longest go when there are enough.
  void keep(std::vector<std::uint8_t>&& storage) {
    // A buffer outside 64 KiB to 8 MiB is not taken and is freed with its owner.
    if (storage.capacity() < smallest || storage.capacity() > largest) return;
    // Declared before the lock, so a dropped buffer is freed after the mutex is released.
    std::vector<std::uint8_t> dropped;
    std::lock_guard lock(mutex_);
    // The front holds the buffer kept longest; at four, it goes to make room.
    if (kept_.size() == most) {
      dropped = std::move(kept_.front());
      kept_.erase(kept_.begin());
    }
    kept_.push_back(std::move(storage));
  }

 private:
  static constexpr std::size_t smallest = std::size_t{64} << 10;
  static constexpr std::size_t largest = std::size_t{8} << 20;
  static constexpr std::size_t most = 4;

  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> kept_;
};

SpareStorage& spare_storage() {
  static SpareStorage* const spare = new SpareStorage;  // never destroyed: surfaces may outlive statics
  return *spare;
}

Rgb widen555(std::uint32_t v) {
  // Each 5-bit channel becomes 8 bits by repeating its top bits below it: 0x1F gives 0xFF, 0x10
  // gives 0x84.
  std::uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
  r = (r << 3) | (r >> 2);
  g = (g << 3) | (g >> 2);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

Rgb widen565(std::uint32_t v) {
  std::uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  r = (r << 3) | (r >> 2);
  // Green has 6 bits in 565, so its top 2 bits fill the gap: 0x3F gives 0xFF.
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

// Keeps the top 5 bits of each channel, shifting each into place: 0xFFFFFF gives 0x7FFF.
std::uint32_t narrow555(Rgb rgb) { return ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F); }

// As narrow555 but with 6 bits of green: 0xFFFFFF gives 0xFFFF.
std::uint32_t narrow565(Rgb rgb) { return ((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F); }

// Squared distance over the three channels; ties keep the lowest index, and an empty table gives
// index 0.
std::uint32_t nearest_index(const std::vector<Rgb>& palette, Rgb rgb) {
  int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
      b = static_cast<int>(rgb & 0xFF);
  std::uint32_t best = 0;
  // -1 marks that no entry has been measured yet.
  long best_distance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    int dr = r - static_cast<int>((palette[i] >> 16) & 0xFF), dg = g - static_cast<int>((palette[i] >> 8) & 0xFF),
        db = b - static_cast<int>(palette[i] & 0xFF);
    long distance = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
    if (best_distance < 0 || distance < best_distance) {
      best = static_cast<std::uint32_t>(i);
      best_distance = distance;
      // An exact match cannot be beaten, so the search stops.
      if (distance == 0) break;
    }
  }
  return best;
}

// Turns raw values of one surface into raw values of another, through 0x00RRGGBB unless
// both share the format (and the colour table), a row at a time.
class Converter final {
 public:
  Converter(const Surface& from, const Surface& to)
      : from_(from), to_(to), same_(from.format() == to.format() && from.palette() == to.palette()) {}

  bool identity() const { return same_; }

  // The per-pixel path converts one value at a time through here.
  std::uint32_t operator()(std::uint32_t value) {
    if (same_) return value;
    return from_rgb(from_.to_rgb(value));
  }

  void convert(std::uint32_t* values, int count) {
    if (same_) return;
    // In place: first every value to 0x00RRGGBB, then every value to the target's raw form.
    to_rgb_row(values, count);
    from_rgb_row(values, count);
  }

 private:
  void to_rgb_row(std::uint32_t* values, int count) const {
    switch (from_.format()) {
      case PixelFormat::Rgb555:
        for (int i = 0; i < count; ++i) values[i] = widen555(values[i]);
        return;
      case PixelFormat::Rgb565:
        for (int i = 0; i < count; ++i) values[i] = widen565(values[i]);
        return;
      case PixelFormat::Rgb24:
      case PixelFormat::Rgb32:
        // 24- and 32-bit raw values already are colours once the top byte of a 32-bit word is
        // dropped.
        for (int i = 0; i < count; ++i) values[i] &= 0xFFFFFF;
        return;
      default:
        // Indexed sources look their values up in the colour table.
        for (int i = 0; i < count; ++i) values[i] = from_.to_rgb(values[i]);
        return;
    }
  }

  void from_rgb_row(std::uint32_t* values, int count) {
    switch (to_.format()) {
      case PixelFormat::Rgb555:
        for (int i = 0; i < count; ++i) values[i] = narrow555(values[i]);
        return;
      case PixelFormat::Rgb565:
        for (int i = 0; i < count; ++i) values[i] = narrow565(values[i]);
        return;
      case PixelFormat::Rgb24:
      case PixelFormat::Rgb32:
        // Values are already 0x00RRGGBB, which is the raw form of these formats.
        return;
      default:
        for (int i = 0; i < count; ++i) values[i] = from_rgb(values[i]);
        return;
    }
  }

  // The nearest colour-table entry is searched once per colour.
  std::uint32_t from_rgb(Rgb rgb) {
    // Only colour tables are cached: their search costs one distance per entry.
    if (!is_indexed(to_.format())) return to_.from_rgb(rgb);
    auto found = nearest_.find(rgb);
    if (found != nearest_.end()) return found->second;
    std::uint32_t index = to_.from_rgb(rgb);
    nearest_.emplace(rgb, index);
    return index;
  }

  const Surface& from_;
  const Surface& to_;
  bool same_;
  // Lives as long as the Converter, which is one blit.
  std::unordered_map<Rgb, std::uint32_t> nearest_;
};

std::uint32_t combine(std::uint32_t target, std::uint32_t source, RasterOp op) {
  switch (op) {
    case RasterOp::Copy:
      return source;
    case RasterOp::Paint:
      // Paint ORs the raw bits and And ANDs them, whatever the format.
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
  // The map never decreases, so the valid positions are one run; when none is valid, first equals
  // last.
  int first = 0, last = static_cast<int>(map.size());
  while (first < last && map[static_cast<std::size_t>(first)] < low) ++first;
  while (last > first && map[static_cast<std::size_t>(last - 1)] >= high) --last;
  return {first, last};
}

std::shared_ptr<Surface> copy_of(const Surface& source, const RECT& area) {
  auto copy =
      Surface::create({area.right - area.left, area.bottom - area.top, source.format(), false, 4}, source.palette());
  if (!copy) return nullptr;
  const int width = area.right - area.left;
  // 0 for 1- and 4-bit formats, which are copied pixel by pixel below.
  const std::size_t bytes = static_cast<std::size_t>(source.bits() / 8);
  for (int y = area.top; y < area.bottom; ++y) {
    if (bytes > 0) {
      std::memcpy(copy->row(y - area.top), source.row(y) + static_cast<std::size_t>(area.left) * bytes,
                  static_cast<std::size_t>(width) * bytes);
      continue;
    }
    for (int x = area.left; x < area.right; ++x) copy->set_pixel(x - area.left, y - area.top, source.pixel(x, y));
  }
  return copy;
}

// The buffers of the row paths, kept per thread so that a blit allocates nothing once they
// have grown to the largest blit.
struct RowBuffers {
  // Stretch maps of the two axes; values also stages 32-bit blends, halves 16-bit blends and cover
  // their coverage.
  std::vector<int> columns;
  std::vector<int> rows;
  std::vector<std::uint32_t> values;
  std::vector<std::uint16_t> halves;
  std::vector<std::uint8_t> cover;
};

RowBuffers& row_buffers() {
  // One set per thread, so no lock; a pointer into these, as Axis::map, holds only until the same
  // thread resizes them.
  thread_local RowBuffers buffers;
  return buffers;
}

// source_start + i x source_length / length for i in [first, first + count), stepped
// without a division per position.
void fill_stretch_map(std::int64_t first, int count, int length, int source_start, int source_length,
                      std::vector<int>& map) {
  map.resize(static_cast<std::size_t>(count));
  // With length 3, source length 7 and first 1: quotient 2, remainder 1, whole 2, part 1, so the
  // map is 2, 4, 7, matching 1x7/3, 2x7/3 and 3x7/3.
  const std::int64_t product = first * source_length;
  std::int64_t quotient = product / length;
  int remainder = static_cast<int>(product % length);
  const int whole = source_length / length, part = source_length % length;
  for (int i = 0; i < count; ++i) {
    map[static_cast<std::size_t>(i)] = source_start + static_cast<int>(quotient);
    quotient += whole;
    remainder += part;
    // The remainder stays below length, so one carry per step suffices.
    if (remainder >= length) {
      remainder -= length;
      ++quotient;
    }
  }
}

// One axis of a blit: the target positions [first, end) whose source position lies inside
// the source limit, and the source position each of them shows.
struct Axis {
  int first = 0;
  int end = 0;
  bool stretched = false;
  // 64-bit so that source minus target cannot overflow.
  std::int64_t offset = 0;   // source = target + offset, unstretched
  const int* map = nullptr;  // source of target position map_first + i, stretched
  int map_first = 0;

  // Stretched positions must lie in [map_first, map_first + map size).
  int source(int position) const { return stretched ? map[position - map_first] : static_cast<int>(position + offset); }
};

// The axis over the target positions [reach_first, reach_end) (inside the target extent);
// the stretch map, when one is needed, is made only for those.
Axis make_axis(int reach_first, int reach_end, int target_start, int length, int source_start, int source_length,
               int low, int high, std::vector<int>& map) {
  Axis axis;
  if (length == source_length) {
    axis.offset = std::int64_t{source_start} - target_start;
    // first and end clamp target positions so that their sources lie in [low, high): reach 0 to
    // 100 with offset 10 and high 50 ends at 40.
    axis.first = static_cast<int>(std::max<std::int64_t>(reach_first, low - axis.offset));
    axis.end = static_cast<int>(std::min<std::int64_t>(reach_end, high - axis.offset));
    return axis;
  }
  axis.stretched = true;
  // Counted from target_start, so each entry equals what stretch_map would give for that position.
  fill_stretch_map(std::int64_t{reach_first} - target_start, reach_end - reach_first, length, source_start,
                   source_length, map);
  axis.map = map.data();
  axis.map_first = reach_first;
  // The map never decreases, so the positions inside the limit are one run.
  int first = 0, last = reach_end - reach_first;
  while (first < last && map[static_cast<std::size_t>(first)] < low) ++first;
  while (last > first && map[static_cast<std::size_t>(last - 1)] >= high) --last;
  // first may reach end, in which case the mapped rectangle is empty.
  axis.first = reach_first + first;
  axis.end = reach_first + last;
  return axis;
}

template <class Read>
void gather(const Axis& columns, int left, int count, std::uint32_t* out, Read read) {
  // Stretched columns read through the map; unstretched ones read a contiguous run starting at the
  // source of left.
  if (columns.stretched) {
    const int* map = columns.map + (left - columns.map_first);
    for (int i = 0; i < count; ++i) out[i] = read(map[i]);
    return;
  }
  const int start = columns.source(left);
  for (int i = 0; i < count; ++i) out[i] = read(start + i);
}

// The raw source values that target columns [left, left + count) show on a row.
void fetch_row(const Surface& source, int source_y, const Axis& columns, int left, int count, std::uint32_t* out) {
  const std::uint8_t* row = source.row(source_y);
  switch (source.format()) {
    case PixelFormat::Index8:
      // The lambdas take source columns, so each format's stride is applied here.
      gather(columns, left, count, out, [row](int x) { return std::uint32_t{row[x]}; });
      return;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
      gather(columns, left, count, out, [row](int x) {
        std::uint16_t v;
        // memcpy reads words at any alignment of the row.
        std::memcpy(&v, row + 2 * static_cast<std::ptrdiff_t>(x), 2);
        return std::uint32_t{v};
      });
      return;
    case PixelFormat::Rgb24:
      gather(columns, left, count, out, [row](int x) {
        const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
        // Bytes in memory are B, G, R, so the first becomes the low byte of 0x00RRGGBB.
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16);
      });
      return;
    case PixelFormat::Rgb32:
      gather(columns, left, count, out, [row](int x) {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * static_cast<std::ptrdiff_t>(x), 4);
        return v;
      });
      return;
    default:
      // Formats without a row reader here go through pixel().
      gather(columns, left, count, out, [&](int x) { return source.pixel(x, source_y); });
      return;
  }
}

template <class Word>
void store_words(std::uint8_t* to, const std::uint32_t* values, int count, RasterOp op) {
  auto each = [&](auto combined) {
    for (int i = 0; i < count; ++i, to += sizeof(Word)) {
      Word old;
      std::memcpy(&old, to, sizeof(Word));
      // Values are cut to the word width; Paint and And read the old word and combine it with the
      // new.
      const Word value = static_cast<Word>(combined(old, static_cast<Word>(values[i])));
      std::memcpy(to, &value, sizeof(Word));
    }
  };
  switch (op) {
    case RasterOp::Copy:
      // Copy never reads the target.
      for (int i = 0; i < count; ++i, to += sizeof(Word)) {
        const Word value = static_cast<Word>(values[i]);
        std::memcpy(to, &value, sizeof(Word));
      }
      return;
    case RasterOp::Paint:
      each([](Word old, Word value) { return old | value; });
      return;
    case RasterOp::And:
      each([](Word old, Word value) { return old & value; });
      return;
  }
}

// Combines raw values into target columns [left, left + count) of row y.
void store_row(Surface& target, int y, int left, const std::uint32_t* values, int count, RasterOp op) {
  std::uint8_t* row = target.row(y);
  switch (target.format()) {
    case PixelFormat::Index8:
      store_words<std::uint8_t>(row + left, values, count, op);
      return;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
      store_words<std::uint16_t>(row + 2 * static_cast<std::ptrdiff_t>(left), values, count, op);
      return;
    case PixelFormat::Rgb24: {
      std::uint8_t* to = row + 3 * static_cast<std::ptrdiff_t>(left);
      // 24-bit pixels have no word of their own, so each of the three bytes is combined alone, low
      // byte first.
      for (int i = 0; i < count; ++i, to += 3)
        for (int byte = 0; byte < 3; ++byte) {
          const auto value = static_cast<std::uint8_t>(values[i] >> (8 * byte));
          to[byte] = op == RasterOp::Copy    ? value
                     : op == RasterOp::Paint ? static_cast<std::uint8_t>(to[byte] | value)
                                             : static_cast<std::uint8_t>(to[byte] & value);
        }
      return;
    }
    case PixelFormat::Rgb32:
      store_words<std::uint32_t>(row + 4 * static_cast<std::ptrdiff_t>(left), values, count, op);
      return;
    default:
      // Formats without a word store go pixel by pixel, reading the old pixel only for Paint and
      // And.
      for (int i = 0; i < count; ++i) {
        const int x = left + i;
        target.set_pixel(x, y, op == RasterOp::Copy ? values[i] : combine(target.pixel(x, y), values[i], op));
      }
      return;
  }
}

template <class From, class To, class Convert>
inline __attribute__((always_inline)) void convert_words(const std::uint8_t* from, std::uint8_t* to, int count,
                                                         Convert convert) {
  // memcpy in and out lets both byte buffers lie at any alignment; forced inlining puts the
  // conversion inside each calling function.
  for (int i = 0; i < count; ++i) {
    From value;
    std::memcpy(&value, from + i * static_cast<std::ptrdiff_t>(sizeof(From)), sizeof(From));
    const To converted = static_cast<To>(convert(value));
    std::memcpy(to + i * static_cast<std::ptrdiff_t>(sizeof(To)), &converted, sizeof(To));
  }
}

// The rows of a 16-bit screen to and from the 32-bit surfaces that pictures are blended in,
// through vector registers as wide as the processor has.
BELLWICK_CPU_CLONES
void widen565_row(const std::uint8_t* from, std::uint8_t* to, int count) {
  convert_words<std::uint16_t, std::uint32_t>(from, to, count, [](std::uint32_t v) { return widen565(v); });
}

BELLWICK_CPU_CLONES
void narrow565_row(const std::uint8_t* from, std::uint8_t* to, int count) {
  convert_words<std::uint32_t, std::uint16_t>(from, to, count, [](Rgb rgb) { return narrow565(rgb); });
}

// Colours to the bytes B, G, R of a 24-bit row, for decoded pictures.
BELLWICK_CPU_CLONES
void pack24_row(const Rgb* from, std::uint8_t* to, int count) {
  for (int i = 0; i < count; ++i) {
    // Low byte first, giving B, G, R in memory.
    to[3 * i] = static_cast<std::uint8_t>(from[i]);
    to[3 * i + 1] = static_cast<std::uint8_t>(from[i] >> 8);
    to[3 * i + 2] = static_cast<std::uint8_t>(from[i] >> 16);
  }
}

}  // namespace

BELLWICK_CPU_CLONES
void unpack24_row(const std::uint8_t* from, Rgb* to, int count) {
  // Nothing is read or written for a zero or negative count.
  if (count <= 0) return;
  for (int i = 0; i < count - 1; ++i) {
    std::uint32_t value;
    // A 4-byte read per pixel masked to 24 bits; the fourth byte belongs to the next pixel.
    std::memcpy(&value, from + 3 * static_cast<std::ptrdiff_t>(i), 4);
    to[i] = value & 0xFFFFFF;
  }
  // The last pixel is read byte by byte, so no byte after its three is touched.
  const std::uint8_t* last = from + 3 * static_cast<std::ptrdiff_t>(count - 1);
  to[count - 1] = static_cast<Rgb>(last[0]) | (static_cast<Rgb>(last[1]) << 8) | (static_cast<Rgb>(last[2]) << 16);
}

namespace {

// An unstretched copy between the 16- and 32-bit formats in one pass: the conversions of a
// 16-bit screen and the 32-bit surfaces that pictures are blended in. False for other pairs.
bool copy_converted_row(const std::uint8_t* from, PixelFormat from_format, std::uint8_t* to, PixelFormat to_format,
                        int count) {
  // Rgb24 and indexed formats on either side return false, leaving the row to the general path.
  if (to_format == PixelFormat::Rgb32) {
    if (from_format == PixelFormat::Rgb565)
      widen565_row(from, to, count);
    else if (from_format == PixelFormat::Rgb555)
      convert_words<std::uint16_t, std::uint32_t>(from, to, count, widen555);
    else
      return false;
    return true;
  }
  // Narrowing drops the top byte of a 32-bit word by itself.
  if (from_format != PixelFormat::Rgb32) return false;
  if (to_format == PixelFormat::Rgb565)
    narrow565_row(from, to, count);
  else if (to_format == PixelFormat::Rgb555)
    convert_words<std::uint32_t, std::uint16_t>(from, to, count, narrow555);
  else
    return false;
  return true;
}

// Same format, unstretched columns, whole bytes: the row is copied or combined as bytes.
void combine_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, RasterOp op) {
  if (op == RasterOp::Copy) {
    // memmove tolerates overlapping ranges, which memcpy does not.
    std::memmove(to, from, bytes);
  } else if (op == RasterOp::Paint) {
    for (std::size_t i = 0; i < bytes; ++i) to[i] |= from[i];
  } else {
    for (std::size_t i = 0; i < bytes; ++i) to[i] &= from[i];
  }
}

// Coverage blending: every channel becomes (below x (255 - a) + over x a + 127) / 255. No
// branch but the select for uncovered pixels, which keep every bit, so the values go through
// vector registers; full coverage gives the colour itself, as from_rgb does.
//
// 32-bit words: the division is a multiply and shift, exact for every sum that can occur.
BELLWICK_CPU_CLONES
void blend_values32(std::uint32_t* values, const std::uint8_t* cover, int count, Rgb colour) {
  // The colour's channels are taken once for the whole run.
  const std::uint32_t cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
  auto mix = [](std::uint32_t below, std::uint32_t over, std::uint32_t a) {
    // 32897 / 2^23 stands for / 255; the largest sum, 255 x 255 + 127 = 65152, times 32897 stays
    // below 2^32. Full coverage of 200 over 0 gives 51127, and (51127 x 32897) >> 23 is 200.
    return ((below * (255 - a) + over * a + 127) * 32897u) >> 23;
  };
  for (int i = 0; i < count; ++i) {
    const std::uint32_t a = cover[i];
    const std::uint32_t under = values[i];
    const std::uint32_t mixed =
        mix((under >> 16) & 0xFF, cr, a) << 16 | mix((under >> 8) & 0xFF, cg, a) << 8 | mix(under & 0xFF, cb, a);
    // Covered pixels leave with a zero top byte; uncovered ones keep theirs.
    values[i] = a == 0 ? under : mixed;
  }
}

// 16-bit words, 565 or 555: the sum never passes 65152, so it and the division, done as
// (t + 1 + t / 256) / 256 (exact up to there), stay in 16-bit lanes, twice as many a register.
template <int GreenBits>
inline __attribute__((always_inline)) void blend_halves(std::uint16_t* values, const std::uint8_t* cover, int count,
                                                        Rgb colour) {
  // Red sits at bit 10 in 555 and at bit 11 in 565.
  constexpr int red_shift = 5 + GreenBits;
  constexpr std::uint16_t green_mask = (1u << GreenBits) - 1;
  const auto cr = static_cast<std::uint16_t>((colour >> 16) & 0xFF);
  const auto cg = static_cast<std::uint16_t>((colour >> 8) & 0xFF);
  const auto cb = static_cast<std::uint16_t>(colour & 0xFF);
  auto mix = [](std::uint16_t below, std::uint16_t over, std::uint16_t a) {
    const auto sum = static_cast<std::uint16_t>(below * (255 - a) + over * a + 127);
    // At the largest sum, 65152 + 1 + 254 = 65407, which shifted by 8 gives 255 and still fits in
    // 16 bits.
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(sum + 1 + (sum >> 8)) >> 8);
  };
  auto widen5 = [](std::uint16_t c) { return static_cast<std::uint16_t>((c << 3) | (c >> 2)); };
  auto widen_green = [](std::uint16_t c) {
    return static_cast<std::uint16_t>(GreenBits == 6 ? (c << 2) | (c >> 4) : (c << 3) | (c >> 2));
  };
  for (int i = 0; i < count; ++i) {
    const std::uint16_t a = cover[i];
    const std::uint16_t under = values[i];
    // Each channel is widened to 8 bits as widen555 and widen565 do, blended, then cut back to its
    // bit count.
    const std::uint16_t red = mix(widen5(static_cast<std::uint16_t>((under >> red_shift) & 0x1F)), cr, a);
    const std::uint16_t green = mix(widen_green(static_cast<std::uint16_t>((under >> 5) & green_mask)), cg, a);
    const std::uint16_t blue = mix(widen5(static_cast<std::uint16_t>(under & 0x1F)), cb, a);
    const auto mixed =
        static_cast<std::uint16_t>((red >> 3) << red_shift | (green >> (8 - GreenBits)) << 5 | blue >> 3);
    values[i] = a == 0 ? under : mixed;
  }
}

BELLWICK_CPU_CLONES
void blend_values555(std::uint16_t* values, const std::uint8_t* cover, int count, Rgb colour) {
  blend_halves<5>(values, cover, count, colour);
}

BELLWICK_CPU_CLONES
void blend_values565(std::uint16_t* values, const std::uint8_t* cover, int count, Rgb colour) {
  blend_halves<6>(values, cover, count, colour);
}

// A glyph's rows are a few pixels wide, too few for vector registers: the block is gathered
// into one run of values with its coverage, blended in one go and put back.
template <class Word>
void blend_block(Surface& target, const RECT& r, const std::uint8_t* coverage, int pitch, Rgb colour,
                 std::vector<Word>& staging, void (*blend)(Word*, const std::uint8_t*, int, Rgb)) {
  const int width = r.right - r.left;
  // staging is the values buffer for 32-bit targets and halves for 16-bit ones.
  const std::size_t row_bytes = static_cast<std::size_t>(width) * sizeof(Word);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(r.bottom - r.top);
  // Blended in whole vectors: the few values past the block are never put back.
  const std::size_t padded = (count + 31) & ~std::size_t{31};
  RowBuffers& buffers = row_buffers();
  // The buffers only grow, so values past the block hold whatever earlier calls left there.
  if (staging.size() < padded) staging.resize(padded);
  if (buffers.cover.size() < padded) buffers.cover.resize(padded);
  Word* values = staging.data();
  // The block's rows are laid end to end, width values each.
  for (int y = r.top; y < r.bottom; ++y, values += width)
    std::memcpy(values, target.row(y) + static_cast<std::size_t>(r.left) * sizeof(Word), row_bytes);
  if (pitch == width) {
    std::memcpy(buffers.cover.data(), coverage, count);  // a whole glyph: its rows follow one another
  } else {
    std::uint8_t* cover = buffers.cover.data();
    // Coverage rows are pitch apart in the caller's array and are packed end to end to line up
    // with the values.
    for (int y = r.top; y < r.bottom; ++y, cover += width)
      std::memcpy(cover, coverage + static_cast<std::ptrdiff_t>(y - r.top) * pitch, static_cast<std::size_t>(width));
  }
  // The whole padded run is blended; only the block's own values are written back below.
  blend(staging.data(), buffers.cover.data(), static_cast<int>(padded), colour);
  values = staging.data();
  for (int y = r.top; y < r.bottom; ++y, values += width)
    std::memcpy(target.row(y) + static_cast<std::size_t>(r.left) * sizeof(Word), values, row_bytes);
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
  // Values outside the enumeration give 0, which row_bytes_of turns into a layout that cannot be
  // held.
  return 0;
}

bool is_indexed(PixelFormat format) {
  return format == PixelFormat::Index1 || format == PixelFormat::Index4 || format == PixelFormat::Index8;
}

namespace {

// The bytes of a row of the layout; 0 when the layout cannot be held.
std::size_t row_bytes_of(const Surface::Layout& layout) {
  // Zero or negative sizes or alignment cannot be held.
  if (layout.width <= 0 || layout.height <= 0 || layout.row_alignment <= 0) return 0;
  std::size_t bits = static_cast<std::size_t>(bits_of(layout.format));
  std::size_t alignment_bits = static_cast<std::size_t>(layout.row_alignment) * 8;
  // Bits per row rounded up to whole alignment units: width 10 at 4 bits with alignment 4 is 40
  // bits, rounded to 64, so 8 bytes.
  std::size_t row_bytes = (static_cast<std::size_t>(layout.width) * bits + alignment_bits - 1) / alignment_bits *
                          static_cast<std::size_t>(layout.row_alignment);
  // Division keeps row_bytes x height from overflowing while checking it against 1 GiB.
  return row_bytes > largest_surface / static_cast<std::size_t>(layout.height) ? 0 : row_bytes;
}

}  // namespace

bool Surface::fits(const Layout& layout) { return row_bytes_of(layout) != 0; }

std::shared_ptr<Surface> Surface::create(const Layout& layout, std::vector<Rgb> palette) {
  const std::size_t row_bytes = row_bytes_of(layout);
  if (row_bytes == 0) return nullptr;
  // The deleter hands the buffer to SpareStorage before the surface goes.
  std::shared_ptr<Surface> surface(new Surface, [](Surface* gone) {
    spare_storage().keep(std::move(gone->storage_));
    delete gone;
  });
  surface->width_ = layout.width;
  surface->height_ = layout.height;
  surface->format_ = layout.format;
  surface->bottom_up_ = layout.bottom_up;
  surface->row_bytes_ = row_bytes;
  const std::size_t bytes = row_bytes * static_cast<std::size_t>(layout.height);
  try {
    // take() may give an empty buffer or one of larger capacity; assign() sets the size to bytes
    // and zeroes it all, reusing the capacity where it is enough.
    surface->storage_ = spare_storage().take(bytes);
    surface->storage_.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    // On failure the shared pointer's deleter still runs for the half-made surface.
    return nullptr;
  }
  if (is_indexed(layout.format)) {
    // The colour table is padded with black or cut to 2, 16 or 256 entries; direct formats keep
    // none.
    palette.resize(std::size_t{1} << bits_of(layout.format), 0);
    surface->palette_ = std::move(palette);
  }
  return surface;
}

std::uint32_t Surface::pixel(int x, int y) const {
  // No bounds checks: x and y must lie inside the surface.
  const std::uint8_t* p = row(y);
  switch (format_) {
    case PixelFormat::Index1:
      // Index1 keeps the leftmost pixel in the top bit of each byte; Index4 keeps the even pixel
      // in the high nibble.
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
      // Only the pixel's own bits change; the rest of the byte is kept.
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
      // An index past the colour table reads as black.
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
  switch (format_) {
    case PixelFormat::Index1:
    case PixelFormat::Index4:
    case PixelFormat::Index8:
      // Indexed targets search the whole colour table on each call; Converter caches the answers
      // within a blit.
      return nearest_index(palette_, rgb & 0xFFFFFF);
    case PixelFormat::Rgb555:
      return narrow555(rgb);
    case PixelFormat::Rgb565:
      return narrow565(rgb);
    case PixelFormat::Rgb24:
    case PixelFormat::Rgb32:
      // The top byte of the colour is dropped for 24- and 32-bit formats.
      return rgb & 0xFFFFFF;
  }
  return 0;
}

void Surface::set_row_from_rgb(int y, const Rgb* colours) {
  std::uint8_t* p = row(y);
  // The colours are read as raw words by the row converters.
  const auto* from = reinterpret_cast<const std::uint8_t*>(colours);
  switch (format_) {
    case PixelFormat::Rgb555:
      convert_words<Rgb, std::uint16_t>(from, p, width_, [](Rgb rgb) { return narrow555(rgb); });
      return;
    case PixelFormat::Rgb565:
      narrow565_row(from, p, width_);
      return;
    case PixelFormat::Rgb24:
      pack24_row(colours, p, width_);
      return;
    case PixelFormat::Rgb32:
      // The top byte is cleared for each word written.
      convert_words<Rgb, std::uint32_t>(from, p, width_, [](Rgb rgb) { return rgb & 0xFFFFFF; });
      return;
    default:
      // Indexed formats go pixel by pixel through the colour-table search.
      for (int x = 0; x < width_; ++x) set_pixel(x, y, from_rgb(colours[x]));
      return;
  }
}

void Surface::row_to_rgb(int y, Rgb* colours) const {
  const std::uint8_t* p = row(y);
  auto* out = reinterpret_cast<std::uint8_t*>(colours);
  switch (format_) {
    case PixelFormat::Rgb555:
      convert_words<std::uint16_t, Rgb>(p, out, width_, [](std::uint32_t v) { return widen555(v); });
      return;
    case PixelFormat::Rgb565:
      widen565_row(p, out, width_);
      return;
    case PixelFormat::Rgb24:
      unpack24_row(p, colours, width_);
      return;
    case PixelFormat::Rgb32:
      convert_words<std::uint32_t, Rgb>(p, out, width_, [](std::uint32_t v) { return v & 0xFFFFFF; });
      return;
    default:
      // Indexed formats look each pixel up in the colour table.
      for (int x = 0; x < width_; ++x) colours[x] = to_rgb(pixel(x, y));
      return;
  }
}

void blit_per_pixel(Surface& target, const RECT& target_rect, const Surface& source, const RECT& source_rect,
                    RasterOp op, const Region& clip, const RECT& source_limit) {
  // For formats under 8 bits per pixel: stretch maps cover the whole target rectangle, and every
  // pixel is read, converted and stored alone.
  int width = target_rect.right - target_rect.left, height = target_rect.bottom - target_rect.top;
  int source_width = source_rect.right - source_rect.left, source_height = source_rect.bottom - source_rect.top;
  if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return;
  // Only sources inside both the given limit and the surface are read.
  RECT limit = intersection(source_limit, source.bounds());
  if (rect_empty(limit)) return;

  if (&target == &source && !rect_empty(intersection(target_rect, source_rect))) {
    // Overlapping parts of one surface: read from a copy so no pixel is read after it was written.
    RECT readable = intersection(source_rect, limit);
    if (rect_empty(readable)) return;
    std::shared_ptr<Surface> copy = copy_of(source, readable);
    if (!copy) return;
    // source_rect expressed relative to the copy; it may start at negative coordinates when it
    // reached past the limit, and the copy's bounds become the new limit.
    RECT moved{source_rect.left - readable.left, source_rect.top - readable.top, source_rect.right - readable.left,
               source_rect.bottom - readable.top};
    blit_per_pixel(target, target_rect, *copy, moved, op, clip, copy->bounds());
    return;
  }

  std::vector<int> columns = stretch_map(width, source_rect.left, source_width);
  std::vector<int> rows = stretch_map(height, source_rect.top, source_height);
  auto [first_column, end_column] = valid_span(columns, limit.left, limit.right);
  auto [first_row, end_row] = valid_span(rows, limit.top, limit.bottom);
  // Target positions whose source lies inside the limit, cut to the target's bounds.
  RECT reach = intersection(target.bounds(), {target_rect.left + first_column, target_rect.top + first_row,
                                              target_rect.left + end_column, target_rect.top + end_row});
  if (rect_empty(reach)) return;

  Converter convert(source, target);
  std::vector<std::uint32_t> values;
  // The clip's rectangles do not overlap, so each target pixel is combined once at most.
  for (const RECT& area : clip.rects()) {
    RECT r = intersection(area, reach);
    if (rect_empty(r)) continue;
    int count = r.right - r.left;
    values.resize(static_cast<std::size_t>(count));
    for (int y = r.top; y < r.bottom; ++y) {
      // Rows and columns of reach lie inside target_rect, so these indexes stay in the maps.
      int source_y = rows[static_cast<std::size_t>(y - target_rect.top)];
      const int* source_x = columns.data() + (r.left - target_rect.left);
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

void blit(Surface& target, const RECT& target_rect, const Surface& source, const RECT& source_rect, RasterOp op,
          const Region& clip, const RECT& source_limit) {
  // Pixels under 8 bits share bytes, which the row paths below do not handle.
  if (source.bits() < 8 || target.bits() < 8) {
    blit_per_pixel(target, target_rect, source, source_rect, op, clip, source_limit);
    return;
  }
  const int width = target_rect.right - target_rect.left, height = target_rect.bottom - target_rect.top;
  const int source_width = source_rect.right - source_rect.left, source_height = source_rect.bottom - source_rect.top;
  if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) return;
  const RECT limit = intersection(source_limit, source.bounds());
  if (rect_empty(limit)) return;

  if (&target == &source && !rect_empty(intersection(target_rect, source_rect))) {
    // Overlapping parts of one surface: read from a copy so no pixel is read after it was written.
    const RECT readable = intersection(source_rect, limit);
    if (rect_empty(readable)) return;
    std::shared_ptr<Surface> copy = copy_of(source, readable);
    if (!copy) return;
    const RECT moved{source_rect.left - readable.left, source_rect.top - readable.top,
                     source_rect.right - readable.left, source_rect.bottom - readable.top};
    blit(target, target_rect, *copy, moved, op, clip, copy->bounds());
    return;
  }

  // Only the part of the target that the clip and the target itself leave is mapped.
  const RECT reach = intersection(intersection(target.bounds(), target_rect), clip.bounds());
  if (rect_empty(reach)) return;
  RowBuffers& buffers = row_buffers();
  const Axis columns = make_axis(reach.left, reach.right, target_rect.left, width, source_rect.left, source_width,
                                 limit.left, limit.right, buffers.columns);
  const Axis rows = make_axis(reach.top, reach.bottom, target_rect.top, height, source_rect.top, source_height,
                              limit.top, limit.bottom, buffers.rows);
  // The target rectangle whose sources all lie inside the limit.
  const RECT mapped{columns.first, rows.first, columns.end, rows.end};
  if (rect_empty(mapped)) return;

  Converter convert(source, target);
  const std::size_t byte_depth = static_cast<std::size_t>(target.bits() / 8);
  // Same raw form and unstretched columns: the row is a run of bytes on both sides.
  const bool byte_rows = convert.identity() && !columns.stretched;
  // Only Copy, since the one-pass conversion writes without reading the target.
  const bool converted_rows = !convert.identity() && !columns.stretched && op == RasterOp::Copy;
  const std::ptrdiff_t source_depth = source.bits() / 8;
  for (const RECT& area : clip.rects()) {
    const RECT r = intersection(area, mapped);
    if (rect_empty(r)) continue;
    const int count = r.right - r.left;
    if (buffers.values.size() < static_cast<std::size_t>(count)) buffers.values.resize(static_cast<std::size_t>(count));
    std::uint32_t* values = buffers.values.data();
    for (int y = r.top; y < r.bottom; ++y) {
      const int source_y = rows.source(y);
      if (op == RasterOp::Copy && y > r.top && rows.stretched && source_y == rows.source(y - 1)) {
        // A copied row that shows the same source row as the one above is that row again.
        const std::size_t offset = static_cast<std::size_t>(r.left) * byte_depth;
        // Only for Copy: with Paint or And the row above was already combined with its own old
        // pixels.
        std::memcpy(target.row(y) + offset, target.row(y - 1) + offset, static_cast<std::size_t>(count) * byte_depth);
        continue;
      }
      if (byte_rows) {
        std::uint8_t* to = target.row(y) + static_cast<std::size_t>(r.left) * byte_depth;
        const std::uint8_t* from = source.row(source_y) + static_cast<std::size_t>(columns.source(r.left)) * byte_depth;
        const std::size_t bytes = static_cast<std::size_t>(count) * byte_depth;
        // Rows that follow one another in memory on both sides, as whole rows of two bitmaps of
        // one size do, go in one piece.
        int rows_together = 1;
        // Joined only when both sides' next rows start right after this run, that is when the run
        // spans whole rows without padding; bottom-up rows lie the other way and never join.
        while (y + rows_together < r.bottom && !rows.stretched &&
               target.row(y + rows_together) + static_cast<std::size_t>(r.left) * byte_depth ==
                   to + rows_together * bytes &&
               source.row(source_y + rows_together) + static_cast<std::size_t>(columns.source(r.left)) * byte_depth ==
                   from + rows_together * bytes)
          ++rows_together;
        combine_bytes(to, from, bytes * static_cast<std::size_t>(rows_together), op);
        // Skips the rows already done in one piece.
        y += rows_together - 1;
        continue;
      }
      if (converted_rows &&
          copy_converted_row(source.row(source_y) + static_cast<std::ptrdiff_t>(columns.source(r.left)) * source_depth,
                             source.format(), target.row(y) + static_cast<std::size_t>(r.left) * byte_depth,
                             target.format(), count))
        continue;
      // The general path: raw source values, converted in place, then combined into the target.
      fetch_row(source, source_y, columns, r.left, count, values);
      convert.convert(values, count);
      store_row(target, y, r.left, values, count, op);
    }
  }
}

void fill(Surface& target, const RECT& rect, Rgb colour, const Region& clip) {
  RECT reach = intersection(rect, target.bounds());
  if (rect_empty(reach)) return;
  // The colour is converted once; indexed targets get the nearest colour-table entry.
  std::uint32_t value = target.from_rgb(colour);
  const std::size_t byte_depth = static_cast<std::size_t>(target.bits() / 8);
  for (const RECT& area : clip.rects()) {
    RECT r = intersection(area, reach);
    if (rect_empty(r)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      std::uint8_t* p = target.row(y);
      // Only each clip rectangle's first row is written pixel by pixel; rows under 8 bits per
      // pixel are all written so.
      if (y > r.top && byte_depth > 0) {
        // Whole bytes: the rows below the first are copies of it.
        const std::size_t offset = static_cast<std::size_t>(r.left) * byte_depth;
        std::memcpy(p + offset, target.row(r.top) + offset, static_cast<std::size_t>(r.right - r.left) * byte_depth);
        continue;
      }
      switch (target.format()) {
        case PixelFormat::Index8:
          // One byte per pixel lets memset fill the run.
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
          // Rgb24 and formats under 8 bits per pixel are written through set_pixel.
          for (int x = r.left; x < r.right; ++x) target.set_pixel(x, y, value);
      }
    }
  }
}

void line(Surface& target, POINT from, POINT to, Rgb colour, const Region& clip) {
  std::uint32_t value = target.from_rgb(colour);
  RECT bounds = target.bounds();
  int x = from.x, y = from.y;
  // Integer line stepping with dy negative; error holds dx + dy adjusted at each step.
  int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  int step_x = from.x < to.x ? 1 : -1, step_y = from.y < to.y ? 1 : -1;
  int error = dx + dy;
  // The loop stops on reaching `to`, so that end point is not drawn, and a line from a point to
  // itself draws nothing.
  while (x != to.x || y != to.y) {
    // Each point is checked against the bounds and against every clip rectangle in turn.
    if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom && clip.contains(x, y))
      target.set_pixel(x, y, value);
    int twice = 2 * error;
    // A step may move x, y or both, according to the doubled error.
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
  // The coverage is width x height bytes, pitch bytes a row, placed with its top left at x, y.
  RECT reach = intersection(target.bounds(), {x, y, x + width, y + height});
  if (rect_empty(reach)) return;
  const std::uint32_t solid = target.from_rgb(colour);
  const int cr = static_cast<int>((colour >> 16) & 0xFF), cg = static_cast<int>((colour >> 8) & 0xFF),
            cb = static_cast<int>(colour & 0xFF);
  auto mixed = [cr, cg, cb](Rgb under, int a) {
    // Rounded to nearest: coverage 128 of 255 over 0 gives (255 x 128 + 127) / 255 = 128.
    auto mix = [a](int below, int over) { return (below * (255 - a) + over * a + 127) / 255; };
    return (static_cast<Rgb>(mix(static_cast<int>((under >> 16) & 0xFF), cr)) << 16) |
           (static_cast<Rgb>(mix(static_cast<int>((under >> 8) & 0xFF), cg)) << 8) |
           static_cast<Rgb>(mix(static_cast<int>(under & 0xFF), cb));
  };
  for (const RECT& area : clip.rects()) {
    RECT r = intersection(area, reach);
    if (rect_empty(r)) continue;
    // The coverage byte for the clipped block's top left pixel.
    const std::uint8_t* corner = coverage + static_cast<std::ptrdiff_t>(r.top - y) * pitch + (r.left - x);
    switch (target.format()) {
      case PixelFormat::Rgb555:
        blend_block(target, r, corner, pitch, colour, row_buffers().halves, blend_values555);
        continue;
      case PixelFormat::Rgb565:
        blend_block(target, r, corner, pitch, colour, row_buffers().halves, blend_values565);
        continue;
      case PixelFormat::Rgb32:
        blend_block(target, r, corner, pitch, colour, row_buffers().values, blend_values32);
        continue;
      // Rgb24 and indexed targets fall through to the per-pixel loop below.
      default:
        break;
    }
    for (int py = r.top; py < r.bottom; ++py) {
      // Offset by -x so that cover[px] is the coverage of column px.
      const std::uint8_t* cover = coverage + static_cast<std::ptrdiff_t>(py - y) * pitch - x;
      for (int px = r.left; px < r.right; ++px) {
        const int a = cover[px];
        if (a == 0) continue;
        // Uncovered pixels are skipped, full coverage writes the converted colour, and partial
        // coverage mixes through 0x00RRGGBB and back.
        target.set_pixel(px, py, a == 255 ? solid : target.from_rgb(mixed(target.to_rgb(target.pixel(px, py)), a)));
      }
    }
  }
}

}  // namespace platform::gdi
