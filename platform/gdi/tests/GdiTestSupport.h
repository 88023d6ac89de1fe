// What the GDI tests share: a fresh device (optionally with extra profile lines), DIB
// sections whose pixels the test reads and writes in Windows' own layout, and a memory DC
// that holds one bitmap for its scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/win32.h"

namespace gdi_test {

// A device whose profile gets `extra` lines (such as "font = test") after the preset's.
class Device final {
 public:
  // With empty `extra` only the preset device is made. Otherwise the lines are appended to the end
  // of profile.ini in the device root, after the preset's own lines and with a closing newline,
  // and set_root is called only once the file holds them.
  explicit Device(const std::string& extra = {}, const std::string& preset = "pocketpc-240x320") : device_(preset) {
    if (extra.empty()) return;
    std::ofstream(device_.root() / "profile.ini", std::ios::app) << extra << "\n";
    platform::device::set_root(device_.root());
  }

 private:
  platform::testing::TempDevice device_;
};

// 0x00RRGGBB, as the tests write colours.
constexpr std::uint32_t black = 0x000000, blue = 0x0000FF, green = 0x00FF00, cyan = 0x00FFFF, red = 0xFF0000,
                        magenta = 0xFF00FF, yellow = 0xFFFF00, white = 0xFFFFFF;

// COLORREF keeps red in its low byte, so the channels are split and handed to RGB: 0xFF8000 gives
// red 255, green 128, blue 0. rgb undoes it, so rgb(colorref(c)) is c for any 0x00RRGGBB value.
inline COLORREF colorref(std::uint32_t rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }
inline std::uint32_t rgb(COLORREF colour) {
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// name_of and bits_of index their tables by the enumerator's position, so a new format needs an
// entry at the same place in both.
enum class Format { Index1, Index4, Index8, Rgb555, Rgb565, Rgb24, Rgb32 };

inline const char* name_of(Format format) {
  static const char* names[] = {"1-bit", "4-bit", "8-bit", "555", "565", "24-bit", "32-bit"};
  return names[static_cast<int>(format)];
}

// Both 16-bit formats take 16 bits; only the compression and masks the Dib writes set them apart.
inline int bits_of(Format format) {
  static const int bits[] = {1, 4, 8, 16, 16, 24, 32};
  return bits[static_cast<int>(format)];
}

// A DIB section and direct access to its storage, addressed as Windows lays it out.
class Dib final {
 public:
  Dib(int width, int height, Format format, bool top_down = true, std::vector<std::uint32_t> palette = {})
      : width_(width), height_(height), format_(format), top_down_(top_down) {
    // Room for the header plus 256 four-byte words, which hold either the three 565 masks or the
    // palette; a 0x00RRGGBB word has the same bytes in memory as a palette entry.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // A negative height asks for top-down storage, the first stored row being the top; row()
    // relies on top_down_ agreeing with this sign.
    header->biHeight = top_down ? -height : height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits_of(format));
    // Only 565 gets BI_BITFIELDS; 555 is plain BI_RGB at 16 bits, which Windows reads as 555.
    header->biCompression = format == Format::Rgb565 ? BI_BITFIELDS : BI_RGB;
    auto* words = reinterpret_cast<std::uint32_t*>(info.data() + sizeof(BITMAPINFOHEADER));
    if (format == Format::Rgb565) {
      words[0] = 0xF800;
      words[1] = 0x07E0;
      words[2] = 0x001F;
    }
    // Formats above 8 bits drop the palette, so it can't overwrite the 565 masks and biClrUsed
    // stays 0; for an indexed format an empty palette also leaves biClrUsed 0.
    if (bits_of(format) > 8) palette.clear();
    header->biClrUsed = static_cast<DWORD>(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) words[i] = palette[i];
    void* bits = nullptr;
    // No DC is passed, since DIB_RGB_COLORS takes the table as colours; the section's memory comes
    // back through bits.
    bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint8_t*>(bits);
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12
    // bytes with 9 used, and 3 pixels at 1 bit give 4.
    stride_ = (width * bits_of(format) + 31) / 32 * 4;
  }
  ~Dib() {
    if (bitmap_) DeleteObject(bitmap_);
  }
  // Not copyable, so exactly one Dib deletes each bitmap.
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  HBITMAP bitmap() const { return bitmap_; }
  std::uint8_t* bits() const { return bits_; }
  int stride() const { return stride_; }
  // Takes a picture row, 0 being the top: bottom-up storage keeps the top row last, so at height 2
  // row 0 lies one stride into bits_.
  std::uint8_t* row(int y) const {
    return bits_ + static_cast<std::ptrdiff_t>(top_down_ ? y : height_ - 1 - y) * stride_;
  }

  // Returns the stored value, not a colour: a palette index, the packed 16-bit word, or 24 or 32
  // bits read little-endian. At 1 bit the leftmost pixel is the byte's high bit, so x 9 is bit 6
  // of byte 1; at 4 bits an even x is the high nibble.
  std::uint32_t get(int x, int y) const {
    const std::uint8_t* p = row(y);
    switch (format_) {
      case Format::Index1:
        return (p[x / 8] >> (7 - x % 8)) & 1;
      case Format::Index4:
        return x % 2 ? p[x / 2] & 0xF : p[x / 2] >> 4;
      case Format::Index8:
        return p[x];
      case Format::Rgb555:
      case Format::Rgb565:
        return static_cast<std::uint32_t>(p[2 * x] | (p[2 * x + 1] << 8));
      case Format::Rgb24:
        return static_cast<std::uint32_t>(p[3 * x] | (p[3 * x + 1] << 8) | (p[3 * x + 2] << 16));
      case Format::Rgb32: {
        std::uint32_t v;
        std::memcpy(&v, p + 4 * x, 4);
        return v;
      }
    }
    // Reached only for a value outside the enumerators.
    return 0;
  }

  // Writes what get reads back. The 1-bit case clears the pixel's bit before setting it from value
  // & 1, but the 4-bit case ORs value in unmasked, so it must be below 16; wider formats keep the
  // low 8, 16 or 24 bits.
  void set(int x, int y, std::uint32_t value) const {
    std::uint8_t* p = row(y);
    switch (format_) {
      case Format::Index1:
        p[x / 8] = static_cast<std::uint8_t>((p[x / 8] & ~(0x80 >> x % 8)) | ((value & 1) << (7 - x % 8)));
        return;
      case Format::Index4:
        p[x / 2] = static_cast<std::uint8_t>(x % 2 ? (p[x / 2] & 0xF0) | value : (p[x / 2] & 0x0F) | (value << 4));
        return;
      case Format::Index8:
        p[x] = static_cast<std::uint8_t>(value);
        return;
      case Format::Rgb555:
      case Format::Rgb565:
        p[2 * x] = static_cast<std::uint8_t>(value);
        p[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        return;
      case Format::Rgb24:
        p[3 * x] = static_cast<std::uint8_t>(value);
        p[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        p[3 * x + 2] = static_cast<std::uint8_t>(value >> 16);
        return;
      case Format::Rgb32:
        std::memcpy(p + 4 * x, &value, 4);
        return;
    }
  }

 private:
  int width_;
  int height_;
  Format format_;
  bool top_down_;
  HBITMAP bitmap_ = nullptr;
  std::uint8_t* bits_ = nullptr;
  int stride_ = 0;
};

// A memory DC with one bitmap selected for its scope.
class MemoryDc final {
 public:
  // CreateCompatibleDC with a null `like` makes a DC compatible with the screen. The object the
  // new DC held before is kept so the destructor can put it back, releasing `bitmap` before the DC
  // is deleted, since a bitmap can be selected into one DC at a time.
  explicit MemoryDc(HBITMAP bitmap, HDC like = nullptr) : dc_(CreateCompatibleDC(like)) {
    previous_ = SelectObject(dc_, bitmap);
  }
  ~MemoryDc() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  // Converts implicitly so the object can be passed straight to GDI calls such as GetPixel.
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace gdi_test
