// The item library's one object while it is loaded: the window class "BellwickToday", the
// application object the skin engine needs, and the item window the home screen made last.
#pragma once

#include <memory>

#include "base/Application.h"
#include "today_plugin/TodayItemWindow.h"
#include "win32/today.h"
#include "win32/window.h"

class TodayPlugin final {
 public:
  // Registers the class, after unregistering one an earlier load of the library left.
  explicit TodayPlugin(HINSTANCE instance);
  // The item window, then the class.
  ~TodayPlugin();
  TodayPlugin(const TodayPlugin&) = delete;
  TodayPlugin& operator=(const TodayPlugin&) = delete;

  // Replaces the item window by a new one, a child of the parent as wide as the screen; null
  // when the window cannot be made or the skin cannot serve the item.
  HWND create_item_window(HWND parent);

  TodayItemWindow* item_window() const { return item_window_.get(); }
  HINSTANCE instance() const { return instance_; }

  // The library's object between load and unload.
  static TodayPlugin* get();
  // On load: a new object replaces any earlier one. On unload: none.
  static void attach(HINSTANCE instance);
  static void detach();

 private:
  HINSTANCE instance_;
  // Null when the host program has its own.
  std::unique_ptr<os::Application> application_;
  std::unique_ptr<TodayItemWindow> item_window_;
};

// The library's entry for the home screen (exported under TODAY_ITEM_ENTRY_NAME): the new item
// window, or null while the library is not attached.
HWND initialize_today_item(TODAYLISTITEM* item, HWND parent);
