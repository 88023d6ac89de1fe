// The form: window placement by the start-position values, nested modal runs with their
// full-screen state, closing, the default buttons, the main-menu registry, bringing the
// program to the front, the automatic controls, and reloading every live form.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/support/HostDiskFull.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/menu/ControlMenuMain.h"
#include "skin/tests/FormTestSupport.h"

namespace {

using form_test::EventLog;
using form_test::Probe;
using form_test::Rect;
using form_test::TestForm;
using skinner::Mode;
namespace key = skinner::key;

// Placement cases: each form of the skin is one; a Pocket PC 240 x 320 has the work area
// (0, 26) 240 x 268, and a window not yet placed lies at (0, 0) 240 x 320.
struct PlaceCase {
  // Name of the skin form that holds this case; the form's window is placed when the form is made.
  const char* form;
  // Extra property elements that skin_source inserts after the common 100 x 60 size and the (7, 9)
  // position.
  const char* properties;
  Rect expected;
};

// Worked numbers in the 240 x 268 work area at (0, 26). Value 1 centres: x = (240 - 100) / 2 = 70
// and y = 26 + (268 - 60) / 2 = 130. Value 5 goes to the far corner: x = 240 - 100 = 140 and y =
// 26 + 268 - 60 = 234. Value 4 takes the work area's top-left, value 3 fills it, and value 0 keeps
// the skin's (7, 9).
const PlaceCase kPlaceCases[] = {
    {"Pa", R"(<integer name="StartPosition" value="0"/>)", {7, 9, 100, 60}},
    {"Pb", R"(<integer name="StartPosition" value="1"/>)", {70, 130, 100, 60}},
    // Without an owner the work area is the reference.
    {"Pc", R"(<integer name="StartPosition" value="2"/>)", {70, 130, 100, 60}},
    {"Pd", R"(<integer name="StartPosition" value="3"/>)", {0, 26, 240, 268}},
    {"Pe", R"(<integer name="StartPosition" value="4"/>)", {0, 26, 100, 60}},
    {"Pf", R"(<integer name="StartPosition" value="5"/>)", {140, 234, 100, 60}},
    // An unknown value keeps the position and takes the needed size.
    {"Pg", R"(<integer name="StartPosition" value="7"/>)", {0, 0, 100, 60}},
    // 6 on either axis leaves the window alone, whatever the other says.
    {"Ph", R"(<integer name="StartPositionX" value="6"/><integer name="StartPositionY" value="1"/>)", {0, 0, 240, 320}},
    {"Pi", R"(<integer name="StartPositionX" value="1"/><integer name="StartPositionY" value="6"/>)", {0, 0, 240, 320}},
    // The axes may differ; each defaults to StartPosition.
    {"Pj", R"(<integer name="StartPosition" value="1"/><integer name="StartPositionX" value="4"/>)", {0, 130, 100, 60}},
    {"Pk", R"(<integer name="StartPositionX" value="5"/>)", {140, 9, 100, 60}},
};

// Builds a skin for the SP devices with two screen sizes, the named forms the tests use, and one
// generated form for each placement case.
std::string skin_source() {
  std::string xml = R"(<skin devices="SP">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <form name="Outer">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="4"/>
    <control name="autoLabel" class="Frame"><point name="Size" x="50" y="12"/></control>
    <auto name="autoLabel" class="Auto.Frame"/>
  </form>
  <form name="Inner"><point name="Size" x="100" y="60"/><integer name="StartPosition" value="2"/></form>
  <form name="Side"><point name="Size" x="100" y="60"/><integer name="StartPosition" value="4"/></form>
  <form name="Owner">
    <point name="Size" x="200" y="200"/>
    <point name="Position" x="10" y="40"/>
  </form>
  <form name="Owned"><point name="Size" x="100" y="60"/><integer name="StartPosition" value="2"/></form>
  <form name="Wide"><point name="Size" x="200" y="60"/><integer name="StartPosition" value="5"/></form>
  <form name="Sizeless"><integer name="StartPosition" value="3"/></form>
  <form name="LangMain">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="mover">
      <point name="Position" x="10" y="20"/>
      <point name="Size" x="20" y="30"/>
      <string name="AnchorX" value="lay"/>
    </control>
  </form>
  <form name="LangOther">
    <point name="Size" x="176" y="180"/>
    <integer name="StartPosition" value="3"/>
    <control name="mover">
      <point name="Position" x="10" y="20"/>
      <point name="Size" x="20" y="30"/>
      <string name="AnchorX" value="lay"/>
    </control>
  </form>
)";
  // Every case form gets the same size and position, so only its properties change the result.
  // That is why Pa keeps (7, 9), and why Pk, which has no StartPosition, keeps y = 9 on its Y
  // axis.
  for (const PlaceCase& c : kPlaceCases)
    xml += std::string("  <form name=\"") + c.form + R"("><point name="Size" x="100" y="60"/>)" +
           R"(<point name="Position" x="7" y="9"/>)" + c.properties + "</form>\n";
  xml += "</skin>\n";
  return xml;
}

// Turns the window's screen RECT into (x, y, width, height), so it compares directly with the Rect
// values in the cases.
Rect window_rect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Each test starts with the skin from skin_source loaded on the fixture's 240 x 320 Pocket PC
// device.
class FormTest : public form_test::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    load_skin(skin_source());
  }
};

TEST_F(FormTest, the_start_position_values_place_the_window_in_the_work_area) {
  for (const PlaceCase& c : kPlaceCases) {
    SCOPED_TRACE(c.form);
    // Widens the case's name one char at a time; this holds because the case names are plain
    // ASCII.
    TestForm& placed = form(std::u16string(c.form, c.form + std::strlen(c.form)));
    EXPECT_EQ(window_rect(placed.hwnd()), c.expected);
  }
}

TEST_F(FormTest, placement_follows_the_needed_size_the_owner_and_skips_a_sizeless_form) {
  // A needed width of 200 at the right of a 240-wide work area.
  EXPECT_EQ(window_rect(form(u"Wide").hwnd()), (Rect{40, 234, 200, 60}));
  // Centred on the owner: its position and its size.
  TestForm& owner = form(u"Owner");
  // Asserted first, because the owned form's expected rectangle is computed from this one.
  ASSERT_EQ(window_rect(owner.hwnd()), (Rect{10, 40, 200, 200}));
  // Centred on the owner rather than the work area: x = 10 + (200 - 100) / 2 = 60 and y = 40 +
  // (200 - 60) / 2 = 110.
  EXPECT_EQ(window_rect(form(u"Owned", &owner).hwnd()), (Rect{60, 110, 100, 60}));
  // No size in the skin: the window stays as it was made.
  EXPECT_EQ(window_rect(form(u"Sizeless").hwnd()), (Rect{0, 0, 240, 320}));
}

TEST_F(FormTest, the_form_is_laid_out_at_its_window_size) {
  // Pd's skin size is 100 x 60, but StartPosition 3 stretches its window over the work area.
  TestForm& filled = form(u"Pd");
  // The form's own size follows the window's 240 x 268 client area, not the 100 x 60 from the
  // skin.
  EXPECT_EQ(filled.get_size(), (liba::Point{240, 268}));
  EXPECT_EQ(filled.window().client_size(), (liba::Point{240, 268}));
}

// ---- Modal runs ----

TEST_F(FormTest, a_nested_modal_form_ends_alone_and_the_outer_full_screen_state_comes_back) {
  TestForm& outer = form(u"Outer");
  TestForm& inner = form(u"Inner", &outer);
  // Set before any run, so the test can check that the inner run turns full screen off and the
  // return to the outer run turns it back on.
  outer.set_full_screen(true);
  std::vector<std::string> seen;
  form_test::Hook inner_hook(inner.hwnd());
  // The hook runs before the window handles WM_CLOSE, so this records the state while the inner
  // form is still the running modal form.
  inner_hook.actions[WM_CLOSE] = [&] {
    seen.push_back(std::string("inner closing: modal inner ") +
                   (skinner::Form::current_modal_form() == &inner ? "yes" : "no") + ", full screen " +
                   (skinner::FormImpl::full_screen_state() ? "yes" : "no") + ", outer enabled " +
                   (IsWindowEnabled(outer.hwnd()) ? "yes" : "no"));
  };
  form_test::Hook outer_hook(outer.hwnd());
  // The action runs inside the outer loop, so inner.do_modal starts a nested loop with the outer
  // loop below it.
  outer_hook.actions[form_test::kTestAction] = [&] {
    // Posted before the inner run starts, so the inner loop finds the close already queued and
    // ends at once.
    PostMessageW(inner.hwnd(), WM_CLOSE, 0, 0);
    inner.do_modal();
    seen.push_back(std::string("inner returned: modal outer ") +
                   (skinner::Form::current_modal_form() == &outer ? "yes" : "no") + ", full screen " +
                   (skinner::FormImpl::full_screen_state() ? "yes" : "no") + ", outer enabled " +
                   (IsWindowEnabled(outer.hwnd()) ? "yes" : "no") + ", bar " +
                   std::to_string(skinner::FormImpl::get_work_area(false).first.y));
    PostMessageW(outer.hwnd(), WM_CLOSE, 0, 0);
  };
  PostMessageW(outer.hwnd(), form_test::kTestAction, 0, 0);
  // within_seconds bounds the outer run, so a loop that never ends fails the test instead of
  // hanging it.
  window_test::within_seconds(20, [&] { outer.do_modal(); });
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "inner closing: modal inner yes, full screen no, outer enabled no",
                      "inner returned: modal outer yes, full screen yes, outer enabled yes, bar 0",
                  }));
  // After both runs no modal form remains and full screen is off, even though the outer form had
  // set it.
  EXPECT_EQ(skinner::Form::current_modal_form(), nullptr);
  EXPECT_FALSE(skinner::FormImpl::full_screen_state());
  EXPECT_FALSE(outer.is_modal());
}

TEST_F(FormTest, closing_the_outer_form_while_an_inner_one_runs_ends_the_outer_only_after_the_inner) {
  TestForm& outer = form(u"Outer");
  TestForm& inner = form(u"Inner", &outer);
  form_test::Hook outer_hook(outer.hwnd());
  outer_hook.actions[form_test::kTestAction] = [&] {
    // The outer close is queued first, ahead of the inner one, so it is dispatched while the inner
    // loop runs.
    PostMessageW(outer.hwnd(), WM_CLOSE, 0, 0);
    PostMessageW(inner.hwnd(), WM_CLOSE, 0, 0);
    inner.do_modal();
    log_.push_back("inner returned");
  };
  PostMessageW(outer.hwnd(), form_test::kTestAction, 0, 0);
  window_test::within_seconds(20, [&] { outer.do_modal(); });
  // Each close asks can_close exactly once. The last log entry is "inner returned", so nothing is
  // logged after the inner run returns, and the outer loop only ends after that.
  EXPECT_EQ(events_with("form can-close"), (EventLog{"form can-close", "form can-close"}));
  EXPECT_EQ(log_.back(), "inner returned");
  EXPECT_FALSE(IsWindowVisible(outer.hwnd()));
  EXPECT_FALSE(IsWindowVisible(inner.hwnd()));
}

TEST_F(FormTest, a_refused_close_leaves_the_window_shown_and_the_loop_running) {
  TestForm& side = form(u"Side");
  // The first close this form receives is refused, and the counter drops back to 0.
  side.refuse_closes = 1;
  // Sent, not posted, so the refusal happens outside any loop and is checked at once.
  SendMessageW(side.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindowVisible(side.hwnd()));
  EXPECT_FALSE(side.end_requested());

  // In a loop: the refused close goes by, the next one ends it.
  side.refuse_closes = 1;
  PostMessageW(side.hwnd(), WM_CLOSE, 0, 0);
  PostMessageW(side.hwnd(), WM_CLOSE, 0, 0);
  window_test::within_seconds(20, [&] { side.do_modal(); });
  // Three asks in all: the sent close outside the loop, then the refused and the accepted one
  // inside it.
  EXPECT_EQ(events_with("form can-close").size(), 3u);
  EXPECT_FALSE(IsWindowVisible(side.hwnd()));
  // A form that ran may run again: it shows itself.
  PostMessageW(side.hwnd(), WM_CLOSE, 0, 0);
  form_test::Hook hook(side.hwnd());
  bool shown_while_running = false;
  hook.actions[WM_CLOSE] = [&] { shown_while_running = IsWindowVisible(side.hwnd()) != FALSE; };
  window_test::within_seconds(20, [&] { side.do_modal(); });
  EXPECT_TRUE(shown_while_running);
}

TEST_F(FormTest, an_accepted_close_brings_the_owner_to_the_front) {
  TestForm& owner = form(u"Owner");
  TestForm& owned = form(u"Owned", &owner);
  // The owned form starts in front, so the check below shows that the accepted close moves the
  // owner forward.
  SetForegroundWindow(owned.hwnd());
  SendMessageW(owned.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(owned.end_requested());
  EXPECT_FALSE(IsWindowVisible(owned.hwnd()));
  EXPECT_EQ(GetForegroundWindow(), owner.hwnd());
}

// ---- Keys ----

TEST_F(FormTest, enter_and_back_press_their_default_buttons_and_the_click_comes_once_on_release) {
  TestForm& outer = form(u"Outer");
  // The buttons are made by code, so the skin does not need btnEnter or btnBack.
  skinner::ControlButton enter(outer, u"btnEnter", Mode::code);
  skinner::ControlButton back(outer, u"btnBack", Mode::code);
  outer.set_enter_button(&enter);
  outer.set_escape_button(&back);
  EXPECT_TRUE(outer.on_key_down(key::ACTION));
  // A repeated key-down is still reported as handled but gives no click; the click waits for the
  // key-up.
  EXPECT_TRUE(outer.on_key_down(key::ACTION));
  EXPECT_TRUE(events_with("form click").empty());
  EXPECT_TRUE(outer.on_key_up(key::ACTION));
  // The second key-up is still handled but adds no click, so the button fires only once per press.
  EXPECT_TRUE(outer.on_key_up(key::ACTION));
  EXPECT_EQ(events_with("form click"), (EventLog{"form click btnEnter 0,0"}));
  EXPECT_TRUE(outer.on_key_down(key::ESCAPE));
  EXPECT_TRUE(outer.on_key_up(key::ESCAPE));
  EXPECT_EQ(events_with("form click").back(), "form click btnBack 0,0");
  // Keys without a default button stay unhandled.
  EXPECT_FALSE(outer.on_key_down(key::SPACE));
  // Clearing the escape button makes ESCAPE unhandled again.
  outer.set_escape_button(nullptr);
  EXPECT_FALSE(outer.on_key_down(key::ESCAPE));
}

TEST_F(FormTest, a_focused_control_that_takes_enter_keeps_it_from_the_default_button) {
  TestForm& outer = form(u"Outer");
  skinner::ControlButton enter(outer, u"btnEnter", Mode::code);
  outer.set_enter_button(&enter);
  Probe taker(outer, u"taker", &log_);
  // The focused probe reports the keys as handled, so the form's default button never sees them.
  taker.handle_keys = true;
  taker.set_focus();
  EXPECT_TRUE(outer.on_key_down(key::ACTION));
  EXPECT_TRUE(outer.on_key_up(key::ACTION));
  EXPECT_TRUE(events_with("form click").empty());
  // The number in each entry is key::ACTION as the probe received it and logged it.
  EXPECT_EQ(events_with("taker key"), (EventLog{"taker key-down 9", "taker key-up 9"}));
}

// ---- Events and registries ----

TEST_F(FormTest, events_of_controls_reach_the_form_and_a_form_that_handles_none_answers_false) {
  TestForm& outer = form(u"Outer");
  // A null log: the only entry expected here is the form's own, written by TestForm through the
  // fixture's log_.
  Probe probe(outer, u"probe", nullptr);
  EXPECT_TRUE(probe.on_click_broadcast(&probe, {3, 4}));
  EXPECT_EQ(log_.back(), "form click probe 3,4");
  // A plain skinner::Form, not a TestForm, shows what the base class answers when nothing
  // overrides it.
  skinner::Form plain(nullptr, *holder_, u"Side");
  Probe quiet(plain, u"quiet", nullptr);
  EXPECT_FALSE(quiet.on_click_broadcast(&quiet, {0, 0}));
  EXPECT_FALSE(quiet.on_command(u"anything"));
}

TEST_F(FormTest, the_automatic_controls_are_made_without_focus_and_made_again_on_reload) {
  TestForm& outer = form(u"Outer");
  // Counts by id, so a reload that adds a second auto control instead of replacing the first would
  // show as 2.
  const auto count = [&] {
    return std::count_if(outer.children().begin(), outer.children().end(),
                         [](const skinner::Control* c) { return c->id() == u"autoLabel"; });
  };
  ASSERT_EQ(count(), 1);
  EXPECT_FALSE(outer.find_control(u"autoLabel")->wants_focus());
  // A language change reloads the forms, which makes the automatic controls again.
  holder_->notify_language_changed();
  EXPECT_EQ(count(), 1);
  EXPECT_FALSE(outer.find_control(u"autoLabel")->wants_focus());
}

TEST_F(FormTest, a_language_change_reloads_and_lays_out_every_live_form) {
  TestForm& main = form(u"LangMain");
  TestForm& other = form(u"LangOther");
  // Mode::named takes the rectangle and the "lay" anchor from the skin's mover control.
  Probe main_mover(main, u"mover", nullptr, Mode::named);
  Probe other_mover(other, u"mover", nullptr, Mode::named);
  EXPECT_EQ(form_test::rect_of(main_mover), (Rect{10, 20, 20, 30}));
  // The anchor word comes through the language table.
  platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"), "lay MAX_SIDE\r\n");
  ASSERT_TRUE(holder_->load_language(u"\\Program Files\\Bellwick\\en.lng"));
  // The distance from the right in the design is 176 - (10 + 20) = 146, and the laid-out width is
  // 240, so x = 240 - 146 - 20 = 74.
  EXPECT_EQ(form_test::rect_of(main_mover), (Rect{74, 20, 20, 30}));
  EXPECT_EQ(form_test::rect_of(other_mover), (Rect{74, 20, 20, 30}));
}

TEST_F(FormTest, forms_are_live_while_they_exist) {
  TestForm& outer = form(u"Outer");
  {
    // A local form registers when it is made and unregisters when it is destroyed; the list keeps
    // the order of making.
    TestForm side(*holder_, u"Side", nullptr);
    EXPECT_EQ(skinner::Form::all_forms(), (std::vector<skinner::Form*>{&outer, &side}));
    EXPECT_EQ(skinner::live_forms().size(), 2u);
    EXPECT_EQ(outer.holder(), holder_.get());
  }
  EXPECT_EQ(skinner::Form::all_forms(), (std::vector<skinner::Form*>{&outer}));
}

TEST_F(FormTest, a_second_start_brings_the_form_or_its_deepest_enabled_popup_to_the_front) {
  TestForm& top = form(u"Owner");
  TestForm& middle = form(u"Owned", &top);
  TestForm& deepest = form(u"Inner", &middle);
  // The middle form is in front, yet with the top form enabled the top form itself comes forward.
  SetForegroundWindow(middle.hwnd());
  top.on_other_instance_started(u"again");
  EXPECT_EQ(GetForegroundWindow(), top.hwnd());
  // With the top and middle forms disabled, the deepest enabled popup in the chain of owners is
  // brought forward instead.
  EnableWindow(top.hwnd(), FALSE);
  EnableWindow(middle.hwnd(), FALSE);
  top.on_other_instance_started(u"again");
  EXPECT_EQ(GetForegroundWindow(), deepest.hwnd());
}

TEST_F(FormTest, a_picture_that_fails_closes_a_modal_owned_form_and_only_the_top_form_reports) {
  TestForm& top = form(u"Owner");
  TestForm& owned = form(u"Owned", &top);
  form_test::Hook hook(owned.hwnd());
  // The failure is raised from inside the owned form's running loop, which it then ends.
  hook.actions[form_test::kTestAction] = [&] { owned.on_picture_failed_to_load(u"missing"); };
  PostMessageW(owned.hwnd(), form_test::kTestAction, 0, 0);
  window_test::within_seconds(20, [&] { owned.do_modal(); });
  const auto boxes = platform::shell::testing::shown_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The box is reported from the top form, not from the owned form where the picture failed.
  EXPECT_EQ(boxes[0].owner, top.hwnd());
  EXPECT_EQ(boxes[0].caption, u"Out of memory");
  EXPECT_EQ(boxes[0].text, u"");
  EXPECT_TRUE(owned.end_requested());
}

// ---- Fatal reports ----

TEST_F(FormTest, a_second_main_menu_or_unregistering_another_ends_the_program) {
  // Lasts until the end of this test and covers both death tests below.
  skin_test::FastDeathTests fast;
  EXPECT_EXIT(
      {
        TestForm& outer = form(u"Outer");
        skinner::ControlMenuMain first(outer, u"", Mode::code);
        skinner::ControlMenuMain second(outer, u"", Mode::code);
      },
      ::testing::ExitedWithCode(3),
      skin_test::literally(skin_test::fatal_line("Form::register_menu_main", "Menu main is already exists")));
  // Each form registers only its own main menu, so unregistering another form's menu is fatal.
  EXPECT_EXIT(
      {
        TestForm& outer = form(u"Outer");
        TestForm& side = form(u"Side");
        skinner::ControlMenuMain mine(outer, u"", Mode::code);
        skinner::ControlMenuMain theirs(side, u"", Mode::code);
        outer.unregister_menu_main(theirs);
      },
      ::testing::ExitedWithCode(3),
      skin_test::literally(skin_test::fatal_line("Form::unregister_menu_main", "Menus do not match")));
}

TEST_F(FormTest, a_form_whose_window_the_full_disk_keeps_from_being_made_ends_the_program) {
  // A window table larger than the room left, while the report still fits.
  const HWND long_titled = CreateWindowExW(0, u"STATIC", std::u16string(8192, u'x').c_str(), WS_POPUP, 0, 0, 1, 1,
                                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(long_titled, nullptr);
  // A forked child could find the window system's locks held by the threads it did not take
  // along: this child runs the test from its start.
  const std::string previous_style = GTEST_FLAG_GET(death_test_style);
  // With this style the child process runs the test again from its start, so it makes its own
  // long-titled window; the previous style is put back afterwards.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const platform::testing::HostDiskFull full(4096);
        form(u"Outer");
      },
      ::testing::ExitedWithCode(3), "FormImpl::FormImpl @ The form window cannot be created, error 8");
  DestroyWindow(long_titled);
  GTEST_FLAG_SET(death_test_style, previous_style);
}

TEST_F(FormTest, a_named_control_missing_from_the_skin_ends_the_program) {
  skin_test::FastDeathTests fast;
  EXPECT_EXIT(
      {
        TestForm& outer = form(u"Outer");
        Probe missing(outer, u"nosuch", nullptr, Mode::named);
      },
      ::testing::ExitedWithCode(3), "form \\{Outer\\} has no control \\{nosuch\\}");
  // A form name the skin does not hold is just as fatal as an unknown named control.
  EXPECT_EXIT(form(u"NoSuchForm"), ::testing::ExitedWithCode(3), "has no form \\{NoSuchForm\\}");
}

}  // namespace
