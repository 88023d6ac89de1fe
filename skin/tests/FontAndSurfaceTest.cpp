// GDI fonts of skin fonts and their cache; 32-bit surfaces, their blend arithmetic and the
// alpha rendering of pictures; the skin cursors.
#include <gtest/gtest.h>

#include <cstring>

#include "base/tests/ZipFiles.h"
#include "skin/Cursor.h"
#include "skin/Font.h"
#include "skin/Picture.h"
#include "skin/Surface32.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

using skin_test::Device;
using skin_test::Target;

// The height is -(size x scale x 96 / 72), with the fraction dropped. 12 at scale 1 gives -16,
// scale 2 gives -32, 10 gives 13.3, so -13, and 9 at scale 2 gives -24.
TEST(FontRepTest, the_height_follows_96_dots_per_inch_and_the_face_is_cut_to_31_units) {
  Device device;
  struct Case {
    skinner::FontDescription description;
    LONG height;
    LONG weight;
  };
  const std::vector<Case> cases = {
      {{12, 1, 0, 0, 0, u"Tahoma"}, -16, FW_NORMAL},
      {{12, 2, 1, 0, 0, u"Tahoma"}, -32, FW_BOLD},
      {{10, 1, 0, 1, 1, u"Tahoma"}, -13, FW_NORMAL},
      {{9, 2, 0, 0, 0, u"Tahoma"}, -24, FW_NORMAL},
  };
  for (const Case& c : cases) {
    // The trace shows size and scale together, for example 122 for size 12 at scale 2.
    SCOPED_TRACE(c.description.size * 10 + c.description.scale);
    const skinner::FontRep rep(c.description);
    EXPECT_TRUE(rep.font());
    EXPECT_EQ(rep.log_font().lfHeight, c.height);
    EXPECT_EQ(rep.log_font().lfWeight, c.weight);
    EXPECT_EQ(rep.log_font().lfItalic, c.description.italic);
    EXPECT_EQ(rep.log_font().lfUnderline, c.description.underline);
    EXPECT_EQ(rep.log_font().lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(std::u16string(rep.log_font().lfFaceName), u"Tahoma");
  }
  // A face of 40 characters is cut to 31, which leaves room for the terminator in LOGFONT's
  // 32-character face field.
  const skinner::FontRep long_face({12, 1, 0, 0, 0, std::u16string(40, u'F')});
  EXPECT_EQ(std::u16string(long_face.log_font().lfFaceName), std::u16string(31, u'F'));

  // With logging on, the log line shows the 96 dots per inch that the height was computed from.
  device.set_log(true);
  const skinner::FontRep logged({12, 1, 0, 0, 0, u"Tahoma"});
  EXPECT_NE(device.log_text().find("dpiy=96 log_font.lfHeight=-16\n"), std::string::npos) << device.log_text();
}

TEST(FontCacheTest, equal_descriptions_share_one_font_and_the_last_handle_frees_it) {
  Device device;
  // Other fonts may already be alive, so the counts below are relative to this one.
  const int before = skinner::FontRep::live_count();
  {
    const skinner::Font standard;
    const skinner::Font same({12, 1, 0, 0, 0, u"Tahoma"});
    // A default Font equals Tahoma 12 at scale 1 and shares its rep.
    EXPECT_EQ(standard.gdi_font(), same.gdi_font());
    EXPECT_EQ(same.use_count(), 2);
    EXPECT_EQ(skinner::FontRep::live_count(), before + 1);
    const skinner::Font underlined({12, 1, 0, 0, 1, u"Tahoma"});
    EXPECT_NE(underlined.gdi_font(), standard.gdi_font());
    EXPECT_EQ(skinner::FontRep::live_count(), before + 2);
    skinner::Font copy = underlined;
    EXPECT_EQ(underlined.use_count(), 2);
    // Reassigning the copy moves its use from underlined to standard.
    copy = standard;
    EXPECT_EQ(underlined.use_count(), 1);
    EXPECT_EQ(standard.use_count(), 3);
    // After release the copy is empty and holds no GDI font.
    copy.release();
    EXPECT_TRUE(copy.empty());
    EXPECT_FALSE(copy.gdi_font());
    EXPECT_EQ(standard.use_count(), 2);
  }
  // Once every handle is gone, both reps created in the scope are freed.
  EXPECT_EQ(skinner::FontRep::live_count(), before);
}

// dst + floor((src - dst) x a / 256) for each colour channel.
std::uint32_t expected_blend(std::uint32_t dst, std::uint32_t src) {
  // The destination's top byte is kept, and only the three colour channels change.
  const int a = static_cast<int>(src >> 24);
  std::uint32_t out = dst & 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((dst >> shift) & 0xFF);
    const int s = static_cast<int>((src >> shift) & 0xFF);
    const int difference = (s - d) * a;
    // C++ integer division truncates toward zero, so a negative difference is rounded down
    // separately. For example -255 x 128 = -32640 gives -(32640 + 255) / 256 = -128.
    const int step = difference >= 0 ? difference / 256 : -((-difference + 255) / 256);
    out |= static_cast<std::uint32_t>(d + step) << shift;
  }
  return out;
}

TEST(Surface32Test, blending_moves_each_channel_by_the_alpha_in_256ths_rounded_down) {
  Device device;
  struct Case {
    std::uint32_t dst, src, blended;
  };
  const std::vector<Case> cases = {
      {0xFF123456, 0x00FFFFFF, 0xFF123456},  // alpha 0: unchanged
      {0xFF000000, 0xFFFFFFFF, 0xFFFEFEFE},  // alpha 255: one short of a large step up
      {0xFFFFFFFF, 0xFF000000, 0xFF000000},  // and none short of a large step down
      {0xFF000000, 0x80FF00FF, 0xFF7F007F},  // alpha 128
      {0xFF00FF00, 0x80FF0000, 0xFF7F7F00}, {0xFF102030, 0x40E0D0C0, 0xFF444C54},
      {0xFF0000FF, 0x80FF0000, 0xFF7F007F},  // blue falls while red rises
  };
  // The helper is checked first against the hand-worked table.
  for (const Case& c : cases) EXPECT_EQ(expected_blend(c.dst, c.src), c.blended) << std::hex << c.dst << " " << c.src;

  // The same cases through two surfaces, one pixel each, and a table of every alpha level.
  Target canvas_target(1, 1, 32);
  skinner::Canvas canvas(canvas_target.dc(), {0, 0}, {1, 1});
  // Both surfaces are 256 x 1, so one row can hold every alpha level. Only their pixels are used,
  // and blend combines them in place.
  skinner::Surface32 under = skinner::Surface32::capture(canvas, {0, 0}, {256, 1});
  skinner::Surface32 over = skinner::Surface32::capture(canvas, {0, 0}, {256, 1});
  ASSERT_TRUE(under.valid() && over.valid());
  for (const Case& c : cases) {
    under.row(0)[0] = c.dst;
    over.row(0)[0] = c.src;
    under.blend(over);
    EXPECT_EQ(under.row(0)[0], c.blended);
  }
  // Column a gets source alpha a over a fixed destination.
  for (std::uint32_t a = 0; a < 256; ++a) {
    under.row(0)[a] = 0xFF3080C0;
    over.row(0)[a] = a << 24 | 0xC08030;
  }
  under.blend(over);
  for (std::uint32_t a = 0; a < 256; ++a)
    ASSERT_EQ(under.row(0)[a], expected_blend(0xFF3080C0, a << 24 | 0xC08030)) << a;
}

TEST(Surface32Test, capture_makes_every_pixel_opaque_and_blit_puts_the_surface_back) {
  Device device;
  Target target(4, 3, 32);
  target.fill(0x102030);
  skinner::Canvas canvas(target.dc(), {0, 0}, {4, 3});
  // The surface covers target pixels (1, 1) to (3, 2).
  skinner::Surface32 surface = skinner::Surface32::capture(canvas, {1, 1}, {3, 2});
  ASSERT_EQ(surface.width(), 3);
  ASSERT_EQ(surface.height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(surface.row(y)[x], 0xFF102030u);
  surface.row(1)[2] = 0xFFFF0000u;
  // The surface is put back at (0, 0). Its changed pixel (2, 1) lands on target (2, 1), and (3, 2)
  // lies outside it and keeps its fill.
  surface.blit(canvas, {0, 0});
  EXPECT_EQ(target.at(2, 1), 0xFF0000u);
  EXPECT_EQ(target.at(3, 2), 0x102030u);
  // After release the surface is invalid and reports a width of 0.
  surface.release();
  EXPECT_FALSE(surface.valid());
  EXPECT_EQ(surface.width(), 0);
}

TEST(Surface32Test, a_picture_renders_with_its_alpha_into_a_power_of_two_surface_zero_outside) {
  Device device;
  const skin_test::fs::path art = device.host("\\Art");
  // Red at alpha 0x40 with a blue middle column at 0xC0, and an opaque green picture.
  skin_test::write_png(art / "glow.png", 3, 2, [](int x, int) {
    return x == 1 ? skin_test::rgba(0x0000FF, 0xC0) : skin_test::rgba(0xFF0000, 0x40);
  });
  skin_test::write_png(art / "flat.png", 2, 2, [](int, int) { return skin_test::rgba(0x00FF00); });
  device.write("\\Skins\\a.skin", skin_test::archive_of(skin_test::compile(
                                      R"(<skin><pictures><picture name="glow" file="glow.png"/>
                                         <picture name="flat" file="flat.png"/></pictures><form name="F"/></skin>)",
                                      art)));
  skinner::Picture glow(u"\\Skins\\a.skin", u"glow", skinner::kMiddleStretch);
  ASSERT_TRUE(glow.rep()->has_alpha());
  // Insets of one column on each side make the blue column the middle. Stretched to 100 wide,
  // columns 0 and 99 stay red at 0x40, and columns 1 to 98 are blue at 0xC0.
  glow.set_inner_top_left({1, 0});
  glow.set_inner_bottom_right({2, 2});
  const skinner::Surface32 surface = skinner::Surface32::from_picture(glow, {100, 60}, true);
  // With true, 100 x 60 is rounded up to the powers of two 128 x 64. Pixels outside the picture
  // are 0, alpha included.
  ASSERT_EQ(surface.width(), 128);
  ASSERT_EQ(surface.height(), 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) {
      std::uint32_t expected = 0;
      if (x < 100 && y < 60) expected = x == 0 || x == 99 ? 0x40FF0000u : 0xC00000FFu;
      ASSERT_EQ(surface.row(y)[x], expected) << x << "," << y;
    }
  // With false, the surface has exactly the requested size.
  const skinner::Surface32 exact = skinner::Surface32::from_picture(glow, {5, 2}, false);
  EXPECT_EQ(exact.width(), 5);

  skinner::Picture flat(u"\\Skins\\a.skin", u"flat", 0);
  const skinner::Surface32 opaque = skinner::Surface32::from_picture(flat, {3, 3}, true);
  // An opaque picture drawn 3 x 3 also gets a power-of-two surface, 4 x 4. Its pixels carry alpha
  // 0xFF, and the column and row beyond the picture are 0.
  ASSERT_EQ(opaque.width(), 4);
  EXPECT_EQ(opaque.row(0)[0], 0xFF00FF00u);
  EXPECT_EQ(opaque.row(2)[2], 0xFF00FF00u);
  EXPECT_EQ(opaque.row(3)[3], 0u);
  EXPECT_EQ(opaque.row(0)[3], 0u);
}

// An alpha picture blended straight into a canvas's pixels leaves every byte as capturing
// the area through the DC, blending and copying back does: 565 and 32-bit canvases under
// varied pixels (top bytes too), the picture partly off the bitmap, under clips that cut it,
// an empty clip and none at all.
TEST(Surface32Test, blending_into_a_canvas_s_pixels_equals_blending_through_its_dc) {
  Device device;
  const skin_test::fs::path art = device.host("\\Art");
  // Every alpha level once, over colours that differ in every channel.
  skin_test::write_png(art / "shade.png", 16, 16, [](int x, int y) {
    // The 16 x 16 pixels hold each alpha level from 0 to 255 once.
    const auto level = static_cast<std::uint32_t>(y * 16 + x);
    return skin_test::rgba((level * 0x9E3779B1u) >> 8 & 0xFFFFFF, static_cast<std::uint8_t>(level));
  });
  device.write(
      "\\Skins\\a.skin",
      skin_test::archive_of(skin_test::compile(
          R"(<skin><pictures><picture name="shade" file="shade.png"/></pictures><form name="F"/></skin>)", art)));
  skinner::Picture shade(u"\\Skins\\a.skin", u"shade", skinner::kMiddleStretch);
  ASSERT_TRUE(shade.rep()->has_alpha());
  shade.set_inner_top_left({3, 2});
  shade.set_inner_bottom_right({13, 14});

  struct Place {
    liba::Point position;
    liba::Point size;
  };
  // The places are: inside the bitmap, partly off its top-left, partly off its bottom-right, and
  // covering all 30 x 20.
  const Place places[] = {{{3, 2}, {16, 16}}, {{-5, -3}, {27, 19}}, {{25, 15}, {12, 10}}, {{0, 0}, {30, 20}}};
  enum class Clip { Whole, Cut, Empty, None };
  for (int bits : {16, 32})
    for (const Place& place : places)
      for (Clip clip : {Clip::Whole, Clip::Cut, Clip::Empty, Clip::None}) {
        SCOPED_TRACE(std::to_string(bits) + " bits at " + std::to_string(place.position.x) + "," +
                     std::to_string(place.position.y) + " clip " + std::to_string(static_cast<int>(clip)));
        Target through_dc(30, 20, bits);
        Target direct(30, 20, bits);
        const skinner::CanvasPixels pixels = skinner::canvas_pixels(direct.bitmap());
        ASSERT_TRUE(pixels.bits);
        const std::size_t bytes = static_cast<std::size_t>(pixels.stride) * 20;
        const skinner::CanvasPixels reference = skinner::canvas_pixels(through_dc.bitmap());
        // A byte pattern fills every byte, including top bytes and row padding. It is copied to
        // the reference so both bitmaps start equal.
        for (std::size_t i = 0; i < bytes; ++i) pixels.bits[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
        std::memcpy(reference.bits, pixels.bits, bytes);
        // The canvas is taken by value. Cut clips inside the bitmap, Empty clips entirely beyond
        // its 30-pixel width, and None pops the canvas's own clip.
        auto draw = [&](skinner::Canvas canvas) {
          if (clip == Clip::Cut) canvas.push_clip({6, 4}, {15, 9});
          if (clip == Clip::Empty) canvas.push_clip({40, 4}, {5, 5});
          if (clip == Clip::None) canvas.pop_clip();
          shade.draw(canvas, place.position, place.size);
        };
        // The first canvas is given only the DC. The second is also given the bitmap's pixels and
        // must produce the same bytes.
        draw(skinner::Canvas(through_dc.dc(), {0, 0}, {30, 20}));
        draw(skinner::Canvas(direct.dc(), pixels, {0, 0}, {30, 20}));
        // The whole buffer is compared, stride padding included.
        ASSERT_EQ(std::memcmp(reference.bits, pixels.bits, bytes), 0);
      }
}

TEST(CursorTest, upper_case_names_of_the_table_give_their_system_cursor) {
  Device device;
  // Each name is paired with the value its handle must equal as an integer. Lower case, empty,
  // unlisted and trailing-space names give a null handle.
  const std::vector<std::pair<std::u16string, std::uintptr_t>> cases = {
      {u"ARROW", 32512},    {u"IBEAM", 32513},  {u"WAIT", 32514},        {u"SIZENWSE", 32642},
      {u"SIZENESW", 32643}, {u"SIZEWE", 32644}, {u"SIZENS", 32645},      {u"SIZEALL", 32646},
      {u"NO", 32648},       {u"HAND", 32649},   {u"APPSTARTING", 32650}, {u"HELP", 32651},
      {u"hand", 0},         {u"", 0},           {u"CROSS", 0},           {u"HAND ", 0},
  };
  for (const auto& [name, id] : cases)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(skinner::Cursor::parse(name).handle()), id)
        << std::string(name.begin(), name.end());

  const skinner::Cursor hand = skinner::Cursor::parse(u"HAND");
  const skinner::Cursor copy = hand;
  // Applying a copy sets the hand cursor, just as applying the original would.
  copy.apply();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  // A default Cursor applies the arrow.
  skinner::Cursor().apply();
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace
