// The platform part a button gets from its Action on each platform kind: whether it paints
// and takes the focus, whether it becomes a menu entry (and on which key), and what it does
// with the platform (window title, title bar, OK button, close).
#include <gtest/gtest.h>

#include <optional>

#include "skin/controls/ControlButton.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/menu/ControlButtonImpl.h"
#include "skin/menu/ControlMenuMain.h"
#include "skin/menu/tests/MenuTestSupport.h"

namespace {

using menu_test::Engine;
using menu_test::Platform;
using menu_test::PlatformProfile;
using menu_test::Recorder;
using skinner::HitZone;

// Compared by value with each row's `binding`, so it must differ from every real binding,
// including the empty string used by plain soft-key entries.
constexpr std::u16string_view kNone = u"(none)";

// One expectation row. `action` is cast to HitZone. When `has_part` is false the rest of the row
// is not checked. An empty `log` always passes, since find("") returns 0.
struct PartCase {
  int action;
  bool has_part;
  bool shown;
  bool takes_focus;
  std::u16string_view binding;  // kNone: not a menu entry
  bool sets_title = false;
  bool done_button = false;
  bool closes = false;
  const char* log = "";  // a line the part writes to the log
};

// The rows for one platform kind, run against an Engine built from `profile`.
struct PlatformTable {
  const PlatformProfile* profile;
  std::vector<PartCase> cases;
};

// Built once as a function-local static. Each of the three platforms lists the same ten actions
// (0, 1, 10, 11, 13, 14, 15, 16, 17, 18), so a change on one platform shows up as a row difference
// against the others.
const std::vector<PlatformTable>& tables() {
  static const std::vector<PlatformTable> all = {
      {&menu_test::kSmartphone,
       {
           {0, true, false, false, u""},
           {1, true, false, false, kNone, true, false, false, "Setting gext of hwnd="},
           {10, true, false, false, u"", false, false, true, "ControlButtonCloseSmartphone WM_CLOSE sent\n"},
           {11, true, false, false, kNone},
           {13, false, false, false, kNone},
           {14, true, false, false, skinner::kBindingOk},
           {15, true, false, false, skinner::kBindingMenu},
           {16, true, false, false, skinner::kBindingOk},
           {17, true, true, true, kNone},
           {18, true, false, false, u""},
       }},
      {&menu_test::kPocketOld,
       {
           {0, true, true, true, kNone},
           {1, true, false, false, kNone, true},
           {10, true, true, true, kNone, false, false, true, "ControlButtonImplClosePocket WM_CLOSE sent\n"},
           {11, true, true, true, kNone},
           {13, false, false, false, kNone},
           {14, true, false, false, kNone, false, true, false, "ControlButtonImplOKPocket solid=0\n"},
           {15, true, true, true, kNone},
           {16, true, true, true, kNone, false, true, false, "ControlButtonImplOKPocket solid=1\n"},
           {17, true, true, true, kNone},
           {18, true, true, true, kNone},
       }},
      {&menu_test::kPocketNew,
       {
           {0, true, true, true, kNone},
           {1, true, false, false, kNone, true},
           {10, true, true, true, kNone, false, false, true, "ControlButtonImplClosePocket WM_CLOSE sent\n"},
           {11, true, true, true, kNone},
           {13, false, false, false, kNone},
           {14, true, false, false, skinner::kBindingOk, false, true},
           {15, true, true, true, skinner::kBindingMenu},
           {16, true, true, true, skinner::kBindingOk, false, true},
           {17, true, true, true, kNone},
           {18, true, true, true, kNone},
       }},
  };
  return all;
}

// Reads at most 127 characters plus the terminator. The zeroed buffer gives an empty string if the
// call fails.
std::u16string window_text(HWND window) {
  char16_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

// Removes a pending WM_CLOSE for the window and reports whether one was there. Because it consumes
// the message, a second call right after returns false.
bool close_posted(HWND window) {
  MSG message;
  return PeekMessageW(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
}

// Action 18 has no name in the skin: its button is the plain one, given the part directly.
std::unique_ptr<skinner::ControlButtonImpl> part_for(skinner::ControlButton& button, int action) {
  // Only action 18 gets a part made here and owned by the test. Every other action returns null,
  // so the caller falls back to the part the button built itself.
  if (action == 18) return skinner::create_button_impl(button, static_cast<HitZone>(action));
  return nullptr;
}

// Each platform row builds a fresh form and button from the skin, so no state carries over between
// rows. Rows check the part's painting and focus, its menu entry, the window title, the title
// bar's OK button and, unless the test owns the part, what a click does. For example, action 14 on
// Smartphone is an unpainted OK-key entry; on PocketOld it requests the OK button and logs
// "solid=0".
TEST(ButtonPart, every_action_on_every_platform_gets_the_part_of_the_table) {
  for (const PlatformTable& table : tables()) {
    SCOPED_TRACE(table.profile->name);
    Engine engine(*table.profile);
    for (const PartCase& expected : table.cases) {
      SCOPED_TRACE("Action " + std::to_string(expected.action));
      // The log is switched on for every row so that the log check at the end sees this row's
      // lines.
      engine.device().set_log(true);
      Recorder recorder;
      skinner::Form form(nullptr, engine.properties(), u"FormTest", &recorder);
      const std::u16string title_before = window_text(form.hwnd());
      // For example, action 10 gives "btnA10". Action 18 uses "btnPlain", which has no Action in
      // the skin, so its action is not compared below.
      const std::string name = expected.action == 18 ? "btnPlain" : "btnA" + std::to_string(expected.action);
      skinner::ControlButton button(form, std::u16string(name.begin(), name.end()), skinner::Mode::named);
      std::unique_ptr<skinner::ControlButtonImpl> own = part_for(button, expected.action);
      // The part is owned by `own` for action 18 and by the button otherwise.
      skinner::ControlButtonImpl* part = own ? own.get() : button.platform_part();
      if (expected.action != 18) {
        EXPECT_EQ(button.action(), static_cast<HitZone>(expected.action));
      }
      // An ASSERT here leaves the whole test, not just this row, so a wrong presence stops the
      // later platforms from running.
      ASSERT_EQ(part != nullptr, expected.has_part);
      // A row with no part has nothing more to check.
      if (!part) continue;
      EXPECT_EQ(part->shown(), expected.shown);
      EXPECT_EQ(part->takes_focus(), expected.takes_focus);

      // A part is a menu entry exactly when it also derives from MenuManager::Item, which the
      // dynamic_cast finds.
      auto* entry = dynamic_cast<skinner::MenuManager::Item*>(part);
      if (expected.binding == kNone) {
        EXPECT_EQ(entry, nullptr);
      } else {
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->get_binding(), expected.binding);
        EXPECT_EQ(entry->get_caption(), button.text());
        // Button entries sort after code-made menu items, whose orders are plain numbers such as
        // 999999. For example, z_order 3 gives order 1000003.
        EXPECT_EQ(entry->get_order(), button.z_order() + 1000000);
        const auto& items = form.menu_items();
        // Having a binding is not enough: the entry must also be registered in its form's menu
        // items.
        EXPECT_NE(std::find(items.begin(), items.end(), entry), items.end());
        skinner::MenuItemRecord record;
        // The record's target is the button, so a chosen entry is routed to the button.
        entry->get_record(record);
        EXPECT_EQ(record.id, button.id());
        EXPECT_EQ(record.target, &button);
      }

      // Only the caption rows change the window text. "The title" is the translation of the skin's
      // txtTitle in kLanguage.
      EXPECT_EQ(window_text(form.hwnd()), expected.sets_title ? u"The title" : title_before);
      EXPECT_EQ(platform::shell::testing::done_button_requested(form.hwnd()), expected.done_button);
      // Clears any WM_CLOSE posted during setup, so the check after the click sees only what the
      // click caused.
      close_posted(form.hwnd());
      // A test-owned part is not the button's own part, so a click would go through a different
      // part than the one under test.
      if (own) continue;
      button.click();
      EXPECT_EQ(close_posted(form.hwnd()), expected.closes);
      // Streams the expected line into the failure message, because the log text itself can be
      // long.
      EXPECT_NE(engine.device().log_text().find(expected.log), std::string::npos) << expected.log;
    }
  }
}

// The entry tracks visibility: hiding removes it and showing adds it back. load() replaces the
// part without leaving a second entry, and destroying the button removes the entry.
TEST(ButtonPart, a_soft_key_entry_follows_the_buttons_visibility_and_leaves_with_its_part) {
  Engine engine(menu_test::kSmartphone);
  Recorder recorder;
  skinner::Form form(nullptr, engine.properties(), u"FormTest", &recorder);
  auto button = std::make_unique<skinner::ControlButton>(form, u"btnA14", skinner::Mode::named);
  ASSERT_EQ(form.menu_items().size(), 1u);
  button->set_visible(false);
  EXPECT_TRUE(form.menu_items().empty());
  button->set_visible(true);
  EXPECT_EQ(form.menu_items().size(), 1u);
  button->load();  // a new part replaces the old one, which takes its entry along
  EXPECT_EQ(form.menu_items().size(), 1u);
  button.reset();
  EXPECT_TRUE(form.menu_items().empty());
}

// A part created while the button is hidden must not register an entry until set_visible(true).
TEST(ButtonPart, a_hidden_button_becomes_an_entry_only_when_shown) {
  Engine engine(menu_test::kSmartphone);
  Recorder recorder;
  skinner::Form form(nullptr, engine.properties(), u"FormTest", &recorder);
  skinner::ControlButton button(form, u"btnA15", skinner::Mode::named);
  button.set_visible(false);
  button.load();
  EXPECT_TRUE(form.menu_items().empty());
  button.set_visible(true);
  EXPECT_EQ(form.menu_items().size(), 1u);
}

// Check boxes get their part from create_check_box_impl. On Smartphone, NOTHING and BUTTON_OK both
// become entries with an empty binding rather than the OK key, and BUTTON_NO_MENU is painted with
// focus. On both Pocket kinds the part is painted whatever the action.
TEST(ButtonPart, check_boxes_take_the_plain_row_whatever_their_action) {
  struct Case {
    const PlatformProfile* profile;
    HitZone action;
    bool shown;
    bool takes_focus;
    bool entry;
  };
  const Case cases[] = {
      {&menu_test::kSmartphone, HitZone::NOTHING, false, false, true},
      {&menu_test::kSmartphone, HitZone::BUTTON_OK, false, false, true},
      {&menu_test::kSmartphone, HitZone::BUTTON_NO_MENU, true, true, false},
      {&menu_test::kPocketOld, HitZone::BUTTON_OK, true, true, false},
      {&menu_test::kPocketNew, HitZone::BUTTON_CLOSE, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile->name) + " " + std::to_string(static_cast<int>(c.action)));
    Engine engine(*c.profile);
    skinner::Form form(nullptr, engine.properties(), u"FormTest");
    skinner::ControlCheckBox box(form, u"chkA0", skinner::Mode::named);
    // The action is passed in directly rather than read from the skin, so one check box covers
    // every case.
    std::unique_ptr<skinner::ControlButtonImpl> part = skinner::create_check_box_impl(box, c.action);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->shown(), c.shown);
    EXPECT_EQ(part->takes_focus(), c.takes_focus);
    auto* entry = dynamic_cast<skinner::MenuManager::Item*>(part.get());
    EXPECT_EQ(entry != nullptr, c.entry);
    if (entry) {
      EXPECT_EQ(entry->get_binding(), u"");
    }
  }
}

// On Smartphone a button made by code is painted but takes no focus. A named button that wants no
// focus is painted and adds no menu entry.
TEST(ButtonPart, a_smartphone_button_that_is_made_by_code_or_wants_no_focus_is_painted_instead) {
  Engine engine(menu_test::kSmartphone);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  skinner::ControlButton coded(form, u"coded", skinner::Mode::code);
  ASSERT_TRUE(coded.platform_part());
  EXPECT_TRUE(coded.platform_part()->shown());
  EXPECT_FALSE(coded.platform_part()->takes_focus());
  skinner::ControlButton named(form, u"btnA0", skinner::Mode::named);
  named.set_want_focus(false);
  ASSERT_TRUE(named.platform_part());
  EXPECT_TRUE(named.platform_part()->shown());
  EXPECT_TRUE(form.menu_items().empty());
}

// On both Pocket kinds the OK button asks for the title bar's OK button. IDOK reaches the listener
// as this button's click, but other command ids and a disabled button do not. Destroying the
// button withdraws the request, after which IDOK is ignored.
TEST(ButtonPart, the_pocket_ok_button_is_clicked_by_the_title_bars_ok_and_goes_away_with_its_part) {
  for (const PlatformProfile* profile : {&menu_test::kPocketOld, &menu_test::kPocketNew}) {
    SCOPED_TRACE(profile->name);
    Engine engine(*profile);
    Recorder recorder;
    skinner::Form form(nullptr, engine.properties(), u"FormTest", &recorder);
    auto button = std::make_unique<skinner::ControlButton>(form, u"btnA14", skinner::Mode::named);
    EXPECT_TRUE(platform::shell::testing::done_button_requested(form.hwnd()));
    // SendMessageW is synchronous, so the recorder is already updated when it returns.
    SendMessageW(form.hwnd(), WM_COMMAND, IDOK, 0);
    ASSERT_EQ(recorder.clicks.size(), 1u);
    EXPECT_EQ(recorder.clicks[0], button.get());
    // Other commands are not the OK button's.
    SendMessageW(form.hwnd(), WM_COMMAND, 2, 0);
    EXPECT_EQ(recorder.clicks.size(), 1u);
    button->set_enabled(false);
    SendMessageW(form.hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(recorder.clicks.size(), 1u);
    // Destroying the button destroys its part; the part's teardown is what withdraws the OK button
    // request.
    button.reset();
    EXPECT_FALSE(platform::shell::testing::done_button_requested(form.hwnd()));
    SendMessageW(form.hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(recorder.clicks.size(), 1u);
  }
}

// With a menu bar, the caption text reaches the tray's title. Without one, only the form's own
// window text changes, and no WM_USER is posted with a null window.
TEST(ButtonPart, the_caption_part_tells_the_title_bar_only_when_there_is_one) {
  Engine engine(menu_test::kSmartphone);
  skinner::Form form(nullptr, engine.properties(), u"FormTest");
  skinner::ControlMenuMain menu(form, u"menu", skinner::Mode::code);
  // The bar must exist before the caption part is made, or the title would have no tray to go to.
  menu_test::refresh(form);  // the bar, and with it the title bar
  skinner::ControlButton caption(form, u"btnA1", skinner::Mode::named);
  caption.set_text(u"New title");
  menu_test::pump();
  const auto tray = platform::shell::testing::tray_view();
  ASSERT_TRUE(tray.window);
  EXPECT_EQ(tray.title, u"New title");

  platform::shell::testing::reset_menu_bars();
  // After the bars are reset, no tray window can be found by class and title, so the caption has
  // no listener.
  ASSERT_FALSE(FindWindowW(u"tray", u"tray"));
  caption.set_text(u"Nobody listens");
  EXPECT_EQ(window_text(form.hwnd()), u"Nobody listens");
  // Posted to no window, the message would land in the thread's own queue.
  MSG message;
  bool stray = false;
  // Drains the whole thread queue; a message posted with a null window arrives here with a null
  // hwnd.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.hwnd == nullptr && message.message == WM_USER) stray = true;
    DispatchMessageW(&message);
  }
  EXPECT_FALSE(stray);
}

}  // namespace
