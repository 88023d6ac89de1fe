// Pictures as the engines will load them: 24-bit BMPs with mask or alpha companions for the
// settings engine, 16-bit RGB565 BMPs with the colour key and the opaque bit for the clock.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/skin-compiler/tests/SkinTestSupport.h"

namespace skin_compiler_test {
namespace {

// In a mask case, white fills the colour picture where the art is fully transparent and marks
// opaque pixels in the mask, while black marks the transparent ones in the mask.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

// Checks the header of an uncompressed, bottom-up 24-bit BMP whose pixels start right after the 54
// bytes of file and info headers, with no palette or masks between.
void expect_bmp24_shape(const Bmp& bmp, int width, int height) {
  EXPECT_EQ(bmp.bits, 24);
  EXPECT_EQ(bmp.compression, 0u) << "BI_RGB";
  EXPECT_EQ(bmp.width, width);
  EXPECT_EQ(bmp.height, height) << "positive: bottom-up";
  EXPECT_EQ(bmp.pixel_offset, 54u);
  // Each row is padded to a multiple of four bytes: width 3 gives 9 bytes, stored as 12, so a 3 x
  // 2 picture has 24 bytes of pixels and a file of 78; width 4 needs no padding (12).
  std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  EXPECT_EQ(bmp.image_size, stride * height);
  EXPECT_EQ(bmp.file_size, 54 + stride * height);
}

// One row of the table: the art goes in, and the file names and both pictures' pixels come out;
// `second` is empty when no companion is expected.
struct SettingsCase {
  const char* name;
  std::vector<Rgba> art;  // 3 x 2, rows from the top
  std::vector<std::string> files;
  std::vector<std::uint32_t> colour;  // the picture's pixels, 0xRRGGBB
  std::vector<std::uint32_t> second;  // the companion's pixels
};

// Full alpha everywhere gives one file. Alpha of only 0 and 255 gives a _1 mask, and transparent
// pixels turn white in the picture. Any other alpha gives an _8 picture whose grey is the alpha
// (64 gives 0x404040, 200 gives 0xC8C8C8), while the colour picture keeps the art's RGB, even at
// alpha 0.
TEST(SkincPictures, the_art_alpha_decides_between_no_companion_a_mask_and_an_alpha_picture) {
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, grey{90, 90, 90, 255};
  const std::vector<SettingsCase> cases = {
      {"opaque",
       {red, green, blue, grey, red, green},
       {"p.bmp"},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x5A5A5A, 0xFF0000, 0x00FF00},
       {}},
      {"mask",
       {red, {0, 255, 0, 0}, blue, {9, 9, 9, 0}, red, green},
       {"p.bmp", "p_1.bmp"},
       {0xFF0000, kWhite, 0x0000FF, kWhite, 0xFF0000, 0x00FF00},
       {kWhite, kBlack, kWhite, kBlack, kWhite, kWhite}},
      {"alpha",
       {red, {0, 255, 0, 0}, {0, 0, 255, 64}, {10, 20, 30, 200}, red, green},
       {"p.bmp", "p_8.bmp"},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x0A141E, 0xFF0000, 0x00FF00},
       {0xFFFFFF, 0x000000, 0x404040, 0xC8C8C8, 0xFFFFFF, 0xFFFFFF}},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    skin_compiler::RgbaImage art;
    art.width = 3;
    art.height = 2;
    // Flattens the top-down pixels into the image's byte vector, four bytes per pixel, top row
    // first.
    for (const Rgba& pixel : c.art) art.pixels.insert(art.pixels.end(), pixel.begin(), pixel.end());
    std::vector<skin_compiler::NamedFile> files = skin_compiler::settings_picture_files("p", art);
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.name);
    // ASSERT ends the whole test here, so files[0] and files[1] are read only once the names, and
    // so the count, are right.
    ASSERT_EQ(names, c.files);
    Bmp colour = read_bmp(files[0].bytes);
    expect_bmp24_shape(colour, 3, 2);
    // read_bmp hands the pixels back top row first, in the art's order, even though the file
    // stores them bottom-up.
    EXPECT_EQ(colour.pixels, c.colour);
    if (files.size() > 1) {
      Bmp second = read_bmp(files[1].bytes);
      expect_bmp24_shape(second, 3, 2);
      EXPECT_EQ(second.pixels, c.second);
    }
  }
}

// Art given at double size is converted on its own: the opaque a.png gets no companion, while the
// transparent left half of a2.png gives a_x2 its own mask, named by the doubled name plus _1.
TEST(SkincPictures, prepared_double_size_art_gets_its_own_companion) {
  ScratchFolder folder;
  write_solid_png(folder / "a.png", 2, 1, {5, 6, 7, 255});
  write_png(folder / "a2.png", 4, 2, [](int x, int) {
    // The left two columns of each row are transparent and the right two are opaque.
    return Rgba{5, 6, 7, x < 2 ? std::uint8_t{0} : std::uint8_t{255}};
  });
  // The source names a.png as the art and a2.png as its prepared double, both resolved in the
  // scratch folder.
  skin_compiler::CompileResult result = compile_text(
      R"(<skin><pictures><picture name="a" file="a.png" double="a2.png"/></pictures><form name="F"/></skin>)", folder);
  ASSERT_TRUE(result.skin) << result.refusal.message();
  std::vector<std::string> names;
  for (const auto& file : result.skin->files) names.push_back(file.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "a_x2.bmp", "a_x2_1.bmp"}));
  Bmp doubled = read_bmp(*find_file(*result.skin, "a_x2.bmp"));
  expect_bmp24_shape(doubled, 4, 2);
  // Transparent pixels turn white in the colour picture and black in the mask; both rows match
  // because the art is the same on each.
  EXPECT_EQ(doubled.pixels,
            (std::vector<std::uint32_t>{kWhite, kWhite, 0x050607, 0x050607, kWhite, kWhite, 0x050607, 0x050607}));
  EXPECT_EQ(read_bmp(*find_file(*result.skin, "a_x2_1.bmp")).pixels,
            (std::vector<std::uint32_t>{kBlack, kBlack, kWhite, kWhite, kBlack, kBlack, kWhite, kWhite}));
}

// An opaque pixel is converted to RGB565 and then gets bit 0x0020, the lowest green bit, so it
// never equals the key 0xF81F; alpha 127 gives the key and 128 counts as opaque. Worked: (16, 8,
// 24) gives 2<<11 | 2<<5 | 3 = 0x1043, or 0x1063 with the bit; (200, 100, 50) gives 0xCB26, which
// already has it.
TEST(SkincPictures, clock_pictures_are_565_with_the_colour_key_and_the_opaque_bit_on_every_other_pixel) {
  ScratchFolder folder;
  // Three columns (rows padded from 6 to 8 bytes), two rows to show the bottom-up order.
  const std::vector<Rgba> art = {{255, 255, 255, 255}, {0, 0, 0, 255}, {16, 8, 24, 255},
                                 {255, 0, 255, 255},   {1, 2, 3, 127}, {200, 100, 50, 128}};
  write_png(folder / "c.png", 3, 2, [&](int x, int y) { return art[y * 3 + x]; });
  write_png(folder / "preview.png", 1, 1, [](int, int) { return Rgba{255, 0, 0, 128}; });
  skin_compiler::CompileResult result = compile_text(R"(<skin engine="clock" devices="SP">
  <pictures><picture name="c" file="c.png"/></pictures>
  <preview file="preview.png"/>
  <form name="FormMain"/>
</skin>)",
                                                     folder);
  ASSERT_TRUE(result.skin) << result.refusal.message();
  // The block carries the kind a clock skin requires, read by text_at at position 8.
  EXPECT_EQ(text_at(result.skin->block, 8), u"Bellwick_2");

  // Clock pictures are placed under bin/ among the result's files.
  const Bytes* file = find_file(*result.skin, "bin/c.bmp");
  ASSERT_NE(file, nullptr);
  Bmp bmp = read_bmp(*file);
  EXPECT_EQ(bmp.bits, 16);
  EXPECT_EQ(bmp.compression, 3u) << "BI_BITFIELDS";
  EXPECT_EQ(bmp.masks, (std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}));
  // 66 is the 54 header bytes plus the three 4-byte colour masks; rows of 6 bytes are padded to 8,
  // so 2 rows make 16 bytes.
  EXPECT_EQ(bmp.pixel_offset, 66u);
  EXPECT_EQ(bmp.height, 2) << "bottom-up";
  EXPECT_EQ(bmp.image_size, 2u * 8);
  EXPECT_EQ(file->size(), 66u + 16);
  // White stays white; black becomes 0x0020, not the key; magenta becomes 0xF83F, not the key;
  // alpha 127 is the key, alpha 128 is opaque.
  EXPECT_EQ(bmp.pixels, (std::vector<std::uint32_t>{0xFFFF, 0x0020, 0x1063, 0xF83F, 0xF81F, 0xCB26}));

  const Bytes* preview = find_file(*result.skin, "preview.bmp");
  ASSERT_NE(preview, nullptr);
  Bmp preview_bmp = read_bmp(*preview);
  expect_bmp24_shape(preview_bmp, 1, 1);
  // The clock preview is flattened onto white: alpha 128 over white keeps red at 255 and leaves
  // green and blue at 255 - 128 = 127.
  EXPECT_EQ(preview_bmp.pixels, (std::vector<std::uint32_t>{0xFF7F7F})) << "half red over white";
  // Only the preview and the bin/ pictures may be present, so the half-transparent pixels produce
  // no mask or alpha file.
  for (const auto& named : result.skin->files)
    EXPECT_TRUE(named.name == "preview.bmp" || named.name.starts_with("bin/")) << named.name << ": no companions";
}

}  // namespace
}  // namespace skin_compiler_test
