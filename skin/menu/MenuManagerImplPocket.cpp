/*
 * Manages the Pocket PC menu bar of one form: it takes a bar template id from a program-wide pool,
 * has the shell create the bar, and on each dirty update rebuilds the buttons from the form's
 * entries. ids_ and targets_ form one command table indexed by command id: the bar's buttons from
 * kFirstCommand up, then the entries of a drop-down appended while it opens. on_init_menu_popup
 * fills a button's menu only at that moment, and on_command passes a chosen id to its target when
 * that target still lives. The template id goes back to the pool when the manager is destroyed.
 */
#include "skin/menu/MenuManagerImplPocket.h"

#include <algorithm>

#include "base/Log.h"
#include "skin/Form.h"
#include "skin/menu/EngineResources.h"
#include "skin/menu/MenuEntries.h"
#include "skin/menu/PopupMenu.h"
#include "win32/gdi.h"
#include "win32/menubar.h"
#include "win32/resources.h"
#include "win32/shell.h"

namespace skinner {
namespace {

// One pool per style, seeded once with its five template ids; build takes from the back and the
// destructor pushes back, so ids are reused last-in-first-out.
std::vector<UINT>& pool(bool new_style) {
  static std::vector<UINT> old_ids(MenuManagerImplPocket::kOldBarIds.begin(), MenuManagerImplPocket::kOldBarIds.end());
  static std::vector<UINT> new_ids(MenuManagerImplPocket::kNewBarIds.begin(), MenuManagerImplPocket::kNewBarIds.end());
  return new_style ? new_ids : old_ids;
}

// Gives the button with this command id an empty text and the given state.
void set_button(HWND bar, int command, BYTE state) {
  std::u16string text;
  TBBUTTONINFO info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_TEXT | TBIF_STATE;
  info.pszText = text.data();
  info.fsState = state;
  SendMessageW(bar, TB_SETBUTTONINFO, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info));
}

// What a soft button of the new bar stands for: its single entry, or all of them as a
// sub-menu under the key's text, or nothing (disabled).
MenuItemRecord key_entry(Form& form, SoftKey key, bool fill) {
  MenuItemRecord tree = soft_key_tree(form, key, fill);
  // A single entry, sub-menu or not, becomes the button itself; otherwise the root carries the
  // key's text and is enabled and a drop-down exactly when it has entries.
  if (tree.children.size() == 1) {
    MenuItemRecord only = std::move(tree.children.front());
    return only;
  }
  tree.caption = soft_key_caption(form, key, tree);
  tree.enabled = !tree.children.empty();
  tree.sub_menu = !tree.children.empty();
  return tree;
}

std::u16string without_ampersands(std::u16string text) {
  std::erase(text, u'&');
  return text;
}

}  // namespace

MenuManagerImplPocket::MenuManagerImplPocket(bool new_style) : new_style_(new_style) {}

MenuManagerImplPocket::~MenuManagerImplPocket() {
  for (HMENU popup : popups_)
    if (popup) DestroyMenu(popup);
  for (HMENU popup : spare_popups_) DestroyMenu(popup);
  // The bar window is destroyed only if it still exists as a window.
  if (bar_ && IsWindow(bar_)) DestroyWindow(bar_);
  if (bar_id_) {
    os::Log::get() << "~MenuManagerImplPocket() returning id" << bar_id_ << "\n";
    // Returning the id lets a later manager of the same style take this template.
    pool(new_style_).push_back(bar_id_);
  }
}

const std::vector<UINT>& MenuManagerImplPocket::free_bar_ids(bool new_style) { return pool(new_style); }

void MenuManagerImplPocket::build(Form& form) {
  std::vector<UINT>& ids = pool(new_style_);
  // An empty pool means every template of this style is held by a live manager, so a sixth bar of
  // one style ends in a fatal error.
  if (ids.empty()) os::fatal_error(u"ControlMenuMainImpl", u"Add more tolbar ids to the resource file! :)");
  const UINT id = ids.back();
  ids.pop_back();
  os::Log::get() << "MenuManagerImplPocket::build() creating " << id << "\n";
  SHMENUBARINFO info{};
  info.cbSize = sizeof(info);
  info.hwndParent = form.hwnd();
  info.nToolBarId = id;
  // The templates are looked up in the module that register_engine_resources filled.
  info.hInstRes = engine_module();
  if (!SHCreateMenuBar(&info)) {
    os::Log::get() << "ERROR: SHCreateMenuBar failed\n";
    // Kept, the id would be lost for good: every later attempt would take another.
    ids.push_back(id);
    return;
  }
  bar_ = info.hwndMB;
  bar_id_ = id;
  if (new_style_) {
    os::Log::get() << "MenuManagerImplPocket::build() creating softbuttons\n";
    set_button(bar_, kLeftSoftButton, TBSTATE_INDETERMINATE);
    set_button(bar_, kRightSoftButton, TBSTATE_INDETERMINATE);
  } else {
    // Only the old bar shows images per entry, so only it loads the toolbar bitmaps.
    load_bitmaps();
  }
}

void MenuManagerImplPocket::load_bitmaps() {
  os::Log::get() << "MenuManagerImplPocket::build() loading bitmaps\n";
  const HINSTANCE module = engine_module();
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  WORD bitmap_id = 0;
  int side = 0;
  HBITMAP bitmap = nullptr;
  // At 192 dpi or more the 32-pixel strip is tried first; when that fails, or on a lower dpi, the
  // 16-pixel strip is used.
  if (dpi >= 192) {
    bitmap_id = kBitmap192;
    side = 32;
    bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(bitmap_id));
  }
  if (!bitmap) {
    bitmap_id = kBitmap96;
    side = 16;
    bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(bitmap_id));
  }
  if (!bitmap) {
    os::Log::get() << "ERROR: LoadBitmap failed\n";
    return;
  }
  BITMAP header{};
  // The bitmap is loaded only to read its width, since the images lie side by side as squares: a
  // 160-pixel-wide strip of 16-pixel images gives a count of 10.
  const int width = GetObjectW(bitmap, sizeof(header), &header) ? header.bmWidth : 0;
  DeleteObject(bitmap);
  const int count = width / side;
  // CommandBar_AddBitmap adds the strip by resource id and returns the index of its first image,
  // which entries' image indexes are offset by.
  const int first = count > 0 ? CommandBar_AddBitmap(bar_, module, bitmap_id, count, side, side) : -1;
  if (first < 0) {
    os::Log::get() << "ERROR: Toolbar image failed to load\n";
    return;
  }
  first_image_ = first;
  image_count_ = count;
}

void MenuManagerImplPocket::remove_buttons() {
  // Buttons are deleted from the last index down, so each index stays valid while the count
  // shrinks.
  for (LRESULT count = SendMessageW(bar_, TB_BUTTONCOUNT, 0, 0); count > 0; --count)
    SendMessageW(bar_, TB_DELETEBUTTON, static_cast<WPARAM>(count - 1), 0);
  // A rebuild may come while a drop-down is open (a message handled by the menu's loop marks
  // the bar dirty): its menu must outlive that, so menus are kept for the next buttons.
  for (HMENU popup : popups_)
    if (popup) spare_popups_.push_back(popup);
  popups_.clear();
}

HMENU MenuManagerImplPocket::take_popup() {
  if (spare_popups_.empty()) return CreatePopupMenu();
  const HMENU popup = spare_popups_.back();
  spare_popups_.pop_back();
  return popup;
}

std::vector<MenuItemRecord> MenuManagerImplPocket::bar_entries(Form& form) {
  std::vector<MenuItemRecord> entries;
  if (new_style_) {
    entries.push_back(key_entry(form, SoftKey::left, false));
    entries.push_back(key_entry(form, SoftKey::right, false));
    return entries;
  }
  for (MenuManager::Item* item : form.menu_items()) {
    MenuItemRecord record;
    item->get_record(record);
    entries.push_back(std::move(record));
  }
  return entries;
}

bool MenuManagerImplPocket::filled_entry(Form& form, std::size_t button, MenuItemRecord& entry) {
  // Button n has command kFirstCommand + n; a button past what the last update made means the bar
  // is stale.
  const std::size_t command = kFirstCommand + button;
  if (command >= bar_commands_) return false;
  if (new_style_) {
    if (button > 1) return false;
    entry = key_entry(form, button == 0 ? SoftKey::left : SoftKey::right, true);
  } else {
    const std::vector<MenuManager::Item*>& items = form.menu_items();
    if (button >= items.size()) return false;
    items[button]->get_record(entry);
    if (entry.sub_menu) items[button]->fill_sub_menu(entry);
  }
  // The id is compared with the one update stored for this command; a mismatch means the form's
  // entries changed since the bar was built.
  return entry.id == ids_[command];
}

void MenuManagerImplPocket::update(Form& form) {
  if (!dirty_) return;
  if (!bar_) {
    // Stays dirty: the bar is made once the window shows outside full screen.
    if (form.is_full_screen() || !IsWindowVisible(form.hwnd())) return;
    dirty_ = false;
    build(form);
    if (!bar_) return;
  }
  dirty_ = false;
  pending_command_ = 0;
  remove_buttons();
  // Indexes below kFirstCommand hold empty placeholders, so a command id indexes ids_ and targets_
  // directly and the first button gets 100.
  ids_.assign(kFirstCommand, std::u16string());
  targets_.assign(kFirstCommand, nullptr);
  const std::vector<MenuItemRecord> entries = bar_entries(form);
  for (const MenuItemRecord& entry : entries) {
    const std::u16string caption = without_ampersands(entry.caption);
    os::Log::get() << "wince_bug_resource_id=" << entry.image_index << " text=" << entry.caption << " id=" << entry.id
                   << "\n";
    int image = I_IMAGENONE;
    // An index of -1 means no image; any other index outside the loaded strip is logged and shown
    // without one, as is every index when no bitmaps loaded (image_count_ 0).
    if (entry.image_index >= 0 && entry.image_index < image_count_) {
      os::Log::get() << "Using bitmap with wince_bug_resource_id=" << entry.image_index << "\n";
      image = first_image_ + entry.image_index;
    } else if (entry.image_index != -1) {
      os::Log::get() << "ERROR: invalid toolbar image requested. wince_bug_resource_id=" << entry.image_index << "\n";
    }
    const bool drop_down = entry.sub_menu || !entry.children.empty();
    // Its entries are made when it opens.
    const HMENU popup = drop_down ? take_popup() : nullptr;
    TBBUTTON button{};
    button.iBitmap = image;
    // The command id is the table's next index: three entries give the buttons 100, 101 and 102.
    button.idCommand = static_cast<int>(ids_.size());
    button.fsState = entry.enabled ? TBSTATE_ENABLED : 0;
    button.fsStyle = drop_down ? TBSTYLE_DROPDOWN : TBSTYLE_BUTTON;
    button.dwData = reinterpret_cast<DWORD_PTR>(popup);
    button.iString = reinterpret_cast<LONG_PTR>(caption.c_str());
    // Each button is inserted at the count of buttons so far, so the bar keeps the entries' order.
    SendMessageW(bar_, TB_INSERTBUTTON, popups_.size(), reinterpret_cast<LPARAM>(&button));
    ids_.push_back(entry.id);
    targets_.push_back(entry.target);
    popups_.push_back(popup);
  }
  // The size of the table after the buttons; a popup's entries go beyond it and are cut off again
  // at the next opening.
  bar_commands_ = ids_.size();
}

void MenuManagerImplPocket::on_command(Form&, WPARAM wParam, LPARAM) {
  // A nonzero high word is a notification or accelerator code, not a plain button or menu command.
  if (wParam >> 16) return;
  const std::size_t command = wParam & 0xFFFF;
  if (command < kFirstCommand || command >= ids_.size()) return;
  // The posted command of an empty drop-down has arrived, so a later opening may post it again.
  if (command == pending_command_) pending_command_ = 0;
  // Copied before dispatch, since the target's handler may rebuild the bar and reassign the table.
  const std::u16string id = ids_[command];
  send_command(targets_[command], id);
}

void MenuManagerImplPocket::on_init_menu_popup(Form& form, WPARAM wParam, LPARAM) {
  const HMENU menu = reinterpret_cast<HMENU>(wParam);
  const auto found = std::find(popups_.begin(), popups_.end(), menu);
  // Popup menus the form opens itself are none of the bar's business.
  if (!menu || found == popups_.end()) return;
  // Drops the entries of a drop-down opened earlier, so this one's command ids start right after
  // the buttons.
  ids_.resize(bar_commands_);
  targets_.resize(bar_commands_);
  while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
  MenuItemRecord entry;
  // When the fill is refused the menu stays empty and the bar is marked dirty, so the next update
  // rebuilds it.
  if (!filled_entry(form, static_cast<std::size_t>(found - popups_.begin()), entry)) {
    dirty_ = true;
    return;
  }
  if (entry.children.empty()) {
    // A sub-menu that got no entries acts as a plain entry: its command comes once the empty
    // menu is gone. The bar and the menu itself both announce the opening, so it is posted
    // only once.
    const std::size_t command = kFirstCommand + static_cast<std::size_t>(found - popups_.begin());
    if (entry.enabled && pending_command_ != command) {
      pending_command_ = command;
      PostMessageW(form.hwnd(), WM_COMMAND, command, 0);
    }
    return;
  }
  // Leaves get consecutive command ids from bar_commands_ on, stored with their targets for
  // on_command.
  append_menu_items(menu, entry, ids_, targets_);
}

// The bar handles no hotkeys on a Pocket PC.
void MenuManagerImplPocket::on_hotkey(Form&, WPARAM, LPARAM) {}

void MenuManagerImplPocket::set_visible(Form&, bool visible) {
  os::Log::get() << "@@@4_1 " << (visible ? 1 : 0) << "\n";
  // Showing marks the bar dirty, so the next update builds it or rebuilds its buttons.
  if (visible) {
    dirty_ = true;
    os::Log::get() << "@@@4_2\n";
  }
  if (!bar_) return;
  os::Log::get() << "@@@4_3\n";
  os::Log::get() << "MenuManagerImplPocket::set_visible=" << (visible ? 1 : 0) << "\n";
  ShowWindow(bar_, visible ? SW_SHOW : SW_HIDE);
}

}  // namespace skinner
