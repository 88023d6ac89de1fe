// The parts of a button that stands for OK on a Pocket PC: the title bar shows its OK button
// while the part lives, and a tap on it clicks the button. With the new menu bar the button
// is also an entry of the left soft key.
#pragma once

#include <memory>

#include "skin/FormImpl.h"
#include "skin/menu/ControlButtonImpl.h"
#include "skin/menu/ControlButtonImplMenu.h"

namespace skinner {

// Shows the title bar's OK button on the form window and turns its WM_COMMAND(IDOK) into a
// click of the button; hides it again when destroyed.
class TitleBarOk final : public ControlSubclass {
 public:
  explicit TitleBarOk(ControlButtonBase& button);
  ~TitleBarOk() override;

  LRESULT window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) override;

 private:
  ControlButtonBase* button_;
  HWND window_;
};

class ControlButtonImplOKPocket final : public ControlButtonImpl {
 public:
  // A solid OK (Yes) is also a button of the form; the other is only the title bar's.
  ControlButtonImplOKPocket(ControlButtonBase& button, bool solid);

 private:
  std::unique_ptr<TitleBarOk> title_bar_ok_;
};

class ControlButtonImplMenuOK final : public ControlButtonImplMenu {
 public:
  ControlButtonImplMenuOK(ControlButtonBase& button, bool shown, bool takes_focus);

 private:
  std::unique_ptr<TitleBarOk> title_bar_ok_;
};

}  // namespace skinner
