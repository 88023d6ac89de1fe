// Opening a form of 30 controls from a loaded skin and painting it once, at 240x320 and at
// 480x640 (scale 2), closing it, and the repaint after one button press, next to a full-screen BitBlt of
// the same screen in the same run. The skin uses the demo program's art, compiled here.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/bench/BenchSkin.h"
#include "skin/controls/ControlButtonBase.h"
#include "win32/win32.h"

namespace {

// Ten rows of a frame, a button and (alternately) a check box or a picture: 30 automatic
// controls.
std::string bench_skin() {
  // `controls` gathers the control definitions and `autos` the auto entries naming each control
  // with its Auto class; all the autos are appended after all the controls.
  std::string controls;
  std::string autos;
  for (int row = 0; row < 10; ++row) {
    // Rows are 26 pixels apart from y = 4. Row 9 sits at 238 and, at 22 pixels high, ends at 260,
    // inside the 268-high form.
    const std::string y = std::to_string(4 + row * 26);
    const std::string n = std::to_string(row);
    controls += R"(<control name="lbl)" + n + R"(" class="Frame"><point name="Position" x="4" y=")" + y +
                R"("/><point name="Size" x="80" y="22"/><look name="Normal" font="text" colour="#1D232C"/>)"
                R"(<string name="Text" value="Label number )" +
                n + R"("/><integer name="Ellipsis" value="1"/></control>)";
    // Each row's button starts at x 88, just past the 80-wide frame at x 4 with a 4-pixel gap, and
    // ends at 158; the third control starts at 162.
    controls +=
        R"(<control name="btn)" + n + R"(" class="Button"><point name="Position" x="88" y=")" + y +
        R"("/><point name="Size" x="70" y="22"/>)"
        R"(<look name="Normal" picture="button" insets="6 6 6 6" middle="stretch" font="bold" colour="#1D232C"/>)"
        R"(<look name="Pressed" picture="button_pressed" insets="6 6 6 6" middle="stretch" font="bold" colour="#FFFFFF"/>)"
        R"(<string name="Text" value="Go )" +
        n + R"("/><string name="Action" value="BUTTON_NO_MENU"/></control>)";
    autos += R"(<auto name="lbl)" + n + R"(" class="Auto.Frame"/><auto name="btn)" + n + R"(" class="Auto.Button"/>)";
    // Even rows get a check box and odd rows a picture, five of each. With the ten frames and ten
    // buttons, that makes the 30 controls.
    if (row % 2 == 0) {
      controls +=
          R"(<control name="chk)" + n + R"(" class="CheckBox"><point name="Position" x="162" y=")" + y +
          R"("/><point name="Size" x="74" y="18"/><point name="BorderMin" x="22" y="0"/>)"
          R"(<look name="Normal" picture="check_off" insets="18 7 1 7" middle="stretch" font="text" colour="#1D232C"/>)"
          R"(<string name="Text" value="Loud"/></control>)";
      // The check box is given the same auto class as the buttons.
      autos += R"(<auto name="chk)" + n + R"(" class="Auto.Button"/>)";
    } else {
      controls += R"(<control name="pic)" + n + R"(" class="Picture"><point name="Position" x="162" y=")" + y +
                  R"("/><point name="Size" x="22" y="22"/><picture name="Picture" ref="bell"/></control>)";
      autos += R"(<auto name="pic)" + n + R"(" class="Auto.Picture"/>)";
    }
  }
  return R"(<skin><sizes><size width="240" height="320"/></sizes>)"
         R"(<fonts><font id="text" size="9"/><font id="bold" size="9" bold="1"/></fonts><pictures>)"
         R"(<picture name="button" file="button.png" double="button@2x.png"/>)"
         R"(<picture name="button_pressed" file="button_pressed.png" double="button_pressed@2x.png"/>)"
         R"(<picture name="check_off" file="check_off.png" double="check_off@2x.png"/>)"
         R"(<picture name="bell" file="bell.png" double="bell@2x.png"/>)"
         R"(<picture name="page" file="page.png" double="page@2x.png"/></pictures>)"
         R"(<form name="FormBench"><point name="Size" x="240" y="268"/><integer name="StartPosition" value="3"/>)"
         R"(<picture name="Background" ref="page" insets="1 1 1 1" middle="stretch"/>)" +
         controls + autos + "</form></skin>";
}

// A device of the profile with the bench skin loaded into a skin engine.
class Bench final {
 public:
  explicit Bench(const std::string& profile) : skin_(profile, bench_skin()) {}
  skinner::Properties& holder() { return skin_.holder(); }

 private:
  skin_bench::BenchSkin skin_;
};

const char* profile_of(const benchmark::State& state) {
  return state.range(0) == 480 ? "pocketpc-480x640" : "pocketpc-240x320";
}

void full_screen_bitblt(benchmark::State& state) {
  platform::testing::TempDevice device(profile_of(state));
  // The profile is 3:4, so the height is 320 for 240 and 640 for 480.
  const int width = static_cast<int>(state.range(0));
  const int height = width * 4 / 3;
  // The screen DC only supplies the format: both bitmaps are compatible with it and are selected
  // into memory DCs, so the copy never touches the screen.
  HDC screen = GetDC(nullptr);
  HDC source_dc = CreateCompatibleDC(screen);
  HDC target_dc = CreateCompatibleDC(screen);
  HBITMAP source = CreateCompatibleBitmap(screen, width, height);
  HBITMAP target = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old_source = SelectObject(source_dc, source);
  HGDIOBJ old_target = SelectObject(target_dc, target);
  for (auto _ : state) {
    BitBlt(target_dc, 0, 0, width, height, source_dc, 0, 0, SRCCOPY);
    // ClobberMemory makes the compiler treat memory as written, so it cannot drop the copy loop.
    benchmark::ClobberMemory();
  }
  // The original bitmaps go back into the DCs before the bitmaps are deleted, because GDI does not
  // delete a bitmap that is still selected into a DC.
  SelectObject(source_dc, old_source);
  SelectObject(target_dc, old_target);
  DeleteObject(source);
  DeleteObject(target);
  DeleteDC(source_dc);
  DeleteDC(target_dc);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(full_screen_bitblt)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

void open_form_and_paint_once(benchmark::State& state) {
  Bench bench(profile_of(state));
  // An optional lets each iteration build the form in place and destroy it again.
  std::optional<skinner::Form> form;
  for (auto _ : state) {
    form.emplace(nullptr, bench.holder(), u"FormBench");
    UpdateWindow(form->hwnd());
    // Counting the children and destroying the form happen with timing paused, so only
    // construction and the first paint are measured.
    state.PauseTiming();
    state.counters["controls"] = static_cast<double>(form->children().size());
    form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(open_form_and_paint_once)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

// Closing the painted form: its windows go, and the device's table loses its entry.
void close_form(benchmark::State& state) {
  Bench bench(profile_of(state));
  std::optional<skinner::Form> form;
  for (auto _ : state) {
    // Here construction and painting are untimed, and only the reset that destroys the form is
    // measured.
    state.PauseTiming();
    form.emplace(nullptr, bench.holder(), u"FormBench");
    UpdateWindow(form->hwnd());
    state.ResumeTiming();
    form.reset();
  }
}
BENCHMARK(close_form)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

// Pressing a button repaints only its rectangle: the counter gives the dirty area painted per
// repaint as a share of the form.
void repaint_after_button_press(benchmark::State& state) {
  Bench bench(profile_of(state));
  skinner::Form form(nullptr, bench.holder(), u"FormBench");
  UpdateWindow(form.hwnd());
  // "btn4" is the button of row 4. dynamic_cast gives null when the control found is not a
  // ControlButtonBase, and the benchmark is then skipped.
  auto* button = dynamic_cast<skinner::ControlButtonBase*>(form.find_control(u"btn4"));
  if (!button) {
    state.SkipWithError("no button btn4");
    return;
  }
  double dirty_share = 0;
  bool pressed = false;
  for (auto _ : state) {
    // Toggling each iteration switches the button between its Normal and Pressed looks, so every
    // repaint has something to change.
    pressed = !pressed;
    button->set_pressed(pressed);
    // The dirty size is taken between the press and the repaint. If only the 70 x 22 button is
    // dirty in the 240 x 268 form, the share is 1540 / 64320, about 0.024.
    const liba::Point dirty = form.window().dirty_size();
    UpdateWindow(form.hwnd());
    state.PauseTiming();
    const liba::Point whole = form.get_size();
    dirty_share = static_cast<double>(dirty.x) * dirty.y / (static_cast<double>(whole.x) * whole.y);
    state.ResumeTiming();
  }
  // Only the last iteration's share is reported.
  state.counters["dirty_share"] = dirty_share;
}
BENCHMARK(repaint_after_button_press)->Arg(240)->Arg(480)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
