// One item window the home screen made through the library's entry: its skin
// "%windows%\BellwickToday.skin", loaded for the screen, and the status form over the window.
// The skin is checked before the window is made: a skin that lacks what the form reads leaves
// the item out, and the home screen and its other items go on.
#pragma once

#include <memory>

#include "skin/Properties.h"
#include "today_plugin/FormMain.h"
#include "win32/window.h"

class TodayItemWindow final {
 public:
  // The item's skin, loaded for the screen, when it holds everything the form reads; null
  // otherwise, with the reason in the log and on standard error.
  static std::unique_ptr<skinner::Properties> load_skin();

  // The skin is one load_skin gave.
  TodayItemWindow(HWND window, std::unique_ptr<skinner::Properties> skin);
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
