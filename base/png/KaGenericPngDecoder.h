// The PNG reader of skin pictures, in two layers. This one parses a PNG held whole in
// memory (the chunks, the header, the palette, gamma and transparency) and inflates its
// image data with its own decoder of the zlib and deflate formats (RFC 1950, 1951),
// handing every inflated byte to output_byte; a subclass makes pixels of them.
// Pictures are user-installable, so every length, count and distance in the file is
// checked against what was read, and damaged data ends the decode without reading or
// writing outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/png/KaHuffmanTree.h"

class KaGenericPngDecoder {
 public:
  // No transparency key.
  static constexpr std::uint32_t kNoKey = 0x7fffffff;

  struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bit_depth = 0;
    std::uint32_t colour_type = 0;
    std::uint32_t compression = 0;
    std::uint32_t filter = 0;
    std::uint32_t interlace = 0;
  };

  KaGenericPngDecoder() = default;
  virtual ~KaGenericPngDecoder() = default;
  KaGenericPngDecoder(const KaGenericPngDecoder&) = delete;
  KaGenericPngDecoder& operator=(const KaGenericPngDecoder&) = delete;

  // 1 after a complete parse, also when the image cannot be produced (unsupported or
  // damaged); -1 when the signature is wrong or a PLTE's length is not a multiple of 3.
  int decode(const void* data, std::size_t length);

  const Header& header() const { return header_; }
  std::uint32_t gamma() const { return gamma_; }

 protected:
  // Each returns 1 to go on. Anything else from prepare_output means no image (nothing
  // is inflated); from output_byte it ends the inflation.
  virtual int prepare_output() { return 1; }
  virtual int output_byte(std::uint8_t) { return 1; }
  virtual int finish_output() { return 1; }
  // Drops what an earlier decode produced; every decode starts with it.
  virtual void discard_output() {}

  std::uint32_t palette_count() const { return static_cast<std::uint32_t>(palette_.size() / 3); }

  Header header_;
  // Three bytes (R, G, B) per entry.
  std::vector<std::uint8_t> palette_;
  std::uint32_t gamma_ = 100000;
  // Grey (k0) or red, green, blue (k0, k1, k2) samples that are transparent.
  std::uint32_t transparency_keys_[3] = {kNoKey, kNoKey, kNoKey};
  // Alpha of palette entry i, from tRNS: 255 where the chunk says nothing.
  std::uint8_t palette_alpha_[256];

 private:
  enum class Inflated { complete, stopped, damaged };
  struct BitReader;

  void reset();
  void read_transparency();
  Inflated inflate(const std::uint8_t* data, std::size_t size);
  bool read_dynamic_trees(BitReader& bits);
  bool use_fixed_trees();
  Inflated inflate_codes(BitReader& bits, std::uint64_t& produced);

  std::vector<std::uint8_t> idat_;
  std::vector<std::uint8_t> transparency_;
  // The last bytes inflated, for back-references: 1 << (CINFO + 8) of them.
  std::vector<std::uint8_t> window_;
  std::uint32_t window_mask_ = 0;
  KaHuffmanTree literals_;
  KaHuffmanTree distances_;
  KaHuffmanTree code_lengths_;
  bool fixed_trees_ = false;
};
