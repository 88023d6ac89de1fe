/*
 * Tests the hook that stands in for the user's interaction with a popup menu. A chooser installed
 * with set_menu_chooser receives each tracked menu as a ShownMenu and returns a command id.
 * shown_menus records what the chooser was given. The fixture builds one menu tree with plain,
 * grayed, checked, separator, sub-menu and owner-filled entries. filling_procedure refills one
 * sub-menu on WM_INITMENUPOPUP through the global lazy_menu, which SetUp must set before any
 * tracking. Each test installs a chooser, calls TrackPopupMenuEx, and then checks the returned or
 * posted command and the messages recorded for the owner window.
 */
#include <gtest/gtest.h>

#include "platform/shell/PopupMenu.h"
#include "platform/shell/tests/ShellTestSupport.h"

namespace {

using namespace shell_test;
namespace hooks = platform::shell::testing;

// A menu with every kind of entry:
//   Open      Ctrl+O   (10)
//   Greyed             (11, grayed)
//   ----
//   Edit   >  Cut (20), Copy (21, checked), Paste (22, grayed)
//   Locked >  (grayed) Inside (30)
//   Lazy   >  filled by the owner when it opens
struct Fixture {
  // The handles are created by the member initializers, before the constructor body runs, so every
  // sub-menu already exists when the top menu refers to it with MF_POPUP.
  HMENU menu = CreatePopupMenu();
  HMENU edit = CreatePopupMenu();
  HMENU locked = CreatePopupMenu();
  HMENU lazy = CreatePopupMenu();

  Fixture() {
    // Sub-menus are filled first. Text after a tab is what the tests expect back as the entry's
    // shortcut, and the part before it as the caption.
    AppendMenuW(edit, MF_STRING, 20, u"Cut");
    AppendMenuW(edit, MF_CHECKED, 21, u"Copy\tCtrl+C");
    AppendMenuW(edit, MF_GRAYED, 22, u"Paste");
    AppendMenuW(locked, MF_STRING, 30, u"Inside");
    AppendMenuW(menu, MF_STRING, 10, u"Open\tCtrl+O");
    AppendMenuW(menu, MF_GRAYED, 11, u"Greyed");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // With MF_POPUP the id argument carries the sub-menu handle cast to UINT_PTR, so the entry has
    // no command id of its own; the test expects id 0 for Edit.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"Edit");
    AppendMenuW(menu, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(locked), u"Locked");
    // Lazy is appended empty and gets its only entry from filling_procedure when it opens.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(lazy), u"Lazy");
  }
  // Only the top menu is destroyed, since DestroyMenu also destroys the sub-menus attached to it.
  ~Fixture() { DestroyMenu(menu); }
};

// A plain window procedure cannot reach the fixture, so it finds the lazy sub-menu here; SetUp
// points it at the current fixture's menu.
HMENU lazy_menu = nullptr;

// Fills the lazy menu anew each time it opens, as a menu bar refills its drop-downs.
LRESULT filling_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam of WM_INITMENUPOPUP is the menu about to open; only the lazy one is rebuilt.
  if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == lazy_menu) {
    while (GetMenuItemCount(lazy_menu) > 0) DeleteMenu(lazy_menu, 0, MF_BYPOSITION);
    // Clearing first keeps the menu at exactly one entry however often it opens, which the first
    // test checks.
    AppendMenuW(lazy_menu, MF_STRING, 40, u"Filled");
  }
  // Every message, the handled one included, is passed on to owner_procedure as well.
  return owner_procedure(window, message, wParam, lParam);
}

class PopupMenuHookTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The owner's class uses filling_procedure, so the lazy sub-menu is refilled on the owner's
    // side as each menu opens.
    window_test::register_class(u"ShellTestFilling", filling_procedure);
    RECT work = platform::device::profile().work_area();
    owner_ = CreateWindowExW(0, u"ShellTestFilling", u"owner", WS_POPUP | WS_VISIBLE, work.left, work.top,
                             work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    own(owner_);
    lazy_menu = menus_.lazy;
    // Messages from creating the window are pumped and then cleared, so the tests see only what
    // tracking produces.
    pump();
    Recorder::get().clear();
  }

  UINT track(UINT flags = TPM_RETURNCMD) {
    // Tracks at the fixed point (30, 40). With the default TPM_RETURNCMD the result is the chosen
    // command id, or 0 when nothing was chosen.
    return static_cast<UINT>(TrackPopupMenuEx(menus_.menu, flags, 30, 40, owner_, nullptr));
  }

  Fixture menus_;
  HWND owner_ = nullptr;
};

TEST_F(PopupMenuHookTest, the_chooser_sees_the_menu_as_the_owner_prepared_it) {
  // dismiss_menus chooses nothing, so tracking returns 0 and the test only inspects what the
  // chooser was shown.
  hooks::set_menu_chooser(hooks::dismiss_menus());
  EXPECT_EQ(track(TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN), 0u);

  std::vector<hooks::ShownMenu> shown = hooks::shown_menus();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, owner_);
  EXPECT_EQ(shown[0].point.x, 30);
  EXPECT_EQ(shown[0].point.y, 40);
  EXPECT_EQ(shown[0].flags, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN);
  const std::vector<hooks::MenuEntry>& entries = shown[0].entries;
  // The top entries in order: Open, Greyed, separator, Edit, Locked, Lazy.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].caption, u"Open");
  EXPECT_EQ(entries[0].shortcut, u"Ctrl+O");
  EXPECT_EQ(entries[0].id, 10u);
  EXPECT_EQ(entries[1].flags, MF_GRAYED);
  EXPECT_EQ(entries[2].flags, MF_SEPARATOR);
  EXPECT_EQ(entries[3].caption, u"Edit");
  // A sub-menu entry reports id 0 rather than its handle.
  EXPECT_EQ(entries[3].id, 0u);
  ASSERT_EQ(entries[3].entries.size(), 3u);
  EXPECT_EQ(entries[3].entries[1].caption, u"Copy");
  EXPECT_EQ(entries[3].entries[1].shortcut, u"Ctrl+C");
  EXPECT_EQ(entries[3].entries[1].flags, MF_CHECKED);
  EXPECT_EQ(entries[4].flags, MF_POPUP | MF_GRAYED);
  // Filled by the owner's WM_INITMENUPOPUP before the chooser looked.
  ASSERT_EQ(entries[5].entries.size(), 1u);
  EXPECT_EQ(entries[5].entries[0].caption, u"Filled");

  // The owner was told before each menu opened, with the menu's place in its parent.
  std::vector<std::pair<WPARAM, LPARAM>> told;
  // Collects the menu handle and position the owner got with each WM_INITMENUPOPUP. The top menu
  // reports 0, and each sub-menu reports its index among the top entries, counting the separator:
  // Edit 3, Locked 4, Lazy 5.
  for (const window_test::Call& call : Recorder::get().calls())
    if (call.window == owner_ && call.message == WM_INITMENUPOPUP) told.push_back({call.wParam, call.lParam});
  std::vector<std::pair<WPARAM, LPARAM>> expected{{reinterpret_cast<WPARAM>(menus_.menu), 0},
                                                  {reinterpret_cast<WPARAM>(menus_.edit), 3},
                                                  {reinterpret_cast<WPARAM>(menus_.locked), 4},
                                                  {reinterpret_cast<WPARAM>(menus_.lazy), 5}};
  // The grayed Locked sub-menu is announced too, and all of them before the chooser ran, since
  // Lazy's filled entry was visible to it.
  EXPECT_EQ(told, expected);
  // And got nothing else.
  EXPECT_EQ(messages_to(owner_), std::vector<UINT>(4, WM_INITMENUPOPUP));
}

TEST_F(PopupMenuHookTest, only_an_enabled_leaf_can_be_chosen) {
  // Choosers written as lambdas return a raw id without walking captions, so rejecting grayed,
  // hidden or absent ids is expected of the tracking, not of the chooser.
  struct Case {
    const char* name;
    hooks::MenuChooser chooser;
    UINT chosen;
  } cases[] = {
      {"a leaf", hooks::choose_by_captions({u"Open"}), 10},
      {"a leaf of a sub-menu", hooks::choose_by_captions({u"Edit", u"Copy"}), 21},
      {"a leaf the owner added as the menu opened", hooks::choose_by_captions({u"Lazy", u"Filled"}), 40},
      {"a grayed leaf", hooks::choose_by_captions({u"Greyed"}), 0},
      {"a grayed leaf of a sub-menu", [](const hooks::ShownMenu&) -> UINT { return 22; }, 0},
      {"a leaf of a grayed sub-menu", [](const hooks::ShownMenu&) -> UINT { return 30; }, 0},
      {"a sub-menu itself", hooks::choose_by_captions({u"Edit"}), 0},
      {"a caption that is not there", hooks::choose_by_captions({u"Edit", u"Undo"}), 0},
      {"an id that is not there", [](const hooks::ShownMenu&) -> UINT { return 99; }, 0},
      {"dismissed", hooks::dismiss_menus(), 0},
      {"an empty path", hooks::choose_by_captions({}), 0},
  };
  // Each pass installs a fresh chooser and tracks the same menu again, so Lazy is refilled every
  // time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hooks::set_menu_chooser(c.chooser);
    // 0 means no choice. A grayed leaf, a leaf under the grayed Locked, a sub-menu entry, an
    // unknown caption or id, dismissal and an empty caption path all give it.
    EXPECT_EQ(track(), c.chosen);
  }
}

TEST_F(PopupMenuHookTest, without_returncmd_the_choice_is_posted_to_the_owner) {
  hooks::set_menu_chooser(hooks::choose_by_captions({u"Edit", u"Cut"}));
  // Without TPM_RETURNCMD the call returns TRUE instead of the id, and the choice arrives later as
  // WM_COMMAND.
  EXPECT_EQ(TrackPopupMenuEx(menus_.menu, TPM_LEFTALIGN, 0, 0, owner_, nullptr), TRUE);
  EXPECT_EQ(messages_to(owner_), std::vector<UINT>(4, WM_INITMENUPOPUP));  // not yet: posted
  pump();
  std::vector<window_test::Call> commands;
  for (const window_test::Call& call : Recorder::get().calls())
    if (call.message == WM_COMMAND) commands.push_back(call);
  ASSERT_EQ(commands.size(), 1u);
  // wParam holds Cut's id 20 and lParam is 0.
  EXPECT_EQ(commands[0].wParam, 20u);
  EXPECT_EQ(commands[0].lParam, 0);

  Recorder::get().clear();
  // A dismissed menu also returns TRUE but posts no WM_COMMAND.
  hooks::set_menu_chooser(hooks::dismiss_menus());
  EXPECT_EQ(TrackPopupMenuEx(menus_.menu, TPM_LEFTALIGN, 0, 0, owner_, nullptr), TRUE);
  pump();
  for (UINT message : messages_to(owner_)) EXPECT_NE(message, WM_COMMAND);
}

TEST_F(PopupMenuHookTest, one_menu_at_a_time_for_a_menu_and_owner_that_exist) {
  DWORD nested_error = 0;
  BOOL nested = TRUE;
  bool open_meanwhile = false;
  // The chooser runs while the menu is still tracked. It therefore sees popup_menu_open as true,
  // and its own nested TrackPopupMenuEx is refused.
  hooks::set_menu_chooser([&](const hooks::ShownMenu&) -> UINT {
    open_meanwhile = platform::shell::popup_menu_open();
    nested = TrackPopupMenuEx(menus_.edit, TPM_RETURNCMD, 0, 0, owner_, nullptr);
    // The error is read at once, before another call can overwrite it.
    nested_error = GetLastError();
    return 10;
  });
  EXPECT_EQ(track(), 10u);
  EXPECT_TRUE(open_meanwhile);
  EXPECT_FALSE(nested);
  EXPECT_EQ(nested_error, ERROR_POPUP_ALREADY_ACTIVE);
  // Once tracking returns, the open state is cleared.
  EXPECT_FALSE(platform::shell::popup_menu_open());

  SetLastError(0);
  // A value that names no menu, and then one that names no window, are each refused with their own
  // error.
  EXPECT_FALSE(TrackPopupMenuEx(reinterpret_cast<HMENU>(0x1234), TPM_RETURNCMD, 0, 0, owner_, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  EXPECT_FALSE(TrackPopupMenuEx(menus_.menu, TPM_RETURNCMD, 0, 0, reinterpret_cast<HWND>(0x1234), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // None of the refused calls, the nested one included, added to shown_menus, which still holds
  // only the menu tracked above.
  EXPECT_EQ(hooks::shown_menus().size(), 1u);
}

}  // namespace
