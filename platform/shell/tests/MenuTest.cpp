/*
 * Tests the menu table behind popup menus. menu_items must report entries in append order with
 * their id, flags, text and sub-menu, and split_entry_text must split an entry's text at its first
 * tab. Deleting or destroying a holder must take its sub-menus with it, and AppendMenuW must
 * refuse cycles, dead handles and unserved flags with the matching last error. Each test builds
 * its menus with CreatePopupMenu and AppendMenuW and checks the results through menu_items,
 * GetMenuItemCount and GetLastError.
 */
#include <gtest/gtest.h>

#include "platform/shell/MenuTable.h"
#include "win32/win32.h"

namespace {

using platform::shell::menu_items;
using platform::shell::MenuItem;

// Gives the entries' ids in menu order, or an empty vector when menu_items has no value for the
// menu.
std::vector<UINT> ids_of(HMENU menu) {
  std::vector<UINT> ids;
  for (const MenuItem& item : menu_items(menu).value_or(std::vector<MenuItem>())) ids.push_back(item.id);
  return ids;
}

TEST(MenuTest, entries_keep_their_order_flags_text_and_sub_menus) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(menu && sub);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 11, u"Open\tCtrl+O"));
  ASSERT_TRUE(AppendMenuW(menu, MF_GRAYED | MF_CHECKED, 12, u"Greyed"));
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More"));
  EXPECT_EQ(GetMenuItemCount(menu), 4);

  // menu_items returns an optional, and the live menu built above gives a value, so it is read at
  // once.
  std::vector<MenuItem> items = *menu_items(menu);
  EXPECT_EQ(items[0].text, u"Open\tCtrl+O");
  EXPECT_EQ(items[0].id, 11u);
  // A plain string entry is both selectable and choosable, while a greyed entry and a separator
  // are neither; a popup entry is selectable but not choosable.
  EXPECT_TRUE(items[0].choosable());
  EXPECT_EQ(items[1].flags, MF_GRAYED | MF_CHECKED);
  EXPECT_FALSE(items[1].selectable());
  EXPECT_TRUE(items[2].separator());
  EXPECT_FALSE(items[2].selectable());
  EXPECT_EQ(items[3].submenu, sub);
  EXPECT_TRUE(items[3].selectable());
  EXPECT_FALSE(items[3].choosable());

  platform::shell::EntryText text = platform::shell::split_entry_text(items[0].text);
  EXPECT_EQ(text.caption, u"Open");
  EXPECT_EQ(text.shortcut, u"Ctrl+O");
  // Only the first tab splits, so "a\tb\tc" keeps "b\tc" whole as the shortcut.
  EXPECT_EQ(platform::shell::split_entry_text(u"a\tb\tc").shortcut, u"b\tc");

  // The sub-menu goes with its menu.
  ASSERT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetMenuItemCount(sub), -1);
  // GetLastError reports the failed count on sub, which was destroyed along with menu.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST(MenuTest, delete_menu_removes_by_position_or_by_command_searching_sub_menus) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  HMENU other = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 21, u"Inner");
  AppendMenuW(sub, MF_STRING, 22, u"Inner too");
  AppendMenuW(menu, MF_STRING, 1, u"One");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub");
  AppendMenuW(menu, MF_STRING, 2, u"Two");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(other), u"Other");

  // By command the search reaches into sub, so 22 is found even though menu holds only the popup
  // entry.
  EXPECT_TRUE(DeleteMenu(menu, 22, MF_BYCOMMAND));
  EXPECT_EQ(ids_of(sub), std::vector<UINT>{21});
  EXPECT_FALSE(DeleteMenu(menu, 99, MF_BYCOMMAND));
  // Removing "One" at position 0 leaves Sub, Two and Other, hence the count of 3.
  EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // With three entries the last valid position is 2, so position 3 fails.
  EXPECT_FALSE(DeleteMenu(menu, 3, MF_BYPOSITION));
  // A sub-menu entry deleted takes its menu with it.
  EXPECT_TRUE(DeleteMenu(menu, 2, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(other), -1);
  EXPECT_EQ(GetMenuItemCount(menu), 2);

  // Emptied by position from the front, as a bar refilling its drop-down does.
  while (GetMenuItemCount(menu) > 0) ASSERT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  // The loop deletes the Sub entry at position 0 first, which destroys sub.
  EXPECT_EQ(GetMenuItemCount(sub), -1);
  DestroyMenu(menu);
}

TEST(MenuTest, a_menu_cannot_hold_itself_and_dead_handles_fail) {
  HMENU top = CreatePopupMenu();
  HMENU middle = CreatePopupMenu();
  HMENU bottom = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(middle), u"m"));
  ASSERT_TRUE(AppendMenuW(middle, MF_POPUP, reinterpret_cast<UINT_PTR>(bottom), u"b"));
  struct Case {
    const char* name;
    HMENU menu;
    UINT flags;
    UINT_PTR item;
    DWORD error;
  } cases[] = {
      {"itself", top, MF_POPUP, reinterpret_cast<UINT_PTR>(top), ERROR_INVALID_PARAMETER},
      {"its own holder, through a sub-menu", bottom, MF_POPUP, reinterpret_cast<UINT_PTR>(top),
       ERROR_INVALID_PARAMETER},
      {"a sub-menu that does not exist", top, MF_POPUP, 0x7777, ERROR_INVALID_MENU_HANDLE},
      {"a flag that is not served", top, 0x0100, 5, ERROR_INVALID_PARAMETER},
      {"into no menu", reinterpret_cast<HMENU>(0x7777), MF_STRING, 5, ERROR_INVALID_MENU_HANDLE},
  };
  // SetLastError(0) before each case means the expected code must come from that AppendMenuW call
  // and not from an earlier failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(AppendMenuW(c.menu, c.flags, c.item, u"x"));
    EXPECT_EQ(GetLastError(), c.error);
  }
  ASSERT_TRUE(DestroyMenu(top));
  // After top is destroyed, the menus it held (down through middle to bottom) are gone too, so
  // destroying either again fails.
  EXPECT_FALSE(DestroyMenu(top));
  EXPECT_FALSE(DestroyMenu(bottom));
  EXPECT_FALSE(DeleteMenu(top, 0, MF_BYPOSITION));
  // A new menu never takes a dead one's handle.
  HMENU fresh = CreatePopupMenu();
  // Handles of destroyed menus are not handed out again, so stale handles keep failing.
  EXPECT_NE(fresh, top);
  EXPECT_NE(fresh, middle);
  EXPECT_NE(fresh, bottom);
  DestroyMenu(fresh);
}

}  // namespace
