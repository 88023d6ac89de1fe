// BMP files with a 40-byte or larger information header: 1, 4 and 8 bits with a colour
// table of biClrUsed entries (all 2^bits when 0), 16 and 32 bits as BI_RGB or BI_BITFIELDS
// with any contiguous masks, 24 bits; bottom-up or top-down. Run-length and embedded
// JPEG/PNG BMPs, and the old 12-byte header, are not read.
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "platform/gdi/PictureDecoder.h"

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

// What the headers of a BMP say, as far as decoding needs it.
struct Layout {
  int width = 0;
  int height = 0;
  int bits = 0;
  bool top_down = false;
  std::size_t table_at = 0;
  std::uint32_t entries = 0;  // of the colour table, for 8 bits and fewer
  std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
  std::size_t stride = 0;
  std::size_t pixels_at = 0;
};

// The layout of a BMP file of `size` bytes that begins with `head`: Decoded when the file is one
// this reader decodes. Only `head` is read; nullopt when it is too short to tell.
std::optional<DecodeStatus> read_layout(std::span<const std::uint8_t> head, std::size_t size,
                                        const DecodeLimits& limits, Layout& layout) {
  // Whether the bytes up to `end` are there to read: false (damaged) when the file is shorter.
  enum class Reach { yes, past_file, past_head };
  auto reach = [&](std::size_t end) {
    return end > size ? Reach::past_file : end > head.size() ? Reach::past_head : Reach::yes;
  };
  constexpr std::size_t info_at = 14;
  if (Reach at = reach(info_at + 4); at != Reach::yes)
    return at == Reach::past_file ? std::optional(DecodeStatus::Damaged) : std::nullopt;
  std::uint32_t header_size = u32(head, info_at);
  if (header_size < 40) return DecodeStatus::Unsupported;
  if (Reach at = reach(info_at + 40); at != Reach::yes)
    return at == Reach::past_file ? std::optional(DecodeStatus::Damaged) : std::nullopt;
  std::int32_t width = static_cast<std::int32_t>(u32(head, info_at + 4));
  std::int32_t height = static_cast<std::int32_t>(u32(head, info_at + 8));
  int bits = u16(head, info_at + 14);
  std::uint32_t compression = u32(head, info_at + 16);
  std::uint32_t colours_used = u32(head, info_at + 32);
  if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min()) return DecodeStatus::Damaged;
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width > limits.max_width || height > limits.max_height) return DecodeStatus::TooLarge;

  bool fields = compression == 3;
  if (compression != 0 && !(fields && (bits == 16 || bits == 32))) return DecodeStatus::Unsupported;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return DecodeStatus::Damaged;

  layout.table_at = info_at + header_size;
  if (bits <= 8) {
    layout.entries = colours_used ? colours_used : 1u << bits;
    if (layout.entries > (1u << bits) || layout.table_at + 4 * std::size_t{layout.entries} > size)
      return DecodeStatus::Damaged;
  }
  if (bits == 16 && !fields) layout.red = 0x7C00, layout.green = 0x03E0, layout.blue = 0x001F;
  if (fields) {
    // Inside a larger header or right after a 40-byte one: offset 40 either way.
    if (Reach at = reach(info_at + 52); at != Reach::yes)
      return at == Reach::past_file ? std::optional(DecodeStatus::Damaged) : std::nullopt;
    layout.red = u32(head, info_at + 40), layout.green = u32(head, info_at + 44), layout.blue = u32(head, info_at + 48);
  }
  if (bits >= 16 && (!Channel(layout.red).valid() || !Channel(layout.green).valid() || !Channel(layout.blue).valid()))
    return DecodeStatus::Damaged;

  layout.stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  layout.pixels_at = u32(head, 10);
  if (layout.pixels_at < layout.table_at || layout.pixels_at > size ||
      (size - layout.pixels_at) / layout.stride < static_cast<std::size_t>(height))
    return DecodeStatus::Damaged;
  layout.width = width;
  layout.height = height;
  layout.bits = bits;
  layout.top_down = top_down;
  return DecodeStatus::Decoded;
}

class BmpDecoder final : public PictureDecoder {
 public:
  bool recognises(std::span<const std::uint8_t> bytes) const override {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  }

  // Every reason the decoding could fail lies in the headers.
  std::optional<std::pair<int, int>> certain_size(std::span<const std::uint8_t> head, std::size_t size,
                                                  const DecodeLimits& limits) const override {
    Layout layout;
    if (read_layout(head, size, limits, layout) != DecodeStatus::Decoded) return std::nullopt;
    return std::pair(layout.width, layout.height);
  }

  DecodeStatus decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                      Picture& picture) const override {
    Layout layout;
    // The whole file is at hand, so the headers always tell.
    const DecodeStatus status = read_layout(bytes, bytes.size(), limits, layout).value_or(DecodeStatus::Damaged);
    if (status != DecodeStatus::Decoded) return status;
    const int width = layout.width;
    const int height = layout.height;
    const int bits = layout.bits;
    std::vector<Rgb> palette;
    for (std::uint32_t i = 0; i < layout.entries; ++i)
      palette.push_back(u32(bytes, layout.table_at + 4 * i) & 0xFFFFFF);
    const Channel r(layout.red), g(layout.green), b(layout.blue);

    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = bytes.data() + layout.pixels_at +
                                layout.stride * static_cast<std::size_t>(layout.top_down ? y : height - 1 - y);
      Rgb* out = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      if (bits == 24) {
        // The commonest kind, and its masks are always the whole bytes B, G, R: read as they lie.
        unpack24_row(row, out, width);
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
