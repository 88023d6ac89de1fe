// The Smartphone's soft keys as the user meets them: F1 and F2 injected as keys, the bar's
// captions as the shell shows them, popups answered by the menu chooser; and the Back key.
#include <gtest/gtest.h>

#include "skin/controls/ControlButton.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"
#include "skin/menu/tests/MenuTestSupport.h"

namespace {

using menu_test::describe;
using menu_test::press;
using menu_test::Recorder;
using skinner::ControlMenuItem;
using skinner::ControlMenuItemPopup;
namespace hooks = platform::shell::testing;

// Drives a Smartphone form's two soft keys with injected key presses and reads back what the
// command bar and the platform menu show. SetUp builds the form with a Recorder, which collects
// commands, clicks and fill requests, adds a named main menu and brings the form to the
// foreground. The item and popup helpers add menu items that are bound to a key by their binding
// string. kLeft and kRight are the command ids of the bar's left and right buttons, which F1 and
// F2 press. key() refreshes the form before reading a button, so the bar reflects everything added
// since the last read.
constexpr int kLeft = 18201;
constexpr int kRight = 18200;

class SmartphoneSoftKeys : public ::testing::Test {
 protected:
  // The form must exist before the main menu that is built on it. Injected key presses go to the
  // foreground window, so the form is brought there.
  void SetUp() override {
    form_ = std::make_unique<skinner::Form>(nullptr, engine_.properties(), u"FormTest", &recorder_);
    menu_ = std::make_unique<skinner::ControlMenuMain>(*form_, u"menu", skinner::Mode::named);
    SetForegroundWindow(form_->hwnd());
  }
  // Teardown reverses the building: the items and the main menu go before the form they were built
  // on.
  void TearDown() override {
    items_.clear();
    menu_.reset();
    form_.reset();
  }

  // Each item is kept in items_ until TearDown. The returned reference lets a test hide or disable
  // the item after adding it.
  ControlMenuItem& item(std::u16string_view id, std::u16string_view caption, int order, std::u16string_view binding) {
    items_.push_back(std::make_unique<ControlMenuItem>(*form_, id, caption, order, binding));
    return *items_.back();
  }
  // Works like item(), but the entry is a ControlMenuItemPopup, whose children the recorder's fill
  // supplies when the key is pressed.
  ControlMenuItem& popup(std::u16string_view id, std::u16string_view caption, int order, std::u16string_view binding) {
    items_.push_back(std::make_unique<ControlMenuItemPopup>(*form_, id, caption, order, binding));
    return *items_.back();
  }

  // The key's caption and whether it is enabled, as the bar shows them.
  std::pair<std::u16string, bool> key(int command) {
    // Refreshing first makes the bar show the items and controls added since the last read.
    menu_test::refresh(*form_);
    for (const auto& button : menu_test::bar_buttons(*form_))
      if (button.command == command) return {button.text, (button.state & TBSTATE_ENABLED) != 0};
    // A missing button is a failure. The empty pair that is returned lets the caller's comparison
    // still run.
    ADD_FAILURE() << "no key " << command;
    return {};
  }

  std::string last_menu() {
    const auto menus = hooks::shown_menus();
    return menus.empty() ? "(none)" : describe(menus.back().entries);
  }

  menu_test::Engine engine_{menu_test::kSmartphone};
  Recorder recorder_;
  std::unique_ptr<skinner::Form> form_;
  std::unique_ptr<skinner::ControlMenuMain> menu_;
  std::vector<std::unique_ptr<ControlMenuItem>> items_;
};

TEST_F(SmartphoneSoftKeys, one_ok_entry_shows_its_caption_on_the_left_key_and_fires_once_on_f1) {
  item(u"mitClose", u"Close", 0, skinner::kBindingOk);
  // The key reads "Close it", not the item's caption "Close". The language test below shows that
  // this text is looked up by the item id mitClose.
  EXPECT_EQ(key(kLeft), (std::pair<std::u16string, bool>{u"Close it", true}));
  hooks::set_menu_chooser(hooks::dismiss_menus());
  press(VK_F1);
  EXPECT_EQ(recorder_.commands, std::vector<std::u16string>{u"mitClose"});
  // A single entry on the left key fires directly on F1. The dismissing chooser is there only so
  // that a popup would be answered, and none is shown.
  EXPECT_TRUE(hooks::shown_menus().empty());
}

TEST_F(SmartphoneSoftKeys, the_keys_caption_follows_a_change_of_language) {
  item(u"mitClose", u"Close", 0, skinner::kBindingOk);
  item(u"mitA", u"A", 0, u"");
  item(u"mitB", u"B", 0, u"");
  EXPECT_EQ(key(kLeft).first, u"Close it");
  EXPECT_EQ(key(kRight).first, u"Menu");
  // The language file holds one id and its text per line: mitClose for the item's key text and
  // menuSoftButtonMenu for the right key's general caption.
  platform::testing::write_host(engine_.device().host("\\Program Files\\Bellwick\\de.lng"),
                                "mitClose Schliessen\r\nmenuSoftButtonMenu Mehr\r\n");
  ASSERT_TRUE(engine_.properties().load_language(u"\\Program Files\\Bellwick\\de.lng"));
  EXPECT_EQ(key(kLeft).first, u"Schliessen");
  EXPECT_EQ(key(kRight).first, u"Mehr");
}

TEST_F(SmartphoneSoftKeys, a_button_bound_to_ok_is_the_left_key_and_the_key_clicks_it) {
  skinner::ControlButton ok(*form_, u"btnA14", skinner::Mode::named);
  // btnA14 lands on the left key through its name and binding alone, and F1 clicks the button
  // instead of firing a menu command.
  EXPECT_EQ(key(kLeft).first, u"OK");
  press(VK_F1);
  ASSERT_EQ(recorder_.clicks.size(), 1u);
  EXPECT_EQ(recorder_.clicks[0], &ok);
}

TEST_F(SmartphoneSoftKeys, two_ok_entries_read_the_language_text_and_open_a_popup_of_both) {
  item(u"mitApply", u"Apply", 1, skinner::kBindingOk);
  item(u"mitClose", u"Close", 0, skinner::kBindingOk);
  // Two entries on one key share the caption Action and open a popup. Entries are ordered by their
  // order value, so Close (0) is listed before Apply (1).
  EXPECT_EQ(key(kLeft), (std::pair<std::u16string, bool>{u"Action", true}));
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Apply"}));
  press(VK_F1);
  EXPECT_EQ(last_menu(), "Close it Apply");
  EXPECT_EQ(recorder_.commands, std::vector<std::u16string>{u"mitApply"});

  // Left-aligned at the left edge, its bottom just below the work area.
  const auto shown = hooks::shown_menus().back();
  const auto [origin, size] = skinner::FormImpl::get_work_area(false);
  // The left key's popup sits at x 0, one pixel below the work area's height, in screen
  // coordinates, and is aligned by its bottom-left corner.
  POINT expected{0, size.y + 1};
  ClientToScreen(form_->hwnd(), &expected);
  EXPECT_EQ(shown.point.x, expected.x);
  EXPECT_EQ(shown.point.y, expected.y);
  EXPECT_EQ(shown.flags, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD);
}

TEST_F(SmartphoneSoftKeys, the_right_key_lists_plain_then_menu_entries_then_tabs_after_a_separator) {
  ControlMenuItem& tab = popup(u"mitTab", u"Pages", 0, skinner::kBindingTab);
  item(u"mitMenu", u"Options", 0, skinner::kBindingMenu);
  item(u"mitPlain", u"Plain", 5, u"");
  skinner::ControlButton named(*form_, u"btnA0", skinner::Mode::named);  // a plain entry after the items
  // Only the tab popup is filled. A page is checked only when it is the first child, so Day is
  // ticked and Week is not.
  recorder_.fill = [&](skinner::Control* sender, skinner::MenuItemRecord& record) {
    if (sender != &tab) return;
    for (const char16_t* page : {u"Day", u"Week"}) {
      skinner::MenuItemRecord child;
      child.id = page;
      child.caption = page;
      child.target = form_.get();
      child.checked = record.children.empty();
      record.children.push_back(child);
    }
  };
  EXPECT_EQ(key(kRight), (std::pair<std::u16string, bool>{u"Menu", true}));
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Pages", u"Week"}));
  press(VK_F2);
  // Plain entries come first, Plain from its item and Zero from the named button btnA0. Then comes
  // the Options entry bound to the menu, a separator, and the tab popup with its filled pages.
  EXPECT_EQ(last_menu(), "Plain Zero Options - Pages[Day* Week]");
  // Choosing a filled page records the page's own id, Week, as the command.
  EXPECT_EQ(recorder_.commands, std::vector<std::u16string>{u"Week"});
  const auto shown = hooks::shown_menus().back();
  EXPECT_EQ(shown.flags, TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD);
}

TEST_F(SmartphoneSoftKeys, a_popup_item_is_filled_at_the_key_press_and_alone_on_its_key_shows_its_entries) {
  popup(u"mitYesNo", u"Answer", 0, skinner::kBindingMenu);
  std::vector<std::u16string> answers;
  recorder_.fill = [&](skinner::Control*, skinner::MenuItemRecord& record) {
    for (const auto& answer : answers) {
      skinner::MenuItemRecord child;
      child.id = answer;
      child.caption = answer;
      child.target = form_.get();
      record.children.push_back(child);
    }
  };
  // The caption is worked out without asking for the entries.
  EXPECT_EQ(key(kRight).first, u"Answer");
  EXPECT_TRUE(recorder_.fills.empty());

  // No entries: the item acts at once.
  hooks::set_menu_chooser(hooks::choose_by_captions({u"No"}));
  press(VK_F2);
  // The fill runs once, at the press, and adds nothing. No menu is shown, and the popup item fires
  // its own id instead.
  EXPECT_EQ(recorder_.fills.size(), 1u);
  EXPECT_TRUE(hooks::shown_menus().empty());
  EXPECT_EQ(recorder_.commands, std::vector<std::u16string>{u"mitYesNo"});

  // With entries they are the popup itself, not a sub-menu of it.
  answers = {u"Yes", u"No"};
  recorder_.commands.clear();
  // The fill captures answers by reference, so at this press it adds Yes and No, and they become
  // the popup's top level.
  press(VK_F2);
  EXPECT_EQ(last_menu(), "Yes No");
  EXPECT_EQ(recorder_.commands, std::vector<std::u16string>{u"No"});
}

TEST_F(SmartphoneSoftKeys, a_check_box_on_the_right_key_shows_its_state_and_choosing_it_toggles_it) {
  skinner::ControlCheckBox box(*form_, u"chkA0", skinner::Mode::named);
  item(u"mitOther", u"Other", 0, u"");
  // key() is called for its refresh, so that the bar and its menu include the check box before F2.
  key(kRight);
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Check"}));
  press(VK_F2);
  EXPECT_EQ(last_menu(), "Other Check");
  // Before the choice the popup showed Check unticked, and choosing it ticked the box.
  EXPECT_TRUE(box.is_checked());
  press(VK_F2);
  EXPECT_EQ(last_menu(), "Other Check*");
  // The second popup shows Check ticked, and choosing it clears the box.
  EXPECT_FALSE(box.is_checked());
}

TEST_F(SmartphoneSoftKeys, disabled_entries_cannot_be_chosen_and_a_dismissed_popup_does_nothing) {
  ControlMenuItem& single = item(u"mitClose", u"Close", 0, skinner::kBindingOk);
  // A disabled single entry leaves F1 doing nothing.
  single.set_enabled(false);
  key(kLeft);
  press(VK_F1);
  EXPECT_TRUE(recorder_.commands.empty());

  item(u"mitA", u"First", 1, u"");
  item(u"mitB", u"Second", 2, u"").set_enabled(false);
  key(kRight);
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Second"}));
  press(VK_F2);
  // Second is shown but disabled, so choosing it fires nothing.
  EXPECT_EQ(last_menu(), "First Second~");
  hooks::set_menu_chooser(hooks::dismiss_menus());
  press(VK_F2);
  EXPECT_TRUE(recorder_.commands.empty());
}

TEST_F(SmartphoneSoftKeys, keys_without_entries_are_blank_and_do_nothing) {
  EXPECT_EQ(key(kLeft), (std::pair<std::u16string, bool>{u"", false}));
  EXPECT_EQ(key(kRight), (std::pair<std::u16string, bool>{u"", false}));
  hooks::set_menu_chooser(hooks::dismiss_menus());
  // The key commands are sent straight to the form, past the disabled buttons, and they still show
  // no menu and fire nothing.
  SendMessageW(form_->hwnd(), WM_COMMAND, kLeft, 0);
  SendMessageW(form_->hwnd(), WM_COMMAND, kRight, 0);
  EXPECT_TRUE(hooks::shown_menus().empty());
  EXPECT_TRUE(recorder_.commands.empty());
}

TEST_F(SmartphoneSoftKeys, hiding_an_item_takes_it_off_its_key) {
  ControlMenuItem& apply = item(u"mitApply", u"Apply", 1, skinner::kBindingOk);
  item(u"mitClose", u"Close", 0, skinner::kBindingOk);
  EXPECT_EQ(key(kLeft).first, u"Action");
  // With Apply hidden, Close is alone on the left key again, so the key reads "Close it" and F1
  // fires it without a popup.
  apply.set_visible(false);
  EXPECT_EQ(key(kLeft).first, u"Close it");
  press(VK_F1);
  EXPECT_EQ(recorder_.commands, std::vector<std::u16string>{u"mitClose"});
}

// A focus window of an edit class, whose posted messages are recorded.
struct EditWindow {
  // The class name alone makes the window count as an edit here; its procedure is DefWindowProcW.
  // The window takes focus so the form finds it as the focus window.
  explicit EditWindow(HWND parent, const char16_t* class_name) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = class_name;
    RegisterClassW(&window_class);
    window =
        CreateWindowExW(0, class_name, u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
    SetFocus(window);
  }
  ~EditWindow() { DestroyWindow(window); }
  // The messages waiting for the window, taken from the queue.
  std::vector<std::pair<UINT, WPARAM>> take_messages() const {
    std::vector<std::pair<UINT, WPARAM>> messages;
    MSG message;
    // The range from WM_KEYDOWN to WM_CHAR takes key-downs, key-ups and characters, and only those
    // posted to this window.
    while (PeekMessageW(&message, window, WM_KEYDOWN, WM_CHAR, PM_REMOVE))
      messages.emplace_back(message.message, message.wParam);
    return messages;
  }
  HWND window = nullptr;
};

// Only WM_HOTKEY messages are dispatched, so key messages posted to the edit stay queued for
// take_messages. The edit test relies on Back being handled during this dispatch.
void dispatch_hotkeys() {
  MSG message;
  while (PeekMessageW(&message, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) DispatchMessageW(&message);
}

TEST_F(SmartphoneSoftKeys, back_on_a_top_form_that_ignores_it_steps_back_on_the_release_only) {
  menu_test::refresh(*form_);
  engine_.device().set_log(true);
  // The press alone must not step back. Logging lets the test check afterwards what the form
  // decided.
  platform::window::input::key(VK_ESCAPE, true);
  menu_test::pump();
  EXPECT_EQ(hooks::navigate_back_calls(), 0);
  platform::window::input::key(VK_ESCAPE, false);
  menu_test::pump();
  EXPECT_EQ(hooks::navigate_back_calls(), 1);
  const std::string log = engine_.device().log_text();
  const std::size_t wish = log.find("want_to_go_back = true\n");
  EXPECT_NE(wish, std::string::npos);
  // The log must show the form asking to go back, and SHSendBackToFocusWindow after that request.
  EXPECT_NE(log.find("SHSendBackToFocusWindow\n", wish), std::string::npos);
  // A release without its press is not a step back.
  platform::window::input::key(VK_ESCAPE, false);
  menu_test::pump();
  EXPECT_EQ(hooks::navigate_back_calls(), 1);
}

TEST_F(SmartphoneSoftKeys, back_on_a_form_that_takes_it_or_on_an_owned_form_never_steps_back) {
  menu_test::refresh(*form_);
  {
    skinner::ControlButton escape(*form_, u"btnA17", skinner::Mode::named);
    form_->set_escape_button(&escape);
    // With an escape button set, Back clicks that button and the shell is never asked to step
    // back.
    press(VK_ESCAPE);
    EXPECT_EQ(hooks::navigate_back_calls(), 0);
    EXPECT_EQ(recorder_.clicks.size(), 1u);
    form_->set_escape_button(nullptr);
  }
  // A form with an owner does not step back on Back, even when it is in the foreground with its
  // own main menu.
  skinner::Form owned(form_.get(), engine_.properties(), u"FormOwned", &recorder_);
  skinner::ControlMenuMain owned_menu(owned, u"menu", skinner::Mode::named);
  SetForegroundWindow(owned.hwnd());
  menu_test::refresh(owned);
  press(VK_ESCAPE);
  EXPECT_EQ(hooks::navigate_back_calls(), 0);
}

TEST_F(SmartphoneSoftKeys, back_with_an_edit_focused_deletes_a_character_and_keeps_the_form) {
  menu_test::refresh(*form_);
  for (const char16_t* class_name : {u"edit", u"CAPEDIT"}) {
    // Each class name gets its own fresh window in its own iteration.
    SCOPED_TRACE(menu_test::narrow(class_name));
    EditWindow edit(form_->hwnd(), class_name);
    ASSERT_EQ(GetFocus(), edit.window);
    platform::window::input::key(VK_ESCAPE, true);
    dispatch_hotkeys();
    const auto pressed = edit.take_messages();
    ASSERT_FALSE(pressed.empty());
    // The press reaches the edit as a VK_BACK key-down. Only the first message is checked.
    EXPECT_EQ(pressed.front(), (std::pair<UINT, WPARAM>{WM_KEYDOWN, VK_BACK}));
    platform::window::input::key(VK_ESCAPE, false);
    dispatch_hotkeys();
    // The release gives exactly one matching key-up and nothing else.
    EXPECT_EQ(edit.take_messages(), (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYUP, VK_BACK}}));
    menu_test::pump();
    EXPECT_EQ(hooks::navigate_back_calls(), 0);
    EXPECT_TRUE(IsWindowVisible(form_->hwnd()));
  }
}

TEST_F(SmartphoneSoftKeys, back_with_a_date_pickers_calendar_down_closes_the_calendar_and_keeps_the_form) {
  menu_test::refresh(*form_);
  skinner::ControlButton escape(*form_, u"btnA17", skinner::Mode::named);
  form_->set_escape_button(&escape);
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&init));
  const HWND picker = CreateWindowExW(0, DATETIMEPICK_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 120, 20,
                                      form_->hwnd(), nullptr, nullptr, nullptr);
  ASSERT_NE(picker, nullptr);
  SetFocus(picker);
  auto calendar = [&] { return reinterpret_cast<HWND>(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0)); };
  // Return drops the calendar down. DTM_GETMONTHCAL returns the calendar window while it is open
  // and null once it has closed.
  press(VK_RETURN);
  ASSERT_NE(calendar(), nullptr);

  // Held down, the key repeats: neither the repeat nor the release reaches the form.
  platform::window::input::key(VK_ESCAPE, true);
  menu_test::pump();
  platform::window::input::key(VK_ESCAPE, true);
  menu_test::pump();
  platform::window::input::key(VK_ESCAPE, false);
  menu_test::pump();
  // After the release, the calendar is closed, the escape button has not been clicked and focus is
  // still on the picker.
  EXPECT_EQ(calendar(), nullptr);
  EXPECT_TRUE(recorder_.clicks.empty()) << "the form took Back";
  EXPECT_EQ(GetFocus(), picker);

  // With the calendar closed, Back is the form's again.
  press(VK_ESCAPE);
  // With the calendar closed, the next Back clicks the escape button.
  EXPECT_EQ(recorder_.clicks.size(), 1u);
  form_->set_escape_button(nullptr);
  DestroyWindow(picker);
  EXPECT_EQ(hooks::navigate_back_calls(), 0);
}

}  // namespace
