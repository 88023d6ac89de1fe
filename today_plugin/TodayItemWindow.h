// One item window the home screen made through the library's entry: its skin
// "%windows%\BellwickToday.skin", loaded for the screen, and the status form over the window.
#pragma once

#include <memory>

#include "skin/Properties.h"
#include "today_plugin/FormMain.h"
#include "win32/window.h"

class TodayItemWindow final {
 public:
  explicit TodayItemWindow(HWND window);
  // The form goes first, then the skin; a window the home screen has not destroyed yet goes
  // last.
  ~TodayItemWindow();
  TodayItemWindow(const TodayItemWindow&) = delete;
  TodayItemWindow& operator=(const TodayItemWindow&) = delete;

  FormMain& form() { return *form_; }
  skinner::Properties& skin() { return *skin_; }

 private:
  std::unique_ptr<skinner::Properties> skin_;
  std::unique_ptr<FormMain> form_;
};
