// A screen shot of the device (what bellwick-device shot saves) read back for a test to
// look at its pixels.
#pragma once

#include <png.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace shot_support {

struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Whether any pixel of the rectangle differs from the other shot's.
  bool differs(const Shot& other, int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (at(x, y) != other.at(x, y)) return true;
    return false;
  }
  // How many pixels of the rectangle pass the test.
  int count(int left, int top, int right, int bottom,
            const std::function<bool(const std::array<int, 3>&)>& test) const {
    int found = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) found += test(at(x, y)) ? 1 : 0;
    return found;
  }
};

// The PNG as RGB; an empty shot (width 0) when it cannot be read.
inline Shot read_shot(const std::filesystem::path& file) {
  Shot result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return result;
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr);
  return result;
}

}  // namespace shot_support
