#include "display/RotationDriver.h"

#include <algorithm>
#include <bit>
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

std::uint32_t pack(std::uint16_t first, std::uint16_t second) {
  if constexpr (std::endian::native == std::endian::little)
    return first | static_cast<std::uint32_t>(second) << 16;
  else
    return second | static_cast<std::uint32_t>(first) << 16;
}

// One destination row of a tile, as eight 32-bit words.
void store_row(std::uint16_t* to, const std::uint16_t* pixels) {
  std::uint32_t words[TILE / 2];
  for (int i = 0; i < TILE / 2; ++i) words[i] = pack(pixels[2 * i], pixels[2 * i + 1]);
  std::memcpy(to, words, sizeof words);
}

// The tile routines, one per turn and tile set, so that the inner loops carry no choices.
// `left` and `top` are the tile's corner in the inner frame.
using TileCopy = void (*)(const Surface& own, const Surface& inner, int left, int top);

template <int Turn>
void gather_tile(const Surface& own, const Surface& inner, int left, int top) {
  // Along a destination row the source moves by one row or one pixel, backwards or forwards.
  const std::ptrdiff_t step = Turn == 1 ? -own.pitch : Turn == 2 ? -2 : own.pitch;
  std::uint16_t row[TILE];
  for (int y = top; y < top + TILE; ++y) {
    const Point from = source_of(Turn, left, y, own.width, own.height);
    const auto* source = reinterpret_cast<const std::uint8_t*>(own.row(from.y) + from.x);
    for (int i = 0; i < TILE; ++i) row[i] = *reinterpret_cast<const std::uint16_t*>(source + i * step);
    store_row(inner.row(y) + left, row);
  }
}

// Eight pixels, and the same 16 bytes seen as four and as two lanes for the wider interleaves.
using Pixels8 = std::uint16_t __attribute__((vector_size(16)));
using Words4 = std::uint32_t __attribute__((vector_size(16)));
using Longs2 = std::uint64_t __attribute__((vector_size(16)));

// Row k of the eight becomes column k: three rounds of interleaving pixels, pairs, quads.
void transpose8(Pixels8 (&rows)[8]) {
  Pixels8 pairs[8];
  for (int i = 0; i < 8; i += 2) {
    pairs[i] = __builtin_shufflevector(rows[i], rows[i + 1], 0, 8, 1, 9, 2, 10, 3, 11);
    pairs[i + 1] = __builtin_shufflevector(rows[i], rows[i + 1], 4, 12, 5, 13, 6, 14, 7, 15);
  }
  Words4 quads[8];
  for (int i = 0; i < 8; i += 4)
    for (int h = 0; h < 2; ++h) {
      const Words4 a = reinterpret_cast<Words4>(pairs[i + h]), b = reinterpret_cast<Words4>(pairs[i + 2 + h]);
      quads[i + 2 * h] = __builtin_shufflevector(a, b, 0, 4, 1, 5);
      quads[i + 2 * h + 1] = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    }
  for (int k = 0; k < 4; ++k) {
    const Longs2 a = reinterpret_cast<Longs2>(quads[k]), b = reinterpret_cast<Longs2>(quads[k + 4]);
    rows[2 * k] = reinterpret_cast<Pixels8>(__builtin_shufflevector(a, b, 0, 2));
    rows[2 * k + 1] = reinterpret_cast<Pixels8>(__builtin_shufflevector(a, b, 1, 3));
  }
}

Pixels8 reversed(Pixels8 pixels) { return __builtin_shufflevector(pixels, pixels, 7, 6, 5, 4, 3, 2, 1, 0); }

template <int Turn>
void staged_tile(const Surface& own, const Surface& inner, int left, int top) {
  // The source tile's top-left corner in the own frame.
  const Point corner = Turn == 1   ? Point{top, own.height - TILE - left}
                       : Turn == 2 ? Point{own.width - TILE - left, own.height - TILE - top}
                                   : Point{own.width - TILE - top, left};
  // The source tile in halves of eight, row by row; a quarter turn one way reads it bottom up.
  Pixels8 source[TILE][2];
  for (int j = 0; j < TILE; ++j)
    std::memcpy(source[Turn == 1 ? TILE - 1 - j : j], own.row(corner.y + j) + corner.x, sizeof source[j]);

  Pixels8 out[TILE][2];
  if (Turn == 2) {
    for (int r = 0; r < TILE; ++r) {
      out[r][0] = reversed(source[TILE - 1 - r][1]);
      out[r][1] = reversed(source[TILE - 1 - r][0]);
    }
  } else {
    for (int across = 0; across < 2; ++across)
      for (int down = 0; down < 2; ++down) {
        Pixels8 block[8];
        for (int k = 0; k < 8; ++k) block[k] = source[8 * down + k][across];
        transpose8(block);
        for (int k = 0; k < 8; ++k) {
          const int r = 8 * across + k;
          // The other quarter turn writes the transposed tile bottom up.
          out[Turn == 1 ? r : TILE - 1 - r][down] = block[k];
        }
      }
  }
  // Whole vectors: the row goes out in full-width stores.
  for (int r = 0; r < TILE; ++r) std::memcpy(inner.row(top + r) + left, out[r], sizeof out[r]);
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
