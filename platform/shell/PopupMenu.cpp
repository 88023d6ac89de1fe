// Serves: TrackPopupMenuEx (TPM_ alignments, TPM_RETURNCMD).
// A menu and each sub-menu opened from it is a top-level window of class "#32768", owned by
// the menu's owner and never activated (WS_EX_NOACTIVATE), so the owner stays the active
// window. While the menu is open the first of these windows holds the pen capture, and a
// nested loop dispatches the thread's other messages but keeps the keys for the menu:
//   Up, Down       move over the entries that can be chosen, wrapping
//   Right          opens the highlighted sub-menu
//   Enter, F1      opens the highlighted sub-menu or chooses the highlighted entry: F1 is the
//                  left soft key, "Select" on a phone
//   Left, Escape   close the innermost sub-menu, or the menu
//   F2             the right soft key, "Cancel": closes the whole menu
// The pen highlights what it touches and opens sub-menus; lifting it on an entry chooses
// it, provided it went down inside a menu (so the lift that follows a tap-and-hold does not
// choose). A press outside every menu window dismisses the menu and goes nowhere else.
// Grayed entries and separators can neither be highlighted nor chosen. On a Smartphone the
// menu opens with its first entry highlighted, as the soft keys expect; on a Pocket PC with
// none. The menu is closed (nothing chosen) when the owner is destroyed, when another
// window takes the capture, or when WM_QUIT arrives, which is posted again for the caller.
// Not supported: TPMPARAMS (an area to avoid), scrolling a menu taller than the screen (its
// lower entries are cut), keyboard mnemonics, other TPM_ flags (ignored).
#include "platform/shell/PopupMenu.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/device/Device.h"
#include "platform/shell/MenuTable.h"
#include "platform/shell/ShellHooks.h"
#include "platform/shell/ShellLook.h"
#include "platform/window/WindowSystem.h"
#include "win32/kernel.h"
#include "win32/menu.h"

namespace platform::shell {
namespace {

constexpr char16_t menu_class[] = u"#32768";

// Sizes at 96 dpi.
constexpr int font_height = 12;
constexpr int entry_height = 21;
constexpr int separator_height = 7;
constexpr int border = 1;  // unscaled: a hairline at every dpi
constexpr int inner_padding = 2;
constexpr int check_column = 20;
constexpr int arrow_column = 14;
constexpr int right_padding = 8;
constexpr int shortcut_gap = 18;
constexpr int minimum_width = 100;
// A sub-menu overlaps its parent by this much, as if it came out of it.
constexpr int submenu_overlap = 3;

std::atomic<bool> menu_open{false};

int x_of(LPARAM lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
int y_of(LPARAM lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

struct Entry {
  MenuItem item;
  std::u16string caption;
  std::u16string shortcut;
  RECT rect{0, 0, 0, 0};  // in the level's window
};

// One open menu: the root or a sub-menu.
struct Level {
  HMENU menu = nullptr;
  std::vector<Entry> entries;
  HWND window = nullptr;
  RECT rect{0, 0, 0, 0};  // on the screen
  int highlight = -1;
  int opened_from = -1;  // the entry of the level below that opened it
  int shortcut_right = 0;
};

enum class Pen { down, move, up };

class Tracker final {
 public:
  explicit Tracker(HWND owner);
  ~Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // The command id chosen, 0 for none.
  UINT run(HMENU menu, UINT flags, POINT point);
  LRESULT window_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Ends tracking with nothing chosen and takes the windows down.
  void dismiss();

 private:
  std::unique_ptr<Level> make_level(HMENU menu, int position);
  bool show_level(std::unique_ptr<Level> level, RECT rect);
  void open_submenu(std::size_t depth, int index, bool highlight_first);
  void close_from(std::size_t depth);
  void set_highlight(Level& level, int index);
  void move_highlight(Level& level, int step);
  void key(UINT virtual_key);
  void pen(Pen action, POINT screen);
  void point_at(std::size_t depth, int index);
  void paint(Level& level);
  Level* level_of(HWND window);

  HWND owner_;
  HFONT font_;
  std::vector<std::unique_ptr<Level>> levels_;
  bool done_ = false;
  bool closing_ = false;  // our own windows are going: their messages change nothing
  UINT chosen_ = 0;
  bool pressed_inside_ = false;
  bool phone_;
};

thread_local Tracker* tracking = nullptr;

LRESULT menu_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (tracking) return tracking->window_message(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

void register_menu_class() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = menu_procedure;
    window_class.lpszClassName = menu_class;
    RegisterClassW(&window_class);
  });
}

Tracker::Tracker(HWND owner)
    : owner_(owner),
      font_(look::make_font(font_height)),
      phone_(platform::device::profile().platform_type == "SmartPhone") {}

Tracker::~Tracker() { DeleteObject(font_); }

std::unique_ptr<Level> Tracker::make_level(HMENU menu, int position) {
  SendMessageW(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), position);
  if (done_) return nullptr;
  std::optional<std::vector<MenuItem>> items = menu_items(menu);
  if (!items || items->empty()) return nullptr;
  auto level = std::make_unique<Level>();
  level->menu = menu;
  int caption_width = 0, shortcut_width = 0;
  bool has_submenu = false;
  for (MenuItem& item : *items) {
    Entry entry;
    EntryText text = split_entry_text(item.text);
    entry.caption = std::move(text.caption);
    entry.shortcut = std::move(text.shortcut);
    if (!item.separator()) {
      caption_width = std::max(caption_width, look::text_extent(entry.caption, font_).width);
      if (!entry.shortcut.empty())
        shortcut_width = std::max(shortcut_width, look::text_extent(entry.shortcut, font_).width);
    }
    has_submenu = has_submenu || item.popup();
    entry.item = std::move(item);
    level->entries.push_back(std::move(entry));
  }
  int width = border + look::scaled(check_column) + caption_width +
              (shortcut_width ? look::scaled(shortcut_gap) + shortcut_width : 0) + look::scaled(right_padding) +
              (has_submenu ? look::scaled(arrow_column) : 0) + border;
  width = std::max(width, look::scaled(minimum_width));
  width = std::min(width, platform::device::profile().screen_width);
  level->shortcut_right = width - border - look::scaled(right_padding) - (has_submenu ? look::scaled(arrow_column) : 0);
  int top = border + look::scaled(inner_padding);
  for (Entry& entry : level->entries) {
    int height = look::scaled(entry.item.separator() ? separator_height : entry_height);
    entry.rect = {border, top, width - border, top + height};
    top += height;
  }
  int height = std::min(top + look::scaled(inner_padding) + border, platform::device::profile().screen_height);
  level->rect = {0, 0, width, height};
  return level;
}

// Places the level's window at `rect` (kept on the screen) and shows it.
bool Tracker::show_level(std::unique_ptr<Level> level, RECT rect) {
  const platform::device::Profile& profile = platform::device::profile();
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  int left = std::clamp<int>(rect.left, 0, std::max(profile.screen_width - width, 0));
  int top = std::clamp<int>(rect.top, 0, std::max(profile.screen_height - height, 0));
  level->rect = {left, top, left + width, top + height};
  Level& shown = *level;
  levels_.push_back(std::move(level));
  shown.window = CreateWindowExW(WS_EX_NOACTIVATE, menu_class, u"", WS_POPUP | WS_VISIBLE, left, top, width, height,
                                 owner_, nullptr, nullptr, nullptr);
  if (!shown.window) {
    levels_.pop_back();
    return false;
  }
  UpdateWindow(shown.window);
  return true;
}

void Tracker::open_submenu(std::size_t depth, int index, bool highlight_first) {
  close_from(depth + 1);
  Level* parent = levels_[depth].get();
  const Entry& entry = parent->entries[static_cast<std::size_t>(index)];
  if (!entry.item.popup() || !entry.item.selectable()) return;
  RECT parent_rect = parent->rect;
  int entry_top = entry.rect.top;
  std::unique_ptr<Level> level = make_level(entry.item.submenu, index);
  // The owner's WM_INITMENUPOPUP may have run messages that changed what is open.
  if (!level || done_ || levels_.size() != depth + 1 || levels_[depth].get() != parent) return;
  level->opened_from = index;
  int width = level->rect.right, height = level->rect.bottom;
  const int screen_width = platform::device::profile().screen_width;
  int overlap = look::scaled(submenu_overlap);
  int right_side = parent_rect.right - overlap, left_side = parent_rect.left + overlap - width;
  // To the right where it fits, else to the left where it fits, else on the side with more
  // room (moved onto the screen, over the parent's edge).
  int left = right_side;
  if (right_side + width > screen_width && (left_side >= 0 || parent_rect.left > screen_width - parent_rect.right))
    left = left_side;
  int top = parent_rect.top + entry_top - border - look::scaled(inner_padding);
  if (highlight_first) move_highlight(*level, 1);
  show_level(std::move(level), {left, top, left + width, top + height});
}

void Tracker::close_from(std::size_t depth) {
  while (levels_.size() > depth) {
    HWND window = levels_.back()->window;
    levels_.pop_back();
    closing_ = true;
    if (window && IsWindow(window)) DestroyWindow(window);
    closing_ = false;
  }
}

void Tracker::set_highlight(Level& level, int index) {
  if (level.highlight == index) return;
  for (int changed : {level.highlight, index})
    if (changed >= 0 && level.window)
      InvalidateRect(level.window, &level.entries[static_cast<std::size_t>(changed)].rect, FALSE);
  level.highlight = index;
}

void Tracker::move_highlight(Level& level, int step) {
  int count = static_cast<int>(level.entries.size());
  int at = level.highlight;
  if (at < 0) at = step > 0 ? -1 : count;
  for (int tried = 0; tried < count; ++tried) {
    at = ((at + step) % count + count) % count;
    if (level.entries[static_cast<std::size_t>(at)].item.selectable()) {
      set_highlight(level, at);
      return;
    }
  }
}

void Tracker::key(UINT virtual_key) {
  if (levels_.empty()) return;
  std::size_t depth = levels_.size() - 1;
  Level& level = *levels_.back();
  const Entry* highlighted = level.highlight >= 0 ? &level.entries[static_cast<std::size_t>(level.highlight)] : nullptr;
  switch (virtual_key) {
    case VK_UP:
    case VK_DOWN:
      move_highlight(level, virtual_key == VK_DOWN ? 1 : -1);
      break;
    case VK_RIGHT:
      if (highlighted && highlighted->item.popup()) open_submenu(depth, level.highlight, true);
      break;
    case VK_RETURN:
    case VK_F1:
      if (!highlighted) break;
      if (highlighted->item.popup()) {
        open_submenu(depth, level.highlight, true);
      } else if (highlighted->item.choosable()) {
        chosen_ = highlighted->item.id;
        done_ = true;
      }
      break;
    case VK_LEFT:
    case VK_ESCAPE:
      if (depth > 0)
        close_from(depth);
      else
        dismiss();
      break;
    case VK_F2:
      dismiss();
      break;
    default:
      break;
  }
}

// The pen is over an entry (or over a level outside its entries: index -1).
void Tracker::point_at(std::size_t depth, int index) {
  Level& level = *levels_[depth];
  const Entry* entry = index >= 0 ? &level.entries[static_cast<std::size_t>(index)] : nullptr;
  if (!entry || !entry->item.selectable()) {
    set_highlight(level, -1);
    close_from(depth + 1);
    return;
  }
  set_highlight(level, index);
  bool already_open = levels_.size() > depth + 1 && levels_[depth + 1]->opened_from == index;
  if (entry->item.popup()) {
    if (!already_open) open_submenu(depth, index, false);
  } else {
    close_from(depth + 1);
  }
}

void Tracker::pen(Pen action, POINT screen) {
  std::size_t depth = levels_.size();
  int index = -1;
  for (std::size_t d = levels_.size(); d-- > 0;) {
    const Level& level = *levels_[d];
    if (screen.x < level.rect.left || screen.x >= level.rect.right || screen.y < level.rect.top ||
        screen.y >= level.rect.bottom)
      continue;
    depth = d;
    POINT inside{screen.x - level.rect.left, screen.y - level.rect.top};
    for (std::size_t i = 0; i < level.entries.size(); ++i) {
      const RECT& r = level.entries[i].rect;
      if (inside.x >= r.left && inside.x < r.right && inside.y >= r.top && inside.y < r.bottom)
        index = static_cast<int>(i);
    }
    break;
  }
  bool inside = depth < levels_.size();
  switch (action) {
    case Pen::down:
      if (!inside) {
        dismiss();
        return;
      }
      pressed_inside_ = true;
      point_at(depth, index);
      break;
    case Pen::move:
      if (pressed_inside_ && inside) point_at(depth, index);
      break;
    case Pen::up:
      if (!pressed_inside_) return;
      pressed_inside_ = false;
      if (!inside || index < 0) return;
      if (const Entry& entry = levels_[depth]->entries[static_cast<std::size_t>(index)]; entry.item.choosable()) {
        chosen_ = entry.item.id;
        done_ = true;
      }
      break;
  }
}

void Tracker::paint(Level& level) {
  PAINTSTRUCT paint_info;
  HDC dc = BeginPaint(level.window, &paint_info);
  if (!dc) return;
  look::Painter painter(dc);
  int width = level.rect.right - level.rect.left, height = level.rect.bottom - level.rect.top;
  painter.fill({0, 0, width, height}, look::window_colour);
  painter.frame({0, 0, width, height}, look::border_colour, border);
  for (std::size_t i = 0; i < level.entries.size(); ++i) {
    const Entry& entry = level.entries[i];
    const RECT& r = entry.rect;
    if (entry.item.separator()) {
      int middle = (r.top + r.bottom) / 2;
      int inset = look::scaled(6);
      painter.fill({r.left + inset, middle, r.right - inset, middle + std::max(1, look::scaled(1))},
                   look::separator_colour);
      continue;
    }
    bool lit = static_cast<int>(i) == level.highlight;
    if (lit) painter.fill(r, look::accent_colour);
    COLORREF text = lit                   ? look::accent_text_colour
                    : entry.item.grayed() ? look::disabled_text_colour
                                          : look::text_colour;
    COLORREF quiet = lit                   ? look::accent_text_colour
                     : entry.item.grayed() ? look::disabled_text_colour
                                           : look::quiet_text_colour;
    int inset = look::scaled(4);
    if (entry.item.flags & MF_CHECKED)
      painter.check_mark(
          {r.left + inset, r.top + inset, r.left + look::scaled(check_column) - inset / 2, r.bottom - inset}, text);
    int caption_left = r.left + look::scaled(check_column);
    int caption_right = level.shortcut_right;
    if (!entry.shortcut.empty()) {
      int shortcut_width = look::text_extent(entry.shortcut, font_).width;
      painter.text(entry.shortcut, {caption_right - shortcut_width, r.top, caption_right, r.bottom}, font_, quiet,
                   DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      caption_right -= shortcut_width + look::scaled(shortcut_gap);
    }
    painter.text(entry.caption, {caption_left, r.top, std::max(caption_right, caption_left), r.bottom}, font_, text,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (entry.item.popup())
      painter.right_arrow({r.right - look::scaled(arrow_column), r.top, r.right - look::scaled(4), r.bottom}, quiet);
  }
  EndPaint(level.window, &paint_info);
}

Level* Tracker::level_of(HWND window) {
  for (auto& level : levels_)
    if (level->window == window) return level.get();
  return nullptr;
}

LRESULT Tracker::window_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Level* level = level_of(window);
  switch (message) {
    case WM_PAINT:
      if (!level) break;
      paint(*level);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      POINT screen{x_of(lParam), y_of(lParam)};
      ClientToScreen(window, &screen);
      pen(message == WM_MOUSEMOVE ? Pen::move : message == WM_LBUTTONUP ? Pen::up : Pen::down, screen);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (!closing_ && !done_ && !level_of(reinterpret_cast<HWND>(lParam))) dismiss();
      return 0;
    case WM_DESTROY:
      // Not ours to close: the owner is going, and its windows with it.
      if (level && !closing_) {
        level->window = nullptr;
        chosen_ = 0;
        done_ = true;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Tracker::dismiss() {
  chosen_ = 0;
  done_ = true;
  close_from(0);
}

bool is_key_message(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN ||
         message == WM_SYSKEYUP;
}

UINT Tracker::run(HMENU menu, UINT flags, POINT point) {
  std::unique_ptr<Level> root = make_level(menu, 0);
  if (!root) return 0;
  int width = root->rect.right, height = root->rect.bottom;
  int left = point.x, top = point.y;
  if (flags & TPM_RIGHTALIGN)
    left -= width;
  else if (flags & TPM_CENTERALIGN)
    left -= width / 2;
  if (flags & TPM_BOTTOMALIGN)
    top -= height;
  else if (flags & TPM_VCENTERALIGN)
    top -= height / 2;
  if (phone_) move_highlight(*root, 1);
  if (!show_level(std::move(root), {left, top, left + width, top + height})) return 0;
  SetCapture(levels_.front()->window);

  std::optional<WPARAM> quit;
  while (!done_ && !levels_.empty()) {
    if (!IsWindow(owner_)) break;
    MSG message;
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) quit = message.wParam;
      break;
    }
    if (is_key_message(message.message)) {
      if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) key(static_cast<UINT>(message.wParam));
      continue;
    }
    DispatchMessageW(&message);
  }
  UINT chosen = done_ ? chosen_ : 0;
  if (!levels_.empty() && GetCapture() == levels_.front()->window) {
    closing_ = true;
    ReleaseCapture();
    closing_ = false;
  }
  close_from(0);
  if (quit) PostQuitMessage(static_cast<int>(*quit));
  return chosen;
}

// The menu as the chooser sees it; the owner prepares each sub-menu as it comes.
std::vector<testing::MenuEntry> shown_entries(HMENU menu, HWND owner) {
  std::vector<testing::MenuEntry> entries;
  std::vector<MenuItem> items = menu_items(menu).value_or(std::vector<MenuItem>());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    testing::MenuEntry entry;
    EntryText text = split_entry_text(item.text);
    entry.caption = std::move(text.caption);
    entry.shortcut = std::move(text.shortcut);
    entry.id = item.popup() || item.separator() ? 0 : item.id;
    entry.flags = item.flags;
    if (item.popup()) {
      SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.submenu), static_cast<LPARAM>(i));
      entry.entries = shown_entries(item.submenu, owner);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool holds_choosable(const std::vector<testing::MenuEntry>& entries, UINT id) {
  for (const testing::MenuEntry& entry : entries) {
    if (entry.flags & (MF_SEPARATOR | MF_GRAYED)) continue;
    if (entry.flags & MF_POPUP) {
      if (holds_choosable(entry.entries, id)) return true;
    } else if (entry.id == id) {
      return true;
    }
  }
  return false;
}

UINT choose_through_hook(HMENU menu, UINT flags, POINT point, HWND owner) {
  testing::ShownMenu shown;
  shown.point = point;
  shown.flags = flags;
  shown.owner = owner;
  SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  shown.entries = shown_entries(menu, owner);
  UINT id = hooks::choose_menu(shown);
  return id != 0 && holds_choosable(shown.entries, id) ? id : 0;
}

}  // namespace

bool popup_menu_open() { return menu_open.load(std::memory_order_acquire); }

void close_popup_menu() {
  if (tracking) tracking->dismiss();
}

}  // namespace platform::shell

using namespace platform::shell;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPVOID) {
  if (!menu_items(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  platform::window::WindowSystem& system = platform::window::WindowSystem::get();
  std::shared_ptr<platform::window::Window> owner_window = system.find_window(owner);
  // The menu's loop sees the keys of the calling thread's windows only.
  if (!owner_window || owner_window->queue != system.current_queue()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool expected = false;
  if (!menu_open.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return FALSE;
  }
  UINT chosen = 0;
  if (hooks::menu_chooser_set()) {
    chosen = choose_through_hook(menu, flags, {x, y}, owner);
  } else {
    register_menu_class();
    Tracker tracker(owner);
    Tracker* outer = tracking;
    tracking = &tracker;
    chosen = tracker.run(menu, flags, {x, y});
    tracking = outer;
  }
  menu_open.store(false, std::memory_order_release);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen) PostMessageW(owner, WM_COMMAND, chosen, 0);
  return TRUE;
}
