// The PNG reading goes through libpng's simplified interface, which converts every colour
// type, palette and bit depth to 8-bit RGBA and keeps alpha straight.
#include "tools/skin-compiler/RgbaImage.h"

#include <png.h>

#include <string>

#include "tools/skin-compiler/InputFile.h"

namespace skin_compiler {
namespace {

// Far beyond any screen of the devices, and small enough that the RGBA buffer size stays
// within libpng's 32-bit arithmetic.
constexpr png_uint_32 kMaximumSide = 16384;

}  // namespace

bool read_png(const std::filesystem::path& path, RgbaImage& image, std::string& error) {
  std::string bytes;
  if (!read_input_file(path, kMaxArtBytes, "cannot open the file", bytes, error)) return false;
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&reader, bytes.data(), bytes.size())) {
    error = std::string("not a PNG picture (") + reader.message + ")";
    png_image_free(&reader);
    return false;
  }
  if (reader.width > kMaximumSide || reader.height > kMaximumSide) {
    error = "larger than " + std::to_string(kMaximumSide) + " pixels on a side";
    png_image_free(&reader);
    return false;
  }
  reader.format = PNG_FORMAT_RGBA;
  RgbaImage result;
  result.width = static_cast<int>(reader.width);
  result.height = static_cast<int>(reader.height);
  result.pixels.resize(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, result.pixels.data(), 0, nullptr)) {
    error = std::string("damaged PNG picture (") + reader.message + ")";
    png_image_free(&reader);
    return false;
  }
  image = std::move(result);
  return true;
}

}  // namespace skin_compiler
