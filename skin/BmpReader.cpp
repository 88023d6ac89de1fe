/*
 * Turns a BMP member into a GDI DIB section in three passes over the reader. The 54 header bytes
 * are read and checked first. A BITMAPINFO is then rebuilt in a buffer with room for 256 colours,
 * and the colour table or the three bit-field masks are read into it. Last, once the pixel block
 * is known to lie inside the member, a DIB section is created from that info and the pixels are
 * read straight into its memory.
 */
#include "skin/BmpReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Log.h"

namespace skinner {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Little-endian: the bytes 0x42, 0x4D give 0x4D42.
std::uint16_t u16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
std::uint32_t u32(const std::uint8_t* bytes) {
  // The low half comes first, as BMP fields are stored.
  return static_cast<std::uint32_t>(u16(bytes)) | static_cast<std::uint32_t>(u16(bytes + 2)) << 16;
}

bool read_exactly(liba::ResourceReader& reader, void* buffer, std::uint32_t count) {
  // A short read counts as a failure, the same as an error.
  return reader.read(buffer, count) == count;
}

}  // namespace

HBITMAP read_bmp(liba::ResourceReader& reader, std::u16string_view name) {
  // The 14-byte file header, then the first 40 bytes of the information header, whatever its full
  // size.
  std::uint8_t headers[kFileHeaderSize + kInfoHeaderSize];
  if (!reader.seek(0) || !read_exactly(reader, headers, sizeof(headers))) return nullptr;
  if (headers[0] != 'B' || headers[1] != 'M') return nullptr;
  const std::uint32_t pixel_offset = u32(headers + 10);
  const std::uint8_t* info = headers + kFileHeaderSize;
  const std::uint32_t info_size = u32(info);
  const auto width = static_cast<std::int32_t>(u32(info + 4));
  const auto height = static_cast<std::int32_t>(u32(info + 8));
  const std::uint16_t planes = u16(info + 12);
  const std::uint16_t bits = u16(info + 14);
  const std::uint32_t compression = u32(info + 16);
  const std::uint32_t colours_used = u32(info + 32);

  // Headers shorter than 40 bytes have none of the fields read above and are refused.
  if (info_size < kInfoHeaderSize || planes != 1) return nullptr;
  if (width < 1 || width > kMaxPictureSide || height == 0 || height < -kMaxPictureSide || height > kMaxPictureSide)
    return nullptr;
  const bool indexed = bits == 1 || bits == 4 || bits == 8;
  if (!indexed && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // Masks are taken only at 16 or 32 bits; every other depth must be uncompressed.
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) return nullptr;

  // The colour table follows the information header, whatever its size; the masks of a
  // bit-field picture sit right after the first 40 bytes of it.
  std::vector<std::uint8_t> info_bytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  std::memcpy(info_bytes.data(), info, kInfoHeaderSize);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info_bytes.data());
  // biSize is reset to 40 so the GDI looks for the colour table or masks right after these 40
  // bytes, where they are copied; fields of a longer header are dropped.
  header->biSize = sizeof(BITMAPINFOHEADER);
  std::uint8_t* table = info_bytes.data() + sizeof(BITMAPINFOHEADER);
  if (indexed) {
    const std::uint32_t room = 1u << bits;
    const std::uint32_t count = colours_used == 0 ? room : colours_used;
    // room is 2, 16 or 256 entries, so refusing a larger count keeps the table inside the
    // 256-entry buffer.
    if (count > room) return nullptr;
    if (!reader.seek(kFileHeaderSize + info_size) || !read_exactly(reader, table, count * 4)) return nullptr;
    // The GDI then uses exactly the entries that were read.
    header->biClrUsed = count;
  } else {
    header->biClrUsed = 0;
    // A 16-bit picture without masks gets none here and stays 555.
    if (compression == BI_BITFIELDS &&
        (!reader.seek(kFileHeaderSize + kInfoHeaderSize) || !read_exactly(reader, table, 12)))
      return nullptr;
  }

  // Rows are padded to 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes.
  const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 31) / 32 * 4;
  const std::uint64_t rows = height < 0 ? -std::int64_t{height} : height;
  const std::uint64_t image_bytes = stride * rows;
  // Checked before anything is allocated: a short member is refused, not half read.
  if (pixel_offset > reader.size() || image_bytes > reader.size() - pixel_offset) return nullptr;

  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info_bytes.data()), DIB_RGB_COLORS,
                                    &pixels, nullptr, 0);
  if (!bitmap) return nullptr;
  os::Log::get() << "load_zipped_image: " << name << " - " << image_bytes << "\n";
  // At most 40000 bytes a row times 10000 rows, 400,000,000, so the count fits in 32 bits.
  if (!reader.seek(pixel_offset) || !read_exactly(reader, pixels, static_cast<std::uint32_t>(image_bytes))) {
    // A failed pixel read deletes the section, so nothing is returned half filled.
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace skinner
