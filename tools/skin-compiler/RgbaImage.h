// Source art: a picture as 8-bit red, green, blue and straight (not premultiplied) alpha,
// rows from the top. Read from PNG files of any colour type and depth.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skin_compiler {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  const std::uint8_t* pixel(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
  std::uint8_t* pixel(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// False with the reason in `error` when the file cannot be read, is no PNG picture or is
// larger than 16384 pixels on a side.
bool read_png(const std::filesystem::path& path, RgbaImage& image, std::string& error);

}  // namespace skin_compiler
