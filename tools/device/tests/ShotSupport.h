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
  // Whether the rectangle shows more than one colour: a window not painted yet shows one.
  bool varied(int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (at(x, y) != at(left, top)) return true;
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

// Whether a program has painted each part of the device's screen: the title bar above the
// work area, the work area and the soft keys below it (`work_top` and `work_bottom` as the
// device profile's work area has them).
inline bool drawn(const Shot& shot, int work_top, int work_bottom) {
  return shot.width > 0 && shot.varied(0, 0, shot.width, work_top) &&
         shot.varied(0, work_top, shot.width, work_bottom) && shot.varied(0, work_bottom, shot.width, shot.height);
}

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
