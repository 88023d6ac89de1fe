/*
 * Implements the output side of the PNG decoder base class. prepare_output matches colour type and
 * bit depth to a Format, allocates a zeroed RGBA image and two row buffers, and enters the first
 * pass. output_byte then feeds each inflated byte in: the first byte of a row goes to start_row as
 * its filter type, and the next row_bytes_ bytes fill current_. finish_row unfilters the row
 * against previous_, converts it into its pass's pixels of the image, swaps the two buffers and
 * moves to the next row or pass. begin_pass skips passes without pixels and sets finished_ when no
 * pass is left.
 */
#include "base/png/KaRawPngDecoder.h"

#include <algorithm>
#include <cstring>

namespace {

// First column and row of a pass, and the distance between its pixels across and down.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
// Adam7; a non-interlaced image is the one pass {0, 0, 1, 1}.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

// Counts the positions start, start + step, and so on below size. For example, size 10, start 4,
// step 8 gives (10 - 4 + 7) / 8 = 1, the one column 4. A start at or past the size gives 0.
std::uint32_t pass_extent(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// Returns the neighbour nearest the estimate left + above - above_left, and on a tie prefers left
// and then above. For example, left 10, above 20, above_left 15 give estimate 15 and distances 5,
// 5 and 0, so 15 is returned.
std::uint8_t paeth(int left, int above, int above_left) {
  const int estimate = left + above - above_left;
  const int to_left = std::abs(estimate - left);
  const int to_above = std::abs(estimate - above);
  const int to_above_left = std::abs(estimate - above_left);
  if (to_left <= to_above && to_left <= to_above_left) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(to_above <= to_above_left ? above : above_left);
}

}  // namespace

void KaRawPngDecoder::discard_output() {
  image_.reset();
  current_.reset();
  previous_.reset();
  finished_ = false;
  row_left_ = 0;
}

// Returns 0 to refuse the image, which leaves image_ null, and 1 once the buffers are ready and
// the first pass is set.
int KaRawPngDecoder::prepare_output() {
  const Header& h = header_;
  struct Supported {
    std::uint32_t colour_type;
    std::uint32_t bit_depth;
    Format format;
    std::uint32_t bits_per_pixel;
  };
  static constexpr Supported kSupported[] = {
      {0, 1, Format::grey1, 1},        {0, 8, Format::grey8, 8},    {2, 8, Format::rgb8, 24},
      {2, 16, Format::rgb16, 48},      {3, 4, Format::palette4, 4}, {3, 8, Format::palette8, 8},
      {4, 8, Format::grey_alpha8, 16}, {6, 8, Format::rgba8, 32},
  };
  const Supported* found = std::find_if(std::begin(kSupported), std::end(kSupported), [&h](const Supported& s) {
    return s.colour_type == h.colour_type && s.bit_depth == h.bit_depth;
  });
  if (found == std::end(kSupported)) return 0;
  format_ = found->format;
  bits_per_pixel_ = found->bits_per_pixel;
  // Methods that PNG does not define make a file this decoder cannot read.
  if (h.compression != 0 || h.filter != 0 || h.interlace > 1) return 0;
  // The product is taken in 64 bits so that width × height cannot wrap. kMaxPixels then keeps
  // pixels × 4 within size_t.
  const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
  if (pixels == 0 || pixels > kMaxPixels) return 0;
  // Formats below one byte per pixel count as 1: that is the distance the filters look back. For
  // example, palette4 gives 4 / 8 = 0, so 1 is used, and rgb16 gives 6.
  bytes_per_pixel_ = std::max<std::uint32_t>(bits_per_pixel_ / 8, 1);

  // Joins each RGB triple of the palette with its alpha byte, for at most 256 entries.
  const std::uint32_t count = std::min<std::uint32_t>(palette_count(), 256);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::memcpy(palette_rgba_[i], &palette_[3 * i], 3);
    palette_rgba_[i][3] = palette_alpha_[i];
  }

  // Zeroed memory from calloc costs nothing until written, so a large image of damaged
  // data costs no more than the rows it really has.
  const std::uint64_t widest_row = (std::uint64_t{h.width} * bits_per_pixel_ + 7) / 8;
  // The row size is the leading zero bytes plus the full-width row, which every narrower pass fits
  // into. For example, rgb8 at width 3 gives 3 + 9 = 12.
  const std::size_t row_size = bytes_per_pixel_ + static_cast<std::size_t>(widest_row);
  image_.reset(static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(pixels), 4)));
  current_.reset(static_cast<std::uint8_t*>(std::calloc(row_size, 1)));
  previous_.reset(static_cast<std::uint8_t*>(std::calloc(row_size, 1)));
  // When any allocation fails, has_image() becomes false and the decode gives no image.
  if (!image_ || !current_ || !previous_) {
    image_.reset();
    return 0;
  }
  // Width and height are at least 1, so pass 0 and the single whole pass both have the pixel (0,
  // 0), and begin_pass always finds a pass here.
  pass_ = h.interlace == 1 ? 0 : -1;
  begin_pass(pass_);
  return 1;
}

bool KaRawPngDecoder::begin_pass(int pass) {
  const Header& h = header_;
  for (pass_ = pass; pass_ < 7; ++pass_) {
    const Pass& p = pass_ < 0 ? kWhole : kAdam7[pass_];
    pass_width_ = pass_extent(h.width, p.x0, p.dx);
    pass_height_ = pass_extent(h.height, p.y0, p.dy);
    // A pass without pixels has no rows, not even filter bytes.
    if (pass_width_ == 0 || pass_height_ == 0) {
      if (pass_ < 0) break;
      continue;
    }
    pass_row_ = 0;
    // Bits of the pass row are rounded up to bytes. For example, grey1 with a pass width of 10
    // gives 2 bytes.
    row_bytes_ = static_cast<std::uint32_t>((std::uint64_t{pass_width_} * bits_per_pixel_ + 7) / 8);
    // The row above the first row of a pass is zero; before the first pass it still is.
    if (pass_ > 0) std::memset(previous_.get(), 0, bytes_per_pixel_ + std::size_t{row_bytes_});
    return true;
  }
  finished_ = true;
  return false;
}

int KaRawPngDecoder::start_row(std::uint8_t filter) {
  // After the last row the image is done: the rest of the data is not needed.
  if (finished_ || filter > 4) return 0;
  filter_ = filter;
  row_cursor_ = current_.get() + bytes_per_pixel_;
  row_left_ = row_bytes_;
  return 1;
}

int KaRawPngDecoder::finish_row() {
  unfilter_row();
  const Pass& p = pass_ < 0 ? kWhole : kAdam7[pass_];
  // Each row goes to image row y0 + row × dy, starting at column x0, with one pixel every dx
  // columns. For example, pass 1, {4, 0, 8, 8}, row 2 lands on image row 16 at columns 4, 12 and
  // so on.
  const std::size_t y = p.y0 + std::size_t{pass_row_} * p.dy;
  convert_row(image_.get() + (y * header_.width + p.x0) * 4, p.dx * 4);
  // The finished row becomes the row above the next one. The leading bytes_per_pixel_ bytes of
  // both buffers are never written, so they stay zero.
  std::swap(current_, previous_);
  if (++pass_row_ < pass_height_) return 1;
  if (pass_ < 0) {
    finished_ = true;
    return 0;
  }
  return begin_pass(pass_ + 1) ? 1 : 0;
}

// Undoes the filter in place, left to right, so row[i - back] is already restored when it is read.
// For i < back it reads the zero prefix. Filter 0 falls to default and leaves the bytes as they
// are.
void KaRawPngDecoder::unfilter_row() {
  std::uint8_t* row = current_.get() + bytes_per_pixel_;
  const std::uint8_t* above = previous_.get() + bytes_per_pixel_;
  const std::ptrdiff_t back = bytes_per_pixel_;
  const std::uint32_t n = row_bytes_;
  switch (filter_) {
    case 1:
      for (std::uint32_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - back]);
      break;
    case 2:
      for (std::uint32_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      break;
    case 3:
      for (std::uint32_t i = 0; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - back] + above[i]) >> 1));
      break;
    case 4:
      for (std::uint32_t i = 0; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - back], above[i], above[i - back]));
      break;
    default:
      break;
  }
}

// Writes pass_width_ pixels from current_ as RGBA, advancing target by step. A sample equal to the
// transparency key gets alpha 0.
void KaRawPngDecoder::convert_row(std::uint8_t* target, std::uint32_t step) const {
  const std::uint8_t* row = current_.get() + bytes_per_pixel_;
  const std::uint32_t n = pass_width_;
  const std::uint32_t k0 = transparency_keys_[0], k1 = transparency_keys_[1], k2 = transparency_keys_[2];
  auto put = [](std::uint8_t* pixel, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    pixel[0] = static_cast<std::uint8_t>(r);
    pixel[1] = static_cast<std::uint8_t>(g);
    pixel[2] = static_cast<std::uint8_t>(b);
    pixel[3] = static_cast<std::uint8_t>(a);
  };
  switch (format_) {
    case Format::grey1:
      for (std::uint32_t i = 0; i < n; ++i, target += step) {
        // Bits are read most significant first. For example, pixel 9 is bit 6 of byte 1.
        const std::uint32_t bit = (row[i >> 3] >> (7 - (i & 7))) & 1;
        const std::uint32_t grey = bit ? 255 : 0;
        put(target, grey, grey, grey, bit == k0 ? 0 : 255);
      }
      break;
    case Format::grey8:
      for (std::uint32_t i = 0; i < n; ++i, target += step) put(target, row[i], row[i], row[i], row[i] == k0 ? 0 : 255);
      break;
    case Format::rgb8:
      for (std::uint32_t i = 0; i < n; ++i, row += 3, target += step)
        put(target, row[0], row[1], row[2], row[0] == k0 && row[1] == k1 && row[2] == k2 ? 0 : 255);
      break;
    case Format::rgb16:
      // The key is compared with the whole 16-bit samples, but only the high byte of each is kept.
      for (std::uint32_t i = 0; i < n; ++i, row += 6, target += step) {
        const bool key = (row[0] << 8 | row[1]) == static_cast<int>(k0) &&
                         (row[2] << 8 | row[3]) == static_cast<int>(k1) &&
                         (row[4] << 8 | row[5]) == static_cast<int>(k2);
        put(target, row[0], row[2], row[4], key ? 0 : 255);
      }
      break;
    case Format::palette4:
    case Format::palette8: {
      const std::uint32_t count = palette_count();
      for (std::uint32_t i = 0; i < n; ++i, target += step) {
        // In palette4 the even pixel is the high nibble.
        const std::uint32_t index = format_ == Format::palette8 ? row[i] : (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 15;
        // Indices past the palette are skipped, so that pixel keeps the zero from calloc.
        if (index < count) std::memcpy(target, palette_rgba_[index], 4);
      }
      break;
    }
    case Format::grey_alpha8:
      for (std::uint32_t i = 0; i < n; ++i, row += 2, target += step) put(target, row[0], row[0], row[0], row[1]);
      break;
    case Format::rgba8:
      // A step of 4 means one pixel after another, as in a non-interlaced row or pass 6, so the
      // row is copied in one call.
      if (step == 4) {
        std::memcpy(target, row, std::size_t{n} * 4);
        break;
      }
      for (std::uint32_t i = 0; i < n; ++i, row += 4, target += step) std::memcpy(target, row, 4);
      break;
  }
}

// Swaps R and B of every pixel. The destination must hold width × height × 4 bytes.
void KaRawPngDecoder::copy_bgra(void* destination) const {
  if (!image_) return;
  const std::uint8_t* source = image_.get();
  auto* target = static_cast<std::uint8_t*>(destination);
  const std::size_t pixels = std::size_t{header_.width} * header_.height;
  for (std::size_t i = 0; i < pixels; ++i, source += 4, target += 4) {
    target[0] = source[2];
    target[1] = source[1];
    target[2] = source[0];
    target[3] = source[3];
  }
}
