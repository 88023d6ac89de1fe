// Serves: CreatePopupMenu, DestroyMenu, AppendMenuW (MF_STRING, MF_GRAYED, MF_CHECKED,
// MF_POPUP, MF_SEPARATOR), DeleteMenu (MF_BYPOSITION, MF_BYCOMMAND), GetMenuItemCount.
// Menus belong to the process, not to a thread; handles are never reused, so a stale one
// fails instead of naming another menu. A menu cannot hold itself, directly or through its
// sub-menus (AppendMenuW refuses), so every walk over a menu tree ends.
// Not supported: menu bars (CreateMenu), bitmaps and owner-drawn entries, MF_DISABLED,
// InsertMenu, ModifyMenu, CheckMenuItem, EnableMenuItem, RemoveMenu.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/shell/MenuTable.h"
#include "win32/kernel.h"

namespace platform::shell {
namespace {

constexpr UINT served_flags = MF_GRAYED | MF_CHECKED | MF_POPUP | MF_SEPARATOR;

struct Table {
  std::mutex mutex;
  std::unordered_map<HMENU, std::vector<MenuItem>> menus;
  std::uintptr_t next_handle = 0x2000;
};

Table& table() {
  static auto* instance = new Table;
  return *instance;
}

// The caller holds the table's mutex.
bool holds_locked(Table& t, HMENU menu, HMENU wanted) {
  if (menu == wanted) return true;
  auto found = t.menus.find(menu);
  if (found == t.menus.end()) return false;
  for (const MenuItem& item : found->second)
    if (item.popup() && holds_locked(t, item.submenu, wanted)) return true;
  return false;
}

void destroy_locked(Table& t, HMENU menu) {
  auto found = t.menus.find(menu);
  if (found == t.menus.end()) return;
  std::vector<MenuItem> items = std::move(found->second);
  t.menus.erase(found);
  for (const MenuItem& item : items)
    if (item.popup()) destroy_locked(t, item.submenu);
}

// Removes the first leaf with the command id, searching sub-menus too.
bool delete_command_locked(Table& t, HMENU menu, UINT id) {
  auto found = t.menus.find(menu);
  if (found == t.menus.end()) return false;
  std::vector<MenuItem>& items = found->second;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].popup() && !items[i].separator() && items[i].id == id) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    if (items[i].popup() && delete_command_locked(t, items[i].submenu, id)) return true;
  }
  return false;
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

std::optional<std::vector<MenuItem>> menu_items(HMENU menu) {
  std::lock_guard lock(table().mutex);
  auto found = table().menus.find(menu);
  if (found == table().menus.end()) return std::nullopt;
  return found->second;
}

EntryText split_entry_text(std::u16string_view text) {
  std::size_t tab = text.find(u'\t');
  if (tab == std::u16string_view::npos) return {std::u16string(text), {}};
  return {std::u16string(text.substr(0, tab)), std::u16string(text.substr(tab + 1))};
}

}  // namespace platform::shell

using namespace platform::shell;

HMENU CreatePopupMenu() {
  std::lock_guard lock(table().mutex);
  auto menu = reinterpret_cast<HMENU>(table().next_handle++);
  table().menus.emplace(menu, std::vector<MenuItem>());
  return menu;
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard lock(table().mutex);
  if (!table().menus.count(menu)) return fail(ERROR_INVALID_MENU_HANDLE);
  destroy_locked(table(), menu);
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text) {
  if (flags & ~served_flags) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(table().mutex);
  Table& t = table();
  auto found = t.menus.find(menu);
  if (found == t.menus.end()) return fail(ERROR_INVALID_MENU_HANDLE);
  MenuItem item;
  item.flags = flags;
  if (flags & MF_SEPARATOR) {
    item.flags = MF_SEPARATOR;
  } else if (flags & MF_POPUP) {
    item.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    if (!t.menus.count(item.submenu)) return fail(ERROR_INVALID_MENU_HANDLE);
    if (holds_locked(t, item.submenu, menu)) return fail(ERROR_INVALID_PARAMETER);
  } else {
    item.id = static_cast<UINT>(idOrSubmenu);
  }
  if (!(flags & MF_SEPARATOR) && text) item.text = text;
  found->second.push_back(std::move(item));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard lock(table().mutex);
  Table& t = table();
  auto found = t.menus.find(menu);
  if (found == t.menus.end()) return fail(ERROR_INVALID_MENU_HANDLE);
  if (!(flags & MF_BYPOSITION)) return delete_command_locked(t, menu, position) ? TRUE : fail(ERROR_INVALID_PARAMETER);
  std::vector<MenuItem>& items = found->second;
  if (position >= items.size()) return fail(ERROR_INVALID_PARAMETER);
  MenuItem removed = std::move(items[position]);
  items.erase(items.begin() + position);
  if (removed.popup()) destroy_locked(t, removed.submenu);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lock(table().mutex);
  auto found = table().menus.find(menu);
  if (found == table().menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(found->second.size());
}
