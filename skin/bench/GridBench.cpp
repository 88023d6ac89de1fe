// Scrolling a full-screen list by one page and repainting it, with 100, 1,000 and 10,000 rows,
// at 240x320 and at 480x640 (scale 2): only the visible rows are painted, so the cost must not
// grow with the number of rows. Each item is a nine-part picture with a line of text, drawn by
// the owner as the settings program's lists are; the skin uses the demo program's art.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/bench/BenchSkin.h"
#include "skin/controls/ControlList.h"
#include "skin/controls/TextDrawing.h"
#include "win32/win32.h"

namespace {

std::string bench_skin() {
  return R"(<skin><sizes><size width="240" height="320"/></sizes>)"
         R"(<fonts><font id="text" size="9"/><font id="bold" size="9" bold="1"/></fonts><pictures>)"
         R"(<picture name="button" file="button.png" double="button@2x.png"/>)"
         R"(<picture name="button_pressed" file="button_pressed.png" double="button_pressed@2x.png"/>)"
         R"(<picture name="page" file="page.png" double="page@2x.png"/></pictures>)"
         R"(<form name="FormList"><point name="Size" x="240" y="268"/><integer name="StartPosition" value="3"/>)"
         R"(<picture name="Background" ref="page" insets="1 1 1 1" middle="stretch"/>)"
         R"(<control name="lstBench" class="List"><point name="Position" x="0" y="0"/>)"
         R"(<point name="Size" x="240" y="268"/><string name="AnchorX" value="BOTH_SIDE"/>)"
         R"(<string name="AnchorY" value="BOTH_SIDE"/><integer name="ItemHeight" value="24"/>)"
         R"(<integer name="ScrollWidth" value="12"/><string name="KindScroll" value="KindBar"/>)"
         R"(<point name="BorderMin" x="4" y="0"/>)"
         R"(<look name="ItemNormal" picture="page" insets="1 1 1 1" middle="stretch" font="text" colour="#1D232C"/>)"
         R"(<look name="ItemSelection" picture="button_pressed" insets="6 6 6 6" middle="stretch" font="bold" colour="#FFFFFF"/>)"
         R"(</control></form>)"
         R"(<kind name="KindBar" class="ScrollBar"><integer name="Vertical" value="1"/>)"
         R"(<integer name="MinButtonSize" value="12"/><integer name="MaxButtonSize" value="12"/>)"
         R"(<string name="KindMin" value="KindArrow"/><string name="KindMax" value="KindArrow"/>)"
         R"(<string name="KindSpace" value="KindSpace"/><string name="KindTrack" value="KindArrow"/></kind>)"
         R"(<kind name="KindArrow" class="Button"><look name="Normal" picture="button" insets="6 6 6 6" middle="stretch"/></kind>)"
         R"(<kind name="KindSpace" class="Button"><look name="Normal" picture="page" insets="1 1 1 1" middle="stretch"/></kind>)"
         R"(</skin>)";
}

// The rows of the list: each drawn in its look with its number as text.
class Rows final : public skinner::ListItemSource {
 public:
  int rows = 0;
  skinner::ControlList* list = nullptr;
  long long drawn = 0;

  void draw_item(int, int row, skinner::Canvas& canvas, const liba::Point& position, const liba::Point& size,
                 bool selected, bool highlighted) override {
    ++drawn;
    const skinner::StateLook& look = list->get_item_look(selected, highlighted);
    look.picture.draw(canvas, position, size);
    // The same number of glyphs in every row at every row count.
    char number[32];
    std::snprintf(number, sizeof number, "Alarm number %05d", row);
    const std::u16string text(number, number + std::strlen(number));
    const liba::Point inset = list->item_border_min();
    skinner::draw_text(canvas, look.font, text, {position.x + inset.x + list->indent(), position.y},
                       {size.x - inset.x, size.y}, look.colour, skinner::horizontal::LEFT, skinner::vertical::CENTER);
  }
  int row_count() override { return rows; }
  int column_count() override { return 1; }
  void on_current_changed(int) override {}
  int column_width(int) override { return -1; }
};

class ListForm final : public skinner::Form {
 public:
  ListForm(skinner::Properties& properties, int rows)
      : Form(nullptr, properties, u"FormList"), list(*this, u"lstBench", skinner::Mode::named, &source) {
    source.rows = rows;
    source.list = &list;
    list.update();
    list.set_current(rows / 2);
  }

  Rows source;
  skinner::ControlList list;
};

class Bench final {
 public:
  explicit Bench(const std::string& profile) : skin_(profile, bench_skin()) {}
  skinner::Properties& holder() { return skin_.holder(); }

 private:
  skin_bench::BenchSkin skin_;
};

// One page down per iteration, back up once the end is reached: every step moves a whole page.
void scroll_one_page_and_repaint(benchmark::State& state) {
  Bench bench(state.range(0) == 480 ? "pocketpc-480x640" : "pocketpc-240x320");
  ListForm form(bench.holder(), static_cast<int>(state.range(1)));
  ShowWindow(form.hwnd(), SW_SHOW);
  UpdateWindow(form.hwnd());
  skinner::ControlScrollBar& bar = form.list.vertical_bar();
  const int page = bar.get_page();
  const int last = bar.get_max() - page;
  int step = page;
  form.source.drawn = 0;
  for (auto _ : state) {
    int next = bar.get_position() + step;
    if (next > last || next < 0) {
      step = -step;
      next = bar.get_position() + step;
    }
    bar.set_position(next, false);
    UpdateWindow(form.hwnd());
  }
  state.counters["rows_drawn"] =
      benchmark::Counter(static_cast<double>(form.source.drawn), benchmark::Counter::kAvgIterations);
  state.counters["page"] = page;
}
BENCHMARK(scroll_one_page_and_repaint)
    ->ArgsProduct({{240, 480}, {100, 1000, 10000}})
    ->ArgNames({"screen", "rows"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
