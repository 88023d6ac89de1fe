// PNG to pixels: undoes the row filters, walks the Adam7 passes and turns each row into
// R, G, B, A bytes. Supported, as the skins need: grey 1 and 8 bits, RGB 8 and 16, palette
// 4 and 8, grey with alpha 8 and RGBA 8. Other formats and images above 2^26 pixels give
// no image. Pixels that damaged data never reaches stay 0 (transparent black).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/png/KaGenericPngDecoder.h"

class KaRawPngDecoder final : public KaGenericPngDecoder {
 public:
  static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

  KaRawPngDecoder() = default;
  ~KaRawPngDecoder() override = default;

  // Whether the last decode produced an image (its format was supported).
  bool has_image() const { return image_ != nullptr; }
  // Whether every row of the image arrived.
  bool is_complete() const { return has_image() && finished_; }
  std::uint32_t width() const { return has_image() ? header_.width : 0; }
  std::uint32_t height() const { return has_image() ? header_.height : 0; }
  // width x height pixels of R, G, B, A, rows top to bottom; null without an image.
  const std::uint8_t* rgba() const { return image_.get(); }
  // The image as B, G, R, A into width x height x 4 bytes, rows top to bottom. Without
  // an image nothing is written.
  void copy_bgra(void* destination) const;

 protected:
  int prepare_output() override;
  int output_byte(std::uint8_t byte) override {
    if (row_left_ != 0) {
      *row_cursor_++ = byte;
      return --row_left_ != 0 ? 1 : finish_row();
    }
    return start_row(byte);
  }
  int finish_output() override { return 1; }
  void discard_output() override;

 private:
  struct FreeBytes {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  using Bytes = std::unique_ptr<std::uint8_t[], FreeBytes>;
  enum class Format { grey1, grey8, rgb8, rgb16, palette4, palette8, grey_alpha8, rgba8 };

  int start_row(std::uint8_t filter);
  int finish_row();
  // Moves to the first pass from `pass` on that has pixels; false when none is left.
  bool begin_pass(int pass);
  void unfilter_row();
  void convert_row(std::uint8_t* target, std::uint32_t step) const;

  Bytes image_;
  // Each row buffer starts with bytes_per_pixel_ zero bytes, the left neighbour of the
  // first pixel, so that the filters need no case for it.
  Bytes current_;
  Bytes previous_;
  Format format_ = Format::rgba8;
  std::uint32_t bits_per_pixel_ = 0;
  std::uint32_t bytes_per_pixel_ = 0;
  // R, G, B, A of every palette index; indices at or past palette_count() are not drawn.
  std::uint8_t palette_rgba_[256][4] = {};

  // The Adam7 pass 0-6, or -1 for the one pass of a non-interlaced image.
  int pass_ = 0;
  std::uint32_t pass_width_ = 0;
  std::uint32_t pass_height_ = 0;
  std::uint32_t pass_row_ = 0;
  std::uint32_t row_bytes_ = 0;
  std::uint8_t filter_ = 0;
  std::uint8_t* row_cursor_ = nullptr;
  std::uint32_t row_left_ = 0;
  bool finished_ = false;
};
