// BMP files with a 40-byte or larger information header: 1, 4 and 8 bits with a colour
// table of biClrUsed entries (all 2^bits when 0), 16 and 32 bits as BI_RGB or BI_BITFIELDS
// with any contiguous masks, 24 bits; bottom-up or top-down. Run-length and embedded
// JPEG/PNG BMPs, and the old 12-byte header, are not read.
#include <bit>
#include <cstring>
#include <limits>

#include "platform/gdi/PictureDecoder.h"
#include "platform/kernel/CpuClones.h"

namespace platform::gdi {
namespace {

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// One colour channel of a bit-field pixel, widened to 8 bits by repeating its bits.
class Channel final {
 public:
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = std::popcount(mask);
    valid_ = std::countr_one(mask >> shift_) == bits_;
  }
  bool valid() const { return valid_; }
  std::uint32_t operator()(std::uint32_t pixel) const {
    std::uint32_t value = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return value >> (bits_ - 8);
    std::uint32_t widened = 0;
    int filled = 0;
    while (filled < 8) {
      widened = (widened << bits_) | value;
      filled += bits_;
    }
    return widened >> (filled - 8);
  }

 private:
  std::uint32_t mask_;
  int shift_ = 0;
  int bits_ = 0;
  bool valid_ = false;
};

// A row of 24-bit pixels, B, G, R each. Four bytes are read for every pixel but the last,
// whose fourth byte may lie past the file.
BELLWICK_CPU_CLONES
void read_bgr_row(const std::uint8_t* row, Rgb* out, int width) {
  for (int x = 0; x < width - 1; ++x) {
    std::uint32_t value;
    std::memcpy(&value, row + 3 * static_cast<std::ptrdiff_t>(x), 4);
    out[x] = value & 0xFFFFFF;
  }
  const std::uint8_t* last = row + 3 * static_cast<std::ptrdiff_t>(width - 1);
  out[width - 1] = static_cast<Rgb>(last[0] | (last[1] << 8) | (last[2] << 16));
}

class BmpDecoder final : public PictureDecoder {
 public:
  bool recognises(std::span<const std::uint8_t> bytes) const override {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  }

  DecodeStatus decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                      Picture& picture) const override {
    constexpr std::size_t info_at = 14;
    if (bytes.size() < info_at + 4) return DecodeStatus::Damaged;
    std::uint32_t header_size = u32(bytes, info_at);
    if (header_size < 40) return DecodeStatus::Unsupported;
    if (bytes.size() < info_at + 40) return DecodeStatus::Damaged;
    std::int32_t width = static_cast<std::int32_t>(u32(bytes, info_at + 4));
    std::int32_t height = static_cast<std::int32_t>(u32(bytes, info_at + 8));
    int bits = u16(bytes, info_at + 14);
    std::uint32_t compression = u32(bytes, info_at + 16);
    std::uint32_t colours_used = u32(bytes, info_at + 32);
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) return DecodeStatus::Damaged;
    bool top_down = height < 0;
    if (top_down) height = -height;
    if (width > limits.max_width || height > limits.max_height) return DecodeStatus::TooLarge;

    bool fields = compression == 3;
    if (compression != 0 && !(fields && (bits == 16 || bits == 32))) return DecodeStatus::Unsupported;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return DecodeStatus::Damaged;

    std::vector<Rgb> palette;
    std::size_t table_at = info_at + header_size;
    if (bits <= 8) {
      std::uint32_t entries = colours_used ? colours_used : 1u << bits;
      if (entries > (1u << bits) || table_at + 4 * std::size_t{entries} > bytes.size()) return DecodeStatus::Damaged;
      for (std::uint32_t i = 0; i < entries; ++i) palette.push_back(u32(bytes, table_at + 4 * i) & 0xFFFFFF);
    }
    std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
    if (bits == 16 && !fields) red = 0x7C00, green = 0x03E0, blue = 0x001F;
    if (fields) {
      // Inside a larger header or right after a 40-byte one: offset 40 either way.
      if (info_at + 52 > bytes.size()) return DecodeStatus::Damaged;
      red = u32(bytes, info_at + 40), green = u32(bytes, info_at + 44), blue = u32(bytes, info_at + 48);
    }
    Channel r(red), g(green), b(blue);
    if (bits >= 16 && (!r.valid() || !g.valid() || !b.valid())) return DecodeStatus::Damaged;

    std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    std::size_t pixels_at = u32(bytes, 10);
    if (pixels_at < table_at || pixels_at > bytes.size() ||
        (bytes.size() - pixels_at) / stride < static_cast<std::size_t>(height))
      return DecodeStatus::Damaged;

    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row =
          bytes.data() + pixels_at + stride * static_cast<std::size_t>(top_down ? y : height - 1 - y);
      Rgb* out = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      if (bits == 24) {
        // The commonest kind, and its masks are always the whole bytes B, G, R: read as they lie.
        read_bgr_row(row, out, width);
        continue;
      }
      for (int x = 0; x < width; ++x) {
        std::uint32_t value = 0;
        switch (bits) {
          case 1:
            value = (row[x >> 3] >> (7 - (x & 7))) & 1u;
            break;
          case 4:
            value = (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
            break;
          case 8:
            value = row[x];
            break;
          case 16:
            value = static_cast<std::uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
            break;
          case 24:
            value = static_cast<std::uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
            break;
          case 32:
            std::memcpy(&value, row + 4 * x, 4);
            break;
        }
        // An index beyond a short colour table shows black.
        if (bits <= 8)
          out[x] = value < palette.size() ? palette[value] : 0;
        else
          out[x] = (r(value) << 16) | (g(value) << 8) | b(value);
      }
    }
    return DecodeStatus::Decoded;
  }
};

}  // namespace

std::unique_ptr<PictureDecoder> make_bmp_decoder() { return std::make_unique<BmpDecoder>(); }

}  // namespace platform::gdi
