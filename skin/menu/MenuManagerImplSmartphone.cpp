/*
 * Drives the Smartphone soft-key bar of one form. The bar is made from a template in tapres.dll
 * once the window is visible, and update sets each key's text and state from the form's soft-key
 * trees. on_command builds the pressed key's tree again with sub-menus filled, then fires a single
 * entry or shows a popup at the key's corner. on_hotkey sends Back either to the focused native
 * control or to the form as Escape and Backspace, and navigates back on release when the form
 * handled neither and has no owner.
 */
#include "skin/menu/MenuManagerImplSmartphone.h"

#include "base/Log.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/menu/MenuEntries.h"
#include "skin/menu/PopupMenu.h"
#include "win32/aygshell.h"
#include "win32/controls.h"
#include "win32/menubar.h"
#include "win32/resources.h"
#include "win32/shell.h"

namespace skinner {
namespace {

// The text is copied because TBBUTTONINFO takes a writable pointer.
void set_key(HWND bar, UINT command, const std::u16string& text, BYTE state) {
  std::u16string buffer = text;
  TBBUTTONINFO info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_TEXT | TBIF_STATE;
  info.pszText = buffer.data();
  info.fsState = state;
  SendMessageW(bar, TB_SETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info));
}

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b) {
  // Folds only A-Z, so the class names are compared without regard to ASCII case.
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A native edit box takes Back as Backspace.
bool edit_has_focus() {
  const HWND focus = GetFocus();
  if (!focus) return false;
  char16_t name[64] = {};
  // The buffer holds 64 characters; GetClassNameW truncates longer names.
  GetClassNameW(focus, name, 64);
  return equal_ignoring_case(name, u"EDIT") || equal_ignoring_case(name, u"CAPEDIT");
}

// A date picker with its calendar dropped down takes Back as closing the calendar alone.
bool dropped_calendar_has_focus() {
  const HWND focus = GetFocus();
  if (!focus) return false;
  char16_t name[64] = {};
  GetClassNameW(focus, name, 64);
  // DTM_GETMONTHCAL returns the calendar window only while it is dropped down, so a nonzero answer
  // means it is open.
  return equal_ignoring_case(name, DATETIMEPICK_CLASSW) && SendMessageW(focus, DTM_GETMONTHCAL, 0, 0) != 0;
}

}  // namespace

MenuManagerImplSmartphone::~MenuManagerImplSmartphone() {
  if (bar_ && IsWindow(bar_)) DestroyWindow(bar_);
}

void MenuManagerImplSmartphone::create_bar(Form& form) {
  // The library is loaded as data only for the bar template and freed once the bar is made.
  const HMODULE resources = LoadLibraryExW(u"tapres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  SHMENUBARINFO info{};
  info.cbSize = sizeof(info);
  info.hwndParent = form.hwnd();
  info.nToolBarId = kBarId;
  info.hInstRes = resources;
  const BOOL created = SHCreateMenuBar(&info);
  if (resources) FreeLibrary(resources);
  if (!created) return;
  bar_ = info.hwndMB;
  set_key(bar_, kLeftKey, u"", TBSTATE_INDETERMINATE);
  set_key(bar_, kRightKey, u"", TBSTATE_INDETERMINATE);
  constexpr WORD kBack = SHMBOF_NODEFAULT | SHMBOF_NOTIFY;
  // Overrides Back (VK_ESCAPE) for press and release alike: no default action, and the bar sends
  // WM_HOTKEY, which on_hotkey handles.
  SendMessageW(bar_, SHCMBM_OVERRIDEKEY, VK_ESCAPE, static_cast<LPARAM>(kBack | kBack << 16));
}

void MenuManagerImplSmartphone::update(Form& form) {
  if (!dirty_) return;
  // Stays dirty until the window shows: the bar is made for a visible window only.
  if (!bar_ && !IsWindowVisible(form.hwnd())) return;
  dirty_ = false;
  // A failed creation has already cleared dirty_, so it is tried again only after set_visible or
  // mark_dirty marks the bar dirty.
  if (!bar_) create_bar(form);
  if (!bar_) return;
  for (const auto& [key, command] : {std::pair{SoftKey::left, kLeftKey}, std::pair{SoftKey::right, kRightKey}}) {
    const MenuItemRecord tree = soft_key_tree(form, key, false);
    // A key without entries stays blank and disabled.
    set_key(bar_, command, soft_key_caption(form, key, tree), tree.children.empty() ? BYTE{0} : TBSTATE_ENABLED);
  }
}

void MenuManagerImplSmartphone::on_command(Form& form, WPARAM wParam, LPARAM) {
  const UINT command = static_cast<UINT>(wParam & 0xFFFF);
  if (command != kLeftKey && command != kRightKey) return;
  const SoftKey key = command == kLeftKey ? SoftKey::left : SoftKey::right;
  MenuItemRecord tree = soft_key_tree(form, key, true);
  if (tree.children.empty()) return;
  // A single leaf fires at once without a popup; a disabled single entry does nothing.
  if (tree.children.size() == 1) {
    MenuItemRecord& entry = tree.children.front();
    if (!entry.enabled) return;
    if (entry.children.empty()) {
      if (entry.target) entry.target->on_command(entry.id);
      return;
    }
    // One sub-menu on the key: its entries are the popup.
    MenuItemRecord inner = std::move(entry);
    tree = std::move(inner);
  }
  // The popup hangs from the bottom of the work area, at its left edge aligned left for the left
  // key and at its right edge aligned right for the right key.
  const liba::Point work_area = FormImpl::get_work_area(false).second;
  const liba::Point point{key == SoftKey::left ? 0 : work_area.x, work_area.y + 1};
  const auto [id, target] = show_popup_menu(form, tree, point, key == SoftKey::left ? 0 : 2, 2);
  if (target) target->on_command(id);
}

void MenuManagerImplSmartphone::on_init_menu_popup(Form&, WPARAM, LPARAM) {}

void MenuManagerImplSmartphone::on_hotkey(Form& form, WPARAM wParam, LPARAM lParam) {
  // The high word of lParam is the virtual key; only Back (VK_ESCAPE) is handled.
  if (((lParam >> 16) & 0xFFFF) != VK_ESCAPE) return;
  const bool release = (lParam & MOD_KEYUP) != 0;
  // A held key's repeats and its release follow the first press to the focus window, though
  // that press may have closed the calendar that sent it there.
  const bool to_focus = back_to_focus_window_ || edit_has_focus() || (!release && dropped_calendar_has_focus());
  // Set only while the key is held, so repeats and the release still go to the focus window, and
  // the release clears it.
  back_to_focus_window_ = !release && to_focus;
  if (to_focus) {
    SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
    return;
  }
  if (release) {
    form.on_key_up(key::ESCAPE);
    form.on_key_up(key::BACKSPACE);
    // Navigating back happens on release, and only after a press that neither Escape nor Backspace
    // handled on a form with no owner.
    if (want_to_go_back_) {
      want_to_go_back_ = false;
      os::Log::get() << "SHSendBackToFocusWindow\n";
      SHNavigateBack();
    }
    return;
  }
  const bool escape = form.on_key_down(key::ESCAPE);
  const bool backspace = form.on_key_down(key::BACKSPACE);
  if (!escape && !backspace && !form.owner()) {
    os::Log::get() << "want_to_go_back = true\n";
    want_to_go_back_ = true;
  }
}

void MenuManagerImplSmartphone::set_visible(Form&, bool visible) {
  if (visible) dirty_ = true;
  if (bar_) ShowWindow(bar_, visible ? SW_SHOW : SW_HIDE);
}

}  // namespace skinner
