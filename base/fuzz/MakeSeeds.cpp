// Writes the binary seeds of the base fuzz targets: small PNG files of every colour type
// and depth (the supported ones with each kind of deflate block, Adam7 and tRNS; a few
// unsupported ones) into OUTPUT/png, and skin-like zip archives into OUTPUT/zip.
//   base_fuzz_seeds OUTPUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/PngFiles.h"
#include "base/tests/ZipFiles.h"

namespace {

// Writes seed files for the base fuzz targets under the directory given as the one argument: PNG
// pictures into png and zip archives into zip. Each supported colour type and depth is saved three
// or four ways (dynamic codes, stored, Adam7 with fixed codes, then palette alpha or a transparent
// key where the type allows). Each unsupported one is saved once with default options. A running
// counter prefixes every PNG name, so no seed overwrites another.
void save(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Format {
  int colour_type;
  int bit_depth;
};

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is taken; exit code 2 marks a usage error.
  if (argc != 2) {
    std::fprintf(stderr, "usage: base_fuzz_seeds OUTPUT\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out / "png");
  std::filesystem::create_directories(out / "zip");

  const Format supported[] = {{PNG_COLOR_TYPE_GRAY, 1},       {PNG_COLOR_TYPE_GRAY, 8},     {PNG_COLOR_TYPE_RGB, 8},
                              {PNG_COLOR_TYPE_RGB, 16},       {PNG_COLOR_TYPE_PALETTE, 4},  {PNG_COLOR_TYPE_PALETTE, 8},
                              {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 8}};
  const Format unsupported[] = {{PNG_COLOR_TYPE_GRAY, 16}, {PNG_COLOR_TYPE_PALETTE, 2}, {PNG_COLOR_TYPE_RGB_ALPHA, 16}};
  // zlib writes only stored blocks at level 0, and Z_FIXED forces fixed Huffman codes.
  png_files::WriteOptions stored{PNG_FILTER_NONE, 0, Z_DEFAULT_STRATEGY, 15, 8192};
  png_files::WriteOptions fixed{PNG_ALL_FILTERS, 6, Z_FIXED, 15, 8192};
  png_files::WriteOptions dynamic{PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, 15, 100};
  int count = 0;
  // The counter is shared by every call, so the first seed is "1-dynamic.png" and the next
  // "2-stored.png".
  auto name = [&count](const char* what) { return std::to_string(++count) + "-" + what + ".png"; };
  for (const Format& f : supported) {
    png_files::PngImage image = png_files::make_picture(12, 10, f.colour_type, f.bit_depth);
    save(out / "png" / name("dynamic"), png_files::write_png(image, dynamic));
    save(out / "png" / name("stored"), png_files::write_png(image, stored));
    // The flag stays set on the image, so the palette-alpha and key seeds below are interlaced
    // too.
    image.interlaced = true;
    save(out / "png" / name("fixed-adam7"), png_files::write_png(image, fixed));
    if (f.colour_type == PNG_COLOR_TYPE_PALETTE) {
      // tRNS covers only palette indices 0 to 2; the decoder leaves the other entries at 255.
      image.palette_alpha = {0, 200, 255};
      save(out / "png" / name("palette-alpha"), png_files::write_png(image, fixed));
    } else if (f.colour_type == PNG_COLOR_TYPE_GRAY || f.colour_type == PNG_COLOR_TYPE_RGB) {
      // The libpng fields are index, red, green, blue and gray, so sample value 1 is transparent
      // in every channel.
      image.key = png_color_16{0, 1, 1, 1, 1};
      save(out / "png" / name("key"), png_files::write_png(image, fixed));
    }
  }
  for (const Format& f : unsupported)
    save(out / "png" / name("unsupported"),
         png_files::write_png(png_files::make_picture(4, 4, f.colour_type, f.bit_depth)));

  const std::string picture = png_files::write_png(png_files::make_picture(6, 5, PNG_COLOR_TYPE_RGB_ALPHA, 8), dynamic);
  using zip_files::Member;
  save(out / "zip" / "skin.zip",
       zip_files::make_zip({{"settings.skin", "compiled skin"}, {"pictures/", ""}, {"pictures/Back.png", picture}}));
  // The deflated member sits between two stored ones, so the walk meets a compressed header before
  // c.txt.
  save(out / "zip" / "deflated.zip",
       zip_files::make_zip(
           {{"a.txt", "stored"}, {"b.txt", std::string(200, 'b'), Member::Kind::deflated}, {"c.txt", "after"}}));
  save(out / "zip" / "descriptor.zip",
       zip_files::make_zip({{"streamed.bin", "streamed data", Member::Kind::descriptor}, {"next", "x"}}));
  return 0;
}
