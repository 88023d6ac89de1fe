// Serves: CreateCompatibleBitmap, CreateDIBSection.
// Not served: DIB_PAL_COLORS, DIB sections over file mappings, compressed DIB sections,
// bit-field masks other than 565 and 555 (16 bits) and 888 (32 bits).
#include <cstring>
#include <limits>
#include <optional>

#include "platform/gdi/DeviceContext.h"

namespace platform::gdi {

// The bitmap object is built outside the lock, and gdi_mutex() is held only while add_object adds
// it to the shared handle table.
HBITMAP add_bitmap(std::shared_ptr<Surface> surface, bool dib) {
  auto bitmap = std::make_shared<BitmapObject>();
  bitmap->surface = std::move(surface);
  bitmap->dib = dib;
  std::lock_guard lock(gdi_mutex());
  return static_cast<HBITMAP>(add_object(std::move(bitmap)));
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

HBITMAP refuse(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Three DWORDs with no padding, in the order the header stores the red, green and blue masks, so a
// single memcpy fills them.
struct Masks {
  DWORD red, green, blue;
  bool operator==(const Masks&) const = default;
};

// The format of a DIB header, or nullopt when it is not one we draw.
std::optional<PixelFormat> dib_format(const BITMAPINFO& info) {
  const BITMAPINFOHEADER& header = info.bmiHeader;
  // The masks are read only on BI_BITFIELDS paths, where the header promises them.
  auto masks = [&] {
    // A 40-byte header is followed by the masks; larger headers hold them at offset 40.
    Masks m;
    std::memcpy(&m, reinterpret_cast<const BYTE*>(&info) + 40, sizeof m);
    return m;
  };
  switch (header.biBitCount) {
    case 1:
    case 4:
    case 8:
      if (header.biCompression != BI_RGB) return std::nullopt;
      return header.biBitCount == 1   ? PixelFormat::Index1
             : header.biBitCount == 4 ? PixelFormat::Index4
                                      : PixelFormat::Index8;
    case 16:
      // A 16-bit BI_RGB DIB is 555.
      if (header.biCompression == BI_RGB) return PixelFormat::Rgb555;
      if (header.biCompression != BI_BITFIELDS) return std::nullopt;
      // With bit fields, only the exact 565 or 555 masks are drawn, for example 0xF800, 0x07E0,
      // 0x001F for 565. Any other set is refused.
      if (masks() == Masks{0xF800, 0x07E0, 0x001F}) return PixelFormat::Rgb565;
      if (masks() == Masks{0x7C00, 0x03E0, 0x001F}) return PixelFormat::Rgb555;
      return std::nullopt;
    case 24:
      if (header.biCompression != BI_RGB) return std::nullopt;
      return PixelFormat::Rgb24;
    case 32:
      if (header.biCompression == BI_RGB) return PixelFormat::Rgb32;
      // A 32-bit DIB with bit fields is taken only when its masks equal the 888 layout that BI_RGB
      // already means.
      if (header.biCompression == BI_BITFIELDS && masks() == Masks{0xFF0000, 0xFF00, 0xFF}) return PixelFormat::Rgb32;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

// The result starts as a monochrome layout with a black and white palette. Only the DC lookup and
// the reads of its surface happen under the lock, and the surface is made after it is released.
HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  if (width < 0 || height < 0) return refuse(ERROR_INVALID_PARAMETER);
  Surface::Layout layout{width, height, PixelFormat::Index1, false, 2};
  std::vector<Rgb> palette{0x000000, 0xFFFFFF};
  {
    std::lock_guard lock(gdi_mutex());
    DeviceContext* dc = find_dc(handle);
    if (!dc) return refuse(ERROR_INVALID_HANDLE);
    // A zero width or height gives a 1x1 monochrome bitmap, whatever the DC is.
    if (width == 0 || height == 0) {
      layout.width = layout.height = 1;
    } else if (dc->memory) {
      // A memory DC makes bitmaps like the one selected into it.
      layout.format = dc->target.surface->format();
      palette = dc->target.surface->palette();
    } else {
      // A screen or window DC makes bitmaps in its device depth, for example 24 bits gives Rgb24
      // and any depth other than 24 or 32 gives Rgb565.
      layout.format = device_format(dc->target.device_bits);
    }
  }
  std::shared_ptr<Surface> surface = Surface::create(layout, std::move(palette));
  if (!surface) return refuse(ERROR_NOT_ENOUGH_MEMORY);
  return add_bitmap(std::move(surface), false);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Cleared first, so the caller sees null on every failure path below.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return refuse(ERROR_INVALID_PARAMETER);
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // LONG's minimum is refused because negating it for a top-down height would overflow.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == std::numeric_limits<LONG>::min())
    return refuse(ERROR_INVALID_PARAMETER);
  std::optional<PixelFormat> format = dib_format(*info);
  if (!format) return refuse(ERROR_INVALID_PARAMETER);
  std::vector<Rgb> palette;
  if (is_indexed(*format)) {
    // The table holds 2^bits entries, or fewer when biClrUsed asks for fewer. For example, 8 bits
    // with biClrUsed 16 reads 16 entries, and a biClrUsed above 256 is ignored.
    DWORD entries = DWORD{1} << header.biBitCount;
    if (header.biClrUsed != 0 && header.biClrUsed < entries) entries = header.biClrUsed;
    // The colour table starts right after the header, at biSize bytes from the start.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + header.biSize);
    for (DWORD i = 0; i < entries; ++i)
      palette.push_back((Rgb{table[i].rgbRed} << 16) | (Rgb{table[i].rgbGreen} << 8) | table[i].rgbBlue);
  }
  // A negative height means rows run top-down, and the flag passed is true only for a positive,
  // bottom-up height.
  std::shared_ptr<Surface> surface = Surface::create(
      {header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight, *format, header.biHeight > 0, 4},
      std::move(palette));
  if (!surface) return refuse(ERROR_NOT_ENOUGH_MEMORY);
  // The pointer is into the surface's own storage, which the bitmap object keeps alive through its
  // shared_ptr.
  if (bits) *bits = surface->storage();
  return add_bitmap(std::move(surface), true);
}
