// Helpers of the skin compiler's tests: a scratch folder, PNG art written with libpng, little-
// endian reads, an expected-bytes builder that shares no code with the compiler, and small
// readers of BMP files and zip archives of our own.
#pragma once

#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/skin-compiler/SkinCompiler.h"

namespace skin_compiler_test {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Owns a temporary directory, made when the object is built and removed with all its contents when
// it is destroyed. Copying is deleted so that two objects never remove the same folder.
class ScratchFolder final {
 public:
  ScratchFolder() {
    // mkdtemp replaces the six trailing X characters in place, which is why the pattern is a
    // mutable string and its data() is passed in.
    std::string pattern = (std::filesystem::temp_directory_path() / "skinc-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind without notice.
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // For example, folder / "art/bell.png" names a path inside the scratch folder.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Calls pixel(x, y) row by row from the top and packs its four channels into one buffer. Width 2
// and height 1 give 8 bytes. libpng's simplified API then writes the buffer as an 8-bit RGBA file.
inline void write_png(const std::filesystem::path& path, int width, int height,
                      const std::function<Rgba(int, int)>& pixel) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (std::uint8_t channel : pixel(x, y)) pixels.push_back(channel);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  // Creates missing parent folders, so tests can name nested paths directly.
  std::filesystem::create_directories(path.parent_path());
  // A row stride of 0 tells libpng that rows are packed with no padding, width * 4 bytes each; the
  // return value is not checked.
  png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

inline void write_solid_png(const std::filesystem::path& path, int width, int height, Rgba colour) {
  write_png(path, width, height, [&](int, int) { return colour; });
}

// Compiles the XML as if it were a file named "skin.xml", with the scratch folder passed as the
// compiler's base path.
inline skin_compiler::CompileResult compile_text(const std::string& xml, const ScratchFolder& folder,
                                                 const skin_compiler::CompileOptions& options = {}) {
  return skin_compiler::compile_skin_text(xml, "skin.xml", folder.path(), options);
}

// Little-endian: bytes 0x34 0x12 give 0x1234. at() throws std::out_of_range when either byte lies
// past the end.
inline std::uint16_t u16_at(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}
inline std::uint32_t u32_at(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(u16_at(bytes, offset)) | static_cast<std::uint32_t>(u16_at(bytes, offset + 2))
                                                                 << 16;
}
// Collects UTF-16 units from the offset up to the first zero unit and leaves the zero out. If no
// zero comes before the end, at() throws.
inline std::u16string text_at(const Bytes& bytes, std::size_t offset) {
  std::u16string text;
  for (std::uint16_t unit; (unit = u16_at(bytes, offset)) != 0; offset += 2)
    text.push_back(static_cast<char16_t>(unit));
  return text;
}

// Expected bytes, spelled out field by field.
class Expected final {
 public:
  Expected& u8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  // Low byte first, to match the little-endian readers: u16(0x1234) appends 0x34 then 0x12.
  Expected& u16(std::uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }
  Expected& u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
  // Negative values keep their two's-complement bits, so i16(-1) appends 0xFF 0xFF.
  Expected& i16(std::int16_t value) { return u16(static_cast<std::uint16_t>(value)); }
  Expected& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  Expected& zeros(std::size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  // The units and a zero unit.
  Expected& text(std::u16string_view text) {
    for (char16_t unit : text) u16(unit);
    return u16(0);
  }
  // A 32-unit header field.
  Expected& field(std::u16string_view text) {
    for (char16_t unit : text) u16(unit);
    // Pads to 32 units, which is 64 bytes: "Demo" is 4 units, so it gives 8 text bytes followed by
    // 56 zero bytes.
    return zeros((32 - text.size()) * 2);
  }
  std::size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A BMP file as the tests look at it: the header fields and the pixels from the top row.
struct Bmp {
  std::uint32_t file_size = 0;
  std::uint32_t pixel_offset = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t image_size = 0;
  std::vector<std::uint32_t> masks;   // BI_BITFIELDS only
  std::vector<std::uint32_t> pixels;  // 24-bit: 0xRRGGBB; 16-bit: the value as stored
};

// Returns an all-zero Bmp when the file is shorter than the 54 bytes of both headers or does not
// start with "BM". Otherwise it reads each field at its fixed offset in the file header and the
// info header.
inline Bmp read_bmp(const Bytes& file) {
  Bmp bmp;
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return bmp;
  bmp.file_size = u32_at(file, 2);
  bmp.pixel_offset = u32_at(file, 10);
  bmp.width = static_cast<std::int32_t>(u32_at(file, 18));
  bmp.height = static_cast<std::int32_t>(u32_at(file, 22));
  bmp.bits = u16_at(file, 28);
  bmp.compression = u32_at(file, 30);
  bmp.image_size = u32_at(file, 34);
  // Compression 3 is BI_BITFIELDS; its three colour masks follow the 40-byte info header, starting
  // at byte 54.
  if (bmp.compression == 3)
    for (int i = 0; i < 3; ++i) bmp.masks.push_back(u32_at(file, 54 + 4 * i));
  // Each row is padded to a multiple of 4 bytes. Width 3 at 24 bits is 72 bits, and (72 + 31) / 32
  // * 4 gives 12 bytes: 9 of pixels and 3 of padding.
  std::size_t stride = (static_cast<std::size_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
  for (int row = 0; row < bmp.height; ++row) {
    // Rows are stored bottom-up, so the top row is the last one stored. With height 2, row 0
    // starts at pixel_offset + stride.
    std::size_t start = bmp.pixel_offset + stride * static_cast<std::size_t>(bmp.height - 1 - row);
    for (int x = 0; x < bmp.width; ++x) {
      if (bmp.bits == 24) {
        std::size_t at = start + 3 * x;
        // The bytes are stored in the order blue, green, red and are reassembled here as 0xRRGGBB.
        bmp.pixels.push_back(file.at(at + 2) << 16 | file.at(at + 1) << 8 | file.at(at));
      } else {
        // Any depth other than 24 is read as 16-bit values.
        bmp.pixels.push_back(u16_at(file, start + 2 * x));
      }
    }
  }
  return bmp;
}

// Returns a pointer into skin.files, valid only while skin lives, for the first file with that
// name, or nullptr when there is none.
inline const Bytes* find_file(const skin_compiler::CompiledSkin& skin, const std::string& name) {
  for (const skin_compiler::NamedFile& file : skin.files)
    if (file.name == name) return &file.bytes;
  return nullptr;
}

}  // namespace skin_compiler_test
