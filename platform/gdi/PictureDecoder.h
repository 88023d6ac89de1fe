// The readers behind DecompressImageIndirect, one per picture format, probed in the order
// of picture_decoders() by their signatures. Each codec library's header is included only
// by its own reader's file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/gdi/Surface.h"

namespace platform::gdi {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // rows top to bottom
};

struct DecodeLimits {
  int max_width = 0;
  int max_height = 0;
  COLORREF transparent_override = CLR_INVALID;  // GIF
};

enum class DecodeStatus {
  Decoded,
  Unsupported,  // a variant of the format this reader does not read (RLE, CMYK, ...)
  Damaged,
  TooLarge,
};

class PictureDecoder {
 public:
  virtual ~PictureDecoder() = default;
  virtual bool recognises(std::span<const std::uint8_t> bytes) const = 0;
  // Only called with bytes the reader recognises.
  virtual DecodeStatus decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                              Picture& picture) const = 0;
  // The width and height of the picture of `size` bytes that begins with `head` (bytes the reader
  // recognises), when decode() is certain to decode it; none when only decoding can tell.
  virtual std::optional<std::pair<int, int>> certain_size(std::span<const std::uint8_t>, std::size_t,
                                                          const DecodeLimits&) const {
    return std::nullopt;
  }
};

std::unique_ptr<PictureDecoder> make_gif_decoder();
std::unique_ptr<PictureDecoder> make_jpeg_decoder();
std::unique_ptr<PictureDecoder> make_bmp_decoder();

// GIF, JPEG, BMP.
const std::vector<std::unique_ptr<PictureDecoder>>& picture_decoders();
// The first of picture_decoders() that recognises the bytes; null when none does.
const PictureDecoder* decoder_for(std::span<const std::uint8_t> bytes);

}  // namespace platform::gdi
