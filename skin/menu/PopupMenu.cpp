/*
 * Turns a menu tree into native popup menus and runs one as a modal choice. append_menu_items
 * gives each leaf the next index of the ids and targets tables as its command id. show_popup_menu
 * uses that to map the answer of TrackPopupMenuEx back to an entry's id and target.
 */
#include "skin/menu/PopupMenu.h"

#include "skin/Form.h"
#include "skin/menu/MenuEntries.h"
#include "win32/menu.h"

namespace skinner {
namespace {

UINT alignment_flags(int horizontal, int vertical) {
  static constexpr UINT kHorizontal[] = {TPM_LEFTALIGN, TPM_CENTERALIGN, TPM_RIGHTALIGN};
  static constexpr UINT kVertical[] = {TPM_TOPALIGN, TPM_VCENTERALIGN, TPM_BOTTOMALIGN};
  // Out-of-range values fall back to left and top alignment; for example (2, 2) gives right and
  // bottom.
  const UINT h = horizontal >= 0 && horizontal < 3 ? kHorizontal[horizontal] : TPM_LEFTALIGN;
  const UINT v = vertical >= 0 && vertical < 3 ? kVertical[vertical] : TPM_TOPALIGN;
  return h | v;
}

std::u16string entry_text(const MenuItemRecord& entry) {
  if (entry.shortcut.empty()) return entry.caption;
  return entry.caption + u'\t' + entry.shortcut;
}

}  // namespace

void append_menu_items(HMENU menu, const MenuItemRecord& root, std::vector<std::u16string>& ids,
                       std::vector<Listener*>& targets) {
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    const MenuItemRecord& entry = root.children[i];
    UINT flags = MF_STRING;
    if (!entry.enabled) flags |= MF_GRAYED;
    if (entry.checked) flags |= MF_CHECKED;
    const std::u16string text = entry_text(entry);
    if (entry.children.empty()) {
      // The command id is the leaf's index in ids: with ids of size 1 the first leaf gets 1 and
      // ids grows to 2.
      AppendMenuW(menu, flags, ids.size(), text.c_str());
      ids.push_back(entry.id);
      targets.push_back(entry.target);
    } else {
      // Once appended with MF_POPUP the sub-menu belongs to its parent and is destroyed with it.
      HMENU sub_menu = CreatePopupMenu();
      append_menu_items(sub_menu, entry, ids, targets);
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub_menu), text.c_str());
    }
    // A separator after the last child is left out.
    if (entry.separator_after && i + 1 < root.children.size()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
}

std::pair<std::u16string, Listener*> show_popup_menu(Form& form, const MenuItemRecord& root, const liba::Point& point,
                                                     int horizontal, int vertical) {
  if (root.children.empty()) return {};
  // Index 0 is what the menu answers when nothing was chosen.
  std::vector<std::u16string> ids{u""};
  std::vector<Listener*> targets{nullptr};
  HMENU menu = CreatePopupMenu();
  append_menu_items(menu, root, ids, targets);
  const HWND owner = form.hwnd();
  POINT screen{point.x, point.y};
  ClientToScreen(owner, &screen);
  // TPM_RETURNCMD makes the call return the chosen command id, or 0 when the menu is dismissed,
  // instead of sending WM_COMMAND.
  const BOOL chosen =
      TrackPopupMenuEx(menu, alignment_flags(horizontal, vertical) | TPM_RETURNCMD, screen.x, screen.y, owner, nullptr);
  DestroyMenu(menu);
  if (chosen <= 0 || static_cast<std::size_t>(chosen) >= ids.size()) return {};
  // The menu ran a message loop: a target deleted meanwhile must not be handed out.
  Listener* target = targets[static_cast<std::size_t>(chosen)];
  if (target && !is_live_listener(target)) return {};
  return {ids[static_cast<std::size_t>(chosen)], target};
}

}  // namespace skinner
