// What one frame of the clock face costs the application: the top form updated, the back
// buffer filled white and the whole form drawn (a background picture, a decoration panel, two
// text labels, two soft-key buttons and a 7 x 7 calendar of nine-grid cells with their
// numbers), on the 240 x 320 and the 480 x 640 screen. A frame of the turning transition, the
// costliest one, and a memcpy of the same screen run beside them as the yardstick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clock_ui/Application.h"
#include "clock_ui/Container.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/Properties.h"
#include "clock_ui/RenderSurface.h"
#include "clock_ui/ScreenMetrics.h"
#include "clock_ui/Transitions.h"
#include "clock_ui/tests/ClockForm.h"
#include "clock_ui/tests/ClockFormFixture.h"
#include "display/SystemFunctions.h"
#include "display/VideoDetect.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using skinner::RenderSurface;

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

class BenchApplication final : public skinner::Application {
 public:
  using Application::Application;
  using Application::draw_frame;
};

// A device of the screen size with the fixture skin, the application on its headless display
// and the clock form pushed and arrived.
class ClockScreen {
 public:
  explicit ClockScreen(int width)
      : device_(width > 240 ? "pocketpc-480x640" : "pocketpc-240x320"),
        application_((prepare(), skinner::GameWithDisplay::Descriptor{u"Frame Bench"})) {
    clock_form_fixture::write_skin(device_.root() / "art", device_.fs() / "Skins" / "form" / "form.skin");
    if (!application_.get_display()) return;
    const skinner::ScreenMetrics metrics = skinner::get_screen_metrics(application_.get_display()->get_params());
    holder_.load(u"", u"\\Skins\\form\\form.skin", metrics);
    if (!holder_.has_skin()) return;
    form_ = std::make_unique<clock_form_fixture::ClockForm>(holder_, liba::Point{metrics.width, metrics.height});
    application_.push_form(*form_);
    back_buffer_.recreate(metrics.width, metrics.height);
    while (application_.transition() != skinner::Application::Transition::none) draw(0.1);
  }
  ~ClockScreen() {
    if (form_) application_.pop_form();
    form_.reset();
    display::rebind_functions();
  }

  bool ready() const { return form_ != nullptr; }
  void draw(double dt) { application_.draw_frame(back_buffer_, dt); }
  RenderSurface& back_buffer() { return back_buffer_; }
  skinner::Container& form() { return *form_; }

 private:
  void prepare() {
    display::VideoDetect::reset();
    display::rebind_functions();
  }

  platform::testing::ScopedVariable display_variable_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;
  BenchApplication application_;
  skinner::Properties holder_;
  std::unique_ptr<clock_form_fixture::ClockForm> form_;
  RenderSurface back_buffer_;
};

void clock_form_frame(benchmark::State& state) {
  ClockScreen screen(static_cast<int>(state.range(0)));
  if (!screen.ready()) {
    state.SkipWithError("no display or no skin");
    return;
  }
  for (auto _ : state) {
    screen.draw(0.016);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * state.range(1) * 2);
}

// The sheet a third of the way over: every covered row stretched from a perspective-chosen
// snapshot row.
void turning_frame(benchmark::State& state) {
  ClockScreen screen(static_cast<int>(state.range(0)));
  if (!screen.ready()) {
    state.SkipWithError("no display or no skin");
    return;
  }
  RenderSurface& back_buffer = screen.back_buffer();
  const SIZE size = back_buffer.size();
  RenderSurface snapshot;
  snapshot.recreate(size.cx, size.cy);
  screen.form().draw(snapshot, POINT{0, 0});
  skinner::TurningTransition turning;
  turning.prepare(size.cx, size.cy);
  for (auto _ : state) {
    skinner::fill_rect(back_buffer, POINT{0, 0}, size, 0xFFFFFFFF);
    turning.draw(back_buffer, snapshot, 0.3, 1, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size.cx * size.cy * 2);
}

void sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"width", "height"});
  bench->Args({240, 320});
  bench->Args({480, 640});
}

BENCHMARK(memcpy_frame)->Apply(sizes);
BENCHMARK(clock_form_frame)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(turning_frame)->Apply(sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
