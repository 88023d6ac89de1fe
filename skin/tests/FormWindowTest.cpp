// The form window: subclassing, the engine keys and the Pocket PC key and character merge
// through the real loop, Back on both kinds of device, the hand-over from a second start,
// painting through the back buffer (and directly), pen capture and tap-and-hold, the work
// area, the full-screen state and the drop-down window.
#include <gtest/gtest.h>

#include "skin/menu/ControlMenuMain.h"
#include "skin/tests/FormTestSupport.h"
#include "win32/registry.h"

namespace {

using form_test::EventLog;
using form_test::Probe;
using form_test::Rect;
using form_test::TestForm;
using skinner::FormImpl;
using skinner::Mode;
namespace key = skinner::key;
namespace input = platform::window::input;

const char kSkin[] = R"(<skin devices="SP">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <form name="Main"><point name="Size" x="176" y="180"/><integer name="StartPosition" value="4"/></form>
  <form name="Side"><point name="Size" x="60" y="40"/></form>
  <form name="List"><point name="Size" x="60" y="40"/><integer name="StartPosition" value="6"/></form>
</skin>
)";

// Fixture for the form window tests: the default preset is a 240 x 320 Pocket PC, and every test
// loads kSkin after the base setup, so each form a test creates comes from that skin.
class FormWindowTest : public form_test::FormFixture {
 protected:
  explicit FormWindowTest(const std::string& preset = "pocketpc-240x320") : FormFixture(preset) {}
  void SetUp() override {
    FormFixture::SetUp();
    load_skin(kSkin);
  }
  // Any of Shift, Control, Alt or F4 that synthetic input left held is released here, so a failed
  // test cannot leave a key down for the next one.
  void TearDown() override {
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_F4})
      if (input::key_down(vk)) input::key(vk, false);
    FormFixture::TearDown();
  }

  // Creates or finds Main, brings it to the foreground and pumps until activation is done, then
  // clears the log so a test sees only its own events.
  TestForm& main() {
    TestForm& made = form(u"Main");
    SetForegroundWindow(made.hwnd());
    form_test::pump();
    log_.clear();
    return made;
  }
  // The pen input works in screen points, so the client point is converted through the window
  // first.
  void tap(HWND window, input::Pen action, const liba::Point& client) {
    input::pen(action, form_test::screen_point(window, client));
  }
};

// ---- Subclassing ----

class Recording final : public skinner::ControlSubclass {
 public:
  // A subclass that logs only the test action and WM_DESTROY under its name and leaves every other
  // message untouched for the rest of the chain.
  Recording(std::string name, EventLog& log) : name_(std::move(name)), log_(log) {}
  // Run inside the handler, so a test can attach or detach subclasses while a message is on its
  // way through the chain.
  std::function<void()> during;
  // When set, the handler refuses the default: the window's own procedure is skipped, but
  // subclasses attached earlier are still called.
  bool clear = false;
  // Returned by the handler; the message's result is the answer of the last subclass in the chain
  // that refused the default.
  LRESULT answer = 0;

  LRESULT window_proc(UINT message, WPARAM, LPARAM, bool& call_default) override {
    // Returning 0 without touching call_default passes the message on as if this subclass were
    // absent.
    if (message != form_test::kTestAction && message != WM_DESTROY) return 0;
    log_.push_back(name_ + (message == WM_DESTROY ? " destroy" : " action"));
    if (during) during();
    if (clear) call_default = false;
    return answer;
  }

 private:
  std::string name_;
  EventLog& log_;
};

// The test window class's procedure; it answers the test action with 99, so a result of 99 shows
// the window's own procedure answered and not a subclass.
LRESULT counting_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Static, so the sink outlives any one window; SubclassTest points it at the fixture's log in
  // SetUp and clears it in TearDown.
  static EventLog* sink = nullptr;
  // A WM_NULL carrying this wParam is a control call, not a window message: its lParam becomes the
  // log, and 0 stops logging.
  if (message == WM_NULL && wParam == 0x5EED) {
    sink = reinterpret_cast<EventLog*>(lParam);
    return 0;
  }
  if (sink && (message == form_test::kTestAction || message == WM_DESTROY))
    sink->push_back(message == WM_DESTROY ? "window destroy" : "window action");
  if (message == form_test::kTestAction) return 99;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Each test gets a fresh 10 x 10 popup of the counting class, whose events go into the fixture's
// log.
class SubclassTest : public FormWindowTest {
 protected:
  void SetUp() override {
    FormWindowTest::SetUp();
    window_test::register_class(u"SkinSubclassTest", counting_procedure);
    window_ = CreateWindowExW(0, u"SkinSubclassTest", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    counting_procedure(nullptr, WM_NULL, 0x5EED, reinterpret_cast<LPARAM>(&log_));
  }
  void TearDown() override {
    // The destroy test has already destroyed the window, so it is checked before destroying.
    if (IsWindow(window_)) DestroyWindow(window_);
    // Clearing the sink keeps a later use of the procedure from writing into this fixture's log
    // once it is gone.
    counting_procedure(nullptr, WM_NULL, 0x5EED, 0);
    FormWindowTest::TearDown();
  }
  LRESULT act() { return SendMessageW(window_, form_test::kTestAction, 0, 0); }

  HWND window_ = nullptr;
};

TEST_F(SubclassTest, the_last_attached_goes_first_and_the_last_one_to_refuse_the_default_answers) {
  // The window's own procedure, kept so the test can check that detaching every subclass puts it
  // back.
  const LONG_PTR own = GetWindowLongW(window_, GWL_WNDPROC);
  Recording first("first", log_), second("second", log_);
  first.attach(window_);
  second.attach(window_);
  EXPECT_EQ(act(), 99);
  // Newest first: second was attached last, so it hears the message before first, and the window's
  // own procedure answers last with 99.
  EXPECT_EQ(log_, (EventLog{"second action", "first action", "window action"}));

  log_.clear();
  second.clear = true;
  second.answer = 5;
  // Second refuses the default, so the window's own procedure is not reached, yet first still
  // hears the message; with no later refusal, second's 5 is the result.
  EXPECT_EQ(act(), 5);
  EXPECT_EQ(log_, (EventLog{"second action", "first action"}));
  first.clear = true;
  first.answer = 7;
  // Now first also refuses, and as the last refuser in the chain its 7 wins over second's 5.
  EXPECT_EQ(act(), 7);

  first.detach();
  second.detach();
  EXPECT_EQ(GetWindowLongW(window_, GWL_WNDPROC), own);
  log_.clear();
  EXPECT_EQ(act(), 99);
  EXPECT_EQ(log_, (EventLog{"window action"}));
}

TEST_F(SubclassTest, objects_may_attach_and_detach_while_a_message_is_handled) {
  const LONG_PTR own = GetWindowLongW(window_, GWL_WNDPROC);
  Recording first("first", log_), second("second", log_), third("third", log_);
  first.attach(window_);
  second.attach(window_);
  // Detaching another that has not been called yet: it is skipped. Attaching: it hears the
  // next message.
  second.during = [&] {
    first.detach();
    third.attach(window_);
  };
  act();
  // First was detached before its turn came, so it is skipped; third joined mid-message, so it
  // does not hear this one.
  EXPECT_EQ(log_, (EventLog{"second action", "window action"}));
  second.during = nullptr;
  log_.clear();
  act();
  // Third, attached last, now goes first.
  EXPECT_EQ(log_, (EventLog{"third action", "second action", "window action"}));

  // The last objects leave during a message: the window's own procedure still answers it,
  // and comes back afterwards.
  third.during = [&] {
    third.detach();
    second.detach();
  };
  log_.clear();
  EXPECT_EQ(act(), 99);
  EXPECT_EQ(log_, (EventLog{"third action", "window action"}));
  EXPECT_EQ(GetWindowLongW(window_, GWL_WNDPROC), own);
}

TEST_F(SubclassTest, destroying_the_window_detaches_everyone_after_they_heard_it) {
  Recording first("first", log_), second("second", log_);
  first.attach(window_);
  second.attach(window_);
  DestroyWindow(window_);
  // Every subclass hears WM_DESTROY, newest first, before the window's own procedure.
  EXPECT_EQ(log_, (EventLog{"second destroy", "first destroy", "window destroy"}));
  // After the destroy, both subclasses have been detached and hold no window.
  EXPECT_EQ(first.hwnd(), nullptr);
  EXPECT_EQ(second.hwnd(), nullptr);
}

// ---- Keys ----

TEST(EngineKeys, every_key_the_engine_knows_has_its_code_and_the_others_none) {
  // Expected engine codes: named keys run 1 to 19, letters A to Z run 20 to 45 ('Z' is 20 + 25),
  // digits run 46 to 55 ('9' is 46 + 9), F3 and F4 are 58 and 59, and keys the engine does not
  // know, lowercase 'a' and 0 included, give 0.
  const std::pair<UINT, int> cases[] = {
      {VK_SHIFT, 1},   {VK_CONTROL, 2}, {VK_MENU, 3},   {VK_LEFT, 4},   {VK_RIGHT, 5},  {VK_UP, 6},
      {VK_DOWN, 7},    {VK_ESCAPE, 8},  {VK_RETURN, 9}, {VK_SPACE, 10}, {VK_BACK, 11},  {VK_DELETE, 12},
      {VK_INSERT, 13}, {VK_HOME, 14},   {VK_END, 15},   {VK_NEXT, 16},  {VK_PRIOR, 17}, {VK_TAB, 18},
      {VK_APPS, 19},   {'A', 20},       {'Z', 45},      {'0', 46},      {'9', 55},      {VK_F3, 58},
      {VK_F4, 59},     {VK_F1, 0},      {VK_F2, 0},     {0x7B, 0},      {'a', 0},       {0, 0},
  };
  for (const auto& [virtual_key, code] : cases) {
    SCOPED_TRACE(virtual_key);
    EXPECT_EQ(FormImpl::engine_key(virtual_key), code);
  }
  // The action key the engine is given is the key::ACTION constant.
  EXPECT_EQ(FormImpl::get_action_key(), key::ACTION);
}

TEST_F(FormWindowTest, a_pocket_pc_key_offers_its_character_first_and_the_key_only_when_the_character_is_not_taken) {
  TestForm& form = main();
  input::key('A', true);
  input::key('A', false);
  input::key(VK_RETURN, true);
  input::key(VK_RETURN, false);
  run_queued_input(form);
  // 'A' first offers its character 'a'; the form does not take characters, so key-down 20 follows.
  // Return gives no character event, only key 9. Each run ends with key-down 59 (F4) and
  // can-close.
  EXPECT_EQ(log_, (EventLog{"form char a", "form key-down 20", "form key-up 20", "form key-down 9", "form key-up 9",
                            "form key-down 59", "form can-close"}));

  log_.clear();
  // The form now takes characters, and the first run ended with a close request, so the flag is
  // cleared and the form is shown and activated again before the next keys.
  form.handle_chars = true;
  form.set_end_requested(false);
  ShowWindow(form.hwnd(), SW_SHOW);
  SetForegroundWindow(form.hwnd());
  form_test::pump();
  log_.clear();
  input::key('A', true);
  input::key('A', false);
  run_queued_input(form);
  // With the character taken, key-down 20 is dropped, but its key-up still arrives.
  EXPECT_EQ(log_, (EventLog{"form char a", "form key-up 20", "form key-down 59", "form can-close"}));
}

TEST_F(FormWindowTest, a_character_alone_is_a_key_only_when_it_is_a_control_character) {
  TestForm& form = main();
  PostMessageW(form.hwnd(), WM_CHAR, '(', 0);
  PostMessageW(form.hwnd(), WM_CHAR, '.', 0);
  PostMessageW(form.hwnd(), WM_CHAR, 8, 0);
  run_queued_input(form);
  // '(' and '.' arrive only as characters; character 8, the backspace control character, becomes
  // key-down 11, the engine code of VK_BACK.
  EXPECT_EQ(log_, (EventLog{"form char (", "form char .", "form key-down 11", "form key-down 59", "form can-close"}));
}

TEST_F(FormWindowTest, keys_of_other_windows_keep_their_characters) {
  TestForm& form = main();
  window_test::register_class(window_test::recording_class, window_test::recording_procedure);
  HWND other = CreateWindowExW(0, window_test::recording_class, u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
  SetForegroundWindow(form.hwnd());
  form_test::pump();
  window_test::Recorder::get().clear();
  // A key posted to another window must be translated there as usual: it gets WM_KEYDOWN and then
  // WM_CHAR, and the form logs no character.
  PostMessageW(other, WM_KEYDOWN, 'B', 0);
  run_queued_input(form);
  std::vector<UINT> keys;
  for (UINT message : window_test::Recorder::get().messages(other))
    if (message == WM_KEYDOWN || message == WM_CHAR) keys.push_back(message);
  EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
  EXPECT_TRUE(events_with("form char").empty());
  DestroyWindow(other);
}

TEST_F(FormWindowTest, text_from_an_input_method_reaches_the_form_once_as_one_text) {
  TestForm& form = main();
  input::compose(u"h\u00e9llo");
  run_queued_input(form);
  // The composed text reaches the form as a single character event, not as one event per letter;
  // the log writes the é as '?'.
  EXPECT_EQ(events_with("form char"), (EventLog{"form char h?llo"}));
}

TEST_F(FormWindowTest, on_a_pocket_pc_activation_shows_the_form_and_places_its_focus) {
  TestForm& form = main();
  Probe probe(form, u"p", &log_);
  probe.set_design_rect({10, 10}, {20, 20});
  // Creating Side takes activation from Main, so Main is inactive until it is brought back to the
  // foreground.
  this->form(u"Side");
  form_test::pump();
  EXPECT_FALSE(form.is_active());
  SetForegroundWindow(form.hwnd());
  form_test::pump();
  EXPECT_TRUE(form.is_active());
  // Activation focuses the form's one probe, which hears a single focus gain.
  EXPECT_EQ(form.focused_control(), &probe);
  EXPECT_EQ(events_with("p focus"), (EventLog{"p focus+"}));
}

class SmartphoneWindowTest : public FormWindowTest {
 protected:
  // A 176 x 220 Smartphone, the size the skin names first.
  SmartphoneWindowTest() : FormWindowTest("smartphone-176x220") {}
};

TEST_F(SmartphoneWindowTest, smartphone_keys_and_characters_arrive_as_they_come) {
  ASSERT_TRUE(FormImpl::is_smartphone());
  TestForm& form = main();
  input::key('A', true);
  input::key('A', false);
  input::key(VK_RETURN, true);
  run_queued_input(form);
  input::key(VK_RETURN, false);
  // On a Smartphone nothing is merged: key-down 20 comes before 'a' and key-up 20 after it. Return
  // is released only after the run, so just its key-down appears.
  EXPECT_EQ(log_, (EventLog{"form key-down 20", "form char a", "form key-up 20", "form key-down 9", "form key-down 59",
                            "form can-close"}));
}

// Back is the Escape key: on a Smartphone with a menu bar it comes as the bar's hot key.
class BackKeyTest : public FormWindowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // The preset comes from the parameter, so each test runs on both devices listed below.
  BackKeyTest() : FormWindowTest(GetParam()) {}
};

TEST_P(BackKeyTest, back_reaches_the_form_as_the_escape_code) {
  TestForm& form = main();
  input::key(VK_ESCAPE, true);
  input::key(VK_ESCAPE, false);
  run_queued_input(form);
  // Only the first key-down and key-up are checked, because every run adds its own trailing
  // events.
  EXPECT_EQ(events_with("form key-down").front(), "form key-down 8");
  EXPECT_EQ(events_with("form key-up").front(), "form key-up 8");
  EXPECT_TRUE(events_with("form char").empty());
}

TEST_P(BackKeyTest, back_reaches_a_form_with_a_menu_bar_as_the_escape_code) {
  TestForm& form = main();
  // A menu bar made in code; marking it dirty and pumping lets the form build the bar before Back
  // is pressed.
  skinner::ControlMenuMain menu(form, u"", Mode::code);
  form.mark_menu_dirty();
  form_test::pump();
  log_.clear();
  input::key(VK_ESCAPE, true);
  input::key(VK_ESCAPE, false);
  run_queued_input(form);
  EXPECT_EQ(events_with("form key-down").front(), "form key-down 8");
  EXPECT_EQ(events_with("form key-up").front(), "form key-up 8");
}

INSTANTIATE_TEST_SUITE_P(Devices, BackKeyTest, ::testing::Values("smartphone-176x220", "pocketpc-240x320"));

// ---- Hand-over ----

LRESULT hand_over(HWND window, ULONG_PTR tag, const void* data, DWORD bytes) {
  // Tag, byte count and pointer, packed as WM_COPYDATA expects; SendMessageW is synchronous, so
  // the data only has to live for the call.
  COPYDATASTRUCT copy{tag, bytes, const_cast<void*>(data)};
  return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

TEST_F(FormWindowTest, command_lines_handed_over_arrive_later_and_newest_first) {
  TestForm& form = main();
  const std::u16string first = u"first", second = u"%CommandLineEmpty%";
  // Tag 111 with the UTF-16 length in bytes (two per character) and no terminator.
  hand_over(form.hwnd(), 111, first.data(), static_cast<DWORD>(first.size() * 2));
  hand_over(form.hwnd(), 111, second.data(), static_cast<DWORD>(second.size() * 2));
  // Nothing is delivered while the messages are being sent; the lines arrive on the next pump,
  // newest first, and the placeholder text is passed on unchanged.
  EXPECT_TRUE(form.command_lines.empty());
  form_test::pump();
  EXPECT_EQ(form.command_lines, (std::vector<std::u16string>{second, first}));
}

TEST_F(FormWindowTest, hand_overs_that_are_not_whole_well_tagged_texts_are_ignored_and_long_ones_cut) {
  TestForm& form = main();
  const std::u16string text = u"abc";
  // Ignored in turn: a wrong tag (112), null data, an odd byte count (5, not whole UTF-16
  // characters), and no COPYDATASTRUCT at all.
  hand_over(form.hwnd(), 112, text.data(), 6);
  hand_over(form.hwnd(), 111, nullptr, 6);
  hand_over(form.hwnd(), 111, text.data(), 5);
  SendMessageW(form.hwnd(), WM_COPYDATA, 0, 0);
  form_test::pump();
  EXPECT_TRUE(form.command_lines.empty());
  const std::u16string empty;
  // Zero bytes with the right tag is accepted and gives an empty command line.
  hand_over(form.hwnd(), 111, text.data(), 0);
  const std::u16string huge(40000, u'x');
  hand_over(form.hwnd(), 111, huge.data(), static_cast<DWORD>(huge.size() * 2));
  form_test::pump();
  ASSERT_EQ(form.command_lines.size(), 2u);
  // The 40000-character text is cut to 32 × 1024 = 32768 characters; being newest, it comes first,
  // before the empty one.
  EXPECT_EQ(form.command_lines[0].size(), 32u * 1024);
  EXPECT_EQ(form.command_lines[1], empty);
}

// ---- Painting ----

class PaintTest : public FormWindowTest {
 protected:
  // The form is created but not pumped, so the red probe at (10,10) and the green one at (40,10),
  // each 10 x 10, are in place before the first paint.
  void SetUp() override {
    FormWindowTest::SetUp();
    // Nothing painted yet: the probes are there for the first paint.
    form_ = &form(u"Main");
    SetForegroundWindow(form_->hwnd());
    red_ = std::make_unique<Probe>(*form_, u"red", nullptr);
    red_->set_design_rect({10, 10}, {10, 10});
    red_->colour = 0xFF0000;
    green_ = std::make_unique<Probe>(*form_, u"green", nullptr);
    green_->set_design_rect({40, 10}, {10, 10});
    green_->colour = 0x00FF00;
  }
  void TearDown() override {
    // The probes are destroyed before the base teardown runs.
    red_.reset();
    green_.reset();
    FormWindowTest::TearDown();
  }
  std::uint32_t pixel(int x, int y) const { return form_test::window_pixel(form_->hwnd(), x, y); }

  TestForm* form_ = nullptr;
  std::unique_ptr<Probe> red_;
  std::unique_ptr<Probe> green_;
};

TEST_F(PaintTest, the_first_paint_fills_cyan_and_paints_the_whole_client_area) {
  form_test::pump();
  ASSERT_FALSE(red_->painted.empty());
  // The first paint asks for the whole 176 x 180 client of Main; every pixel outside the probes
  // shows the cyan fill.
  EXPECT_EQ(red_->painted.front(), (std::pair<liba::Point, liba::Point>{{0, 0}, {176, 180}}));
  EXPECT_EQ(pixel(12, 12), 0xFF0000u);
  EXPECT_EQ(pixel(42, 12), 0x00FF00u);
  EXPECT_EQ(pixel(100, 100), 0x00FFFFu);
  EXPECT_EQ(pixel(175, 179), 0x00FFFFu);
}

TEST_F(PaintTest, a_repaint_touches_only_the_dirty_rectangle_and_keeps_every_other_pixel) {
  form_test::pump();
  const std::size_t green_paints = green_->painted.size();
  red_->colour = 0x0000FF;
  green_->colour = 0xFFFF00;
  red_->invalidate();
  form_test::pump();
  // Invalidating red repaints only its own 10 x 10 rectangle at (10,10).
  EXPECT_EQ(red_->painted.back(), (std::pair<liba::Point, liba::Point>{{10, 10}, {10, 10}}));
  // Green is not painted again, so it keeps its old green pixels although its colour changed;
  // (9,9), just outside red, stays cyan.
  EXPECT_EQ(green_->painted.size(), green_paints);
  EXPECT_EQ(pixel(10, 10), 0x0000FFu);
  EXPECT_EQ(pixel(19, 19), 0x0000FFu);
  EXPECT_EQ(pixel(42, 12), 0x00FF00u);
  EXPECT_EQ(pixel(9, 9), 0x00FFFFu);
}

TEST_F(PaintTest, an_area_marked_again_before_or_after_a_paint_is_painted_each_time) {
  form_test::pump();
  for (const std::uint32_t colour : {0x0000FFu, 0xFFFF00u}) {
    const std::size_t paints = red_->painted.size();
    red_->colour = colour;
    red_->invalidate();
    // Marking the same area twice before one pump still gives exactly one paint, and this holds
    // for each round.
    red_->invalidate();
    form_test::pump();
    ASSERT_EQ(red_->painted.size(), paints + 1);
    EXPECT_EQ(red_->painted.back(), (std::pair<liba::Point, liba::Point>{{10, 10}, {10, 10}}));
    EXPECT_EQ(pixel(12, 12), colour);
  }
}

TEST_F(PaintTest, a_new_window_size_paints_everything_again) {
  form_test::pump();
  red_->colour = 0x0000FF;
  green_->colour = 0xFFFF00;
  // Moving the window to a 200 x 150 client invalidates everything, so green now shows its new
  // colour too, and the newly exposed corner is cyan.
  form_->window().move_window({0, 26}, {200, 150});
  form_test::pump();
  EXPECT_EQ(red_->painted.back(), (std::pair<liba::Point, liba::Point>{{0, 0}, {200, 150}}));
  EXPECT_EQ(pixel(12, 12), 0x0000FFu);
  EXPECT_EQ(pixel(42, 12), 0xFFFF00u);
  EXPECT_EQ(pixel(199, 149), 0x00FFFFu);
}

TEST_F(FormWindowTest, with_flicker_set_the_form_paints_straight_onto_its_window_over_magenta) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Flicker set to 1 in the current user's key before the form is created selects direct painting.
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  const DWORD one = 1;
  RegSetValueExW(key, u"Flicker", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
  RegCloseKey(key);
  TestForm& form = this->form(u"Main");
  Probe red(form, u"red", nullptr);
  red.set_design_rect({10, 10}, {10, 10});
  red.colour = 0xFF0000;
  form_test::pump();
  EXPECT_EQ(form_test::window_pixel(form.hwnd(), 12, 12), 0xFF0000u);
  // Without the back buffer, the unpainted background is magenta instead of cyan.
  EXPECT_EQ(form_test::window_pixel(form.hwnd(), 100, 100), 0xFF00FFu);
  // Every paint covers the whole window.
  red.colour = 0x0000FF;
  red.invalidate();
  form_test::pump();
  EXPECT_EQ(red.painted.back(), (std::pair<liba::Point, liba::Point>{{0, 0}, {176, 180}}));
  EXPECT_EQ(form_test::window_pixel(form.hwnd(), 12, 12), 0x0000FFu);
}

// ---- Pen ----

TEST_F(FormWindowTest, a_pen_released_outside_the_window_still_reaches_the_control_it_pressed) {
  TestForm& form = main();
  Probe probe(form, u"p", &log_);
  probe.set_design_rect({10, 10}, {20, 20});
  tap(form.hwnd(), input::Pen::down, {15, 15});
  // The window takes the capture as it handles the press.
  form_test::pump();
  // The move and the release at x = 200 lie outside the 176-wide client, yet the probe still gets
  // the release, in client coordinates, because the window holds the capture.
  tap(form.hwnd(), input::Pen::move, {200, 15});
  tap(form.hwnd(), input::Pen::up, {200, 15});
  form_test::pump();
  EXPECT_EQ(events_with("p down"), (EventLog{"p down 15,15 0"}));
  EXPECT_EQ(events_with("p up"), (EventLog{"p up 200,15 0"}));
  // The capture is released once the press ends.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FormWindowTest, a_capture_taken_by_another_window_ends_the_press_where_no_control_clicks) {
  TestForm& form = main();
  Probe probe(form, u"p", &log_);
  probe.set_design_rect({10, 10}, {20, 20});
  tap(form.hwnd(), input::Pen::down, {15, 15});
  form_test::pump();
  ASSERT_EQ(GetCapture(), form.hwnd());
  TestForm& side = this->form(u"Side");
  // Another window taking the capture ends the press at once, before any pump, with a release at
  // (-1,-1), where no control is.
  SetCapture(side.hwnd());
  EXPECT_EQ(events_with("p up"), (EventLog{"p up -1,-1 0"}));
  ReleaseCapture();
  // The pen's own release later finds nothing pressed.
  tap(form.hwnd(), input::Pen::up, {15, 15});
  form_test::pump();
  EXPECT_EQ(events_with("p up").size(), 1u);
}

TEST_F(FormWindowTest, a_double_tap_is_a_press_with_the_double_flag) {
  TestForm& form = main();
  Probe probe(form, u"p", &log_);
  probe.set_design_rect({10, 10}, {20, 20});
  // Two taps are queued without a pump in between; the second press carries the double flag 1.
  for (int i = 0; i < 2; ++i) {
    tap(form.hwnd(), input::Pen::down, {15, 15});
    tap(form.hwnd(), input::Pen::up, {15, 15});
  }
  form_test::pump();
  EXPECT_EQ(events_with("p down"), (EventLog{"p down 15,15 0", "p down 15,15 1"}));
}

TEST_F(FormWindowTest, tap_and_hold_on_a_control_with_gestures_is_a_context_press_instead_of_a_press) {
  TestForm& form = main();
  Probe holder(form, u"h", &log_);
  holder.set_design_rect({10, 10}, {20, 20});
  Probe plain(form, u"n", &log_);
  plain.set_design_rect({50, 10}, {20, 20});
  holder.set_gestures(true);
  // The shell's gesture call is made to report a context-menu gesture.
  platform::shell::testing::answer_gestures(GN_CONTEXTMENU);
  tap(form.hwnd(), input::Pen::down, {15, 15});
  tap(form.hwnd(), input::Pen::up, {15, 15});
  // No gestures asked for: an ordinary press.
  tap(form.hwnd(), input::Pen::down, {55, 15});
  tap(form.hwnd(), input::Pen::up, {55, 15});
  form_test::pump();
  const auto asked = platform::shell::testing::asked_gestures();
  // Only the control with gestures asks the shell, once, for its press, with SHRG_RETURNCMD.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].window, form.hwnd());
  EXPECT_EQ(asked[0].point.x, 15);
  EXPECT_EQ(asked[0].flags, SHRG_RETURNCMD);
  // The recognised hold replaces the press and release with context-down and context-up.
  EXPECT_EQ(events_with("h context"), (EventLog{"h context-down 15,15 0", "h context-up 15,15 0"}));
  EXPECT_TRUE(events_with("h down").empty());
  EXPECT_EQ(events_with("n down"), (EventLog{"n down 55,15 0"}));

  // A hold that is not recognised is an ordinary press.
  log_.clear();
  // A gesture answer of 0 means no hold was recognised.
  platform::shell::testing::answer_gestures(0);
  tap(form.hwnd(), input::Pen::down, {16, 16});
  tap(form.hwnd(), input::Pen::up, {16, 16});
  form_test::pump();
  EXPECT_EQ(events_with("h down"), (EventLog{"h down 16,16 0"}));
}

// ---- Work area and full screen ----

TEST(WorkArea, the_bars_depend_on_the_device_the_full_screen_state_and_the_input_panel) {
  // One device setup: preset, extra device settings, and the work area expected as x, y, width,
  // height.
  struct Case {
    const char* preset;
    const char* extra;
    Rect expected;
  };
  // Bars take equal heights top and bottom: 20 on 176 x 220 (220 - 2 × 20 = 180), 27, 40 and 54 on
  // larger Smartphones, 26 and 52 on the Pocket PCs; the landscape 320 x 240 Smartphone has no
  // bars.
  const Case cases[] = {
      {"smartphone-176x220", "", {0, 20, 176, 180}},
      {"smartphone-240x320", "", {0, 27, 240, 266}},
      {"smartphone-176x220", "screen_width = 352\nscreen_height = 416", {0, 40, 352, 336}},
      {"smartphone-176x220", "screen_width = 480\nscreen_height = 640", {0, 54, 480, 532}},
      {"smartphone-176x220", "screen_width = 320\nscreen_height = 240", {0, 0, 320, 240}},
      {"pocketpc-240x320", "", {0, 26, 240, 268}},
      {"pocketpc-480x640", "", {0, 52, 480, 536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.extra);
    // The device lives for one pass of the loop only, so the cases do not mix.
    skin_test::Device device(c.extra, c.preset);
    const auto [position, size] = FormImpl::get_work_area(true);
    EXPECT_EQ((Rect{position.x, position.y, size.x, size.y}), c.expected);
  }
}

TEST_F(FormWindowTest, the_input_panel_shrinks_the_work_area_only_when_asked_and_not_in_full_screen) {
  // Recorded from here on, so the two show_input_panel calls can be counted at the end.
  platform::shell::testing::record_sip_preferences();
  TestForm& form = main();
  form.window().show_input_panel(true);
  SIPINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
  ASSERT_TRUE(info.fdwFlags & SIPF_ON);
  const auto with_panel = FormImpl::get_work_area(true);
  EXPECT_EQ(with_panel.first, (liba::Point{0, 26}));
  // With the panel shown, the work area keeps its top of 26 and ends at the panel's visible
  // desktop, less the 26 the top takes.
  EXPECT_EQ(with_panel.second, (liba::Point{info.rcVisibleDesktop.right, info.rcVisibleDesktop.bottom - 26}));
  // Passing false leaves the panel out: the plain Pocket PC area of 240 x 320 - 2 × 26.
  EXPECT_EQ(FormImpl::get_work_area(false).second, (liba::Point{240, 268}));
  FormImpl::set_full_screen_state(true);
  // Full screen gives the whole screen even with the panel up.
  EXPECT_EQ(FormImpl::get_work_area(true).second, (liba::Point{240, 320}));
  FormImpl::set_full_screen_state(false);
  form.window().show_input_panel(false);
  EXPECT_EQ(platform::shell::testing::sip_preferences().size(), 2u);
}

TEST_F(FormWindowTest, the_full_screen_state_makes_every_form_place_itself_again) {
  TestForm& form = main();
  ASSERT_EQ(form.window().client_size(), (liba::Point{176, 180}));
  RECT rect{};
  GetWindowRect(form.hwnd(), &rect);
  ASSERT_EQ(rect.top, 26);
  FormImpl::set_full_screen_state(true);
  GetWindowRect(form.hwnd(), &rect);
  // Setting the full-screen state moves Main at once, without a pump, from below the 26-pixel bar
  // to the top.
  EXPECT_EQ(rect.top, 0);
  FormImpl::set_full_screen_state(false);
  GetWindowRect(form.hwnd(), &rect);
  EXPECT_EQ(rect.top, 26);
}

TEST_F(FormWindowTest, a_changed_work_area_is_announced_to_the_form_and_it_places_itself_again) {
  TestForm& form = main();
  SendMessageW(form.hwnd(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  SendMessageW(form.hwnd(), WM_SETTINGCHANGE, 0x3002, 0);
  SendMessageW(form.hwnd(), WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
  // SPI_SETWORKAREA and 0x3002 each announce a screen-resolution command; SPI_SETSIPINFO announces
  // none, so three messages give two entries.
  EXPECT_EQ(events_with("form command"),
            (EventLog{"form command #ScreenResolution#", "form command #ScreenResolution#"}));
}

TEST(PlatformFacts, the_platform_facts_follow_the_device) {
  {
    // Each device lives in its own block, so only one exists at a time; the default is a 240 x 320
    // Pocket PC.
    skin_test::Device pocket;
    EXPECT_FALSE(FormImpl::is_smartphone());
    EXPECT_FALSE(FormImpl::has_new_menu_bar());
    EXPECT_EQ(FormImpl::get_screen_size(), (liba::Point{240, 320}));
  }
  {
    skin_test::Device smartphone("", "smartphone-176x220");
    EXPECT_TRUE(FormImpl::is_smartphone());
    EXPECT_TRUE(FormImpl::has_new_menu_bar());
  }
  {
    // A newer OS on the default device keeps it a Pocket PC but gives it the new menu bar.
    skin_test::Device newer("os_major = 5");
    EXPECT_FALSE(FormImpl::is_smartphone());
    EXPECT_TRUE(FormImpl::has_new_menu_bar());
  }
}

// ---- The drop-down window ----

// A list below a point of its owner, made top-level and holding the pen, as a combo box's is.
class DropDown final : public skinner::Form {
 public:
  DropDown(skinner::Properties& properties, Form& owner, const liba::Point& position, const liba::Point& size)
      : Form(std::make_unique<FormImpl>(*this, owner, position, size), &owner, properties, u"List") {
    // The form fills its window and takes the focus; made top-level and given the capture, it gets
    // presses even outside itself.
    set_rect({0, 0}, size);
    SetFocus(hwnd());
    SetParent(hwnd(), nullptr);
    SetCapture(hwnd());
    ShowWindow(hwnd(), SW_SHOW);
  }
};

TEST_F(FormWindowTest, a_press_outside_an_open_drop_down_closes_it_and_reaches_nothing) {
  TestForm& owner = main();
  DropDown list(*holder_, owner, {20, 30}, {60, 40});
  EXPECT_TRUE(list.window().is_drop_down());
  RECT rect{};
  GetWindowRect(list.hwnd(), &rect);
  // The list's client point (20,30) lies on Main, whose client starts 26 below the screen top, so
  // the window sits at screen y 30 + 26 = 56.
  EXPECT_EQ((Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}), (Rect{20, 56, 60, 40}));
  Probe item(list, u"item", &log_);
  item.set_design_rect({0, 0}, {60, 40});
  // Inside: an ordinary press.
  input::pen(input::Pen::down, POINT{30, 60});
  input::pen(input::Pen::up, POINT{30, 60});
  form_test::pump();
  // Screen (30,60) less the list's top-left (20,56) gives the item point (10,4).
  EXPECT_EQ(events_with("item down"), (EventLog{"item down 10,4 0"}));
  EXPECT_FALSE(list.end_requested());
  // Outside: the list closes; the press goes nowhere.
  input::pen(input::Pen::down, POINT{200, 200});
  form_test::pump();
  EXPECT_EQ(events_with("item down").size(), 1u);
  EXPECT_TRUE(list.end_requested());
  // A press outside ends the list, delivers nothing to the item and gives the focus back to the
  // owner.
  EXPECT_EQ(GetFocus(), owner.hwnd());
  // The pen is released so no press stays held after the test.
  input::pen(input::Pen::up, POINT{200, 200});
  form_test::pump();
}

}  // namespace
