// Typing into a skinned edit of 200 characters and repainting it, at 240x320 and at 480x640
// (scale 2): each step types one character at the caret or takes it back with Backspace, so
// the text stays at 200 or 201 characters and scrolled to its end. The skin uses the demo
// program's art.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/bench/BenchSkin.h"
#include "skin/controls/ControlEdit.h"
#include "win32/win32.h"

namespace {

std::string bench_skin() {
  return R"(<skin><sizes><size width="240" height="320"/></sizes>)"
         R"(<fonts><font id="text" size="9" face="Tahoma"/></fonts><pictures>)"
         R"(<picture name="button" file="button.png" double="button@2x.png"/>)"
         R"(<picture name="button_focus" file="button_focus.png" double="button_focus@2x.png"/>)"
         R"(<picture name="button_pressed" file="button_pressed.png" double="button_pressed@2x.png"/>)"
         R"(<picture name="page" file="page.png" double="page@2x.png"/></pictures>)"
         R"(<form name="FormEdit"><point name="Size" x="240" y="268"/><integer name="StartPosition" value="3"/>)"
         R"(<picture name="Background" ref="page" insets="1 1 1 1" middle="stretch"/>)"
         R"(<control name="edtBench" class="Edit"><point name="Position" x="8" y="8"/>)"
         R"(<point name="Size" x="224" y="24"/><string name="AnchorX" value="BOTH_SIDE"/>)"
         R"(<point name="BorderMin" x="6" y="4"/><point name="BorderMax" x="6" y="4"/>)"
         R"(<picture name="Normal" ref="button" insets="6 6 6 6" middle="stretch"/>)"
         R"(<picture name="NormalFocused" ref="button_focus" insets="6 6 6 6" middle="stretch"/>)"
         R"(<picture name="Selection" ref="button_pressed" insets="6 6 6 6" middle="stretch"/>)"
         R"(<font name="Normal" ref="text"/><colour name="Normal" value="#1D232C"/>)"
         R"(</control></form></skin>)";
}

class EditForm final : public skinner::Form {
 public:
  // The edit member is built after the Form base, so the form is already loaded from the skin when
  // the edit looks up its control "edtBench".
  explicit EditForm(skinner::Properties& properties)
      : Form(nullptr, properties, u"FormEdit"), edit(*this, u"edtBench", skinner::Mode::named) {}

  skinner::ControlEdit edit;
};

class Bench final {
 public:
  explicit Bench(const std::string& profile) : skin_(profile, bench_skin()) {}
  skinner::Properties& holder() { return skin_.holder(); }

 private:
  skin_bench::BenchSkin skin_;
};

void type_one_character_into_200(benchmark::State& state) {
  // The argument is the screen width; any value other than 480 picks the 240 x 320 profile.
  Bench bench(state.range(0) == 480 ? "pocketpc-480x640" : "pocketpc-240x320");
  EditForm form(bench.holder());
  ShowWindow(form.hwnd(), SW_SHOW);
  std::u16string text;
  // The letters a to z repeat to make 200 characters, so the last one is 'a' + 199 % 26, that is
  // 'r'.
  for (int i = 0; i < 200; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  form.edit.set_text(text);
  // An empty selection at 200 puts the caret after the last character, so each typed 'x' is
  // appended and the text stays scrolled to its end.
  form.edit.set_selection(200, 200);
  form.edit.set_focus();
  // Painting once before the timed loop means the first iteration measures only the change, not
  // the first full paint.
  UpdateWindow(form.hwnd());
  // Iterations alternate: odd ones type 'x' (201 characters) and even ones remove it with
  // Backspace (200 again), so every iteration makes one edit and one repaint.
  bool typed = false;
  for (auto _ : state) {
    if (typed)
      form.edit.on_key_down(skinner::key::BACKSPACE);
    else
      form.edit.on_char(u"x");
    typed = !typed;
    UpdateWindow(form.hwnd());
  }
  // Depending on the iteration count, the text ends at 200 or 201 characters; fewer than 200 means
  // a step removed more than it typed.
  if (form.edit.get_text().size() < 200) state.SkipWithError("the edit lost its text");
}
BENCHMARK(type_one_character_into_200)->Arg(240)->Arg(480)->ArgName("screen")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
