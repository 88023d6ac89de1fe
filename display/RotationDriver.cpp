#include "display/RotationDriver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace display {

namespace {

constexpr int TILE = RotationDriver::TILE;

struct Point {
  int x;
  int y;
};

// Where inner pixel (x, y) comes from in a frame of `width` x `height` turned by `turn`.
Point source_of(int turn, int x, int y, int width, int height) {
  switch (turn) {
    case 1:
      return {y, height - 1 - x};
    case 2:
      return {width - 1 - x, height - 1 - y};
    case 3:
      return {width - 1 - y, x};
    default:
      return {x, y};
  }
}

// Eight pixels, and the same 16 bytes seen as four and as two lanes for the wider interleaves.
// Rows need not be 16-byte aligned, so vectors go in and out through memcpy. The loops over a
// tile's vectors are unrolled even where the optimiser would not, so that the vectors stay in
// registers rather than in arrays on the stack.
using Pixels8 = std::uint16_t __attribute__((vector_size(16)));
using Words4 = std::uint32_t __attribute__((vector_size(16)));
using Longs2 = std::uint64_t __attribute__((vector_size(16)));
// A tile row is two vectors and a tile two bands of eight rows.
static_assert(TILE == 16);

Pixels8 load8(const std::uint16_t* from) {
  Pixels8 pixels;
  std::memcpy(&pixels, from, sizeof pixels);
  return pixels;
}

void store8(std::uint16_t* to, Pixels8 pixels) { std::memcpy(to, &pixels, sizeof pixels); }

// Row k of the eight becomes column k: three rounds of interleaving pixels, pairs, quads.
// Inlined so that the eight rows stay in registers.
[[gnu::always_inline]] inline void transpose8(Pixels8 (&rows)[8]) {
  Pixels8 pairs[8];
#pragma GCC unroll 16
  for (int i = 0; i < 8; i += 2) {
    pairs[i] = __builtin_shufflevector(rows[i], rows[i + 1], 0, 8, 1, 9, 2, 10, 3, 11);
    pairs[i + 1] = __builtin_shufflevector(rows[i], rows[i + 1], 4, 12, 5, 13, 6, 14, 7, 15);
  }
  Words4 quads[8];
#pragma GCC unroll 16
  for (int i = 0; i < 8; i += 4)
#pragma GCC unroll 16
    for (int h = 0; h < 2; ++h) {
      const Words4 a = reinterpret_cast<Words4>(pairs[i + h]), b = reinterpret_cast<Words4>(pairs[i + 2 + h]);
      quads[i + 2 * h] = __builtin_shufflevector(a, b, 0, 4, 1, 5);
      quads[i + 2 * h + 1] = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    }
#pragma GCC unroll 16
  for (int k = 0; k < 4; ++k) {
    const Longs2 a = reinterpret_cast<Longs2>(quads[k]), b = reinterpret_cast<Longs2>(quads[k + 4]);
    rows[2 * k] = reinterpret_cast<Pixels8>(__builtin_shufflevector(a, b, 0, 2));
    rows[2 * k + 1] = reinterpret_cast<Pixels8>(__builtin_shufflevector(a, b, 1, 3));
  }
}

// Pixels within each half, then the halves: three shuffles on processors without a pixel shuffle,
// where reversing all eight at once would go pixel by pixel.
Pixels8 reversed(Pixels8 pixels) {
  const Longs2 halves = reinterpret_cast<Longs2>(__builtin_shufflevector(pixels, pixels, 3, 2, 1, 0, 7, 6, 5, 4));
  return reinterpret_cast<Pixels8>(__builtin_shufflevector(halves, halves, 1, 0));
}

// Rows of a surface from `first`, `step` bytes apart (negative to walk upwards).
class Rows {
 public:
  Rows(const Surface& surface, int first, bool upwards)
      : first_(reinterpret_cast<std::uint8_t*>(surface.row(first))),
        step_(upwards ? -static_cast<std::ptrdiff_t>(surface.pitch) : surface.pitch) {}
  std::uint16_t* operator[](int k) const { return reinterpret_cast<std::uint16_t*>(first_ + k * step_); }

 private:
  std::uint8_t* first_;
  std::ptrdiff_t step_;
};

// The source tile of the inner tile at (left, top), as rows of the own frame in the order the
// turn reads them: row j of it, from column `column`, holds what the turn puts in inner
// column j (quarter turns) or inner row j (half turn). A quarter turn one way reads it bottom up.
template <int Turn>
Rows source_rows(const Surface& own, int left, int top) {
  if constexpr (Turn == 1) return Rows(own, own.height - 1 - left, true);
  if constexpr (Turn == 2) return Rows(own, own.height - 1 - top, true);
  return Rows(own, left, false);
}

// The source tile's first column in the own frame.
template <int Turn>
int source_column(const Surface& own, int left, int top) {
  if constexpr (Turn == 1) return top;
  if constexpr (Turn == 2) return own.width - TILE - left;
  return own.width - TILE - top;
}

// Where in the source tile the columns of the destination rows `band` to `band` + 7 start: a
// quarter turn one way takes the far half of the tile first.
template <int Turn>
constexpr int band_column(int band) {
  return Turn == 1 ? band : 8 - band;
}

// Destination rows `band` to `band` + 7 of a quarter turn, from their eight source columns in
// source rows 0-7 (`first`) and 8-15 (`second`) of the tile. The other quarter turn writes the
// turned band bottom up.
template <int Turn>
[[gnu::always_inline]] inline void put_band(Pixels8 (&first)[8], Pixels8 (&second)[8], const Rows& to, int band,
                                            int left) {
  transpose8(first);
  transpose8(second);
#pragma GCC unroll 16
  for (int k = 0; k < 8; ++k) {
    std::uint16_t* row = to[band + (Turn == 1 ? k : 7 - k)] + left;
    store8(row, first[k]);
    store8(row + 8, second[k]);
  }
}

// A destination row of the half turn from the 16 pixels of its source row.
void put_reversed(std::uint16_t* to, Pixels8 first, Pixels8 second) {
  store8(to, reversed(second));
  store8(to + 8, reversed(first));
}

// The tile routines, one per turn and tile set, so that the inner loops carry no choices.
// `left` and `top` are the tile's corner in the inner frame; every destination row goes out
// whole, in full-width stores.
using TileCopy = void (*)(const Surface& own, const Surface& inner, int left, int top);

// Eight destination rows at a time, read from the source as they are needed.
template <int Turn>
void gather_tile(const Surface& own, const Surface& inner, int left, int top) {
  const Rows from = source_rows<Turn>(own, left, top);
  const int column = source_column<Turn>(own, left, top);
  const Rows to(inner, top, false);
  if constexpr (Turn == 2) {
#pragma GCC unroll 16
    for (int r = 0; r < TILE; ++r) put_reversed(to[r] + left, load8(from[r] + column), load8(from[r] + column + 8));
  } else {
#pragma GCC unroll 16
    for (int band = 0; band < TILE; band += 8) {
      const int at = column + band_column<Turn>(band);
      Pixels8 first[8], second[8];
#pragma GCC unroll 16
      for (int k = 0; k < 8; ++k) {
        first[k] = load8(from[k] + at);
        second[k] = load8(from[8 + k] + at);
      }
      put_band<Turn>(first, second, to, band, left);
    }
  }
}

// The whole source tile is read row by row first, then turned and written.
template <int Turn>
void staged_tile(const Surface& own, const Surface& inner, int left, int top) {
  const Rows from = source_rows<Turn>(own, left, top);
  const int column = source_column<Turn>(own, left, top);
  Pixels8 source[TILE][2];
#pragma GCC unroll 16
  for (int j = 0; j < TILE; ++j) {
    source[j][0] = load8(from[j] + column);
    source[j][1] = load8(from[j] + column + 8);
  }

  const Rows to(inner, top, false);
  if constexpr (Turn == 2) {
#pragma GCC unroll 16
    for (int r = 0; r < TILE; ++r) put_reversed(to[r] + left, source[r][0], source[r][1]);
  } else {
#pragma GCC unroll 16
    for (int band = 0; band < TILE; band += 8) {
      const int half = band_column<Turn>(band) / 8;
      Pixels8 first[8], second[8];
#pragma GCC unroll 16
      for (int k = 0; k < 8; ++k) {
        first[k] = source[k][half];
        second[k] = source[8 + k][half];
      }
      put_band<Turn>(first, second, to, band, left);
    }
  }
}

// By tile set, then by turn (1 to 3).
constexpr TileCopy tile_copies[2][3] = {
    {gather_tile<1>, gather_tile<2>, gather_tile<3>},
    {staged_tile<1>, staged_tile<2>, staged_tile<3>},
};

}  // namespace

RotationDriver::RotationDriver(std::unique_ptr<VideoDriver> inner, TileSet tiles)
    : inner_(std::move(inner)), tiles_(tiles) {}

// Undone in the reverse order of making: the own frame, then the inner driver.
RotationDriver::~RotationDriver() {
  own_.reset();
  inner_.reset();
}

bool RotationDriver::initialize(HWND, const DisplayParameters& parameters, const DetectionRecord& record) {
  if (!inner_ || record.orientation < 0 || record.orientation >= ORIENTATION_ANY) return false;
  const int wanted = parameters.orientation < ORIENTATION_ANY && parameters.orientation >= 0 ? parameters.orientation
                                                                                             : record.orientation;
  turn_ = ((record.orientation - wanted) % 4 + 4) % 4;
  inner_width_ = record.width;
  inner_height_ = record.height;

  record_ = record;
  if (turn_ % 2) std::swap(record_.width, record_.height);
  own_ = MemorySurface::create(record_.width, record_.height);
  if (!own_) return false;
  record_.pitch = own_->pitch;
  record_.bits_per_pixel = 16;
  record_.orientation = wanted;
  record_.swap_capability = SWAP_COPY;
  // The own frame is ordinary memory, not the device's.
  record_.frame_address = 0;
  set_update_rect(RECT{0, 0, record_.width, record_.height});
  return true;
}

Surface* RotationDriver::begin_frame() {
  inner_frame_ = inner_->begin_frame();
  return inner_frame_ ? own_.get() : nullptr;
}

void RotationDriver::set_update_rect(const RECT& rect) {
  const LONG w = inner_width_, h = inner_height_;
  RECT turned = rect;
  switch (turn_) {
    case 1:
      turned = RECT{w - rect.bottom, rect.left, w - rect.top, rect.right};
      break;
    case 2:
      turned = RECT{w - rect.right, h - rect.bottom, w - rect.left, h - rect.top};
      break;
    case 3:
      turned = RECT{rect.top, h - rect.right, rect.bottom, h - rect.left};
      break;
    default:
      break;
  }
  inner_->set_update_rect(turned);

  // Whole tiles, except where a side of the frame is not a multiple of the tile: those edge
  // tiles are cut at the frame and copied pixel by pixel.
  copy_rect_ = RECT{std::max<LONG>(turned.left, 0) & ~(TILE - 1), std::max<LONG>(turned.top, 0) & ~(TILE - 1),
                    std::min<LONG>((turned.right + TILE - 1) & ~(TILE - 1), w),
                    std::min<LONG>((turned.bottom + TILE - 1) & ~(TILE - 1), h)};
  if (copy_rect_.left >= copy_rect_.right || copy_rect_.top >= copy_rect_.bottom) copy_rect_ = RECT{0, 0, 0, 0};
}

void RotationDriver::present(unsigned flags) {
  if (flags & PRESENT_WAIT_FOR_REFRESH) inner_->wait_for_refresh();
  if (inner_frame_) {
    // Tile columns first while racing the refresh, and always for a driver that shows the
    // frame memory as it is written.
    const bool columns_first = (flags & PRESENT_WAIT_FOR_REFRESH) || inner_->swap_capability() == SWAP_NONE;
    copy_turned(columns_first);
  }
  inner_->present(flags);
  // The inner frame is valid only until its present.
  inner_frame_ = nullptr;
}

void RotationDriver::copy_turned(bool columns_first) {
  // Cut again at the frame the inner driver really handed out.
  const int right = std::min<int>(copy_rect_.right, std::min(inner_frame_->width, inner_width_));
  const int bottom = std::min<int>(copy_rect_.bottom, std::min(inner_frame_->height, inner_height_));
  const int left = copy_rect_.left, top = copy_rect_.top;
  if (left >= right || top >= bottom) return;

  if (turn_ == 0) {
    const std::size_t bytes = static_cast<std::size_t>(right - left) * 2;
    for (int y = top; y < bottom; ++y) std::memcpy(inner_frame_->row(y) + left, own_->row(y) + left, bytes);
    return;
  }

  const TileCopy copy_tile = tile_copies[tiles_ == TileSet::staged][turn_ - 1];
  auto tile = [&](int x, int y) {
    if (x + TILE <= right && y + TILE <= bottom)
      copy_tile(*own_, *inner_frame_, x, y);
    else
      copy_pixels(x, y, std::min(x + TILE, right), std::min(y + TILE, bottom));
  };
  if (columns_first) {
    for (int x = left; x < right; x += TILE)
      for (int y = top; y < bottom; y += TILE) tile(x, y);
  } else {
    for (int y = top; y < bottom; y += TILE)
      for (int x = left; x < right; x += TILE) tile(x, y);
  }
}

void RotationDriver::copy_pixels(int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    std::uint16_t* to = inner_frame_->row(y);
    for (int x = left; x < right; ++x) {
      const Point from = source_of(turn_, x, y, own_->width, own_->height);
      to[x] = own_->row(from.y)[from.x];
    }
  }
}

}  // namespace display
