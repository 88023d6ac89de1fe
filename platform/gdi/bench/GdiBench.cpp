// A full-screen BitBlt SRCCOPY between two 565 DIB sections, at 240 x 320 and at 480 x 640,
// next to a memcpy of the same bytes (the blit should cost at most twice the copy), and
// DrawTextW of one line in DejaVu Sans at 9 points onto a 240 x 320 bitmap.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/testing/support/TempDevice.h"
#include "win32/win32.h"

namespace {

// Builds a top-down 16-bit DIB section with 565 masks; the negative height puts the first row
// first. At widths of 240 and 480 a row is exactly width × 2 bytes, so the byte counts below
// match.
HBITMAP make_565(int width, int height, void** bits) {
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{{sizeof(BITMAPINFOHEADER), width, -height, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0}, {0xF800, 0x07E0, 0x001F}};
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

// Each benchmark this is applied to runs once per named size pair.
void screen_sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"width", "height"});
  bench->Args({240, 320});
  bench->Args({480, 640});
}

// A plain copy of the same bytes gives the baseline throughput for the blit.
void memcpy_full_screen(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<std::uint8_t> from(width * height * 2, 0x5A), to(width * height * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    // DoNotOptimize and ClobberMemory keep the compiler from dropping a copy whose result is never
    // read.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 2);
}
BENCHMARK(memcpy_full_screen)->Apply(screen_sizes);

void bitblt_full_screen_565(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  // The GDI calls below need the TempDevice alive for the whole benchmark.
  platform::testing::TempDevice device;
  void* source_bits = nullptr;
  void* target_bits = nullptr;
  HBITMAP source = make_565(width, height, &source_bits), target = make_565(width, height, &target_bits);
  std::memset(source_bits, 0x5A, width * height * 2);
  HDC source_dc = CreateCompatibleDC(nullptr), target_dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_source = SelectObject(source_dc, source), old_target = SelectObject(target_dc, target);
  for (auto _ : state) {
    BitBlt(target_dc, 0, 0, width, height, source_dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 2);
  // The original objects are selected back before deleting, because a bitmap still selected into a
  // DC cannot be deleted.
  SelectObject(source_dc, old_source);
  SelectObject(target_dc, old_target);
  DeleteDC(source_dc);
  DeleteDC(target_dc);
  DeleteObject(source);
  DeleteObject(target);
}
BENCHMARK(bitblt_full_screen_565)->Apply(screen_sizes);

void draw_text_one_line_9pt(benchmark::State& state) {
  platform::testing::TempDevice device;
  void* bits = nullptr;
  HBITMAP bitmap = make_565(240, 320, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  LOGFONTW logfont{};
  // A negative lfHeight asks for a character height in pixels: 9 points at 96 per inch is -864 /
  // 72 = -12.
  logfont.lfHeight = -9 * 96 / 72;
  logfont.lfWeight = FW_NORMAL;
  logfont.lfCharSet = DEFAULT_CHARSET;
  // The sizeof count includes the terminating zero, so the face name arrives terminated.
  std::memcpy(logfont.lfFaceName, u"Tahoma", sizeof u"Tahoma");
  HFONT font = CreateFontIndirectW(&logfont);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const char16_t text[] = u"Wake up: 07:30 Monday, 12 January";
  for (auto _ : state) {
    // The rectangle is rebuilt on each pass so every call gets the same 232 × 20 box; the one line
    // is centred within its 20 rows.
    RECT rect{4, 100, 236, 120};
    benchmark::DoNotOptimize(DrawTextW(dc, text, -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX));
  }
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(font);
  DeleteDC(dc);
  DeleteObject(bitmap);
}
BENCHMARK(draw_text_one_line_9pt);

}  // namespace

BENCHMARK_MAIN();
