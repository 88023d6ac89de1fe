// PNG files made and read by libpng, in memory: the yardstick our decoder is held to in
// the tests, the benchmark and the fuzz seeds. Reading applies the conversions our
// decoder makes (palette and grey to RGB, 1-bit grey to 0/255, 16-bit samples to their
// high byte, tRNS to alpha, 255 alpha where the image has none), so both give R, G, B, A.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace png_files {

struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
  int bit_depth = 8;
  bool interlaced = false;
  // Samples packed as the PNG stores them (16-bit big-endian), row after row, no
  // filter bytes.
  std::vector<std::uint8_t> rows;
  std::vector<png_color> palette;
  // tRNS of a palette image: the alpha of the first entries.
  std::vector<std::uint8_t> palette_alpha;
  // tRNS of a grey (gray) or RGB (red, green, blue) image.
  std::optional<png_color_16> key;

  int channels() const {
    switch (colour_type) {
      case PNG_COLOR_TYPE_RGB:
        return 3;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
      default:
        return 1;
    }
  }
  std::size_t row_bytes() const { return (std::size_t{width} * channels() * bit_depth + 7) / 8; }
};

struct WriteOptions {
  int filters = PNG_ALL_FILTERS;
  int level = Z_DEFAULT_COMPRESSION;
  int strategy = Z_DEFAULT_STRATEGY;
  int window_bits = 15;
  // The size of the IDAT chunks.
  std::size_t idat_size = 8192;
};

namespace detail {

inline void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

inline void flush(png_structp) {}

struct Input {
  const std::string* file;
  std::size_t position;
};

inline void take(png_structp png, png_bytep data, png_size_t length) {
  auto* input = static_cast<Input*>(png_get_io_ptr(png));
  if (input->file->size() - input->position < length) png_error(png, "read past the end");
  std::memcpy(data, input->file->data() + input->position, length);
  input->position += length;
}

inline void quiet(png_structp, png_const_charp) {}

}  // namespace detail

// Empty when libpng refuses the image.
inline std::string write_png(const PngImage& image, const WriteOptions& options = {}) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, detail::quiet);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(image.height);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, detail::append, detail::flush);
  png_set_IHDR(png, info, image.width, image.height, image.bit_depth, image.colour_type,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!image.palette.empty()) png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
  if (!image.palette_alpha.empty())
    png_set_tRNS(png, info, image.palette_alpha.data(), static_cast<int>(image.palette_alpha.size()), nullptr);
  if (image.key) {
    png_color_16 key = *image.key;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filters);
  png_set_compression_level(png, options.level);
  png_set_compression_strategy(png, options.strategy);
  png_set_compression_window_bits(png, options.window_bits);
  png_set_compression_buffer_size(png, options.idat_size);
  for (std::uint32_t y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.rows.data() + y * image.row_bytes());
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The file's pixels as libpng reads them with our decoder's conversions; empty pixels
// when libpng refuses the file.
inline Rgba read_png_rgba(const std::string& file) {
  Rgba result;
  detail::Input input{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, detail::quiet);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Rgba();
  }
  png_set_read_fn(png, &input, detail::take);
  png_read_info(png, info);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_tRNS_to_alpha(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  result.width = png_get_image_width(png, info);
  result.height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{result.width} * 4) png_error(png, "not RGBA");
  result.pixels.resize(std::size_t{result.width} * result.height * 4);
  rows.resize(result.height);
  for (std::uint32_t y = 0; y < result.height; ++y) rows[y] = result.pixels.data() + std::size_t{y} * result.width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

// Samples that look like a picture: gradients with noise and a few flat shapes, so that
// every filter and both kinds of Huffman symbols get their share. A palette image gets a
// palette of 200 entries (8-bit), 12 (4-bit) or all (1, 2-bit), and only indices within it.
inline PngImage make_picture(std::uint32_t width, std::uint32_t height, int colour_type, int bit_depth,
                             std::uint32_t seed = 1) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.colour_type = colour_type;
  image.bit_depth = bit_depth;
  const int channels = image.channels();
  const std::uint32_t levels = colour_type == PNG_COLOR_TYPE_PALETTE ? (bit_depth == 8   ? 200u
                                                                        : bit_depth == 4 ? 12u
                                                                                         : 1u << bit_depth)
                               : bit_depth >= 8                      ? 256u
                                                                     : 1u << bit_depth;
  if (colour_type == PNG_COLOR_TYPE_PALETTE)
    for (std::uint32_t i = 0; i < levels; ++i)
      image.palette.push_back(
          {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * i)});
  std::uint32_t state = seed * 2654435761u + 12345;
  auto noise = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  };
  image.rows.assign(image.row_bytes() * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = image.rows.data() + y * image.row_bytes();
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool in_circle =
          (x - width / 2.0) * (x - width / 2.0) + (y - height / 3.0) * (y - height / 3.0) < (width * width) / 16.0;
      const bool in_box = x > width / 8 && x < width / 3 && y > height / 2 && y < height * 7 / 8;
      for (int c = 0; c < channels; ++c) {
        double fraction = (x * (c + 1) + y * (3 - c % 3)) / double(width + height) / 2.0;
        if (in_circle) fraction = 0.8 - 0.1 * c;
        if (in_box) fraction = 0.2;
        std::uint32_t value = static_cast<std::uint32_t>(std::min(fraction, 1.0) * (levels - 1));
        if (!in_circle && !in_box && levels > 2) value = (value + noise() % 5) % levels;
        if (levels == 2 && !in_box) value = (x / 3 + y / 2 + noise() % 2) & 1;
        const std::size_t sample = std::size_t{x} * channels + c;
        if (bit_depth == 16) {
          const std::uint32_t wide = value * 257 + noise();
          row[2 * sample] = static_cast<std::uint8_t>(wide >> 8);
          row[2 * sample + 1] = static_cast<std::uint8_t>(wide);
        } else if (bit_depth == 8) {
          row[sample] = static_cast<std::uint8_t>(value);
        } else {
          const std::size_t bit = sample * bit_depth;
          row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - bit_depth - bit % 8));
        }
      }
    }
  }
  return image;
}

}  // namespace png_files
