// A 60 x 30 button with a mask and 8-pixel borders, drawn nine-part with a stretched middle
// into 200 x 40 of a 16-bit DIB section, as a form paints its buttons.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/support/TempDevice.h"
#include "skin/Canvas.h"
#include "skin/Picture.h"

namespace {

// A bottom-up 24-bit BMP file of a picture given pixel by pixel (0xRRGGBB).
template <class Pixel>
void write_bmp24(const std::filesystem::path& path, int width, int height, Pixel pixel) {
  // Rows are padded to a multiple of 4 bytes. A width of 60 gives 180 bytes, already a multiple; a
  // width of 61 would give 183, padded to 184.
  const int stride = (width * 3 + 3) / 4 * 4;
  // The 54 bytes are the 14-byte file header plus the 40-byte info header.
  std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(stride) * height);
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  // A positive height marks the rows as bottom-up. Fields not written stay zero, which means no
  // compression.
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = pixel(x, y);
      // Because the rows are bottom-up, picture row y is stored in file row height - 1 - y.
      std::uint8_t* at = &file[54 + static_cast<std::size_t>(height - 1 - y) * stride + 3 * x];
      // The bytes are stored as blue, green, red.
      at[0] = colour & 0xFF;
      at[1] = (colour >> 8) & 0xFF;
      at[2] = (colour >> 16) & 0xFF;
    }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

void masked_nine_part_button(benchmark::State& state) {
  platform::testing::TempDevice device;
  // Rounded corners: a 3-pixel triangle of each corner is transparent.
  auto outside = [](int x, int y) {
    // dx and dy are the distances to the nearest left or right edge and top or bottom edge. dx +
    // dy < 3 takes six pixels in each corner.
    const int dx = x < 30 ? x : 59 - x;
    const int dy = y < 15 ? y : 29 - y;
    return dx + dy < 3;
  };
  // The picture is white at the corners, darker in its top 8 rows and lighter below them.
  write_bmp24(device.host("\\Skins\\button.bmp"), 60, 30,
              [&](int x, int y) -> std::uint32_t { return outside(x, y) ? 0xFFFFFF : (y < 8 ? 0x2040C0 : 0x3060E0); });
  // The second file is the mask: black at the transparent corners and white elsewhere.
  write_bmp24(device.host("\\Skins\\button_1.bmp"), 60, 30,
              [&](int x, int y) -> std::uint32_t { return outside(x, y) ? 0x000000 : 0xFFFFFF; });
  skinner::Picture button = skinner::Picture::from_file(u"\\Skins\\button.bmp", skinner::kMiddleStretch, 1);
  // The inner rectangle from (8, 8) to (52, 22) leaves 8-pixel borders on all four sides of the 60
  // x 30 picture. Its 44 x 14 middle is stretched to fill 184 x 24 of the 200 x 40 target.
  button.set_inner_top_left({8, 8});
  button.set_inner_bottom_right({52, 22});

  // A top-down 565 DIB section: the header, then the three colour masks.
  std::vector<std::uint8_t> storage(sizeof(BITMAPINFOHEADER) + 12);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = 240;
  // A negative height makes the DIB rows top-down.
  header.biHeight = -80;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biCompression = BI_BITFIELDS;
  // The three masks give the red, green and blue bits of a 5-6-5 pixel.
  const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(storage.data(), &header, sizeof(header));
  std::memcpy(storage.data() + sizeof(header), masks, sizeof(masks));
  void* bits = nullptr;
  HBITMAP target =
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(storage.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, target);
  {
    skinner::Canvas canvas(dc, {0, 0}, {240, 80});
    // After SkipWithError, the state loop runs no iterations.
    if (!button.loaded()) state.SkipWithError("the button did not load");
    // The 200 x 40 area at (20, 20) ends at (220, 60), inside the 240 x 80 canvas.
    for (auto _ : state) button.draw(canvas, {20, 20}, {200, 40});
  }
  // The previous bitmap goes back into the DC before the DC and the DIB section are deleted.
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(target);
}
BENCHMARK(masked_nine_part_button);

}  // namespace

BENCHMARK_MAIN();
