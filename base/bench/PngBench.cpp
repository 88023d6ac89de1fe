// How fast KaRawPngDecoder decodes skin-sized pictures, beside libpng reading the same
// bytes from memory into the same R, G, B, A rows ("libpng/..."). The pictures are made
// once per run: gradients, noise and flat shapes, every filter allowed, zlib's default
// level, as an image editor saves them. compare.sh prints our time over libpng's.
#include <benchmark/benchmark.h>

#include <string>

#include "base/png/KaRawPngDecoder.h"
#include "base/tests/PngFiles.h"

namespace {

const std::string& rgba_240x320() {
  static const std::string file =
      png_files::write_png(png_files::make_picture(240, 320, PNG_COLOR_TYPE_RGB_ALPHA, 8, 7));
  return file;
}

const std::string& rgb_480x640() {
  static const std::string file = png_files::write_png(png_files::make_picture(480, 640, PNG_COLOR_TYPE_RGB, 8, 11));
  return file;
}

void report(benchmark::State& state, const std::string& file, std::size_t pixels) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * 4));
  state.counters["png_bytes"] = static_cast<double>(file.size());
}

void ours(benchmark::State& state, const std::string& (*picture)()) {
  const std::string& file = picture();
  std::size_t pixels = 0;
  for (auto _ : state) {
    KaRawPngDecoder decoder;
    decoder.decode(file.data(), file.size());
    if (!decoder.is_complete()) {
      state.SkipWithError("the picture did not decode");
      return;
    }
    benchmark::DoNotOptimize(decoder.rgba());
    pixels = std::size_t{decoder.width()} * decoder.height();
  }
  report(state, file, pixels);
}

void libpng(benchmark::State& state, const std::string& (*picture)()) {
  const std::string& file = picture();
  std::size_t pixels = 0;
  for (auto _ : state) {
    png_files::Rgba image = png_files::read_png_rgba(file);
    if (image.pixels.empty()) {
      state.SkipWithError("libpng refused the picture");
      return;
    }
    benchmark::DoNotOptimize(image.pixels.data());
    pixels = std::size_t{image.width} * image.height;
  }
  report(state, file, pixels);
}

BENCHMARK_CAPTURE(ours, rgba_240x320, rgba_240x320)->Name("ours/rgba_240x320")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(libpng, rgba_240x320, rgba_240x320)->Name("libpng/rgba_240x320")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ours, rgb_480x640, rgb_480x640)->Name("ours/rgb_480x640")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(libpng, rgb_480x640, rgb_480x640)->Name("libpng/rgb_480x640")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
