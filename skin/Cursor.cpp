/*
 * Turns a skin's cursor name into a system cursor handle by looking it up in a fixed table of
 * names and integer resource ids, and makes a cursor current, using the arrow for an empty one.
 */
#include "skin/Cursor.h"

#include <array>
#include <utility>

namespace skinner {
namespace {

constexpr std::array<std::pair<std::u16string_view, std::uintptr_t>, 12> kCursors = {{
    {u"ARROW", 32512},
    {u"IBEAM", 32513},
    {u"WAIT", 32514},
    {u"SIZENWSE", 32642},
    {u"SIZENESW", 32643},
    {u"SIZEWE", 32644},
    {u"SIZENS", 32645},
    {u"SIZEALL", 32646},
    {u"NO", 32648},
    {u"HAND", 32649},
    {u"APPSTARTING", 32650},
    {u"HELP", 32651},
}};

}  // namespace

Cursor Cursor::parse(std::u16string_view name) {
  for (const auto& [cursor_name, id] : kCursors)
    if (cursor_name == name) return Cursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(id)));
  return Cursor();
}

void Cursor::apply() const {
  // Loaded once, on the first apply, and reused for every empty cursor after that.
  static const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(handle_ ? handle_ : arrow);
}

}  // namespace skinner
