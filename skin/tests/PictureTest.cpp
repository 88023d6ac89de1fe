// Loading skin pictures (the five steps and their failures), the companions of a picture,
// the picture cache's sharing and freeing, the canvas's clip stack, the nine-part
// arithmetic, and the scope-bound memory DC.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "base/tests/ZipFiles.h"
#include "skin/Canvas.h"
#include "skin/HDCSelector.h"
#include "skin/NinePart.h"
#include "skin/Picture.h"
#include "skin/PictureLoader.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

using skin_test::Bytes;
using skin_test::Device;
using skin_test::Target;

// Colours as 0xRRGGBB, the way first_pixel and Target report them.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0x000000;

// A 1 x 1 GIF whose only pixel is red.
const std::string kRedGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    35);

// A bottom-up 24-bit BMP of one colour.
std::string solid_bmp(int width, int height, std::uint32_t rgb) {
  // BMP rows are padded to whole 4-byte words: width 2 gives 6 bytes padded to 8, width 3 gives 9
  // padded to 12.
  const int stride = (width * 3 + 3) / 4 * 4;
  // 54 header bytes, 14 of file header and 40 of info header, then the padded rows.
  std::string file(54 + static_cast<std::size_t>(stride) * height, '\0');
  auto put = [&](std::size_t at, std::uint32_t value) {
    // Little-endian 32-bit field, as the BMP headers store it.
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  // The file size, the pixel offset, the info header size, then width and a positive height, which
  // makes the rows bottom-up.
  put(2, static_cast<std::uint32_t>(file.size()));
  put(10, 54);
  put(14, 40);
  put(18, static_cast<std::uint32_t>(width));
  put(22, static_cast<std::uint32_t>(height));
  // One plane and 24 bits per pixel; compression and the image size stay zero, meaning
  // uncompressed.
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + 3 * static_cast<std::size_t>(x);
      // Each pixel is stored blue, green, red.
      file[at] = static_cast<char>(rgb & 0xFF);
      file[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
      file[at + 2] = static_cast<char>(rgb >> 16);
    }
  return file;
}

std::string solid_png(const Device& device, std::uint32_t rgb) {
  const skin_test::fs::path path = device.host("\\Temp\\solid.png");
  // A 2 x 2 PNG is written through the device's host folder and read back as raw bytes.
  skin_test::write_png(path, 2, 2, [&](int, int) { return skin_test::rgba(rgb); });
  return platform::testing::read_host(path);
}

// The picture found and, when it was left pending, decoded: the bitmap a skin's picture ends
// with. Null when the load fails.
HBITMAP load_picture(std::u16string_view name, std::u16string_view folder, std::u16string_view archive, int bits) {
  const skinner::FoundPicture found = skinner::find_picture(name, folder, archive, bits);
  // A pending result is decoded here, so the caller always gets a finished bitmap or null and owns
  // it either way.
  return found.pending ? skinner::decode_pending(*found.pending) : found.bitmap;
}

// The colour of the bitmap's first pixel, or none without a bitmap.
std::optional<std::uint32_t> first_pixel(HBITMAP bitmap) {
  if (!bitmap) return std::nullopt;
  COLORREF colour;
  {
    skinner::HDCSelector selector(nullptr, bitmap);
    colour = GetPixel(selector.dc(), 0, 0);
  }
  DeleteObject(bitmap);
  return static_cast<std::uint32_t>(GetRValue(colour)) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
}

TEST(PictureLoaderTest, the_first_step_that_yields_a_picture_wins_and_damage_ends_the_search) {
  Device device;
  using Files = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    Files members;
    Files loose;
    std::optional<std::uint32_t> colour;
  };
  // Made once and reused as bytes by every case that has a loose PNG.
  const std::string png = solid_png(device, kBlue);
  // Order tried: archive GIF, archive BMP, loose PNG, loose BMP, loose GIF. A member of an unknown
  // format is passed over, but a damaged picture of a known format ends the search with no result.
  const std::vector<Case> cases = {
      {"archive GIF before archive BMP", {{"p.bmp", solid_bmp(2, 2, kGreen)}, {"p.gif", kRedGif}}, {}, kRed},
      {"archive BMP", {{"p.bmp", solid_bmp(2, 2, kGreen)}}, {{"p.png", png}}, kGreen},
      {"member names compare without case", {{"P.BMP", solid_bmp(2, 2, kGreen)}}, {}, kGreen},
      {"a member of no format the decoder knows is passed over",
       {{"p.gif", "hello, world"}, {"p.bmp", solid_bmp(2, 2, kGreen)}},
       {},
       kGreen},
      {"no member: the loose PNG", {{"q.bmp", solid_bmp(2, 2, kGreen)}}, {{"p.png", png}}, kBlue},
      {"a damaged archive BMP fails though a loose PNG exists",
       {{"p.bmp", "BM" + std::string(60, '\x01')}},
       {{"p.png", png}},
       std::nullopt},
      {"a damaged archive GIF fails though a BMP member exists",
       {{"p.gif", "GIF89a\x02"}, {"p.bmp", solid_bmp(2, 2, kGreen)}},
       {},
       std::nullopt},
      {"a damaged loose PNG fails though a loose BMP exists",
       {},
       {{"p.png", png.substr(0, 40)}, {"p.bmp", solid_bmp(2, 2, kGreen)}},
       std::nullopt},
      {"loose BMP before loose GIF", {}, {{"p.gif", kRedGif}, {"p.bmp", solid_bmp(2, 2, kGreen)}}, kGreen},
      {"loose GIF", {}, {{"p.gif", kRedGif}}, kRed},
      {"nothing anywhere", {{"q.bmp", solid_bmp(2, 2, kGreen)}}, {{"q.png", png}}, std::nullopt},
  };
  // Looked up by walking the archive, and from its listing as a skin load does.
  for (const bool listed : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (listed ? ", listed" : ""));
      std::optional<skinner::ArchiveListing> listing;
      if (listed) listing.emplace();
      // A fresh device per case, so no archive or loose file carries over from the one before.
      Device case_device;
      if (!c.members.empty()) {
        std::vector<zip_files::Member> members;
        for (const auto& [name, data] : c.members) members.push_back({name, data});
        const std::string archive = zip_files::make_zip(members);
        case_device.write("\\Skins\\a.skin", Bytes(archive.begin(), archive.end()));
      }
      for (const auto& [name, data] : c.loose) case_device.write("\\Skins\\" + name, Bytes(data.begin(), data.end()));
      // The name p is looked for in the Skins folder and in a.skin, asking for 32 bits.
      EXPECT_EQ(first_pixel(load_picture(u"p", u"\\Skins", u"\\Skins\\a.skin", 32)), c.colour);
    }
}

TEST(PictureLoaderTest, a_loose_png_becomes_a_32_bit_dib_whatever_depth_is_asked) {
  Device device;
  device.write("\\Skins\\p.png", [&] {
    const std::string png = solid_png(device, kBlue);
    return Bytes(png.begin(), png.end());
  }());
  HBITMAP bitmap = load_picture(u"p", u"\\Skins", u"\\Skins\\a.skin", 16);
  ASSERT_TRUE(bitmap);
  BITMAP info{};
  GetObjectW(bitmap, sizeof(info), &info);
  // A depth of 16 was asked for, yet the PNG comes out at 32 bits.
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(info.bmWidth, 2);
  DeleteObject(bitmap);
}

void install_members(const Device& device, const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<zip_files::Member> list;
  for (const auto& [name, data] : members) list.push_back({name, data});
  // The members are zipped into Skins\a.skin, the archive every test below names.
  const std::string archive = zip_files::make_zip(list);
  device.write("\\Skins\\a.skin", Bytes(archive.begin(), archive.end()));
}

// The colour of the bitmap's first pixel, or none without a bitmap; the bitmap stays.
std::optional<std::uint32_t> pixel_of(HBITMAP bitmap) {
  // Unlike first_pixel, the bitmap is not deleted, because the picture it comes from still holds
  // it.
  if (!bitmap) return std::nullopt;
  skinner::HDCSelector selector(nullptr, bitmap);
  const COLORREF colour = GetPixel(selector.dc(), 0, 0);
  return static_cast<std::uint32_t>(GetRValue(colour)) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
}

TEST(PictureRepTest, a_picture_takes_its_mask_or_else_its_alpha_picture_and_its_prepared_double) {
  Device device;
  install_members(device, {{"m.bmp", solid_bmp(2, 1, kRed)},
                           {"m_1.bmp", solid_bmp(2, 1, 0xFFFFFF)},
                           {"a.bmp", solid_bmp(2, 1, kRed)},
                           {"a_8.bmp", solid_bmp(2, 1, 0x808080)},
                           {"both.bmp", solid_bmp(2, 1, kRed)},
                           {"both_1.bmp", solid_bmp(2, 1, 0xFFFFFF)},
                           {"both_8.bmp", solid_bmp(2, 1, 0x808080)},
                           {"plain.bmp", solid_bmp(2, 1, kRed)},
                           {"x.bmp", solid_bmp(2, 1, kRed)},
                           {"x_x2.bmp", solid_bmp(3, 3, kGreen)},
                           {"x_x2_1.bmp", solid_bmp(3, 3, 0xFFFFFF)},
                           {"y_x2.bmp", solid_bmp(3, 3, kGreen)},
                           {"g.gif", kRedGif},
                           {"g_1.bmp", "BM" + std::string(60, '\x01')},
                           {"g_8.bmp", solid_bmp(1, 1, 0x808080)}});
  struct Case {
    const char* name;
    int scale;
    bool loaded;
    bool mask;
    bool alpha;
    int width;
    int height;
    std::optional<std::uint32_t> colour;
    std::optional<std::uint32_t> second;
  };
  // _1 is the mask and _8 the alpha picture, and the mask wins when both exist. At scale 2 a
  // prepared _x2 double is used as it is (3 x 3, with its own mask); otherwise the picture is
  // doubled, 2 x 1 to 4 x 2. y exists only as a double, so it loads only at scale 2.
  const std::vector<Case> cases = {
      {"m", 1, true, true, false, 2, 1, kRed, 0xFFFFFF},
      {"a", 1, true, false, true, 2, 1, kRed, 0x808080},
      {"both", 1, true, true, false, 2, 1, kRed, 0xFFFFFF},
      {"plain", 1, true, false, false, 2, 1, kRed, std::nullopt},
      {"missing", 1, false, false, false, 0, 0, std::nullopt, std::nullopt},
      {"m", 2, true, true, false, 4, 2, kRed, 0xFFFFFF},
      {"a", 2, true, false, true, 4, 2, kRed, 0x808080},
      {"x", 2, true, true, false, 3, 3, kGreen, 0xFFFFFF},
      {"x", 1, true, false, false, 2, 1, kRed, std::nullopt},
      {"y", 1, false, false, false, 0, 0, std::nullopt, std::nullopt},
      {"y", 2, true, false, false, 3, 3, kGreen, std::nullopt},
      // A damaged mask is no mask, and the alpha picture is taken.
      {"g", 1, true, false, true, 1, 1, kRed, 0x808080},
  };
  // Loaded on its own, and as a skin's load loads it, which leaves pictures to decode later.
  for (const bool listed : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.scale) + (listed ? ", listed" : ""));
      std::optional<skinner::ArchiveListing> listing;
      if (listed) listing.emplace();
      std::u16string name(c.name, c.name + std::strlen(c.name));
      // The key is archive, name and scale; the listing is reset straight after, so every check
      // runs with no listing alive.
      const skinner::PictureRep rep({u"\\Skins\\a.skin", name, c.scale});
      listing.reset();
      EXPECT_EQ(rep.loaded(), c.loaded);
      EXPECT_EQ(rep.width(), c.width);
      EXPECT_EQ(rep.height(), c.height);
      EXPECT_EQ(rep.has_mask(), c.mask);
      EXPECT_EQ(rep.has_alpha(), c.alpha);
      EXPECT_EQ(pixel_of(rep.picture()), c.colour);
      EXPECT_EQ(pixel_of(rep.second()), c.second);
      EXPECT_FALSE(rep.pending());
    }
}

// A skin holds many more pictures than its first form shows.
TEST(PictureRepTest, a_skin_picture_is_decoded_when_first_drawn_where_its_headers_alone_tell_that_it_loads) {
  Device device;
  install_members(device, {{"a.bmp", solid_bmp(3, 2, kRed)},
                           {"a_8.bmp", solid_bmp(3, 2, 0x808080)},
                           {"g.bmp", solid_bmp(3, 2, kGreen)},
                           {"g.gif", kRedGif},
                           {"damaged.bmp", "BM" + std::string(60, '\x01')}});
  skinner::ArchiveListing listing;
  const skinner::Picture a(u"\\Skins\\a.skin", u"a", skinner::kMiddleStretch);
  const skinner::Picture gif(u"\\Skins\\a.skin", u"g", skinner::kMiddleStretch);
  const skinner::Picture damaged(u"\\Skins\\a.skin", u"damaged", skinner::kMiddleStretch);
  // With a listing, a BMP's headers alone give its size and tell that it loads, so it is left
  // pending.
  EXPECT_TRUE(a.loaded());
  EXPECT_EQ(a.get_size(), (liba::Point{3, 2}));
  EXPECT_TRUE(a.rep()->pending());
  // Only decoding tells whether a GIF loads, or whether a damaged BMP fails.
  EXPECT_TRUE(gif.loaded());
  EXPECT_FALSE(gif.rep()->pending());
  EXPECT_FALSE(damaged.loaded());

  Target target(4, 4, 32);
  target.fill(kBlack);
  skinner::Canvas canvas(target.dc(), {0, 0}, {4, 4});
  // The first draw decodes the pending picture and finds its alpha companion.
  a.draw(canvas, {0, 0}, {3, 2});
  EXPECT_FALSE(a.rep()->pending());
  EXPECT_TRUE(a.rep()->has_alpha());
  // Red blended at half strength over black.
  EXPECT_EQ(target.at(1, 1), 0x7F0000u);
  // (3,3) lies outside the 3 x 2 picture, so it stays black.
  EXPECT_EQ(target.at(3, 3), kBlack);
}

// A picture waits with its archive open; an archive written over meanwhile decodes to nothing.
TEST(PictureRepTest, a_waiting_skin_picture_whose_archive_was_written_over_draws_nothing) {
  Device device;
  // The last picture read lies far from the first, as in a skin of many pictures.
  install_members(
      device,
      {{"a.bmp", solid_bmp(3, 2, kRed)}, {"filler", std::string(100000, 'f')}, {"b.bmp", solid_bmp(3, 2, kGreen)}});
  std::optional<skinner::Picture> a;
  std::optional<skinner::Picture> b;
  {
    // The listing lives only while the two pictures are made, so both are left pending.
    skinner::ArchiveListing listing;
    a.emplace(u"\\Skins\\a.skin", u"a", skinner::kMiddleStretch);
    b.emplace(u"\\Skins\\a.skin", u"b", skinner::kMiddleStretch);
  }
  ASSERT_TRUE(a->rep()->pending());
  {
    // 80 bytes at offset 30 of the archive are zeroed in place after the pictures were found.
    std::fstream archive(device.host("\\Skins\\a.skin"), std::ios::in | std::ios::out | std::ios::binary);
    const std::string zeros(80, '\0');
    archive.seekp(30);
    archive.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  Target target(4, 4, 32);
  target.fill(kBlack);
  skinner::Canvas canvas(target.dc(), {0, 0}, {4, 4});
  a->draw(canvas, {0, 0}, {3, 2});
  // The decode fails on the first draw, the picture counts as not loaded and draws nothing, and it
  // still reports itself opaque.
  EXPECT_FALSE(a->loaded());
  EXPECT_EQ(target.at(1, 1), kBlack);
  EXPECT_FALSE(a->is_transparent_at({0, 0}, {3, 2}, {1, 1}));
}

TEST(PictureCacheTest, handles_share_one_rep_per_key_and_the_last_one_frees_it) {
  Device device;
  install_members(device, {{"bg.bmp", solid_bmp(3, 2, kRed)}});
  const int before = skinner::PictureRep::live_count();
  {
    skinner::Picture first(u"\\Skins\\a.skin", u"bg", skinner::kMiddleStretch);
    EXPECT_EQ(skinner::PictureRep::live_count(), before + 1);
    // The rep is shared per archive, name and scale; the stretch or tile mode sits in each
    // handle's geometry, so second, with another mode, shares first's rep.
    EXPECT_EQ(first.geometry(), (skinner::PictureGeometry{0, 0, 0, 0, 3, 2, 3, 2, skinner::kMiddleStretch}));
    skinner::Picture second(u"\\Skins\\a.skin", u"bg", skinner::kMiddleTile);
    EXPECT_EQ(skinner::PictureRep::live_count(), before + 1);
    EXPECT_EQ(first.rep(), second.rep());
    EXPECT_EQ(second.use_count(), 2);
    // Another scale is another entry.
    skinner::Picture doubled(u"\\Skins\\a.skin", u"bg", 0, 2);
    EXPECT_EQ(skinner::PictureRep::live_count(), before + 2);
    EXPECT_EQ(doubled.get_size(), (liba::Point{6, 4}));

    // Assignments on one entry, and to oneself, leave the count; only the geometry moves.
    second.set_inner_top_left({1, 1});
    // Assigning within one entry copies only the geometry (x1 becomes 1) and leaves the handle
    // count at 2; self-assignment changes nothing.
    first = second;
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(first.geometry().x1, 1);
    first = *&first;
    EXPECT_EQ(first.use_count(), 2);

    skinner::Picture empty;
    // Copying an empty handle counts no use and leaves the other handles alone.
    skinner::Picture empty_copy(empty);
    EXPECT_TRUE(empty_copy.empty());
    EXPECT_EQ(empty_copy.use_count(), 0);
    EXPECT_EQ(first.use_count(), 2);

    second.release();
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(skinner::PictureRep::live_count(), before + 2);
    // Assigning the empty handle drops first's use, the last one of the scale-1 entry, so that rep
    // is freed; the doubled one lives on until the scope ends.
    first = empty;
    EXPECT_EQ(skinner::PictureRep::live_count(), before + 1);
  }
  EXPECT_EQ(skinner::PictureRep::live_count(), before);
  // With every handle gone the cache went too; a new handle makes it anew.
  skinner::Picture again(u"\\Skins\\a.skin", u"bg", 0);
  EXPECT_TRUE(again.loaded());
  EXPECT_EQ(again.use_count(), 1);
}

TEST(PictureCacheTest, a_picture_from_a_plain_file_is_found_beside_it_by_its_base_name) {
  Device device;
  device.write("\\Skins\\Night\\preview.bmp", [] {
    const std::string bmp = solid_bmp(5, 4, kGreen);
    return Bytes(bmp.begin(), bmp.end());
  }());
  const skinner::Picture preview = skinner::Picture::from_file(u"\\Skins\\Night\\preview.bmp", 0, 1);
  ASSERT_TRUE(preview.loaded());
  // A picture from a plain file is keyed by its folder joined with fun, and by its base name
  // without the extension.
  EXPECT_EQ(preview.rep()->key().archive, u"\\Skins\\Night\\fun");
  EXPECT_EQ(preview.rep()->key().name, u"preview");
  EXPECT_EQ(preview.get_size(), (liba::Point{5, 4}));
  EXPECT_FALSE(skinner::Picture::from_file(u"\\Skins\\Night\\none.bmp", 0, 1).loaded());
}

TEST(PictureCacheTest, an_unloaded_picture_draws_nothing_and_is_opaque_inside) {
  Device device;
  const skinner::Picture missing(u"\\Skins\\a.skin", u"none", 0);
  EXPECT_FALSE(missing.loaded());
  Target target(4, 4, 32);
  target.fill(kBlack);
  skinner::Canvas canvas(target.dc(), {0, 0}, {4, 4});
  missing.draw(canvas, {0, 0}, {4, 4});
  EXPECT_EQ(target.at(1, 1), kBlack);
  skinner::Picture sized = missing;
  sized.set_inner_bottom_right({4, 4});
  sized.set_outer_bottom_right({4, 4});
  // With the geometry set to 4 x 4, an unloaded picture is opaque inside; (4,1) lies just past the
  // 4-wide area and counts as transparent.
  EXPECT_FALSE(sized.is_transparent_at({0, 0}, {4, 4}, {1, 1}));
  EXPECT_TRUE(sized.is_transparent_at({0, 0}, {4, 4}, {4, 1}));
}

TEST(CanvasTest, clips_nest_as_intersections_and_an_empty_one_draws_nothing_until_popped) {
  Device device;
  Target target(10, 10, 32);
  target.fill(kBlack);
  skinner::Canvas canvas(target.dc(), {0, 0}, {10, 10});
  const skinner::Color red{0xFF, 0, 0, 0xFF};
  auto clip = [&] {
    const RECT r = canvas.clip();
    return std::vector<int>{r.left, r.top, r.right, r.bottom};
  };
  // (20,20) lies outside the 10 x 10 canvas, so the intersection is empty, reported as a zero-size
  // rectangle at (20,20).
  canvas.push_clip({20, 20}, {5, 5});
  EXPECT_EQ(clip(), (std::vector<int>{20, 20, 20, 20}));
  canvas.fill_rect({0, 0}, {10, 10}, red);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(target.at(x, y), kBlack);
  // A clip pushed onto an empty one stays empty, because each clip is intersected with the one
  // below.
  canvas.push_clip({0, 0}, {10, 10});
  EXPECT_EQ(clip(), (std::vector<int>{20, 20, 20, 20}));
  canvas.pop_clip();
  canvas.pop_clip();
  EXPECT_EQ(clip(), (std::vector<int>{0, 0, 10, 10}));
  canvas.push_clip({5, 5}, {10, 10});
  // Clips are given in canvas coordinates: (2,2)-(7,7) meets (5,5)-(10,10) in (5,5)-(7,7), two by
  // two, so four pixels turn red.
  canvas.push_clip({2, 2}, {5, 5});
  EXPECT_EQ(clip(), (std::vector<int>{5, 5, 7, 7}));
  canvas.fill_rect({0, 0}, {10, 10}, red);
  int red_pixels = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) red_pixels += target.at(x, y) == kRed;
  EXPECT_EQ(red_pixels, 4);
  EXPECT_EQ(target.at(5, 5), kRed);
  EXPECT_EQ(target.at(6, 6), kRed);
}

TEST(NinePartTest, borders_shrink_to_the_destination_the_far_one_first) {
  struct Case {
    int near, far, length;
    int drawn_near, drawn_far;
  };
  // The overflow is cut evenly from both borders, with the odd pixel taken from the far one, and a
  // border that would go below zero gives its share to the other. Example: 8 and 6 into 9 overflow
  // by 5, so far loses 3 and near 2, giving 6 and 3; 2 and 10 into 4 give 0 and 4.
  const std::vector<Case> cases = {
      {8, 6, 10, 6, 4}, {8, 6, 9, 6, 3}, {2, 10, 4, 0, 4}, {10, 2, 4, 4, 0},
      {3, 3, 10, 3, 3}, {5, 5, 0, 0, 0}, {8, 6, 14, 8, 6}, {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.near) + " " + std::to_string(c.far) + " into " + std::to_string(c.length));
    const skinner::Borders borders = skinner::shrink_borders(c.near, c.far, c.length);
    EXPECT_EQ(borders.near, c.drawn_near);
    EXPECT_EQ(borders.far, c.drawn_far);
  }
}

// Source columns: borders 0-1 and 5-6, middle a b c at 2, 3, 4; 11 destination pixels
// leave a middle of 7.
TEST(NinePartTest, destination_points_map_to_the_source_as_drawing_copies_them) {
  auto mapped = [](int mode, int length) {
    std::vector<int> columns;
    for (int offset = -1; offset <= length; ++offset)
      columns.push_back(skinner::map_to_source(offset, length, 0, 2, 5, 7, mode).value_or(-1));
    return columns;
  };
  // The middle tiles 2, 3, 4 across seven pixels and stretches them as three, two and two; offsets
  // before the start or past the end map to nothing.
  EXPECT_EQ(mapped(skinner::kMiddleTile, 11), (std::vector<int>{-1, 0, 1, 2, 3, 4, 2, 3, 4, 2, 5, 6, -1}));
  EXPECT_EQ(mapped(skinner::kMiddleStretch, 11), (std::vector<int>{-1, 0, 1, 2, 2, 2, 3, 3, 4, 4, 5, 6, -1}));
  // Shrunk borders: the far border is read from its start.
  EXPECT_EQ(mapped(skinner::kMiddleTile, 3), (std::vector<int>{-1, 0, 1, 5, -1}));
  // With an empty source middle (columns 2 to 2), a middle offset maps to the middle's start, 2.
  EXPECT_EQ(skinner::map_to_source(3, 6, 0, 2, 2, 4, skinner::kMiddleTile), 2);
}

TEST(HDCSelectorTest, a_null_bitmap_gives_no_context_and_a_bitmap_in_use_elsewhere_is_fatal) {
  Device device;
  const skinner::HDCSelector none(nullptr, nullptr);
  // A null bitmap gives a selector that tests false.
  EXPECT_FALSE(none);
  Target target(2, 2, 32);
  HBITMAP in_use = target.bitmap();
  skin_test::FastDeathTests fast;
  // The target's bitmap is already selected into its own DC, so selecting it again fails and the
  // process exits with code 3 after printing the error.
  EXPECT_EXIT(skinner::HDCSelector(nullptr, in_use), ::testing::ExitedWithCode(3),
              skin_test::literally("Vadav: HDCSelector::HDCSelector @ Failed to select bitmap into context\n"));
}

}  // namespace
