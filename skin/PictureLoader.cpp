#include "skin/PictureLoader.h"

#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/Path.h"
#include "base/ZipFile.h"
#include "base/png/KaRawPngDecoder.h"
#include "skin/BmpReader.h"
#include "win32/imgdecmp.h"

namespace skinner {
namespace {

enum class Decoded { bitmap, not_taken, damaged };

DWORD read_picture_bytes(LPSTR buffer, DWORD buffer_max, LPARAM reader) {
  return reinterpret_cast<liba::ResourceReader*>(reader)->read(buffer, buffer_max);
}

Decoded decode(liba::ResourceReader& reader, int bits, HBITMAP& bitmap) {
  std::vector<BYTE> buffer(4096);
  DecompressImageInfo info{};
  info.dwSize = 60;
  info.pbBuffer = buffer.data();
  info.dwBufferMax = static_cast<DWORD>(buffer.size());
  info.phBM = &bitmap;
  info.iBitDepth = bits != 0 ? bits : screen_bits();
  info.lParam = reinterpret_cast<LPARAM>(&reader);
  info.iScale = 100;
  info.iMaxWidth = kMaxPictureSide;
  info.iMaxHeight = kMaxPictureSide;
  info.pfnGetData = read_picture_bytes;
  info.crTransparentOverride = CLR_INVALID;
  bitmap = nullptr;
  const HRESULT result = DecompressImageIndirect(&info);
  if (result >= 0 && bitmap) return Decoded::bitmap;
  return result == E_IMAGE_BAD_FORMAT ? Decoded::not_taken : Decoded::damaged;
}

// A PNG file into a top-down 32-bit DIB; damaged when it holds no complete picture.
Decoded decode_png(os::File& file, HBITMAP& bitmap) {
  std::vector<std::uint8_t> bytes(file.size());
  if (file.read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size()) return Decoded::damaged;
  KaRawPngDecoder decoder;
  decoder.decode(bytes.data(), bytes.size());
  if (!decoder.has_image() || !decoder.is_complete()) return Decoded::damaged;
  const auto width = static_cast<LONG>(decoder.width());
  const auto height = static_cast<LONG>(decoder.height());
  if (width > kMaxPictureSide || height > kMaxPictureSide) return Decoded::damaged;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap) return Decoded::damaged;
  decoder.copy_bgra(pixels);
  return Decoded::bitmap;
}

}  // namespace

int screen_bits() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

HBITMAP load_picture(std::u16string_view name, std::u16string_view folder, std::u16string_view archive, int bits) {
  const std::u16string base(name);
  HBITMAP bitmap = nullptr;
  {
    liba::ZipFile zip(archive);
    if (!zip.has_error()) {
      if (zip.find(base + u".gif")) {
        const Decoded result = decode(zip, bits, bitmap);
        if (result != Decoded::not_taken) return bitmap;
      }
      if (zip.find(base + u".bmp")) {
        const Decoded result = decode(zip, bits, bitmap);
        if (result != Decoded::not_taken) return bitmap;
        if ((bitmap = read_bmp(zip, base + u".bmp"))) return bitmap;
      }
    }
  }
  {
    os::File png(os::path_join(folder, base + u".png"), 0);
    if (png.is_open()) {
      decode_png(png, bitmap);
      return bitmap;
    }
  }
  for (const std::u16string_view extension : {u".bmp", u".gif", u".jpg"}) {
    os::File file(os::path_join(folder, base + std::u16string(extension)), 0);
    if (file.is_open() && decode(file, bits, bitmap) == Decoded::bitmap) return bitmap;
  }
  return nullptr;
}

}  // namespace skinner
