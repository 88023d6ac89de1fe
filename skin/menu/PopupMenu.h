// Platform popup menus built from a tree of menu entries.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/Point.h"
#include "skin/menu/MenuManager.h"

namespace skinner {

// Horizontal alignment by index: 0 left, 1 centre, 2 right; vertical: 0 top, 1 centre,
// 2 bottom (relative to the point).
// Shows the root's children at the point (form client coordinates) and returns the chosen
// entry's id and target; an empty id and no target when nothing was chosen.
std::pair<std::u16string, Listener*> show_popup_menu(Form& form, const MenuItemRecord& root, const liba::Point& point,
                                                     int horizontal, int vertical);

// Appends the root's children to a platform menu; each leaf's menu id is its index in `ids`
// and `targets`, to which its id and target are appended.
void append_menu_items(HMENU menu, const MenuItemRecord& root, std::vector<std::u16string>& ids,
                       std::vector<Listener*>& targets);

}  // namespace skinner
