// The process's menus (CreatePopupMenu and the calls on its handles), as the popup menu
// reads them when it opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win32/menu.h"

namespace platform::shell {

struct MenuItem {
  UINT flags = 0;  // as appended: MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
  UINT id = 0;     // a leaf's command id
  HMENU submenu = nullptr;
  std::u16string text;

  bool separator() const { return (flags & MF_SEPARATOR) != 0; }
  bool popup() const { return (flags & MF_POPUP) != 0; }
  bool grayed() const { return (flags & MF_GRAYED) != 0; }
  // Something the user can move to: not a separator, not grayed.
  bool selectable() const { return !separator() && !grayed(); }
  // Something the user can choose: a selectable leaf.
  bool choosable() const { return selectable() && !popup(); }
};

// The menu's entries as they are now; nullopt when the handle names no menu.
std::optional<std::vector<MenuItem>> menu_items(HMENU menu);

// An entry's text split at its first tab into the caption and the shortcut text.
struct EntryText {
  std::u16string caption;
  std::u16string shortcut;
};
EntryText split_entry_text(std::u16string_view text);

}  // namespace platform::shell
