// The combo box: where its button, frame and drop-down go; opening and closing the drop-down
// by keys, by the pen and by the program; what the form hears of it; the frame's text; the
// list's looks on the screen and its scrolling; and the action key held while the list opens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ActiveScheduler.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/shell/ShellTestHooks.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/window/Input.h"
#include "platform/window/tests/WindowTestSupport.h"
#include "skin/Form.h"
#include "skin/FormCombo.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/controls/ControlDropdown.h"
#include "skin/controls/tests/ControlsTestSupport.h"
#include "skin/menu/ControlMenuMain.h"
#include "skin/tests/FormTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace input = platform::window::input;
namespace key = skinner::key;
using controls_test::describe;
using controls_test::rect_of;
using liba::Point;
using skinner::Mode;

// The form "Combos" is designed for the Smartphone's 176 x 180 work area and keeps that size
// at the top left of the work area: (0, 20) on a Smartphone 176 x 220, (0, 26) on a Pocket PC
// 240 x 320, twice as large at (0, 52) on a Pocket PC 480 x 640. Its drop-downs are made from
// "Drop", whose start position would put them at (50, 50) with its own size: a drop-down must
// stay where its combo box put it. The list fills the drop-down: rows 10 high, white (black
// text) or blue when current (white text), text 2 + 3 pixels in from the cell; the list's
// content starts 2 pixels in, where the drop-down's green background shows.
const std::string kSkin = R"(<skin devices="SP">
  <sizes><size width="176" height="220" dpi="96"/><size width="240" height="320" dpi="96"/></sizes>
  <fonts><font id="small" size="6" face="Tahoma"/></fonts>
  <pictures>
    <picture name="white" file="white.png"/>
    <picture name="grey" file="grey.png"/>
    <picture name="green" file="green.png"/>
    <picture name="blue" file="blue.png"/>
    <picture name="red" file="red.png"/>
  </pictures>
  <form name="Combos">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="4"/>
    <picture name="Background" ref="grey" middle="stretch"/>
    <control name="menu"/>
    <control name="btnBack" class="Button"/>
    <control name="cmbTop" class="DropDown">
      <point name="Position" x="10" y="10"/>
      <point name="Size" x="100" y="20"/>
      <integer name="ButtonWidth" value="16"/>
      <point name="DropdownSize" x="0" y="40"/>
      <string name="DropdownForm" value="Drop"/>
      <string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboEdit"/>
      <string name="ListKind" value="KindComboList"/>
    </control>
    <control name="cmbLow" class="DropDown">
      <point name="Position" x="10" y="140"/>
      <point name="Size" x="100" y="20"/>
      <integer name="ButtonWidth" value="16"/>
      <point name="DropdownSize" x="60" y="40"/>
      <string name="DropdownForm" value="Drop"/>
      <string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboEdit"/>
      <string name="ListKind" value="KindComboList"/>
    </control>
    <control name="cmbTall" class="DropDown">
      <point name="Position" x="110" y="60"/>
      <point name="Size" x="60" y="20"/>
      <integer name="ButtonWidth" value="16"/>
      <point name="DropdownSize" x="0" y="150"/>
      <string name="DropdownForm" value="Drop"/>
      <string name="ButtonKind" value="KindComboButton"/>
      <string name="EditKind" value="KindComboEdit"/>
      <string name="ListKind" value="KindComboList"/>
    </control>
  </form>
  <form name="Drop">
    <point name="Size" x="60" y="40"/>
    <point name="Position" x="50" y="50"/>
    <picture name="Background" ref="green" middle="stretch"/>
  </form>
  <kind name="KindComboButton" class="Button">
    <look name="Normal" picture="red" middle="stretch"/>
  </kind>
  <kind name="KindComboEdit" class="Frame">
    <look name="Normal" font="small" colour="#000000"/>
    <string name="HAlignment" value="LEFT"/>
  </kind>
  <kind name="KindComboList" class="List">
    <point name="Size" x="60" y="40"/>
    <string name="AnchorX" value="BOTH_SIDE"/>
    <string name="AnchorY" value="BOTH_SIDE"/>
    <integer name="ItemHeight" value="10"/>
    <integer name="Indent" value="3"/>
    <point name="BorderMin" x="2" y="0"/>
    <point name="BorderMax" x="1" y="0"/>
    <look name="ItemNormal" picture="white" middle="stretch" font="small" colour="#000000"/>
    <look name="ItemSelection" picture="blue" middle="stretch" font="small" colour="#FFFFFF"/>
  </kind>
</skin>
)";

constexpr char16_t kSkinPath[] = u"\\Program Files\\Bellwick\\combo.skin";

const std::vector<std::u16string> kTexts = {u"ab", u"cd", u"ef", u"gh", u"ij", u"kl", u"mn", u"op"};

std::string narrow(std::u16string_view text) { return form_test::narrow(text); }

// A combo box that runs a script as soon as its drop-down exists (before its loop runs): how
// a test acts while the list is open.
class ScriptedCombo final : public skinner::ControlComboText {
 public:
  ScriptedCombo(skinner::Container& container, std::u16string_view name)
      : ControlComboText(container, name, Mode::named) {
    set_texts(kTexts);
    update_text();
  }

  std::function<void()> when_open;

  void create_dropdown(const Point& position, const Point& size) override {
    ControlComboText::create_dropdown(position, size);
    if (when_open) when_open();
  }
};

// The form with its three combo boxes and a probe under where the pen goes outside a list;
// the combo boxes' events that reach it are written to `journal`.
class ComboForm final : public skinner::Form {
 public:
  explicit ComboForm(skinner::Properties& properties)
      : Form(nullptr, properties, u"Combos"),
        top(*this, u"cmbTop"),
        low(*this, u"cmbLow"),
        tall(*this, u"cmbTall"),
        under(*this, u"under", &journal) {
    under.set_design_rect({140, 110}, {30, 30});
  }

  bool on_item_activated(skinner::Control* sender) override {
    journal.push_back("activated " + name_of(sender));
    return true;
  }
  bool on_notify_2(skinner::Control* sender, std::intptr_t value) override {
    const auto* event = reinterpret_cast<const skinner::CellEvent*>(value);
    journal.push_back("item-click " + name_of(sender) + " row " + std::to_string(event ? event->row : -9));
    return true;
  }
  bool on_click_broadcast(skinner::Control* sender, const Point&) override {
    journal.push_back("click " + name_of(sender));
    return true;
  }
  bool on_notify_23(skinner::Control* sender, std::intptr_t) override {
    journal.push_back("closed " + name_of(sender));
    if (after_close) after_close();
    return true;
  }
  bool on_key_down(int pressed) override {
    if (pressed == key::CALL_END) {
      close();
      return true;
    }
    return Form::on_key_down(pressed);
  }

  std::string name_of(const skinner::Control* control) const {
    if (!control) return "none";
    for (const ScriptedCombo* combo : {&top, &low, &tall})
      if (combo->list() && control == combo->list()) return narrow(combo->id()) + ".list";
    return narrow(control->id());
  }

  // First: the controls write to it while they are made and go.
  std::vector<std::string> journal;
  // Runs when a drop-down has closed, while its list still exists.
  std::function<void()> after_close;
  ScriptedCombo top;
  ScriptedCombo low;
  ScriptedCombo tall;
  form_test::Probe under;
};

// The journal's entries that begin with the prefix (or, with `keep` false, the others).
std::vector<std::string> starting_with(const std::vector<std::string>& journal, std::string_view prefix,
                                       bool keep = true) {
  std::vector<std::string> found;
  for (const std::string& entry : journal)
    if (entry.starts_with(prefix) == keep) found.push_back(entry);
  return found;
}

void press(UINT virtual_key) {
  input::key(virtual_key, true);
  input::key(virtual_key, false);
}

void tap(POINT screen) {
  input::pen(input::Pen::down, screen);
  input::pen(input::Pen::up, screen);
}

form_test::Rect window_rect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// A fresh device of the profile (test font, 32-bit screen) with the combo skin, the virtual
// clock, an installed scheduler (the list's hold timer) and the shell's answers; the form is
// made, shown and active on demand, and goes before the skin.
class DropdownFixture : public ::testing::Test {
 protected:
  explicit DropdownFixture(const std::string& preset = "pocketpc-240x320")
      : device_("font = test\nscreen_bits = 32", preset) {}

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bellwick-combo-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    art_folder_ = pattern;
    controls_test::write_art(art_folder_ / "white.png", {"W"});
    controls_test::write_art(art_folder_ / "grey.png", {"g"});
    controls_test::write_art(art_folder_ / "green.png", {"G"});
    controls_test::write_art(art_folder_ / "blue.png", {"B"});
    controls_test::write_art(art_folder_ / "red.png", {"R"});
    scheduler_ = std::make_unique<CActiveScheduler>();
    scheduler_->install();
    platform::shell::testing::reset_hooks();
    platform::shell::testing::answer_message_boxes();
    platform::shell::testing::answer_gestures(0);
    device_.write("\\Program Files\\Bellwick\\combo.skin",
                  skin_test::archive_of(skin_test::compile(kSkin, art_folder_), "combo"));
    holder_ = skinner::create_skin_engine();
    skinner::load_skin(*holder_, kSkinPath, u"", skinner::FormImpl::get_screen_size(),
                       skinner::FormImpl::get_work_area(false).second);
    ASSERT_TRUE(holder_->store().usable());
  }

  void TearDown() override {
    form_.reset();
    form_test::pump();
    skinner::destroy_skin_engine(std::move(holder_));
    scheduler_.reset();
    platform::shell::testing::reset_menu_bars();
    platform::shell::testing::reset_hooks();
    std::error_code ignored;
    fs::remove_all(art_folder_, ignored);
  }

  ComboForm& form() {
    if (!form_) {
      form_ = std::make_unique<ComboForm>(*holder_);
      ShowWindow(form_->hwnd(), SW_SHOW);
      SetForegroundWindow(form_->hwnd());
      form_->show(true);
      form_->top.set_focus();
      form_test::pump();
      form_->journal.clear();
    }
    return *form_;
  }

  // Opens the combo's drop-down and returns once it has closed again.
  static void open(ScriptedCombo& combo) {
    window_test::within_seconds(20, [&] { combo.open(); });
  }

  // The screen point of a client point of the open drop-down.
  static POINT on_dropdown(ScriptedCombo& combo, const Point& point) {
    return form_test::screen_point(combo.dropdown()->hwnd(), point);
  }

  skin_test::Device device_;
  platform::testing::VirtualClock clock_{SYSTEMTIME{2024, 3, 2, 12, 9, 0, 0, 0}};
  fs::path art_folder_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  std::unique_ptr<skinner::Properties> holder_;
  std::unique_ptr<ComboForm> form_;
};

using DropdownTest = DropdownFixture;

class DropdownProfileTest : public DropdownFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  DropdownProfileTest() : DropdownFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Profiles, DropdownProfileTest,
                         ::testing::Values("smartphone-176x220", "pocketpc-240x320", "pocketpc-480x640"));

// ---- Layout ----

struct Layout {
  std::string combo, button, frame;
  form_test::Rect dropdown;  // on the screen
};

const std::map<std::string, Layout> kLayouts = {
    {"smartphone-176x220", {"(10,10 100x20)", "(94,10 16x20)", "(10,10 84x20)", {10, 50, 100, 40}}},
    {"pocketpc-240x320", {"(10,10 100x20)", "(94,10 16x20)", "(10,10 84x20)", {10, 56, 100, 40}}},
    {"pocketpc-480x640", {"(20,20 200x40)", "(188,20 32x40)", "(20,20 168x40)", {20, 112, 200, 80}}},
};

TEST_P(DropdownProfileTest, the_button_takes_its_width_at_the_right_the_frame_the_rest_and_the_list_opens_below) {
  const Layout& expected = kLayouts.at(GetParam());
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  EXPECT_EQ(rect_of(combo), expected.combo);
  EXPECT_EQ(rect_of(combo.button()), expected.button);
  EXPECT_EQ(rect_of(combo.frame()), expected.frame);

  // Laid out again with the same rectangle, the parts go back where they belong.
  combo.button().set_rect({0, 0}, {5, 5});
  combo.frame().set_rect({0, 0}, {5, 5});
  combo.apply_rect();
  EXPECT_EQ(rect_of(combo.button()), expected.button);
  EXPECT_EQ(rect_of(combo.frame()), expected.frame);

  form_test::Rect window{};
  Point form_size, list_size;
  combo.when_open = [&] {
    window = window_rect(combo.dropdown()->hwnd());
    form_size = combo.dropdown()->get_size();
    list_size = combo.list()->size();
    combo.close();
  };
  open(combo);
  EXPECT_EQ(window, expected.dropdown);
  EXPECT_EQ(form_size, (Point{expected.dropdown.w, expected.dropdown.h}));
  EXPECT_EQ(list_size, form_size);
}

struct Placement {
  int y, height, dropdown_height;
  int expected_y;
};

TEST_F(DropdownTest, the_list_goes_above_only_when_it_would_end_below_the_form_and_fits_above) {
  // The form is 180 high; the combo box 20.
  const Placement cases[] = {
      {10, 20, 40, 30},     // fits below
      {120, 20, 40, 140},   // ends exactly at the form's bottom: still below
      {121, 20, 40, 81},    // one pixel too low: above
      {140, 20, 40, 100},   // above
      {60, 20, 150, 80},    // fits neither way: below, overflowing
      {150, 20, 150, 170},  // room above ends exactly at the top: below
      {151, 20, 150, 1},    // one pixel of room to spare: above
  };
  ScriptedCombo& combo = form().top;
  for (const Placement& c : cases) {
    SCOPED_TRACE("y " + std::to_string(c.y) + " drop-down " + std::to_string(c.dropdown_height));
    combo.set_rect({10, c.y}, {100, c.height});
    EXPECT_EQ(combo.dropdown_position(c.dropdown_height), (Point{10, c.expected_y}));
  }
}

TEST_F(DropdownTest, opening_places_the_list_window_at_its_size_below_above_or_overflowing_below) {
  ComboForm& combo_form = form();
  device_.set_log(true);
  struct Case {
    ScriptedCombo* combo;
    form_test::Rect expected;  // the form lies at (0, 26)
  };
  const Case cases[] = {
      {&combo_form.top, {10, 56, 100, 40}},     // below; the width is the combo box's
      {&combo_form.low, {10, 126, 60, 40}},     // above; the width is its own
      {&combo_form.tall, {110, 106, 60, 150}},  // below, past the form's bottom at 206
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.combo->id()));
    form_test::Rect seen{};
    c.combo->when_open = [&] {
      seen = window_rect(c.combo->dropdown()->hwnd());
      EXPECT_EQ(GetCapture(), c.combo->dropdown()->hwnd());
      EXPECT_EQ(GetParent(c.combo->dropdown()->hwnd()), nullptr);
      c.combo->close();
    };
    open(*c.combo);
    EXPECT_EQ(seen, c.expected);
    EXPECT_FALSE(c.combo->is_open());
  }
  const std::string log = device_.log_text();
  const std::size_t first = log.find("FormCombo::FormCombo 1\n");
  const std::size_t second = log.find("FormCombo::FormCombo 2\n");
  const std::size_t third = log.find("FormCombo::FormCombo 3\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(log.find("ComboForm WM_CLOSE sent\n", third), std::string::npos);
}

// ---- Keys ----

class DropdownKeysTest : public DropdownFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  DropdownKeysTest() : DropdownFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Profiles, DropdownKeysTest, ::testing::Values("smartphone-176x220", "pocketpc-240x320"));

TEST_P(DropdownKeysTest, back_or_the_action_key_closes_the_list_unchanged_and_only_the_close_is_heard) {
  for (const UINT closing : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(closing);
    ComboForm& combo_form = form();
    ScriptedCombo& combo = combo_form.top;
    combo.on_current_changed(3);
    combo_form.journal.clear();
    combo.when_open = [&] { press(closing); };
    open(combo);
    EXPECT_EQ(combo_form.journal, (std::vector<std::string>{"closed cmbTop"}));
    EXPECT_EQ(combo.current_index(), 3);
    EXPECT_EQ(combo.list(), nullptr);
    // The keys are the form's again.
    EXPECT_EQ(GetFocus(), combo_form.hwnd());
    EXPECT_TRUE(IsWindowEnabled(combo_form.hwnd()));
  }
}

TEST_P(DropdownKeysTest, three_rows_down_and_the_action_key_announce_the_new_item_once) {
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  combo.on_current_changed(0);
  combo_form.journal.clear();
  std::string shown_while_open;
  combo.when_open = [&] {
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_RETURN);
  };
  combo_form.after_close = [&] { shown_while_open = narrow(combo.frame().text()); };
  open(combo);
  EXPECT_EQ(combo_form.journal, (std::vector<std::string>{"closed cmbTop", "activated cmbTop"}));
  EXPECT_EQ(combo.current_index(), 3);
  EXPECT_EQ(narrow(combo.frame().text()), "gh");
  // The frame followed the moves inside the list already.
  EXPECT_EQ(shown_while_open, "gh");
}

TEST_P(DropdownKeysTest, holding_the_action_key_that_opened_the_list_does_not_close_it) {
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  combo.on_current_changed(0);
  combo_form.journal.clear();
  bool opened = false;
  combo.when_open = [&] {
    opened = true;
    // The rest of the press that opened it, then a choice.
    input::key(VK_RETURN, true, true);
    input::key(VK_RETURN, true, true);
    input::key(VK_RETURN, true, true);
    input::key(VK_RETURN, false);
    press(VK_DOWN);
    press(VK_RETURN);
  };
  // The form's loop ends with the key the form closes on, pressed once the list has closed.
  combo_form.after_close = [] { press(VK_F4); };
  input::key(VK_RETURN, true);
  window_test::within_seconds(20, [&] { combo_form.window().run_message_loop(); });
  EXPECT_TRUE(opened);
  EXPECT_EQ(combo_form.journal, (std::vector<std::string>{"closed cmbTop", "activated cmbTop"}));
  EXPECT_EQ(combo.current_index(), 1);
}

// Back on a Smartphone is the menu bar's key: it comes to the form that owns the bar as a
// hot key. While a list is open it must close the list, not act on the form behind it.
class DropdownSmartphoneTest : public DropdownFixture {
 protected:
  DropdownSmartphoneTest() : DropdownFixture("smartphone-176x220") {}
};

TEST_F(DropdownSmartphoneTest, back_closes_the_open_list_and_leaves_the_forms_back_button_alone) {
  ComboForm& combo_form = form();
  skinner::ControlMenuMain menu(combo_form, u"menu", Mode::named);
  skinner::ControlButton back(combo_form, u"btnBack", Mode::named);
  combo_form.set_escape_button(&back);
  form_test::pump();
  combo_form.window().menu_manager().update(combo_form);
  form_test::pump();
  ASSERT_NE(platform::shell::testing::menu_bar_of(combo_form.hwnd()), nullptr);
  // With no list open, Back presses the form's Back button.
  press(VK_ESCAPE);
  form_test::pump();
  EXPECT_EQ(combo_form.journal, (std::vector<std::string>{"click btnBack"}));
  combo_form.journal.clear();

  ScriptedCombo& combo = combo_form.top;
  combo.when_open = [&] { press(VK_ESCAPE); };
  open(combo);
  form_test::pump();
  EXPECT_EQ(combo_form.journal, (std::vector<std::string>{"closed cmbTop"}));
  combo_form.set_escape_button(nullptr);
}

// ---- The pen ----

TEST_F(DropdownTest, a_tap_on_the_button_opens_the_list_and_a_tap_on_a_row_chooses_it_at_once) {
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  combo.on_current_changed(0);
  combo_form.journal.clear();
  combo.when_open = [&] { tap(on_dropdown(combo, {20, 25})); };
  tap(form_test::screen_point(combo_form.hwnd(), {100, 20}));
  window_test::within_seconds(20, [] { form_test::pump(); });
  EXPECT_EQ(combo_form.journal,
            (std::vector<std::string>{"item-click cmbTop.list row 2", "closed cmbTop", "activated cmbTop"}));
  EXPECT_EQ(combo.current_index(), 2);
  EXPECT_EQ(narrow(combo.frame().text()), "ef");
  EXPECT_FALSE(combo.is_open());
}

TEST_F(DropdownTest, a_press_outside_the_open_list_closes_it_unchanged_and_reaches_nothing) {
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  combo.on_current_changed(1);
  combo_form.journal.clear();
  // With no list open, a tap there reaches the probe.
  const POINT on_probe = form_test::screen_point(combo_form.hwnd(), {150, 120});
  tap(on_probe);
  form_test::pump();
  EXPECT_EQ(starting_with(combo_form.journal, "under down"), (std::vector<std::string>{"under down 150,120 0"}));
  combo_form.journal.clear();
  combo.when_open = [&] { tap(on_probe); };
  open(combo);
  form_test::pump();
  EXPECT_EQ(starting_with(combo_form.journal, "under down"), std::vector<std::string>{});
  // Of the rest, only the close is heard: focus and painting are the probe's own.
  EXPECT_EQ(starting_with(combo_form.journal, "under ", false), (std::vector<std::string>{"closed cmbTop"}));
  EXPECT_EQ(combo.current_index(), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

// ---- The program ----

TEST_F(DropdownTest, an_index_set_while_closed_is_announced_at_once_and_the_frame_shows_its_text_or_nothing) {
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  combo.on_current_changed(-1);
  combo_form.journal.clear();
  struct Step {
    int index;
    bool announced;
    const char* frame;
  };
  const Step steps[] = {
      {2, true, "ef"}, {2, false, "ef"},  // the same index again is no change
      {8, true, ""},   {-1, true, ""},    // outside the texts: an empty frame
      {7, true, "op"}, {100, true, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.index);
    combo.on_current_changed(step.index);
    EXPECT_EQ(combo_form.journal,
              step.announced ? std::vector<std::string>{"activated cmbTop"} : std::vector<std::string>{});
    EXPECT_EQ(narrow(combo.frame().text()), step.frame);
    combo_form.journal.clear();
  }
  // Fewer texts: the same index falls outside them once the owner updates the text.
  combo.on_current_changed(1);
  combo.set_texts({u"only"});
  combo.update_text();
  EXPECT_EQ(narrow(combo.frame().text()), "");
  combo.set_texts(kTexts);
  combo.update_text();
  EXPECT_EQ(narrow(combo.frame().text()), "cd");
}

TEST_F(DropdownTest, new_texts_given_while_the_list_is_open_reach_the_list) {
  ScriptedCombo& combo = form().top;
  combo.on_current_changed(0);
  int rows_before = 0, rows_after = 0;
  bool bar_after = true;
  // Once the list has painted, from inside its loop.
  std::unique_ptr<form_test::Hook> hook;
  combo.when_open = [&] {
    const HWND dropdown = combo.dropdown()->hwnd();
    hook = std::make_unique<form_test::Hook>(dropdown);
    hook->actions[form_test::kTestAction] = [&, dropdown] {
      UpdateWindow(dropdown);
      rows_before = combo.list()->vertical_bar().get_max();
      combo.set_texts({u"x", u"y", u"z"});
      combo.update_text();
      rows_after = combo.list()->vertical_bar().get_max();
      bar_after = combo.list()->needs_vertical_bar();
      combo.close();
    };
    PostMessageW(dropdown, form_test::kTestAction, 0, 0);
  };
  open(combo);
  EXPECT_EQ(rows_before, 8);
  EXPECT_EQ(rows_after, 3);
  EXPECT_FALSE(bar_after);  // 3 rows of 10 fit in 40 pixels
  EXPECT_EQ(narrow(combo.frame().text()), "x");
}

// ---- What the open list shows ----

TEST_F(DropdownTest, the_open_list_keeps_the_current_row_in_view) {
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  // Four rows show. Opened at row 6, the list starts at row 3.
  combo.on_current_changed(6);
  int first_at_opening = -1;
  combo.when_open = [&] {
    first_at_opening = combo.list()->first_visible_row();
    press(VK_RETURN);
  };
  open(combo);
  EXPECT_EQ(first_at_opening, 3);

  // From row 0, five rows down: row 5 is the last one shown, so row 2 is the first.
  combo.on_current_changed(0);
  int first_at_close = -1;
  combo.when_open = [&] {
    EXPECT_EQ(combo.list()->first_visible_row(), 0);
    for (int i = 0; i < 5; ++i) press(VK_DOWN);
    press(VK_RETURN);
  };
  combo_form.after_close = [&] { first_at_close = combo.list()->first_visible_row(); };
  open(combo);
  EXPECT_EQ(combo.current_index(), 5);
  EXPECT_EQ(first_at_close, 2);
}

TEST_F(DropdownTest, the_list_shows_on_the_screen_over_the_form_in_its_item_looks) {
  ComboForm& combo_form = form();
  ScriptedCombo& combo = combo_form.top;
  combo.on_current_changed(1);
  // The drop-down covers (10, 56) 100 x 40 of the screen; a pixel around it on each side.
  skin_test::Target screen(102, 42, 32);
  // Read once the list has painted, from inside its loop.
  std::unique_ptr<form_test::Hook> hook;
  combo.when_open = [&] {
    const HWND dropdown = combo.dropdown()->hwnd();
    hook = std::make_unique<form_test::Hook>(dropdown);
    hook->actions[form_test::kTestAction] = [&, dropdown] {
      UpdateWindow(dropdown);
      HDC screen_dc = GetDC(nullptr);
      BitBlt(screen.dc(), 0, 0, 102, 42, screen_dc, 9, 55, SRCCOPY);
      ReleaseDC(nullptr, screen_dc);
      combo.close();
    };
    PostMessageW(dropdown, form_test::kTestAction, 0, 0);
  };
  open(combo);
  controls_test::save_shot(screen, "combo-list");
  // The first two rows at the drop-down's left: 2 pixels of its own background, then row 0
  // (white, black "ab") and the current row 1 (blue, white "cd"); each glyph is a 3 x 6 box
  // one pixel below the row's top.
  const std::vector<std::string> expected = {
      "gGGWWWWWWWWWWWWW", "gGGWWWWWKKKWKKKW", "gGGWWWWWKKKWKKKW", "gGGWWWWWKKKWKKKW", "gGGWWWWWKKKWKKKW",
      "gGGWWWWWKKKWKKKW", "gGGWWWWWKKKWKKKW", "gGGWWWWWWWWWWWWW", "gGGWWWWWWWWWWWWW", "gGGWWWWWWWWWWWWW",
      "gGGBBBBBBBBBBBBB", "gGGBBBBBWWWBWWWB", "gGGBBBBBWWWBWWWB", "gGGBBBBBWWWBWWWB", "gGGBBBBBWWWBWWWB",
      "gGGBBBBBWWWBWWWB", "gGGBBBBBWWWBWWWB", "gGGBBBBBBBBBBBBB", "gGGBBBBBBBBBBBBB", "gGGBBBBBBBBBBBBB",
  };
  EXPECT_EQ(controls_test::rows(screen, {0, 1}, {16, 20}), expected);
  // Around it the form shows as it was: the combo box above (its frame transparent, its
  // button red), grey on the other sides.
  EXPECT_EQ(controls_test::rows(screen, {0, 0}, {102, 1}),
            (std::vector<std::string>{std::string(85, 'g') + std::string(16, 'R') + "g"}));
  EXPECT_EQ(controls_test::rows(screen, {0, 41}, {102, 1}), (std::vector<std::string>{std::string(102, 'g')}));
  EXPECT_EQ(controls_test::rows(screen, {101, 1}, {1, 1}), (std::vector<std::string>{"g"}));
}

}  // namespace
