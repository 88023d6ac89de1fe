// What grid, list and scroll-bar tests share: a fixture skin with a list between two buttons,
// a plain grid record, a scroll view record and scroll-bar kinds (arrows, page areas and a
// thumb with 2-pixel fixed borders; the horizontal kind names no button kinds at all); a
// fresh device of the chosen profile with the virtual clock, an active scheduler for the hold
// timer and the shell's gestures answered at once; an item source that counts what it
// draws; and a form that writes every grid event that reaches it into its journal.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/window/Input.h"
#include "platform/window/tests/WindowTestSupport.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/controls/ControlGrid.h"
#include "skin/controls/ControlList.h"
#include "skin/controls/tests/ControlsTestSupport.h"

namespace grid_test {

namespace fs = std::filesystem;
using liba::Point;
using skinner::Mode;

// Forms designed for the Smartphone's 176 x 180 work area (scale 1 up to 240 x 320, scale 2
// on 480 x 640). "FormGrid": btnBefore (20,4 60x20), lstItems (20,30 140x120; rows 20 high,
// a 10-wide vertical bar; white rows, green selection, blue highlight, yellow both; a grey
// background), btnAfter (20,154 60x20) in that tab order. "FormCells", for tests that make
// them: grdCells (10,10 100x80, rows 20 high, the same bars and looks, a red header look) and
// viewPlain (0,0 100x80, bars 10 wide and 8 high, content insets (2,3) and (4,5), bar insets
// of 1).
inline const std::string kGridSkin = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <pictures>
    <picture name="white" file="white.png"/>
    <picture name="grey" file="grey.png"/>
    <picture name="green" file="green.png"/>
    <picture name="blue" file="blue.png"/>
    <picture name="yellow" file="yellow.png"/>
    <picture name="red" file="red.png"/>
    <picture name="black" file="black.png"/>
    <picture name="cyan" file="cyan.png"/>
    <picture name="thumb" file="thumb.png"/>
  </pictures>
  <form name="FormGrid">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <picture name="Background" ref="white" middle="stretch"/>
    <control name="btnBefore" class="Button">
      <point name="Position" x="20" y="4"/>
      <point name="Size" x="60" y="20"/>
      <integer name="TabOrder" value="0"/>
      <look name="Normal" picture="red" middle="stretch"/>
    </control>
    <control name="lstItems" class="List">
      <point name="Position" x="20" y="30"/>
      <point name="Size" x="140" y="120"/>
      <integer name="TabOrder" value="1"/>
      <integer name="ItemHeight" value="20"/>
      <integer name="ScrollWidth" value="10"/>
      <integer name="Indent" value="3"/>
      <string name="KindScroll" value="KindVScroll"/>
      <string name="KindHScroll" value="KindHScroll"/>
      <look name="ItemNormal" picture="white" middle="stretch"/>
      <look name="ItemSelection" picture="green" middle="stretch"/>
      <look name="ItemHighlight" picture="blue" middle="stretch"/>
      <look name="ItemSelectionHighlight" picture="yellow" middle="stretch"/>
      <picture name="Normal" ref="grey" middle="stretch"/>
    </control>
    <control name="btnAfter" class="Button">
      <point name="Position" x="20" y="154"/>
      <point name="Size" x="60" y="20"/>
      <integer name="TabOrder" value="2"/>
      <look name="Normal" picture="red" middle="stretch"/>
    </control>
  </form>
  <form name="FormCells">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <picture name="Background" ref="white" middle="stretch"/>
    <control name="grdCells" class="Grid">
      <point name="Position" x="10" y="10"/>
      <point name="Size" x="100" y="80"/>
      <integer name="ItemHeight" value="20"/>
      <integer name="ScrollWidth" value="10"/>
      <string name="KindScroll" value="KindVScroll"/>
      <string name="KindHScroll" value="KindHScroll"/>
      <look name="ItemNormal" picture="white" middle="stretch"/>
      <look name="ItemSelection" picture="green" middle="stretch"/>
      <look name="ItemHighlight" picture="blue" middle="stretch"/>
      <look name="ItemSelectionHighlight" picture="yellow" middle="stretch"/>
      <look name="HeaderNormal" picture="red" middle="stretch"/>
    </control>
    <control name="viewPlain" class="ScrollView">
      <point name="Position" x="0" y="0"/>
      <point name="Size" x="100" y="80"/>
      <integer name="ScrollWidth" value="10"/>
      <integer name="ScrollHeight" value="8"/>
      <point name="BorderMin" x="2" y="3"/>
      <point name="BorderMax" x="4" y="5"/>
      <point name="ScrollBorderMin" x="1" y="1"/>
      <string name="KindScroll" value="KindVScroll"/>
      <string name="KindHScroll" value="KindHScroll"/>
    </control>
  </form>
  <kind name="KindVScroll" class="ScrollBar">
    <integer name="Vertical" value="1"/>
    <integer name="MinButtonSize" value="10"/>
    <integer name="MaxButtonSize" value="10"/>
    <string name="KindMin" value="KindArrow"/>
    <string name="KindMax" value="KindArrow"/>
    <string name="KindSpace" value="KindSpace"/>
    <string name="KindTrack" value="KindThumb"/>
    <integer name="Maw" value="9"/>
    <integer name="Pagd" value="3"/>
  </kind>
  <kind name="KindHScroll" class="ScrollBar">
    <integer name="MinButtonSize" value="8"/>
    <integer name="MaxButtonSize" value="8"/>
  </kind>
  <kind name="KindArrow" class="Button"><look name="Normal" picture="black" middle="stretch"/></kind>
  <kind name="KindSpace" class="Button"><look name="Normal" picture="cyan" middle="stretch"/></kind>
  <kind name="KindThumb" class="Button">
    <look name="Normal" picture="thumb" insets="2 2 2 2" middle="stretch"/>
  </kind>
</skin>
)";

constexpr char16_t kGridSkinPath[] = u"\\Program Files\\Bellwick\\grid.skin";

// A fresh device of the profile (test font, 32-bit screen) with the fixture skin loaded, the
// virtual clock, an installed scheduler and the shell's boxes and gestures answered at once
// (gestures: not recognised, until a test says otherwise). Forms go before it. `renames`
// change property keys of the compiled skin to keys the compiler would refuse (the vertical
// bar kind holds "Maw" and "Pagd", which sort where "Max" and "Page" would).
class GridFixture {
 public:
  explicit GridFixture(const std::string& preset = "pocketpc-240x320",
                       const std::map<std::u16string, std::u16string>& renames = {})
      : device_("font = test\nscreen_bits = 32", preset) {
    std::string pattern = (fs::temp_directory_path() / "bellwick-grid-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    art_folder_ = pattern;
    using controls_test::write_art;
    write_art(art_folder_ / "white.png", {"W"});
    write_art(art_folder_ / "grey.png", {"g"});
    write_art(art_folder_ / "green.png", {"G"});
    write_art(art_folder_ / "blue.png", {"B"});
    write_art(art_folder_ / "yellow.png", {"Y"});
    write_art(art_folder_ / "red.png", {"R"});
    write_art(art_folder_ / "black.png", {"K"});
    write_art(art_folder_ / "cyan.png", {"C"});
    write_art(art_folder_ / "thumb.png", {"MMMMM", "MMMMM", "MMMMM", "MMMMM", "MMMMM"});
    clock_ = std::make_unique<platform::testing::VirtualClock>(SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0});
    scheduler_ = std::make_unique<CActiveScheduler>();
    scheduler_->install();
    platform::shell::testing::reset_hooks();
    platform::shell::testing::answer_message_boxes();
    platform::shell::testing::answer_gestures(0);
    skin_compiler::CompiledSkin skin = skin_test::compile(kGridSkin, art_folder_);
    for (const auto& [from, to] : renames) {
      std::vector<std::uint8_t> old_key, new_key;
      for (char16_t c : from) old_key.insert(old_key.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
      for (char16_t c : to) new_key.insert(new_key.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
      const auto at = std::search(skin.block.begin(), skin.block.end(), old_key.begin(), old_key.end());
      if (from.size() != to.size() || at == skin.block.end()) throw std::invalid_argument("cannot rename a key");
      std::copy(new_key.begin(), new_key.end(), at);
    }
    device_.write("\\Program Files\\Bellwick\\grid.skin", skin_test::archive_of(skin, "grid"));
    holder_ = skinner::create_skin_engine();
    const platform::device::Profile& profile = platform::device::profile();
    const RECT area = profile.work_area();
    skinner::load_skin(*holder_, kGridSkinPath, u"", {profile.screen_width, profile.screen_height},
                       {area.right - area.left, area.bottom - area.top});
  }
  ~GridFixture() {
    pump();
    skinner::destroy_skin_engine(std::move(holder_));
    scheduler_.reset();
    platform::shell::testing::reset_hooks();
    clock_.reset();
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }
  GridFixture(const GridFixture&) = delete;
  GridFixture& operator=(const GridFixture&) = delete;

  skinner::Properties& holder() { return *holder_; }
  int scale() const { return holder_->store().scale(); }
  // Moves the clock on in steps of at most `step` ms, dispatching what fell due after each.
  void advance(int milliseconds, int step = 10) {
    for (int done = 0; done < milliseconds; done += step) {
      clock_->advance(static_cast<std::uint64_t>(std::min(step, milliseconds - done)));
      pump();
    }
  }
  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

 private:
  skin_test::Device device_;
  fs::path art_folder_;
  std::unique_ptr<platform::testing::VirtualClock> clock_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  std::unique_ptr<skinner::Properties> holder_;
};

// Rows of one share column by default; draws each item in the list's look for its state and
// remembers which rows it drew.
class RowSource final : public skinner::ListItemSource {
 public:
  int rows = 0;
  std::vector<int> widths{-1};  // one entry per column
  skinner::ControlList* list = nullptr;
  std::vector<int> drawn_rows;  // the row of every column-0 item drawn
  std::vector<int> current_changes;

  void draw_item(int column, int row, skinner::Canvas& canvas, const Point& position, const Point& size, bool selected,
                 bool highlighted) override {
    if (column == 0) drawn_rows.push_back(row);
    if (list) list->get_item_look(selected, highlighted).picture.draw(canvas, position, size);
  }
  int row_count() override { return rows; }
  int column_count() override { return static_cast<int>(widths.size()); }
  void on_current_changed(int row) override { current_changes.push_back(row); }
  int column_width(int column) override { return widths[static_cast<std::size_t>(column)]; }
};

inline std::string describe(const skinner::CellEvent& event) {
  return std::to_string(event.column) + "," + std::to_string(event.row) + " at " + std::to_string(event.point.x) + "," +
         std::to_string(event.point.y) + " +" + std::to_string(event.offset.x) + "," + std::to_string(event.offset.y);
}

inline const skinner::CellEvent& cell_event(std::intptr_t value) {
  return *reinterpret_cast<const skinner::CellEvent*>(value);
}

// A fixture form that journals every grid event as "<event> <sender>[ <cell event>]", the
// sender being a control id ("bar" for a scroll bar).
class JournalForm : public skinner::Form {
 public:
  JournalForm(skinner::Properties& properties, std::u16string_view name) : Form(nullptr, properties, name) {}

  // The call-end key (F4) ends the form's message loop: how run_input finds the end of the
  // input queued before it.
  bool on_key_down(int key) override {
    if (key != skinner::key::CALL_END) return Form::on_key_down(key);
    set_end_requested(true);
    return true;
  }

  bool on_notify_2(skinner::Control* sender, std::intptr_t value) override {
    return add("click " + name(sender) + " " + describe(cell_event(value)));
  }
  bool on_notify_4(skinner::Control* sender, std::intptr_t value) override {
    return add("context " + name(sender) + " " + describe(cell_event(value)));
  }
  bool on_notify_17(skinner::Control* sender, std::intptr_t value) override {
    return add("header-click " + name(sender) + " " + describe(cell_event(value)));
  }
  bool on_notify_18(skinner::Control* sender, std::intptr_t value) override {
    return add("header-context " + name(sender) + " " + describe(cell_event(value)));
  }
  bool on_notify_20(skinner::Control* sender, std::intptr_t) override { return add("highlight " + name(sender)); }
  bool on_notify_12(skinner::Control* sender) override { return add("scrolled " + name(sender)); }
  bool on_item_activated(skinner::Control* sender) override { return add("activated " + name(sender)); }
  bool on_focus_changed(skinner::Control* sender) override { return add("focus " + name(sender)); }
  bool on_click_broadcast(skinner::Control* sender, const Point&) override { return add("button " + name(sender)); }

  // The journal's entries that start with the prefix.
  std::vector<std::string> events(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : journal)
      if (entry.starts_with(prefix)) found.push_back(entry);
    return found;
  }

  std::vector<std::string> journal;

 private:
  static std::string name(const skinner::Control* control) {
    if (!control) return "null";
    if (control->id().empty()) return "bar";
    return std::string(control->id().begin(), control->id().end());
  }
  bool add(const std::string& entry) {
    journal.push_back(entry);
    return true;
  }
};

// "FormGrid" with its buttons and its list over `source`.
class GridForm final : public JournalForm {
 public:
  explicit GridForm(skinner::Properties& properties)
      : JournalForm(properties, u"FormGrid"),
        before(*this, u"btnBefore", Mode::named),
        list(*this, u"lstItems", Mode::named, &source),
        after(*this, u"btnAfter", Mode::named) {
    source.list = &list;
  }

  RowSource source;
  skinner::ControlButton before;
  skinner::ControlList list;
  skinner::ControlButton after;
};

// Runs the form's own message loop (on a Pocket PC keys reach a form only through it) over
// the input queued so far.
inline void run_input(JournalForm& form) {
  platform::window::input::key(VK_F4, true);
  platform::window::input::key(VK_F4, false);
  window_test::within_seconds(20, [&] { return form.window().run_message_loop(); });
  form.set_end_requested(false);
}

// A key pressed or released (`repeat`: held down), delivered.
inline void key(JournalForm& form, UINT virtual_key, bool down, bool repeat = false) {
  platform::window::input::key(virtual_key, down, repeat);
  run_input(form);
}

// A key pressed and released, delivered.
inline void press(JournalForm& form, UINT virtual_key) {
  platform::window::input::key(virtual_key, true);
  platform::window::input::key(virtual_key, false);
  run_input(form);
}

// Shows the form active and paints it.
inline void show(skinner::Form& form) { controls_test::show_and_paint(form); }

// A pen message straight to the form window, at a client point.
inline void pen(skinner::Form& form, UINT message, const Point& point) {
  SendMessageW(form.hwnd(), message, 0, controls_test::point_lparam(point));
}

// A tap (down and up) at a client point.
inline void tap(skinner::Form& form, const Point& point) {
  pen(form, WM_LBUTTONDOWN, point);
  pen(form, WM_LBUTTONUP, point);
}

}  // namespace grid_test
