// Presenting one whole 16-bit frame, as the clock does after every redraw: through the GDI
// driver straight and turned (the rotating wrapper over GDI), through the direct frame of the
// emulated display hardware, the turned copy alone into plain memory with each tile set and
// traversal order, and the slow-memory driver writing the words of a tenth of the frame that
// changed. A memcpy of the same frame runs beside them as the yardstick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "display/Display.h"
#include "display/RotationDriver.h"
#include "display/SystemFunctions.h"
#include "display/VideoDetect.h"
#include "platform/device/Device.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using display::DisplayParameters;

void draw(const display::Surface& surface) {
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) surface.row(y)[x] = static_cast<std::uint16_t>(x * 0x0821 ^ y * 0x2C1D);
}

void memcpy_frame(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 2;
  std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

LRESULT CALLBACK screen_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

// A device of a display-hardware preset with extra profile keys, and a full-screen window
// whose display the layer detects and chooses itself.
class HardwareScreen {
 public:
  HardwareScreen(const std::string& preset, const std::string& keys, int width, int height) : device_(preset) {
    if (!keys.empty()) std::ofstream(device_.root() / "profile.ini", std::ios::app) << keys;
    platform::device::reload_profile();
    platform::device::restart_hardware();
    display::VideoDetect::reset();
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = screen_procedure;
    window_class.lpszClassName = u"display_bench";
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(0, u"display_bench", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr, nullptr, nullptr);
  }
  ~HardwareScreen() {
    display_.reset();
    DestroyWindow(window_);
    display::VideoDetect::reset();
  }

  // The display with the swap effect and orientation asked for, or none.
  display::Display* open(int swap_effect, int orientation = display::ORIENTATION_ANY) {
    DisplayParameters parameters{0, 0, orientation, swap_effect};
    display_ = display::Display::Create(window_, parameters);
    return display_.get();
  }

 private:
  platform::testing::TempDevice device_;
  HWND window_ = nullptr;
  std::unique_ptr<display::Display> display_;
};

// Draws one picture, then presents it whole again and again.
void present_frames(benchmark::State& state, display::Display* shown, int width, int height) {
  if (!shown || !shown->begin_frame()) {
    state.SkipWithError("no display");
    return;
  }
  draw(*shown->get_back_buffer());
  shown->swap(0);
  for (auto _ : state) {
    shown->begin_frame();
    shown->swap(0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 2);
}

// Orientation 4 keeps the panel's own; 1 to 3 turn the GDI driver's picture.
void gdi_present(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  HardwareScreen screen(width == 240 ? "pocketpc-240x320" : "pocketpc-480x640", "", width, height);
  present_frames(state, screen.open(display::SWAP_DISCARD, static_cast<int>(state.range(2))), width, height);
}

// The frame in emulated screen memory reported by the display escape, without DMA: the
// display object copies its back buffer there.
void direct_present(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const std::string size = std::to_string(width) + " " + std::to_string(height);
  const std::string bytes = std::to_string(width * height * 2);
  HardwareScreen screen("display-direct-nodma",
                        "screen_width = " + std::to_string(width) + "\nscreen_height = " + std::to_string(height) +
                            "\nmemory.frame = " + bytes + "\nmap.virtual.0x0A000000 = frame 0 " + bytes +
                            "\ngxinfo = 0x0A000000 " + std::to_string(width * 2) + " " + size + " 16 0x80\n",
                        width, height);
  present_frames(state, screen.open(display::SWAP_COPY), width, height);
}

// The slow graphics chip's memory at 240 x 320 (larger frames do not fit it): each frame
// changes a band of a tenth of the rows, so a tenth of the words reach the screen.
void slow_memory_present(benchmark::State& state) {
  constexpr int width = 240, height = 320, band = height / 10;
  HardwareScreen screen("display-mediaq", "", width, height);
  display::Display* shown = screen.open(display::SWAP_DISCARD);
  if (!shown) {
    state.SkipWithError("no slow-memory display");
    return;
  }
  // Both of the driver's frames hold the picture first.
  for (int frame = 0; frame < 2; ++frame) {
    shown->begin_frame();
    draw(*shown->get_back_buffer());
    shown->swap(display::PRESENT_WHOLE_FRAME);
  }
  // Only the swap is timed: drawing the band is the program's work.
  std::uint16_t shade = 0;
  for (auto _ : state) {
    shown->begin_frame();
    const display::Surface& frame = *shown->get_back_buffer();
    ++shade;
    for (int y = (height - band) / 2; y < (height + band) / 2; ++y)
      std::fill(frame.row(y), frame.row(y) + width, shade);
    const auto start = std::chrono::steady_clock::now();
    shown->swap(0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 2);
}

// A panel in plain memory, keeping its frame between presents.
class MemoryDriver final : public display::VideoDriver {
 public:
  bool initialize(HWND, const DisplayParameters& parameters, const display::DetectionRecord&) override {
    record_.width = parameters.width;
    record_.height = parameters.height;
    record_.pitch = display::surface_pitch(parameters.width);
    record_.bits_per_pixel = 16;
    record_.orientation = 0;
    record_.swap_capability = display::SWAP_COPY;
    memory_.assign(static_cast<std::size_t>(record_.pitch / 2) * record_.height, 0);
    screen_.width = record_.width;
    screen_.height = record_.height;
    screen_.pitch = record_.pitch;
    screen_.pixels = memory_.data();
    return true;
  }
  display::Surface* begin_frame() override { return &screen_; }
  void present(unsigned) override { benchmark::ClobberMemory(); }
  void set_update_rect(const RECT&) override {}
  void wait_for_refresh() override {}

 private:
  std::vector<std::uint16_t> memory_;
};

// Arguments: width, height, wanted orientation, tile set (0 gather, 1 staged), present flags
// (0 tile rows first, 1 tile columns first).
void turned_copy(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  auto inner = std::make_unique<MemoryDriver>();
  inner->initialize(nullptr, DisplayParameters{width, height, 0, 2}, display::DetectionRecord{});
  const display::DetectionRecord record = inner->record();
  display::RotationDriver driver(std::move(inner),
                                 state.range(3) ? display::TileSet::staged : display::TileSet::gather);
  if (!driver.initialize(nullptr, DisplayParameters{0, 0, static_cast<int>(state.range(2)), 1}, record)) {
    state.SkipWithError("no rotation");
    return;
  }
  draw(*driver.begin_frame());
  const unsigned flags = static_cast<unsigned>(state.range(4));
  for (auto _ : state) {
    driver.begin_frame();
    driver.present(flags);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 2);
}

void sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"width", "height"});
  bench->Args({240, 320});
  bench->Args({480, 640});
}

void gdi_cases(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"width", "height", "orientation"});
  for (int size : {0, 1})
    for (int wanted : {4, 1, 2, 3}) bench->Args({size ? 480 : 240, size ? 640 : 320, wanted});
}

void turn_cases(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"width", "height", "orientation", "staged", "columns"});
  for (int size : {0, 1})
    for (int wanted : {0, 3, 2, 1})
      for (int staged : {0, 1})
        for (int columns : {0, 1}) {
          if (wanted == 0 && (staged || columns)) continue;
          bench->Args({size ? 480 : 240, size ? 640 : 320, wanted, staged, columns});
        }
}

BENCHMARK(memcpy_frame)->Apply(sizes);
BENCHMARK(gdi_present)->Apply(gdi_cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(turned_copy)->Apply(turn_cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(direct_present)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(slow_memory_present)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
