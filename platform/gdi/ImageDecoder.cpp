// Serves: DecompressImageIndirect. The picture's bytes are pulled through the read
// callback, recognised by their signature (GIF, JPEG, BMP) and decoded into a top-down DIB
// section of the requested depth. Indexed depths keep the picture's own colours when they
// fit the table, otherwise take the nearest of a fixed table (black and white; the 16
// standard colours; 3-3-2 levels of red, green and blue).
// Not served: scaling (iScale other than 100), progressive rendering (IImageRender) and
// progress callbacks.
#include <unordered_map>

#include "platform/device/Device.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PictureDecoder.h"
#include "platform/gdi/PictureProbe.h"
#include "win32/imgdecmp.h"

namespace platform::gdi {

const std::vector<std::unique_ptr<PictureDecoder>>& picture_decoders() {
  static const auto* decoders = [] {
    auto* list = new std::vector<std::unique_ptr<PictureDecoder>>;
    list->push_back(make_gif_decoder());
    list->push_back(make_jpeg_decoder());
    list->push_back(make_bmp_decoder());
    return list;
  }();
  return *decoders;
}

const PictureDecoder* decoder_for(std::span<const std::uint8_t> bytes) {
  for (const auto& decoder : picture_decoders())
    if (decoder->recognises(bytes)) return decoder.get();
  return nullptr;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// The device record is 60 bytes (15 fields of 4 bytes on its 32-bit processor).
constexpr DWORD device_record_size = 60;

std::optional<PixelFormat> output_format(int bits) {
  switch (bits) {
    case 1:
      return PixelFormat::Index1;
    case 4:
      return PixelFormat::Index4;
    case 8:
      return PixelFormat::Index8;
    case 16:
      return PixelFormat::Rgb565;
    case 24:
      return PixelFormat::Rgb24;
    case 32:
      return PixelFormat::Rgb32;
    default:
      return std::nullopt;
  }
}

std::vector<Rgb> table_for(const Picture& picture, int bits) {
  std::size_t room = std::size_t{1} << bits;
  std::vector<Rgb> own;
  std::unordered_map<Rgb, bool> seen;
  for (Rgb colour : picture.pixels) {
    if (seen.emplace(colour, true).second) own.push_back(colour);
    if (own.size() > room) break;
  }
  if (own.size() <= room) return own;
  std::vector<Rgb> fixed;
  if (bits == 1) return {0x000000, 0xFFFFFF};
  if (bits == 4)
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (Rgb i = 0; i < 256; ++i) {
    Rgb r = ((i >> 5) & 7) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
    fixed.push_back((r << 16) | (g << 8) | b);
  }
  return fixed;
}

std::shared_ptr<Surface> surface_of(const Picture& picture, PixelFormat format) {
  std::vector<Rgb> palette;
  if (is_indexed(format)) palette = table_for(picture, bits_of(format));
  std::shared_ptr<Surface> surface = Surface::create({picture.width, picture.height, format, false, 4}, palette);
  if (!surface) return nullptr;
  if (!is_indexed(format)) {
    for (int y = 0; y < picture.height; ++y)
      surface->set_row_from_rgb(y, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
    return surface;
  }
  // The nearest colour-table entry is searched once per colour.
  std::unordered_map<Rgb, std::uint32_t> values;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      Rgb colour = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      auto found = values.find(colour);
      if (found == values.end()) found = values.emplace(colour, surface->from_rgb(colour)).first;
      surface->set_pixel(x, y, found->second);
    }
  return surface;
}

}  // namespace

std::optional<std::pair<int, int>> platform::gdi::certain_picture_size(std::span<const std::uint8_t> head,
                                                                       std::size_t size, int bits, int max_width,
                                                                       int max_height) {
  const std::optional<PixelFormat> format = output_format(bits);
  if (!format || max_width <= 0 || max_height <= 0 || head.size() > size) return std::nullopt;
  // Decoded as DecompressImageIndirect decodes it: by the first reader that recognises it.
  const PictureDecoder* reader = decoder_for(head);
  if (!reader) return std::nullopt;
  const std::optional<std::pair<int, int>> picture_size = reader->certain_size(head, size, {max_width, max_height});
  if (!picture_size || !Surface::fits({picture_size->first, picture_size->second, *format, false, 4}))
    return std::nullopt;
  return picture_size;
}

HRESULT DecompressImageIndirect(DecompressImageInfo* info) {
  if (!info || (info->dwSize != device_record_size && info->dwSize != sizeof(DecompressImageInfo)) || !info->phBM ||
      !info->pbBuffer || info->dwBufferMax == 0 || !info->pfnGetData || info->ppImageRender || info->iScale != 100 ||
      info->iMaxWidth <= 0 || info->iMaxHeight <= 0)
    return E_INVALIDARG;
  *info->phBM = nullptr;
  int bits = info->iBitDepth ? info->iBitDepth : platform::device::profile().screen_bits;
  std::optional<PixelFormat> format = output_format(bits);
  if (!format && info->iBitDepth == 0) format = PixelFormat::Rgb565;  // a screen depth we do not draw
  if (!format) return E_INVALIDARG;

  std::vector<std::uint8_t> bytes(info->pbBuffer, info->pbBuffer + std::min(info->dwBufferCurrent, info->dwBufferMax));
  while (true) {
    DWORD count = info->pfnGetData(reinterpret_cast<LPSTR>(info->pbBuffer), info->dwBufferMax, info->lParam);
    if (count == 0) break;
    if (count > info->dwBufferMax) return E_INVALIDARG;
    bytes.insert(bytes.end(), info->pbBuffer, info->pbBuffer + count);
  }

  const PictureDecoder* reader = decoder_for(bytes);
  if (!reader) return E_IMAGE_BAD_FORMAT;
  Picture picture;
  switch (reader->decode(bytes, {info->iMaxWidth, info->iMaxHeight, info->crTransparentOverride}, picture)) {
    case DecodeStatus::Decoded:
      break;
    case DecodeStatus::Unsupported:
      return E_IMAGE_BAD_FORMAT;
    case DecodeStatus::Damaged:
      return E_IMAGE_INVALID_DATA;
    case DecodeStatus::TooLarge:
      return E_OUTOFMEMORY;
  }
  std::shared_ptr<Surface> surface = surface_of(picture, *format);
  if (!surface) return E_OUTOFMEMORY;
  *info->phBM = add_bitmap(std::move(surface), true);
  return S_OK;
}
