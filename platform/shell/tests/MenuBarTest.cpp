/*
 * Tests the bars SHCreateMenuBar makes: windows of class menu_worker owned by the form they serve.
 * It covers their placement on each profile, soft keys and the Back override, toolbar messages,
 * taps, drop-down menus, the input panel button, images and caption colours. The MenuBarFixture
 * starts a device profile with start, makes forms and bars, and replays keys and pen input;
 * Recorder calls show what each form received. Tests that loop over profiles call TearDown at the
 * end of each pass so the next start begins afresh. Bar templates come from a resource Table
 * registered for the program module.
 */
#include <gtest/gtest.h>

#include "platform/shell/ShellTestHooks.h"
#include "platform/shell/tests/MenuBarTestSupport.h"
#include "platform/window/WindowSystem.h"

namespace {

using namespace menu_bar_test;
using platform::resources::BarButton;
using platform::resources::Pixels;
using platform::resources::Table;
using platform::shell::testing::bar_buttons;
using platform::shell::testing::BarButtonView;

// The program's two-button template id, registered by register_program_bars.
constexpr UINT pocket_bar = 1117;
// Colours as 0xRRGGBB, the form in which screen_pixel values are compared.
constexpr std::uint32_t magenta = 0xFF00FF, red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;

// The hot-key lParam of Back: modifiers low, the key high.
constexpr LPARAM back_pressed = 0x001B0000, back_released = 0x001B1000;

// SHCMBM_OVERRIDEKEY's lParam: the flags to change low, their new values high.
constexpr LPARAM override_flags(WORD mask, WORD bits) { return static_cast<LPARAM>(mask | (bits << 16)); }

// Counts the process's top-level windows of the bar class. EnumWindows passes the counter through
// its LPARAM.
int bars_on_device() {
  int count = 0;
  EnumWindows(
      [](HWND window, LPARAM counted) {
        WCHAR name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::u16string_view(name) == u"menu_worker") ++*reinterpret_cast<int*>(counted);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// Builds a TBBUTTON for TB_INSERTBUTTON. The caption goes as a pointer in iString and a
// drop-down's menu in dwData. There is no image unless one is given.
TBBUTTON text_button(int command, const char16_t* text, BYTE state = TBSTATE_ENABLED, BYTE style = TBSTYLE_BUTTON,
                     int image = I_IMAGENONE, HMENU menu = nullptr) {
  TBBUTTON button{};
  button.iBitmap = image;
  button.idCommand = command;
  button.fsState = state;
  button.fsStyle = style;
  button.dwData = reinterpret_cast<DWORD_PTR>(menu);
  button.iString = reinterpret_cast<LONG_PTR>(text);
  return button;
}

// Sends TB_SETBUTTONINFO to the button with the given command. Only the fields named in mask
// should change, and new_command applies only under TBIF_COMMAND.
BOOL set_info(HWND bar, int command, DWORD mask, const char16_t* text, BYTE state, int new_command = 0) {
  TBBUTTONINFO info{};
  info.cbSize = sizeof info;
  info.dwMask = mask;
  info.pszText = const_cast<LPWSTR>(text);
  info.fsState = state;
  info.idCommand = new_command;
  return static_cast<BOOL>(
      SendMessageW(bar, TB_SETBUTTONINFO, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info)));
}

// The bar's command ids in button order, read through the test hook.
std::vector<int> command_ids(HWND bar) {
  std::vector<int> ids;
  for (const BarButtonView& button : bar_buttons(bar)) ids.push_back(button.command);
  return ids;
}

class MenuBarTest : public MenuBarFixture {
 protected:
  // The program's two soft-button bar of a Pocket PC, as the skinned forms use it.
  void register_program_bars() {
    // Both buttons start blank and indeterminate, so tests enable them before use. Template 117 is
    // empty.
    Table table;
    table.menu_bars[pocket_bar] = {BarButton{40000, u"", TBSTATE_INDETERMINATE},
                                   BarButton{40001, u"", TBSTATE_INDETERMINATE}};
    table.menu_bars[117] = {};
    ASSERT_TRUE(platform::resources::register_table(program_module(), table));
  }
};

struct PlaceCase {
  const char* profile;
  RECT bar;
  RECT tray;
};

// Each bar is as tall as the tray: 20 pixels on 176x220, 27 on the 240x320 Smartphone, 26 on the
// 240x320 Pocket PC and 52 on 480x640. On a 320-tall Pocket PC screen that puts the bar's top at
// 294.
TEST_F(MenuBarTest, a_bar_lies_along_the_bottom_at_the_profiles_bar_height) {
  const PlaceCase cases[] = {
      {"smartphone-176x220", {0, 200, 176, 220}, {0, 0, 176, 20}},
      {"smartphone-240x320", {0, 293, 240, 320}, {0, 0, 240, 27}},
      {"pocketpc-240x320", {0, 294, 240, 320}, {0, 0, 240, 26}},
      {"pocketpc-480x640", {0, 588, 480, 640}, {0, 0, 480, 52}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.profile);
    start(c.profile);
    HWND parent = form();
    HWND made = soft_key_bar(parent);
    ASSERT_NE(made, nullptr);
    RECT at = window_rect(made);
    EXPECT_EQ(at.left, c.bar.left);
    EXPECT_EQ(at.top, c.bar.top);
    EXPECT_EQ(at.right, c.bar.right);
    EXPECT_EQ(at.bottom, c.bar.bottom);
    WCHAR name[32] = {};
    GetClassNameW(made, name, 32);
    EXPECT_EQ(std::u16string_view(name), u"menu_worker");
    EXPECT_EQ(GetParent(made), parent) << "owned by the window it serves";
    EXPECT_TRUE(IsWindowVisible(made));
    // The bar soft_key_bar makes lists 18201 before 18200 on every profile here.
    EXPECT_EQ(command_ids(made), (std::vector<int>{18201, 18200}));
    EXPECT_EQ(platform::shell::testing::menu_bar_of(parent), made);
    // The tray is checked too, since bar and tray follow the same profile.
    RECT tray = window_rect(platform::shell::testing::tray_view().window);
    EXPECT_EQ(tray.bottom, c.tray.bottom);
    EXPECT_EQ(tray.right, c.tray.right);
    // Ending each pass by hand lets the next start open a fresh device.
    TearDown();
  }
}

TEST_F(MenuBarTest, the_bars_follow_a_profile_that_changes_the_screen) {
  start("smartphone-176x220");
  HWND made = soft_key_bar(form());
  HWND tray = platform::shell::testing::tray_view().window;
  // Appending screen keys to profile.ini and reloading it changes the screen. The SPI_SETWORKAREA
  // broadcast makes both bars move, so their rectangles are read straight afterwards.
  std::ofstream(device_->root() / "profile.ini", std::ios::app) << "screen_width = 240\nscreen_height = 320\n";
  platform::device::reload_profile();
  platform::window::broadcast_setting_change(SPI_SETWORKAREA);
  RECT bar = window_rect(made), top = window_rect(tray);
  EXPECT_EQ(bar.top, 293);
  EXPECT_EQ(bar.bottom, 320);
  EXPECT_EQ(bar.right, 240);
  EXPECT_EQ(top.bottom, 27);
  EXPECT_EQ(top.right, 240);
}

TEST_F(MenuBarTest, without_a_parent_or_a_template_no_bar_is_made) {
  start("pocketpc-240x320");
  register_program_bars();
  HWND parent = form();
  HWND gone = form();
  DestroyWindow(gone);
  // Its address gives an HINSTANCE that has no registered table.
  static char unregistered;
  struct Case {
    const char* name;
    HWND parent;
    HINSTANCE module;
    UINT id;
  };
  const Case cases[] = {
      {"no parent", nullptr, program_module(), pocket_bar},
      {"a destroyed parent", gone, program_module(), pocket_bar},
      {"no such template", parent, program_module(), 4242},
      {"a module without resources", parent, reinterpret_cast<HINSTANCE>(&unregistered), pocket_bar},
      {"tapres.dll not loaded", parent, nullptr, 18100},
  };
  // Every case must return null: no parent, a dead parent, a missing id, a module without a table,
  // and a null module.
  for (const Case& c : cases) EXPECT_EQ(bar(c.parent, c.module, c.id), nullptr) << c.name;
  SHMENUBARINFO wrong_size{};
  // A cbSize of 20 is refused, and bars_on_device then confirms that none of the failures left a
  // window behind.
  wrong_size.cbSize = 20;
  wrong_size.hwndParent = parent;
  wrong_size.nToolBarId = pocket_bar;
  wrong_size.hInstRes = program_module();
  EXPECT_FALSE(SHCreateMenuBar(&wrong_size));
  EXPECT_FALSE(SHCreateMenuBar(nullptr));
  EXPECT_EQ(bars_on_device(), 0);

  // Template 117 has no buttons, yet it still makes a bar.
  EXPECT_NE(bar(parent, program_module(), 117), nullptr) << "an empty template is an empty bar";
  EXPECT_EQ(bars_on_device(), 1);
}

TEST_F(MenuBarTest, soft_keys_send_the_commands_of_the_active_windows_bar_only) {
  start("smartphone-240x320");
  HWND first = form(u"first");
  HWND first_bar = soft_key_bar(first);
  HWND second = form(u"second");
  HWND second_bar = soft_key_bar(second);
  ASSERT_TRUE(first_bar && second_bar);
  // Both bars get captions and are enabled, so either could act. Only the active form's bar
  // should.
  for (HWND bar : {first_bar, second_bar}) {
    set_info(bar, 18201, TBIF_TEXT | TBIF_STATE, u"Done", TBSTATE_ENABLED);
    set_info(bar, 18200, TBIF_TEXT | TBIF_STATE, u"Menu", TBSTATE_ENABLED);
  }
  pump();

  // F1 and F2 are the left and right soft keys. They reach the second form, the active one, as
  // commands 18201 and 18200.
  press(VK_F1);
  press(VK_F2);
  EXPECT_EQ(commands(second), (std::vector<WPARAM>{18201, 18200}));
  EXPECT_TRUE(commands(first).empty());
  EXPECT_TRUE(received(second, WM_KEYDOWN).empty()) << "the keys were the bar's";

  SetForegroundWindow(first);
  press(VK_F2);
  EXPECT_EQ(commands(first), (std::vector<WPARAM>{18200}));
  EXPECT_EQ(commands(second).size(), 2u);
}

// Keys typed while a form opens over another are that form's: the soft key acts on its bar
// and Back reaches it, however soon after its opening the keys came.
TEST_F(MenuBarTest, keys_typed_ahead_of_a_form_that_opens_reach_its_bar) {
  start("smartphone-240x320");
  auto with_keys = [&](HWND parent) {
    HWND made = soft_key_bar(parent);
    EXPECT_NE(made, nullptr);
    set_info(made, 18201, TBIF_TEXT | TBIF_STATE, u"Open", TBSTATE_ENABLED);
    SendMessageW(made, SHCMBM_OVERRIDEKEY, VK_ESCAPE, 0x30003);  // as the skinned forms ask
  };
  HWND below = form(u"below");
  with_keys(below);
  pump();

  // press_typed_ahead queues keys before the dialog exists. Once the dialog's bar and Back
  // override are set, the keys must reach it as one command plus the Back hot key's down and up.
  press_typed_ahead(VK_F1);
  press_typed_ahead(VK_ESCAPE);
  HWND dialog = form(u"dialog", below);
  with_keys(dialog);
  pump();
  EXPECT_EQ(commands(dialog), (std::vector<WPARAM>{18201}));
  EXPECT_EQ(received(dialog, WM_HOTKEY).size(), 2u);
  EXPECT_TRUE(commands(below).empty());
  EXPECT_TRUE(received(below, WM_HOTKEY).empty());
}

TEST_F(MenuBarTest, a_soft_key_acts_on_release_and_a_disabled_one_not_at_all) {
  start("smartphone-240x320");
  HWND parent = form();
  HWND made = soft_key_bar(parent);
  // Blank and disabled, as a form starts its keys.
  ASSERT_TRUE(set_info(made, 18201, TBIF_TEXT | TBIF_STATE, u"", TBSTATE_INDETERMINATE));
  // A disabled soft key sends no command and does not reach the form as a key either.
  press(VK_F1);
  EXPECT_TRUE(commands(parent).empty());
  EXPECT_TRUE(received(parent, WM_KEYDOWN).empty()) << "a disabled soft key is still the bar's";

  set_info(made, 18201, TBIF_TEXT | TBIF_STATE, u"Snooze", TBSTATE_ENABLED);
  platform::window::input::key(VK_F1, true);
  // The second call is a repeat of the held key. Neither the press nor the repeat sends the
  // command; only the release does.
  platform::window::input::key(VK_F1, true, true);
  pump();
  EXPECT_TRUE(commands(parent).empty()) << "held down";
  platform::window::input::key(VK_F1, false);
  pump();
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{18201}));
  ASSERT_EQ(received(parent, WM_COMMAND).size(), 1u);
  // WM_COMMAND's lParam names the bar as the sender.
  EXPECT_EQ(received(parent, WM_COMMAND)[0].lParam, reinterpret_cast<LPARAM>(made)) << "from the bar";
}

TEST_F(MenuBarTest, back_becomes_a_hot_key_for_the_parent_once_the_bar_overrides_it) {
  start("smartphone-240x320");
  HWND parent = form();
  HWND made = soft_key_bar(parent);
  // Before the override, Back reaches the form as an ordinary keydown.
  press(VK_ESCAPE);
  ASSERT_EQ(received(parent, WM_KEYDOWN).size(), 1u) << "not overridden: an ordinary key";
  EXPECT_EQ(received(parent, WM_KEYDOWN)[0].wParam, VK_ESCAPE);
  EXPECT_TRUE(received(parent, WM_HOTKEY).empty());

  Recorder::get().clear();
  // With both flags set, Back becomes a pair of WM_HOTKEY messages to the parent, down then up,
  // and no key messages.
  EXPECT_TRUE(SendMessageW(made, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                           override_flags(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY)));
  press(VK_ESCAPE);
  std::vector<Call> hot = received(parent, WM_HOTKEY);
  ASSERT_EQ(hot.size(), 2u);
  EXPECT_EQ(hot[0].lParam, back_pressed);
  EXPECT_EQ(hot[1].lParam, back_released);
  EXPECT_TRUE(received(parent, WM_KEYDOWN).empty());
  EXPECT_TRUE(received(parent, WM_KEYUP).empty());

  // Notify without taking the key from the window.
  Recorder::get().clear();
  // The mask names only NODEFAULT, and its new value 0 leaves NOTIFY as it was. The hot keys still
  // come, and the window gets the key as well.
  SendMessageW(made, SHCMBM_OVERRIDEKEY, VK_ESCAPE, override_flags(SHMBOF_NODEFAULT, 0));
  press(VK_ESCAPE);
  EXPECT_EQ(received(parent, WM_HOTKEY).size(), 2u);
  EXPECT_EQ(received(parent, WM_KEYDOWN).size(), 1u);
}

TEST_F(MenuBarTest, back_reaches_the_bars_parent_from_a_window_the_parent_owns) {
  start("smartphone-240x320");
  HWND parent = form();
  HWND made = soft_key_bar(parent);
  SendMessageW(made, SHCMBM_OVERRIDEKEY, VK_ESCAPE, 0x30003);  // as the skinned forms ask
  set_info(made, 18200, TBIF_TEXT | TBIF_STATE, u"Menu", TBSTATE_ENABLED);
  // The list is a form the parent owns. Back and the right soft key still go to the parent's bar.
  HWND list = form(u"drop-down list", parent);
  press(VK_ESCAPE);
  press(VK_F2);
  EXPECT_EQ(received(parent, WM_HOTKEY).size(), 2u);
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{18200}));
  EXPECT_TRUE(received(list, WM_KEYDOWN).empty());

  // A box over a disabled form gets its keys itself.
  Recorder::get().clear();
  // With the parent disabled, the owned window takes both keys as keydowns.
  EnableWindow(parent, FALSE);
  press(VK_ESCAPE);
  press(VK_F2);
  EXPECT_TRUE(received(parent, WM_HOTKEY).empty());
  EXPECT_TRUE(commands(parent).empty());
  EXPECT_EQ(received(list, WM_KEYDOWN).size(), 2u);
}

TEST_F(MenuBarTest, toolbar_messages_insert_delete_count_and_change_buttons) {
  start("pocketpc-240x320");
  register_program_bars();
  HWND parent = form();
  HWND made = bar(parent, program_module(), pocket_bar);
  ASSERT_NE(made, nullptr);
  // The template's two buttons.
  EXPECT_EQ(SendMessageW(made, TB_BUTTONCOUNT, 0, 0), 2);

  TBBUTTON middle = text_button(100, u"Edit");
  TBBUTTON last = text_button(101, u"View", 0);
  // Index 1 inserts before the second button and -1 appends. A null TBBUTTON is refused.
  EXPECT_TRUE(SendMessageW(made, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&middle)));
  EXPECT_TRUE(SendMessageW(made, TB_INSERTBUTTON, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&last)));
  EXPECT_FALSE(SendMessageW(made, TB_INSERTBUTTON, 0, 0));
  EXPECT_EQ(command_ids(made), (std::vector<int>{40000, 100, 40001, 101}));
  EXPECT_EQ(bar_buttons(made)[1].text, u"Edit");

  // Deleting index 0 leaves three buttons, so index 3 is out of range and refused.
  EXPECT_TRUE(SendMessageW(made, TB_DELETEBUTTON, 0, 0));
  EXPECT_FALSE(SendMessageW(made, TB_DELETEBUTTON, 3, 0));
  EXPECT_EQ(command_ids(made), (std::vector<int>{100, 40001, 101}));
  EXPECT_EQ(SendMessageW(made, TB_BUTTONCOUNT, 0, 0), 3);

  // set_info finds buttons by command, so the deleted 40000 is no longer found.
  EXPECT_FALSE(set_info(made, 40000, TBIF_TEXT, u"gone", 0)) << "deleted";
  EXPECT_TRUE(set_info(made, 101, TBIF_STATE, nullptr, TBSTATE_ENABLED));
  EXPECT_TRUE(set_info(made, 40001, TBIF_TEXT, u"Cancel", 0));
  // TBIF_COMMAND changes 100 to 102 and keeps the button's text.
  EXPECT_TRUE(set_info(made, 100, TBIF_COMMAND, nullptr, 0, 102));
  std::vector<BarButtonView> now = bar_buttons(made);
  EXPECT_EQ(now[0].command, 102);
  EXPECT_EQ(now[0].text, u"Edit") << "only the masked fields change";
  EXPECT_EQ(now[1].text, u"Cancel");
  EXPECT_EQ(now[1].state, TBSTATE_INDETERMINATE);
  EXPECT_EQ(now[2].state, TBSTATE_ENABLED);
  EXPECT_EQ(now[2].text, u"View");

  TBBUTTONINFO short_record{};
  short_record.cbSize = 8;
  short_record.dwMask = TBIF_TEXT;
  // A cbSize of 8 is refused.
  EXPECT_FALSE(SendMessageW(made, TB_SETBUTTONINFO, 102, reinterpret_cast<LPARAM>(&short_record)));
}

TEST_F(MenuBarTest, a_tap_on_a_button_sends_its_command_when_lifted_over_it) {
  start("pocketpc-240x320");
  register_program_bars();
  HWND parent = form();
  HWND made = bar(parent, program_module(), pocket_bar);
  set_info(made, 40000, TBIF_TEXT | TBIF_STATE, u"Save", TBSTATE_ENABLED);
  set_info(made, 40001, TBIF_TEXT | TBIF_STATE, u"Menu", TBSTATE_ENABLED);
  pump();
  RECT at = window_rect(made);
  // The two points sit 10 pixels inside the bar's ends, over the first and the second button.
  int y = (at.top + at.bottom) / 2;
  POINT left{at.left + 10, y}, right{at.right - 10, y};

  // Each tap goes down and up at one point and sends its button's command, in tap order.
  tap(right);
  tap(left);
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{40001, 40000}));

  Recorder::get().clear();
  platform::window::input::pen(platform::window::input::Pen::down, left);
  platform::window::input::pen(platform::window::input::Pen::move, right);
  platform::window::input::pen(platform::window::input::Pen::up, right);
  pump();
  EXPECT_TRUE(commands(parent).empty()) << "slid off the button it went down on";

  set_info(made, 40000, TBIF_STATE, nullptr, 0);
  tap(left);
  EXPECT_TRUE(commands(parent).empty()) << "disabled";
  // press_bar_command fails on a disabled button. On an enabled one it succeeds and sends the
  // command.
  EXPECT_FALSE(platform::shell::testing::press_bar_command(made, 40000));
  EXPECT_TRUE(platform::shell::testing::press_bar_command(made, 40001));
  pump();
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{40001}));
}

TEST_F(MenuBarTest, a_drop_down_button_prepares_its_menu_tracks_it_and_sends_the_choice) {
  namespace hooks = platform::shell::testing;
  start("pocketpc-240x320");
  register_program_bars();
  HWND parent = form();
  HWND made = bar(parent, program_module(), 117);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 201, u"First");
  AppendMenuW(menu, MF_STRING, 202, u"Second");
  TBBUTTON plain = text_button(100, u"New");
  // TBSTYLE_DROPDOWN, with the menu in dwData, makes the button open that menu.
  TBBUTTON drop = text_button(101, u"Menu", TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, I_IMAGENONE, menu);
  SendMessageW(made, TB_INSERTBUTTON, 0, reinterpret_cast<LPARAM>(&plain));
  SendMessageW(made, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&drop));
  EXPECT_EQ(bar_buttons(made)[1].menu, menu);

  // The chooser hook picks an item by its caption, standing in for the user.
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Second"}));
  ASSERT_TRUE(hooks::press_bar_button(made, 1));
  pump();
  std::vector<Call> prepared = received(parent, WM_INITMENUPOPUP);
  ASSERT_FALSE(prepared.empty());
  // WM_INITMENUPOPUP carries the menu and the button's index, so the parent can prepare the items
  // before tracking.
  EXPECT_EQ(prepared[0].wParam, reinterpret_cast<WPARAM>(menu));
  EXPECT_EQ(prepared[0].lParam, 1) << "the button's index";
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{202}));
  ASSERT_EQ(hooks::shown_menus().size(), 1u);
  const hooks::ShownMenu shown = hooks::shown_menus()[0];
  EXPECT_EQ(shown.owner, parent);
  // Tracked with TPM_BOTTOMALIGN from the bar's top so the menu opens above the bar. TPM_RETURNCMD
  // lets the bar send the chosen id as a command.
  EXPECT_EQ(shown.point.y, window_rect(made).top) << "above the bar";
  EXPECT_EQ(shown.flags & (TPM_RETURNCMD | TPM_BOTTOMALIGN), TPM_RETURNCMD | TPM_BOTTOMALIGN);

  Recorder::get().clear();
  hooks::set_menu_chooser(hooks::choose_by_captions({u"First"}));
  // The right soft key opens the drop-down button's menu as well.
  press(VK_F2);
  EXPECT_EQ(received(parent, WM_INITMENUPOPUP).size(), 2u) << "the bar's and the menu's own";
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{201})) << "the right soft key opens it too";

  Recorder::get().clear();
  // A dismissed menu is still prepared but sends no command.
  hooks::set_menu_chooser(hooks::dismiss_menus());
  hooks::press_bar_button(made, 1);
  pump();
  EXPECT_FALSE(received(parent, WM_INITMENUPOPUP).empty());
  EXPECT_TRUE(commands(parent).empty()) << "dismissed";
  // reset_hooks removes the chooser, so later tests see real menu tracking.
  hooks::reset_hooks();
  DestroyMenu(menu);
}

TEST_F(MenuBarTest, the_input_panel_button_raises_and_lowers_the_panel_unless_full_screen_hides_it) {
  namespace hooks = platform::shell::testing;
  start("pocketpc-240x320");
  register_program_bars();
  hooks::record_sip_preferences();
  HWND parent = form();
  HWND made = bar(parent, program_module(), pocket_bar);
  // The middle of the bar is the input panel button: one tap asks for SIP_UP, the next for
  // SIP_DOWN, and neither sends a command.
  set_info(made, 40001, TBIF_STATE, nullptr, TBSTATE_ENABLED);
  pump();
  RECT at = window_rect(made);
  POINT middle{(at.left + at.right) / 2, (at.top + at.bottom) / 2};
  tap(middle);
  tap(middle);
  std::vector<hooks::SipPreference> asked = hooks::sip_preferences();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].state, SIP_UP);
  EXPECT_EQ(asked[1].state, SIP_DOWN);
  EXPECT_TRUE(commands(parent).empty());

  // SHFS_HIDESIPBUTTON removes the panel button, so the middle tap falls on the enabled second
  // soft key.
  SHFullScreen(parent, SHFS_HIDESIPBUTTON);
  pump();
  tap(middle);
  EXPECT_EQ(hooks::sip_preferences().size(), 2u);
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{40001})) << "the soft keys take the whole bar";
  hooks::reset_hooks();
}

TEST_F(MenuBarTest, a_bar_hides_shows_and_goes_with_its_parent) {
  start("smartphone-240x320");
  HWND parent = form();
  HWND made = soft_key_bar(parent);
  set_info(made, 18201, TBIF_TEXT | TBIF_STATE, u"Done", TBSTATE_ENABLED);
  // A hidden bar has no soft keys, so F1 reaches the form as a keydown.
  ShowWindow(made, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(made));
  press(VK_F1);
  EXPECT_TRUE(commands(parent).empty()) << "a hidden bar has no soft keys";
  EXPECT_EQ(received(parent, WM_KEYDOWN).size(), 1u);
  ShowWindow(made, SW_SHOW);
  press(VK_F1);
  EXPECT_EQ(commands(parent), (std::vector<WPARAM>{18201}));

  // Destroying the parent destroys its bar, and the parent no longer maps to any bar.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(made));
  EXPECT_EQ(platform::shell::testing::menu_bar_of(parent), nullptr);
}

TEST_F(MenuBarTest, added_images_show_on_their_buttons_without_their_magenta) {
  start("pocketpc-240x320");
  // Two 6x6 images side by side: red and blue squares with magenta corners.
  std::vector<std::uint32_t> strip(12 * 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      // A corner pixel has x % 6 equal to 0 or 5 and y equal to 0 or 5, four per image. Columns
      // below 6 form the red image 0.
      bool corner = (x % 6 == 0 || x % 6 == 5) && (y == 0 || y == 5);
      strip[static_cast<std::size_t>(y * 12 + x)] = corner ? magenta : x < 6 ? red : blue;
    }
  Table table;
  table.menu_bars[117] = {};
  table.bitmaps[115] = Pixels{12, 6, {}};
  // Pixels are stored as ARGB with full alpha.
  for (std::uint32_t colour : strip) std::get<Pixels>(table.bitmaps[115]).argb.push_back(0xFF000000 | colour);
  platform::resources::register_table(program_module(), table);
  HWND parent = form();
  HWND made = bar(parent, program_module(), 117);
  // AddBitmap returns the index of the first image it adds: 0 for the first pair, 2 for the
  // second. An unknown id or a null bar gives -1.
  EXPECT_EQ(CommandBar_AddBitmap(made, program_module(), 115, 2, 6, 6), 0);
  EXPECT_EQ(CommandBar_AddBitmap(made, program_module(), 115, 2, 6, 6), 2) << "after the first two";
  EXPECT_EQ(CommandBar_AddBitmap(made, program_module(), 999, 2, 6, 6), -1);
  EXPECT_EQ(CommandBar_AddBitmap(nullptr, program_module(), 115, 2, 6, 6), -1);
  // The button shows image 1, the blue one.
  TBBUTTON button = text_button(100, u"", TBSTATE_ENABLED, TBSTYLE_BUTTON, 1);
  SendMessageW(made, TB_INSERTBUTTON, 0, reinterpret_cast<LPARAM>(&button));
  pump();

  RECT at = window_rect(made);
  int blues = 0, reds = 0, magentas = 0;
  // Scans a square at the bar's left, as wide as the bar is tall, where the blue image must show
  // with its magenta left out.
  for (int y = at.top; y < at.bottom; ++y)
    for (int x = at.left; x < at.left + at.bottom - at.top; ++x) {
      std::uint32_t pixel = screen_pixel(x, y);
      blues += pixel == blue;
      reds += pixel == red;
      magentas += pixel == magenta;
    }
  EXPECT_EQ(blues, 32) << "image 1: 36 pixels less its four corners";
  EXPECT_EQ(reds, 0);
  EXPECT_EQ(magentas, 0);
}

struct LookCase {
  const char* profile;
  bool dark;
};

TEST_F(MenuBarTest, captions_show_in_the_bars_colours_and_disabled_ones_grey) {
  const LookCase cases[] = {{"smartphone-240x320", true}, {"pocketpc-240x320", false}, {"pocketpc-480x640", false}};
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.profile);
    start(c.profile, "font = test");
    register_program_bars();
    HWND parent = form();
    HWND made = c.dark ? soft_key_bar(parent) : bar(parent, program_module(), pocket_bar);
    std::vector<BarButtonView> keys = bar_buttons(made);
    set_info(made, keys[0].command, TBIF_TEXT | TBIF_STATE, u"ABC", TBSTATE_ENABLED);
    set_info(made, keys[1].command, TBIF_TEXT | TBIF_STATE, u"ABC", 0);
    pump();
    RECT at = window_rect(made);
    // The brightest and darkest pixel of each half, where the captions are.
    auto extremes = [&](int from, int to) {
      std::uint32_t low = 0xFF, high = 0;
      for (int y = at.top; y < at.bottom; ++y)
        for (int x = from; x < to; ++x) {
          // Only the green channel is compared: white text and a light strip read high, dark text
          // reads low.
          std::uint32_t green = (screen_pixel(x, y) >> 8) & 0xFF;
          low = std::min(low, green);
          high = std::max(high, green);
        }
      return std::pair{low, high};
    };
    // Taking a third at each end keeps the two captions apart, with the enabled one on the left
    // and the disabled one on the right.
    int third = (at.right - at.left) / 3;
    auto [enabled_low, enabled_high] = extremes(at.left, at.left + third);
    auto [disabled_low, disabled_high] = extremes(at.right - third, at.right);
    // Smartphone soft-key bars are dark with white captions, and Pocket PC bars are light with
    // dark ones. In both, a disabled caption is grey.
    if (c.dark) {
      EXPECT_EQ(enabled_high, 0xFFu) << "white text";
      EXPECT_LT(disabled_high, 0xA0u) << "grey text";
      EXPECT_LT(screen_pixel(at.left + 2, at.bottom - 2), 0x404040u) << "a dark strip";
    } else {
      EXPECT_LT(enabled_low, 0x30u) << "dark text";
      EXPECT_GT(disabled_low, 0x90u) << "grey text";
      EXPECT_GT(screen_pixel(at.left + 2, at.top + 3), 0xE0E0E0u) << "a light strip";
    }
    TearDown();
  }
}

}  // namespace
