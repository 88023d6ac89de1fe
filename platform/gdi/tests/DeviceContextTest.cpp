/*
 * Checks DIB section layout and refusals, FillRect and Polyline pixel coverage, ownership of
 * selected GDI objects, and the screen DC that each device profile provides. Each test builds a
 * Device, sometimes from a preset or a config string, then calls the GDI functions and compares
 * raw pixels, return values or GetLastError. The marked helper turns a bitmap into the set of
 * points holding one raw value, so the drawing tests compare exact pixel sets. The object tests
 * rely on a selected bitmap, brush or font staying tied to its DC until it is selected out or the
 * DC is deleted.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/gdi/tests/GdiTestSupport.h"

namespace {

using namespace gdi_test;

TEST(Dib, storage_is_laid_out_as_on_the_device) {
  Device device;
  struct Case {
    Format format;
    int width;
    int stride;
    std::uint32_t white;
  };
  // The strides show rows padded to 4 bytes. For example, 9 one-bit pixels need 2 bytes and take
  // 4, 9 four-bit pixels need 5 and take 8, and 3 24-bit pixels need 9 and take 12.
  const Case cases[] = {
      {Format::Index1, 9, 4, 1},        {Format::Index4, 9, 8, 1},      {Format::Index8, 5, 8, 1},
      {Format::Rgb555, 3, 8, 0x7FFF},   {Format::Rgb565, 3, 8, 0xFFFF}, {Format::Rgb24, 3, 12, 0xFFFFFF},
      {Format::Rgb32, 3, 12, 0xFFFFFF},
  };
  for (const Case& c : cases)
    for (bool top_down : {true, false}) {
      SCOPED_TRACE(std::string(name_of(c.format)) + (top_down ? " top-down" : " bottom-up"));
      Dib dib(c.width, 3, c.format, top_down, {black, white});
      ASSERT_TRUE(dib.bitmap());
      BITMAP info{};
      ASSERT_EQ(GetObjectW(dib.bitmap(), sizeof info, &info), static_cast<int>(sizeof info));
      EXPECT_EQ(info.bmWidth, c.width);
      EXPECT_EQ(info.bmHeight, 3);
      EXPECT_EQ(info.bmWidthBytes, c.stride);
      EXPECT_EQ(info.bmBitsPixel, bits_of(c.format));
      EXPECT_EQ(info.bmBits, dib.bits());

      MemoryDc dc(dib.bitmap());
      HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
      // Filling only the last pixel of the first row shows where that row lies in storage and that
      // the fill stays within it.
      RECT last_of_first_row{c.width - 1, 0, c.width, 1};
      FillRect(dc, &last_of_first_row, brush);
      DeleteObject(brush);
      // The first row lies at the start of the storage only when top-down.
      int first_row_at = top_down ? 0 : 2 * c.stride;
      // With a height of 3, a bottom-up first row starts two strides in.
      std::vector<std::uint8_t> storage(dib.bits(), dib.bits() + 3 * c.stride);
      EXPECT_EQ(dib.get(c.width - 1, 0), c.white);
      for (int i = 0; i < 3 * c.stride; ++i) {
        bool other_row = i < first_row_at || i >= first_row_at + c.stride;
        ASSERT_TRUE(!other_row || storage[static_cast<std::size_t>(i)] == 0) << i;
      }
    }
}

TEST(Dib, refuses_what_it_cannot_draw) {
  Device device;
  struct Case {
    const char* name;
    WORD bits;
    DWORD compression;
    std::uint32_t masks[3];
    LONG width;
    LONG height;
  };
  const Case cases[] = {
      {"2 bits", 2, BI_RGB, {}, 4, 4},
      {"run-length", 8, 1, {}, 4, 4},
      {"16-bit with other masks", 16, BI_BITFIELDS, {0x001F, 0x07E0, 0xF800}, 4, 4},
      {"24-bit bit-fields", 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, 4, 4},
      {"zero width", 32, BI_RGB, {}, 0, 4},
      {"zero height", 32, BI_RGB, {}, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 16 bytes after the header hold the three DWORD masks.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 16, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *header = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
    std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), c.masks, sizeof c.masks);
    // The bits pointer starts non-null so a refusal can be seen writing null into it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0),
              nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

// Comparing as a set ignores drawing order, and a single stray pixel anywhere fails the check.
std::set<std::pair<int, int>> marked(const Dib& dib, int width, int height, std::uint32_t value) {
  std::set<std::pair<int, int>> points;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (dib.get(x, y) == value) points.insert({x, y});
  return points;
}

TEST(Drawing, fill_rect_covers_top_left_to_bottom_right_exclusive) {
  Device device;
  struct Case {
    RECT rect;
    std::vector<RECT> clips;
    RECT filled;
  };
  // The cases are a plain fill, a rectangle reaching above and left of the bitmap that is cut to
  // it, a fill cut by a clip, and a reversed rectangle that fills nothing yet returns TRUE.
  const Case cases[] = {
      {{1, 2, 4, 5}, {}, {1, 2, 4, 5}},
      {{-3, -3, 2, 1}, {}, {0, 0, 2, 1}},
      {{1, 1, 7, 5}, {{3, 0, 9, 3}}, {3, 1, 7, 3}},
      {{4, 4, 2, 2}, {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Dib dib(8, 6, Format::Rgb32);
    MemoryDc dc(dib.bitmap());
    for (const RECT& clip : c.clips) IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_TRUE(FillRect(dc, &c.rect, brush));
    DeleteObject(brush);
    std::set<std::pair<int, int>> expected;
    for (int y = c.filled.top; y < c.filled.bottom; ++y)
      for (int x = c.filled.left; x < c.filled.right; ++x) expected.insert({x, y});
    EXPECT_EQ(marked(dib, 8, 6, red), expected);
  }
}

TEST(Drawing, polyline_draws_every_point_but_the_last) {
  Device device;
  struct Case {
    std::vector<POINT> points;
    std::vector<RECT> clips;
    std::set<std::pair<int, int>> drawn;
  };
  // Each segment leaves out its end point unless the next segment starts there, so the two-segment
  // case draws (3,0) but not (3,2). A line drawn upward includes y 4 and leaves out y 1.
  const Case cases[] = {
      {{{0, 0}, {3, 0}}, {}, {{0, 0}, {1, 0}, {2, 0}}},
      {{{1, 1}, {1, 4}}, {}, {{1, 1}, {1, 2}, {1, 3}}},
      {{{1, 4}, {1, 1}}, {}, {{1, 4}, {1, 3}, {1, 2}}},
      {{{0, 0}, {3, 0}, {3, 2}}, {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}},
      {{{0, 0}, {3, 3}}, {}, {{0, 0}, {1, 1}, {2, 2}}},
      {{{0, 0}, {6, 0}}, {{2, 0, 4, 1}}, {{2, 0}, {3, 0}}},
      {{{-2, 1}, {2, 1}}, {}, {{0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    Dib dib(8, 6, Format::Rgb565);
    MemoryDc dc(dib.bitmap());
    for (const RECT& clip : c.clips) IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_TRUE(Polyline(dc, c.points.data(), static_cast<int>(c.points.size())));
    SelectObject(dc, old);
    DeleteObject(pen);
    EXPECT_EQ(marked(dib, 8, 6, 0x001F), c.drawn);
  }
  // Pens wider than 1, or with a style other than PS_SOLID, are refused.
  EXPECT_EQ(CreatePen(PS_SOLID, 2, 0), nullptr);
  EXPECT_EQ(CreatePen(1, 1, 0), nullptr);
}

TEST(Objects, a_bitmap_lives_in_one_memory_dc_at_a_time) {
  Device device;
  Dib dib(2, 2, Format::Rgb32);
  HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
  HGDIOBJ default_bitmap = SelectObject(first, dib.bitmap());
  ASSERT_NE(default_bitmap, nullptr);
  // The bitmap is held by the first DC, so the second gets null.
  EXPECT_EQ(SelectObject(second, dib.bitmap()), nullptr);
  EXPECT_EQ(SelectObject(first, dib.bitmap()), dib.bitmap());  // already there
  // Selecting the default back returns the DIB and frees it for the second DC.
  EXPECT_EQ(SelectObject(first, default_bitmap), dib.bitmap());
  HGDIOBJ second_default = SelectObject(second, dib.bitmap());
  EXPECT_NE(second_default, nullptr);

  HDC screen = GetDC(nullptr);
  EXPECT_EQ(SelectObject(screen, default_bitmap), nullptr);  // no bitmaps in a screen DC
  ReleaseDC(nullptr, screen);
  SelectObject(second, second_default);
  DeleteDC(first);
  DeleteDC(second);
}

TEST(Objects, delete_object_refuses_what_is_selected) {
  Device device;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  LOGFONTW logfont{-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma"};
  HFONT font = CreateFontIndirectW(&logfont);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  HGDIOBJ old_font = SelectObject(dc, font);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font)})
    EXPECT_FALSE(DeleteObject(object));
  EXPECT_FALSE(DeleteObject(dc));  // a DC is not an object DeleteObject takes
  EXPECT_EQ(SelectObject(dc, old_brush), brush);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Deleting the DC lets go of what it held.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(old_bitmap));  // stock objects stay
  EXPECT_TRUE(DeleteObject(old_font));
  HDC again = CreateCompatibleDC(nullptr);
  // A new DC's default bitmap is the same stock object, still usable after DeleteObject.
  EXPECT_EQ(SelectObject(again, old_bitmap), old_bitmap);
  DeleteDC(again);
}

TEST(Objects, bad_handles_and_wrong_releases_fail) {
  Device device;
  HGDIOBJ bogus = reinterpret_cast<HGDIOBJ>(0x4321);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(dc, bogus), nullptr);
  EXPECT_EQ(SelectObject(static_cast<HDC>(bogus), dc), nullptr);
  EXPECT_EQ(CreateCompatibleDC(static_cast<HDC>(bogus)), nullptr);
  EXPECT_EQ(GetDeviceCaps(static_cast<HDC>(bogus), HORZRES), 0);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);  // memory DCs are deleted, not released
  HDC screen = GetDC(nullptr);
  EXPECT_FALSE(DeleteDC(screen));
  // A screen DC releases once; a second release answers 0.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(Objects, compatible_bitmaps_take_the_format_of_what_the_dc_draws_on) {
  Device device;
  auto bits_of_bitmap = [](HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    return std::make_pair(info.bmBitsPixel, info.bmWidth);
  };
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // A screen DC gives 16-bit bitmaps, while a fresh memory DC, which holds its default bitmap,
  // gives 1-bit ones.
  EXPECT_EQ(bits_of_bitmap(CreateCompatibleBitmap(screen, 5, 5)), std::make_pair(WORD{16}, LONG{5}));
  EXPECT_EQ(bits_of_bitmap(CreateCompatibleBitmap(memory, 5, 5)), std::make_pair(WORD{1}, LONG{5}));
  // A zero width yields a 1 × 1 monochrome bitmap rather than failing.
  EXPECT_EQ(bits_of_bitmap(CreateCompatibleBitmap(screen, 0, 5)), std::make_pair(WORD{1}, LONG{1}));
  {
    Dib dib(3, 3, Format::Rgb24);
    HGDIOBJ old = SelectObject(memory, dib.bitmap());
    // Once a 24-bit DIB is selected, compatible bitmaps follow its depth.
    EXPECT_EQ(bits_of_bitmap(CreateCompatibleBitmap(memory, 5, 5)), std::make_pair(WORD{24}, LONG{5}));
    SelectObject(memory, old);
  }
  BITMAP info{};
  HBITMAP plain = CreateCompatibleBitmap(screen, 3, 2);
  // A null buffer asks for the size needed, and a buffer too small for a BITMAP gets 0.
  EXPECT_EQ(GetObjectW(plain, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(GetObjectW(plain, 4, &info), 0);
  GetObjectW(plain, sizeof info, &info);
  EXPECT_EQ(info.bmBits, nullptr);
  EXPECT_EQ(info.bmWidthBytes, 6);  // device bitmaps: rows padded to 2 bytes
  DeleteObject(plain);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST(Screen, get_dc_null_draws_on_the_profile_sized_screen) {
  struct Case {
    const char* preset;
    int width;
    int height;
    int dpi;
  };
  const Case cases[] = {
      {"pocketpc-240x320", 240, 320, 96},
      {"pocketpc-480x640", 480, 640, 192},
      {"smartphone-176x220", 176, 220, 96},
      {"smartphone-240x320", 240, 320, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    Device device({}, c.preset);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), c.width);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), c.height);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), c.dpi);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), c.dpi);
    HDC memory = CreateCompatibleDC(screen);
    // A memory DC made from the screen reports 16 bits even though its own default bitmap is
    // 1-bit.
    EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 16);
    DeleteDC(memory);

    // What one screen DC draws, another reads, down to the last pixel.
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
    // The rectangle runs 5 pixels past the corner, so only the last screen pixel is inside it.
    RECT corner{c.width - 1, c.height - 1, c.width + 5, c.height + 5};
    FillRect(screen, &corner, brush);
    DeleteObject(brush);
    HDC other = GetDC(nullptr);
    EXPECT_EQ(GetPixel(other, c.width - 1, c.height - 1), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(other, c.width, c.height - 1), CLR_INVALID);
    Dib copy(2, 2, Format::Rgb32);
    MemoryDc copy_dc(copy.bitmap());
    // Copies the 2 × 2 screen corner; only its bottom-right pixel was filled, and the rest reads
    // black.
    BitBlt(copy_dc, 0, 0, 2, 2, other, c.width - 2, c.height - 2, SRCCOPY);
    EXPECT_EQ(copy.get(1, 1), yellow);
    EXPECT_EQ(copy.get(0, 0), black);
    ReleaseDC(nullptr, other);
    ReleaseDC(nullptr, screen);
  }
  // A window handle that names no window gives no DC.
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x99)), nullptr);
}

TEST(Screen, a_32_bit_profile_gives_a_32_bit_screen) {
  // The config string sets the screen depth, which compatible bitmaps then follow.
  Device device("screen_bits = 32");
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

}  // namespace
