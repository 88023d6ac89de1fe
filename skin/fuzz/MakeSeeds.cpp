// Writes the seed corpora of the skin fuzz targets: OUTPUT/store holds skins compiled by the
// skin compiler library from sources and PNG art written here (a settings archive with masked,
// alpha and prepared double pictures, the same block plain, a skin of forms and kinds only,
// a clock skin), OUTPUT/bmp the picture files the compiler made and BMP files of every depth
// and row order the engine's reader takes.
//   skin_fuzz_seeds OUTPUT
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/skin-compiler/SkinCompiler.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes the seed inputs for the skin fuzz targets to the directory given on the command line.
// main first draws PNG art into a scratch "art" directory and compiles three XML skin sources
// against it with the skin compiler. It then saves the compiled blocks, and the settings skin also
// as an archive, under "store". The compiler's picture files and hand-built BMPs go under "bmp",
// and the art is removed. Any compile refusal stops the run before anything is saved.
void save(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Each pixel value is packed as 0xRRGGBBAA and pushed red first; the write result is ignored.
void write_png(const fs::path& path, int width, int height, const std::function<std::uint32_t(int, int)>& rgba) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t value = rgba(x, y);
      for (int shift : {24, 16, 8, 0}) pixels.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  fs::create_directories(path.parent_path());
  png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

// A BMP file: header fields, then the table (colours or masks), then the pixels as stored.
Bytes bmp(int width, int height, int bits, std::uint32_t compression, const std::vector<std::uint32_t>& table,
          std::uint32_t colours_used) {
  // The first 54 bytes hold the 14-byte file header and the 40-byte info header; put stores count
  // bytes little-endian.
  Bytes file(54, 0);
  auto put = [&](std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, static_cast<std::uint32_t>(bits), 2);
  put(30, compression, 4);
  put(46, colours_used, 4);
  for (std::uint32_t entry : table) {
    file.resize(file.size() + 4);
    put(file.size() - 4, entry, 4);
  }
  // The pixel-data offset is known only once the table has been appended.
  put(10, static_cast<std::uint32_t>(file.size()), 4);
  // Rows are padded to whole 32-bit words. For example, width 9 at 1 bit gives (9 + 31) / 32 * 4 =
  // 4 bytes, and width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // A negative height marks a top-down image, but the row count uses its absolute value.
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  // The pixels are deterministic filler bytes, truncated to 8 bits, not a picture.
  for (std::size_t i = 0; i < stride * rows; ++i) file.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  // The total file size goes in last, after the pixels have been appended.
  put(2, static_cast<std::uint32_t>(file.size()), 4);
  return file;
}

// FormMainBig is declared as a variant of FormMain, the font refs use both an id and a numeric
// index, and Other reuses the control name btnOk.
const char kSettingsSource[] = R"(<skin devices="SP">
  <sizes><size width="240" height="320" dpi="96"/><size width="120" height="160"/></sizes>
  <fonts><font id="title" size="12" bold="1"/><font size="9" italic="1" underline="1" face="Courier New"/></fonts>
  <pictures>
    <picture name="button" file="button.png" double="button2.png"/>
    <picture name="glow" file="glow.png"/>
    <picture name="frame" file="frame.png"/>
  </pictures>
  <form name="FormMain">
    <point name="Size" x="240" y="268"/><integer name="StartPosition" value="3"/>
    <picture name="Background" ref="frame" insets="1 1 1 1" middle="stretch"/>
    <control name="btnOk" class="Button">
      <point name="Position" x="10" y="15"/><integer name="Width" value="7"/><string name="Text" value="lblOk"/>
      <string name="Cursor" value="HAND"/><colour name="TextColour" value="#102030"/>
      <picture name="Normal" ref="button" insets="2 2 2 2" middle="stretch"/><font name="Font" ref="title"/>
    </control>
    <control name="picGlow"><picture name="Normal" ref="glow"/><font name="Font" ref="1"/></control>
    <auto name="btnOk" class="Auto.Button"/>
  </form>
  <form name="FormMainBig" variant-of="FormMain"><point name="Size" x="240" y="300"/>
    <string name="Devices" value="P"/><integer name="Fullscreen" value="1"/></form>
  <form name="Other"><control name="btnOk"><string name="Text" value="Other"/></control></form>
  <kind name="KindScroll" class="ScrollBar"><integer name="Vertical" value="1"/>
    <picture name="Normal" ref="frame"/></kind>
</skin>
)";

const char kFormsSource[] = R"(<skin kind="Forms" devices="P">
  <sizes><size width="240" height="320"/></sizes>
  <form name="Main"><point name="Size" x="240" y="268"/><control name="a"><integer name="Width" value="1"/></control>
    <control name="b"><string name="Text" value="x"/></control><control name="c"/></form>
  <form name="MainBig" variant-of="Main"><point name="Size" x="240" y="294"/></form>
  <form name="MainWide" variant-of="Main"><point name="Size" x="320" y="240"/></form>
  <kind name="K1"/><kind name="K2"><point name="Position" x="-5" y="7"/></kind><kind name="K3"/>
</skin>
)";

const char kClockSource[] = R"(<skin engine="clock">
  <sizes><size width="240" height="320"/></sizes>
  <pictures><picture name="face" file="frame.png"/></pictures>
  <form name="FormClock"><control name="btnSnooze"><picture name="Normal" ref="face"/></control>
    <auto name="btnSnooze" class="Auto.Button"/></form>
</skin>
)";

// A refusal prints its message and leaves the result empty.
std::optional<skin_compiler::CompiledSkin> compile(const char* source, const fs::path& art) {
  skin_compiler::CompileResult result = skin_compiler::compile_skin_text(source, "seed.xml", art, {});
  if (!result.skin) std::fprintf(stderr, "skin_fuzz_seeds: %s\n", result.refusal.message().c_str());
  return result.skin;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin_fuzz_seeds OUTPUT\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path art = out / "art";
  // With the packing above, button.png has two transparent corners, button2.png is double its
  // size, glow.png's alpha ramps 0, 80, 160, 240 across x, and frame.png has a different centre
  // pixel.
  write_png(art / "button.png", 8, 6,
            [](int x, int y) { return (x == 0 && y == 0) || (x == 7 && y == 5) ? 0xFFFFFF00u : 0x3060E0FFu; });
  write_png(art / "button2.png", 16, 12, [](int x, int y) { return x < 2 && y < 2 ? 0u : 0x2040C0FFu; });
  write_png(art / "glow.png", 4, 2, [](int x, int) { return 0xFF000000u | static_cast<std::uint32_t>(x * 80); });
  write_png(art / "frame.png", 3, 3, [](int x, int y) { return x == 1 && y == 1 ? 0x0000FFFFu : 0xFF0000FFu; });

  const auto settings = compile(kSettingsSource, art);
  const auto forms = compile(kFormsSource, art);
  const auto clock = compile(kClockSource, art);
  // If any source is refused, the run exits with 1 before any seed is written.
  if (!settings || !forms || !clock) return 1;
  save(out / "store" / "settings.skin", *skin_compiler::skin_archive(*settings, "settings"));
  // The same settings block is saved both inside an archive and on its own.
  save(out / "store" / "settings-block.skin", settings->block);
  save(out / "store" / "forms.skin", forms->block);
  save(out / "store" / "clock.skin", clock->block);
  for (const skin_compiler::NamedFile& file : settings->files) save(out / "bmp" / file.name, file.bytes);
  // Clock files keep only their file name and get a "clock-" prefix, so they cannot overwrite the
  // settings files.
  for (const skin_compiler::NamedFile& file : clock->files)
    save(out / "bmp" / ("clock-" + fs::path(file.name).filename().string()), file.bytes);

  // Each call varies one trait of the file. The 1-bit table leaves colours_used at 0, the 4-bit
  // and 8-bit tables state their used count, rgb555 is 16-bit with no masks, rgb565 uses
  // compression 3 with three masks, and rgb24 is laid out top-down.
  save(out / "bmp" / "index1.bmp", bmp(9, 3, 1, 0, {0x000000, 0xFFFFFF}, 0));
  save(out / "bmp" / "index4.bmp", bmp(5, 2, 4, 0, {0x000000, 0xFF0000, 0x00FF00}, 3));
  save(out / "bmp" / "index8.bmp", bmp(3, 3, 8, 0, {0x102030, 0x405060}, 2));
  save(out / "bmp" / "rgb555.bmp", bmp(3, 2, 16, 0, {}, 0));
  save(out / "bmp" / "rgb565.bmp", bmp(3, 2, 16, 3, {0xF800, 0x07E0, 0x001F}, 0));
  save(out / "bmp" / "rgb24-top-down.bmp", bmp(3, -2, 24, 0, {}, 0));
  save(out / "bmp" / "rgb32.bmp", bmp(2, 2, 32, 0, {}, 0));
  // The art was only input to the compiler, so it is removed and only the seeds remain.
  fs::remove_all(art);
  return 0;
}
