// What the skin engine's tests share: a fresh device with extra profile lines, PNG art
// written with libpng, skins compiled from sources written in the test (by the compiler
// library, or by the program as the build runs it), drawing targets whose pixels the test
// reads, the log's text, and the death-test pattern of a fatal report.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Log.h"
#include "platform/device/Device.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"
#include "skin/core/tests/SkinDeviceSupport.h"
#include "tools/skin-compiler/SkinCompiler.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace skin_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// A fresh device for the program, with extra profile lines (see ProgramDevice).
class Device final : public skin_device_test::ProgramDevice {
 public:
  explicit Device(const std::string& extra = {}, const std::string& preset = "pocketpc-240x320")
      : ProgramDevice(u"\\Program Files\\Bellwick\\Settings.exe", extra, preset) {}
};

using skin_device_test::write_png;

// 0xRRGGBB and an alpha as art.
inline Rgba rgba(std::uint32_t rgb, std::uint8_t alpha = 255) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
          alpha};
}

// A source compiled in memory, art relative to `folder`; throws with the refusal.
inline skin_compiler::CompiledSkin compile(const std::string& xml, const fs::path& folder) {
  skin_compiler::CompileResult result = skin_compiler::compile_skin_text(xml, "skin.xml", folder, {});
  if (!result.skin) throw std::runtime_error(result.refusal.message());
  return *result.skin;
}

// The settings skin's archive: the block as "<stem>.skin", then the picture members.
inline Bytes archive_of(const skin_compiler::CompiledSkin& skin, const std::string& stem = "test") {
  return *skin_compiler::skin_archive(skin, stem);
}

// A skin of forms and kinds without pictures, written as an archive at the device path.
inline void install_skin(const Device& device, const std::string& device_path, const std::string& xml) {
  device.write(device_path, archive_of(compile(xml, fs::temp_directory_path())));
}

// A DIB section to draw into, with a memory DC holding it: 32 bits, or 16 bits as 565.
class Target final {
 public:
  Target(int width, int height, int bits) : width_(width), height_(height), bits_(bits) {
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 12);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = bits == 16 ? BI_BITFIELDS : BI_RGB;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(info.data(), &header, sizeof(header));
    std::memcpy(info.data() + sizeof(header), masks, sizeof(masks));
    void* bits_pointer = nullptr;
    bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits_pointer,
                               nullptr, 0);
    pixels_ = static_cast<std::uint8_t*>(bits_pointer);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~Target() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // 0xRRGGBB; 565 widened by repeating the high bits, so white stays white.
  std::uint32_t at(int x, int y) const {
    if (bits_ == 32) {
      std::uint32_t word;
      std::memcpy(&word, pixels_ + (static_cast<std::size_t>(y) * width_ + x) * 4, 4);
      return word & 0xFFFFFF;
    }
    const std::uint8_t* p = pixels_ + static_cast<std::size_t>(y) * stride16() + 2 * static_cast<std::size_t>(x);
    const unsigned v = p[0] | p[1] << 8;
    const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
  }
  void fill(std::uint32_t rgb) const {
    const RECT all{0, 0, width_, height_};
    HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  // Rows of one character per pixel through `legend` (0xRRGGBB -> character, '?' else), for
  // failure messages and compact expectations.
  std::vector<std::string> picture(int x, int y, int width, int height,
                                   const std::vector<std::pair<std::uint32_t, char>>& legend) const {
    std::vector<std::string> rows;
    for (int row = y; row < y + height; ++row) {
      std::string line;
      for (int column = x; column < x + width; ++column) {
        char c = '?';
        for (const auto& [colour, character] : legend)
          if (at(column, row) == colour) c = character;
        line += c;
      }
      rows.push_back(line);
    }
    return rows;
  }

 private:
  std::size_t stride16() const { return (static_cast<std::size_t>(width_) * 2 + 3) / 4 * 4; }

  int width_;
  int height_;
  int bits_;
  HBITMAP bitmap_ = nullptr;
  std::uint8_t* pixels_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A death-test pattern that matches the text as it is.
inline std::string literally(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The line os::fatal_error writes for a report.
inline std::string fatal_line(const std::string& key, const std::string& text) {
  return "Vadav: " + key + " @ " + text + "\n";
}

// Death tests fork this process as it is, with its device.
class FastDeathTests final {
 public:
  FastDeathTests() : previous_(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "fast"); }
  ~FastDeathTests() { GTEST_FLAG_SET(death_test_style, previous_); }

 private:
  std::string previous_;
};

}  // namespace skin_test
