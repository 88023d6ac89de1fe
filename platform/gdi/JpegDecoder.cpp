// Baseline and progressive JPEG through libjpeg-turbo, grey or colour. CMYK pictures are
// not read; a picture that ends early or whose data is corrupt counts as damaged, even
// where the library would fill in the rest.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include "platform/gdi/PictureDecoder.h"
// After our headers: jpeglib.h defines TRUE and FALSE as macros and needs <cstdio> first.
#include <jpeglib.h>

namespace platform::gdi {
namespace {

struct ErrorHandler {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

[[noreturn]] void escape(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorHandler*>(info->err)->escape, 1); }

void stay_quiet(j_common_ptr) {}

class JpegDecoder final : public PictureDecoder {
 public:
  bool recognises(std::span<const std::uint8_t> bytes) const override {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  }

  DecodeStatus decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                      Picture& picture) const override {
    jpeg_decompress_struct info;
    ErrorHandler errors;
    // Owned here: the library's errors jump back to this frame, past read()'s.
    std::vector<JSAMPLE> row;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = escape;
    errors.manager.output_message = stay_quiet;
    jpeg_create_decompress(&info);
    if (setjmp(errors.escape)) {
      jpeg_destroy_decompress(&info);
      return DecodeStatus::Damaged;
    }
    DecodeStatus status = read(info, bytes, limits, picture, row);
    jpeg_destroy_decompress(&info);
    return status;
  }

 private:
  static DecodeStatus read(jpeg_decompress_struct& info, std::span<const std::uint8_t> bytes,
                           const DecodeLimits& limits, Picture& picture, std::vector<JSAMPLE>& row) {
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return DecodeStatus::Damaged;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return DecodeStatus::Unsupported;
    if (info.image_width > static_cast<JDIMENSION>(limits.max_width) ||
        info.image_height > static_cast<JDIMENSION>(limits.max_height))
      return DecodeStatus::TooLarge;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    row.resize(static_cast<std::size_t>(width) * 3);
    while (info.output_scanline < info.output_height) {
      int y = static_cast<int>(info.output_scanline);
      JSAMPROW rows[] = {row.data()};
      if (jpeg_read_scanlines(&info, rows, 1) != 1) return DecodeStatus::Damaged;
      Rgb* out = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = 0; x < width; ++x) out[x] = (Rgb{row[3 * x]} << 16) | (Rgb{row[3 * x + 1]} << 8) | row[3 * x + 2];
    }
    jpeg_finish_decompress(&info);
    return info.err->num_warnings > 0 ? DecodeStatus::Damaged : DecodeStatus::Decoded;
  }
};

}  // namespace

std::unique_ptr<PictureDecoder> make_jpeg_decoder() { return std::make_unique<JpegDecoder>(); }

}  // namespace platform::gdi
