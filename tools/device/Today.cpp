// today: the device's home screen. Loads the item libraries registered under
// HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items, gives each its child window in a
// full-screen window of our own, which lies at the bottom of the device's z-order, and drives
// the items as the device's home screen does.
#include "win32/today.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/registry/RegistryStore.h"
#include "platform/window/WindowTable.h"
#include "tools/device/Tool.h"
#include "win32/win32.h"

namespace device_tool {
namespace {

constexpr char16_t kItemsKey[] = u"Software\\Microsoft\\Today\\Items";
constexpr int kLocalMachine = 2;  // index of HKEY_LOCAL_MACHINE among the registry's roots
constexpr char16_t kClassName[] = u"BellwickHomeScreen";
constexpr char16_t kTitle[] = u"Today";
constexpr UINT_PTR kRefreshTimer = 1;
// The device's home screen asks its items about twice a second.
constexpr UINT kRefreshMs = 500;
// WM_WININICHANGE's wParam when the registered items changed.
constexpr WPARAM kItemsChanged = 0xF2;
// An item takes the action key as a pen tap at (1, 1).
constexpr LPARAM kActivationTap = 0x00010001;
// Sizes on a 240-pixel-wide screen; wider screens (higher dpi) scale them.
constexpr int kHeaderHeight = 40;
constexpr int kDesignWidth = 240;

constexpr COLORREF kHeaderTop = RGB(0x1C, 0x3F, 0x6E);
constexpr COLORREF kHeaderBottom = RGB(0x2E, 0x5C, 0x96);
// The body's gradient moves in steps the screen's 16 bits hold exactly (red and blue in eights,
// green in fours), every channel at the same rows, so that no band shows a tint of its own.
constexpr COLORREF kBodyTop = RGB(0xF0, 0xF4, 0xF8);
constexpr int kBodySteps = 6;
constexpr int kBodyRedStep = 8;
constexpr int kBodyGreenStep = 4;
constexpr COLORREF kHeaderText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kItemText = RGB(0x14, 0x24, 0x3C);
constexpr COLORREF kSelection = RGB(0xD6, 0xE6, 0xF8);
constexpr COLORREF kSelectionMark = RGB(0x2E, 0x5C, 0x96);
constexpr COLORREF kSeparator = RGB(0xB4, 0xC8, 0xE0);
constexpr int kSelectionMarkWidth = 3;

std::string text(std::u16string_view wide) { return platform::utf16_to_utf8(wide); }

// An item as the registry describes it.
struct ItemEntry {
  std::u16string name;
  std::u16string library;
  bool enabled = false;
  DWORD type = 0;
  DWORD order = 0;
  DWORD options = 0;
};

std::optional<DWORD> number_value(const platform::registry::RegistryKey& key, std::u16string_view name) {
  const platform::registry::RegistryValue* value = key.value(platform::registry::fold(name));
  if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD)) return std::nullopt;
  DWORD number = 0;
  std::memcpy(&number, value->data.data(), sizeof number);
  return number;
}

std::u16string string_value(const platform::registry::RegistryKey& key, std::u16string_view name) {
  const platform::registry::RegistryValue* value = key.value(platform::registry::fold(name));
  if (!value || value->type != REG_SZ) return {};
  std::u16string result(value->data.size() / sizeof(char16_t), u'\0');
  std::memcpy(result.data(), value->data.data(), result.size() * sizeof(char16_t));
  return result.substr(0, result.find(u'\0'));
}

// The registered items in the home screen's order: by "Order", then by name.
std::vector<ItemEntry> read_items() {
  std::vector<ItemEntry> items;
  platform::registry::RegistryStore::instance().read([&](const platform::registry::RegistryTree& tree) -> LONG {
    std::vector<std::u16string> path;
    std::u16string_view rest = kItemsKey;
    for (std::size_t separator; (separator = rest.find(u'\\')) != std::u16string_view::npos;
         rest.remove_prefix(separator + 1))
      path.push_back(platform::registry::fold(rest.substr(0, separator)));
    path.push_back(platform::registry::fold(rest));
    const platform::registry::RegistryKey* parent = tree.find(kLocalMachine, path);
    if (!parent) return ERROR_SUCCESS;
    for (const std::unique_ptr<platform::registry::RegistryKey>& key : parent->children) {
      ItemEntry item;
      item.name = key->name;
      item.library = string_value(*key, u"DLL");
      item.enabled = number_value(*key, u"Enabled").value_or(0) != 0;
      item.type = number_value(*key, u"Type").value_or(0);
      item.order = number_value(*key, u"Order").value_or(0);
      item.options = number_value(*key, u"Options").value_or(0);
      items.push_back(std::move(item));
    }
    return ERROR_SUCCESS;
  });
  std::stable_sort(items.begin(), items.end(), [](const ItemEntry& a, const ItemEntry& b) {
    return a.order != b.order ? a.order < b.order : platform::registry::fold(a.name) < platform::registry::fold(b.name);
  });
  return items;
}

// A loaded item: its library, the record the home screen keeps for it, and its window.
struct LoadedItem {
  std::u16string name;
  HMODULE library = nullptr;
  TODAYLISTITEM record{};
  HWND window = nullptr;
  int top = 0;
};

COLORREF blend(COLORREF from, COLORREF to, int step, int steps) {
  auto mix = [&](int a, int b) { return a + (b - a) * step / std::max(steps, 1); };
  return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
             mix(GetBValue(from), GetBValue(to)));
}

void fill(HDC dc, const RECT& area, COLORREF colour) {
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

HFONT make_font(int pixels, LONG weight) {
  LOGFONTW font{};
  font.lfHeight = -pixels;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(font.lfFaceName, u"Tahoma", sizeof u"Tahoma");
  return CreateFontIndirectW(&font);
}

class HomeScreen final {
 public:
  static HomeScreen* current;

  bool create() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &HomeScreen::procedure;
    window_class.lpszClassName = kClassName;
    if (!RegisterClassW(&window_class)) return false;
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    scale_ = std::max(width_ / kDesignWidth, 1);
    header_height_ = kHeaderHeight * scale_;
    window_ =
        CreateWindowExW(0, kClassName, kTitle, WS_POPUP, 0, 0, width_, height_, nullptr, nullptr, nullptr, nullptr);
    if (!window_) return false;
    // The device's desktop: the programs' windows lie above it, whatever is activated. Named
    // before it shows, so that showing it leaves a program already in front there; with none
    // it becomes the foreground window.
    platform::window::table::set_home_screen(window_);
    ShowWindow(window_, SW_SHOW);
    header_font_ = make_font(15 * scale_, FW_BOLD);
    small_font_ = make_font(11 * scale_, FW_NORMAL);
    return true;
  }

  ~HomeScreen() {
    unload_items();
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (header_font_) DeleteObject(header_font_);
    if (small_font_) DeleteObject(small_font_);
    UnregisterClassW(kClassName, nullptr);
  }

  HWND window() const { return window_; }

  void load_items() {
    for (const ItemEntry& entry : read_items()) {
      const std::string name = text(entry.name);
      if (!entry.enabled) {
        std::cout << "item " << name << ": not enabled" << std::endl;
        continue;
      }
      if (entry.library.empty()) {
        fail(kFailed, "today: item " + name + ": no library named (value \"DLL\")");
        continue;
      }
      const HMODULE library = LoadLibraryW(entry.library.c_str());
      if (!library) {
        const DWORD error = GetLastError();
        fail(kFailed,
             "today: item " + name + ": cannot load " + text(entry.library) + " (" +
                 (error == ERROR_MOD_NOT_FOUND ? std::string("no such library") : "error " + std::to_string(error)) +
                 "), skipped");
        continue;
      }
      const auto entry_point = reinterpret_cast<TodayItemEntry>(
          reinterpret_cast<void (*)()>(GetProcAddressW(library, TODAY_ITEM_ENTRY_NAME)));
      if (!entry_point) {
        fail(kFailed, "today: item " + name + ": " + text(entry.library) + " exports no " +
                          text(TODAY_ITEM_ENTRY_NAME) + ", skipped");
        FreeLibrary(library);
        continue;
      }
      LoadedItem item;
      item.name = entry.name;
      item.library = library;
      const std::size_t length = std::min(entry.name.size(), std::size(item.record.szName) - 1);
      std::copy_n(entry.name.begin(), length, item.record.szName);
      item.record.grpType = entry.type;
      item.record.fEnabled = TRUE;
      item.record.fOptions = entry.options;
      item.record.dwOrderNo = entry.order;
      item.record.hinstDLL = reinterpret_cast<HINSTANCE>(library);
      items_.push_back(item);
      // The item may ask the home screen for its colour while it makes its window.
      LoadedItem& added = items_.back();
      added.window = entry_point(&added.record, window_);
      if (!added.window) {
        fail(kFailed, "today: item " + name + ": " + text(entry.library) + " made no window, skipped");
        FreeLibrary(library);
        items_.pop_back();
        continue;
      }
      added.record.hwndCustom = added.window;
      std::cout << "item " << name << ": " << text(entry.library) << std::endl;
    }
    selected_ = items_.empty() ? -1 : 0;
    refresh();
    layout();
    InvalidateRect(window_, nullptr, TRUE);
    std::cout << "home screen: " << items_.size() << (items_.size() == 1 ? " item" : " items") << std::endl;
  }

  // Windows go before their libraries: the item's window procedure lies in its library.
  void unload_items() {
    for (LoadedItem& item : items_)
      if (item.window && IsWindow(item.window)) DestroyWindow(item.window);
    for (LoadedItem& item : items_) FreeLibrary(item.library);
    items_.clear();
    selected_ = -1;
  }

  // Asks every item whether it needs drawing again, as the home screen does; an item that
  // says so gets the height it put into its record.
  void refresh() {
    bool moved = false;
    for (LoadedItem& item : items_) {
      const DWORD before = item.record.cyp;
      if (SendMessageW(item.window, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&item.record), 0)) {
        moved = moved || item.record.cyp != before;
        InvalidateRect(item.window, nullptr, TRUE);
      }
    }
    if (moved) layout();
    update_clock();
  }

 private:
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (current && current->window_ == window) return current->handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT:
        paint();
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_TIMER:
        if (wParam == kRefreshTimer) refresh();
        return 0;
      case TODAYM_GETCOLOR:
        return wParam == TODAYCOLOR_TEXT ? kItemText : 0;
      case TODAYM_DRAWWATERMARK:
        draw_item_watermark(reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lParam));
        return 1;
      case WM_WININICHANGE:
        if (wParam == kItemsChanged) {
          std::cout << "the registered items changed" << std::endl;
          unload_items();
          load_items();
        }
        return 0;
      case WM_KEYDOWN:
        return key_down(static_cast<UINT>(wParam)) ? 0 : DefWindowProcW(window_, message, wParam, lParam);
      case WM_DESTROY:
        KillTimer(window_, kRefreshTimer);
        // The items' windows go with this one; their libraries follow when the loop ends.
        for (LoadedItem& item : items_)
          if (item.window && IsWindow(item.window)) DestroyWindow(item.window);
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
  }

  bool key_down(UINT key) {
    if (items_.empty()) return false;
    if (key == VK_UP || key == VK_DOWN) {
      const int count = static_cast<int>(items_.size());
      const int next = std::clamp(selected_ + (key == VK_DOWN ? 1 : -1), 0, count - 1);
      if (next != selected_) {
        InvalidateRect(items_[static_cast<std::size_t>(selected_)].window, nullptr, TRUE);
        selected_ = next;
        InvalidateRect(items_[static_cast<std::size_t>(selected_)].window, nullptr, TRUE);
      }
      return true;
    }
    if (key == VK_RETURN && selected_ >= 0) {
      const HWND item = items_[static_cast<std::size_t>(selected_)].window;
      SendMessageW(item, WM_LBUTTONDOWN, MK_LBUTTON, kActivationTap);
      SendMessageW(item, WM_LBUTTONUP, 0, kActivationTap);
      return true;
    }
    return false;
  }

  // One item under another below the header, each as tall as it asked to be.
  void layout() {
    int top = header_height_;
    for (LoadedItem& item : items_) {
      item.top = top;
      SetWindowPos(item.window, nullptr, 0, top, width_, static_cast<int>(item.record.cyp), SWP_NOZORDER);
      top += static_cast<int>(item.record.cyp);
    }
    InvalidateRect(window_, nullptr, TRUE);
  }

  // The watermark's pixel row `y` of the home screen, across [left, right) of the DC, drawn at
  // `dc_y`.
  void watermark_row(HDC dc, int y, int dc_y, int left, int right) const {
    COLORREF colour;
    if (y < header_height_)
      colour = blend(kHeaderTop, kHeaderBottom, y, header_height_ - 1);
    else {
      const int step = (y - header_height_) * kBodySteps / std::max(height_ - header_height_, 1);
      colour = RGB(GetRValue(kBodyTop) - kBodyRedStep * step, GetGValue(kBodyTop) - kBodyGreenStep * step,
                   GetBValue(kBodyTop));
    }
    fill(dc, {left, dc_y, right, dc_y + 1}, colour);
  }

  void draw_item_watermark(const TODAYDRAWWATERMARKINFO* info) {
    if (!info || !info->hdc) return;
    int top = 0;
    bool selected = false;
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].window == info->hwnd) {
        top = items_[i].top;
        selected = static_cast<int>(i) == selected_;
      }
    for (int y = info->rc.top; y < info->rc.bottom; ++y)
      watermark_row(info->hdc, top + y, y, info->rc.left, info->rc.right);
    if (selected) {
      fill(info->hdc, info->rc, kSelection);
      fill(info->hdc, {info->rc.left, info->rc.top, info->rc.left + kSelectionMarkWidth * scale_, info->rc.bottom},
           kSelectionMark);
    }
    fill(info->hdc, {info->rc.left, info->rc.bottom - scale_, info->rc.right, info->rc.bottom}, kSeparator);
  }

  void paint() {
    PAINTSTRUCT paint_info{};
    const HDC dc = BeginPaint(window_, &paint_info);
    if (!dc) return;
    const RECT& area = paint_info.rcPaint;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, height_); ++y)
      watermark_row(dc, y, y, area.left, area.right);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kHeaderText);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    WCHAR date[64] = {};
    WCHAR time[32] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &now, nullptr, date, static_cast<int>(std::size(date)));
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, time, static_cast<int>(std::size(time)));
    const HGDIOBJ old_font = SelectObject(dc, header_font_);
    const int margin = 8 * scale_;
    RECT line{margin, 3 * scale_, width_ - margin, 22 * scale_};
    DrawTextW(dc, kTitle, -1, &line, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    DrawTextW(dc, time, -1, &line, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, small_font_);
    RECT below{margin, 22 * scale_, width_ - margin, header_height_ - 2 * scale_};
    DrawTextW(dc, date, -1, &below, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (items_.empty()) {
      SetTextColor(dc, kItemText);
      RECT empty{margin, header_height_ + margin, width_ - margin, header_height_ + 30 * scale_};
      DrawTextW(dc, u"No items on the home screen", -1, &empty, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old_font);
    EndPaint(window_, &paint_info);
    shown_minute_ = now.wHour * 60 + now.wMinute;
  }

  // The header shows the time: it is drawn again when the minute changes.
  void update_clock() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    if (now.wHour * 60 + now.wMinute == shown_minute_) return;
    RECT header{0, 0, width_, header_height_};
    InvalidateRect(window_, &header, TRUE);
  }

  HWND window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
  int header_height_ = kHeaderHeight;
  HFONT header_font_ = nullptr;
  HFONT small_font_ = nullptr;
  std::vector<LoadedItem> items_;
  int selected_ = -1;
  int shown_minute_ = -1;
};

HomeScreen* HomeScreen::current = nullptr;

// SIGINT and SIGTERM close the home screen's window, so that the loop ends and the items are
// freed on the thread that made them.
class StopSignals final {
 public:
  StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    blocked_ = pthread_sigmask(SIG_BLOCK, &signals_, nullptr) == 0;
  }
  ~StopSignals() {
    if (!watcher_.joinable()) return;
    ending_ = true;
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool blocked() const { return blocked_; }

  void close_on_signal(HWND window) {
    watcher_ = std::thread([this, window] {
      int signal = 0;
      sigwait(&signals_, &signal);
      if (!ending_) PostMessageW(window, WM_CLOSE, 0, 0);
    });
  }

 private:
  sigset_t signals_{};
  bool blocked_ = false;
  std::atomic<bool> ending_{false};
  std::thread watcher_;
};

}  // namespace

int today_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device today\n"
                 "Shows the device's home screen: loads every enabled item registered under\n"
                 "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Today\\Items (its library from the value \"DLL\"),\n"
                 "lays the items out one under another, asks them twice a second whether to draw again and\n"
                 "loads them again when the registered items change. Up and Down choose an item, Enter\n"
                 "activates it. The home screen lies under every program: started while a program is in\n"
                 "front, it leaves that program in front.\n"
                 "Runs until its window is closed or it is stopped (Ctrl-C or SIGTERM).\n"
                 "One line per item loaded on stdout; items that cannot be loaded are skipped with a\n"
                 "message on stderr.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "today: unexpected argument '" + arguments[0] + "'");
  // Blocked before any thread exists, so every thread started later inherits it.
  StopSignals signals;
  if (!signals.blocked()) return fail(kFailed, "today: cannot block signals");
  HomeScreen home;
  HomeScreen::current = &home;
  if (!home.create()) {
    HomeScreen::current = nullptr;
    return fail(kFailed, "today: cannot make the home screen's window");
  }
  signals.close_on_signal(home.window());
  home.load_items();
  SetTimer(home.window(), kRefreshTimer, kRefreshMs, nullptr);
  UpdateWindow(home.window());
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  home.unload_items();
  HomeScreen::current = nullptr;
  return 0;
}

}  // namespace device_tool
