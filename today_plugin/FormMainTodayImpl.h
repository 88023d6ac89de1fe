// The item window's procedure over the skin engine's form window: the home screen paints its
// watermark behind the item, and the item composes the form over a snapshot of it; a tap at
// (1, 1) is the home screen's activation and becomes the action key; the refresh query
// updates the form and hands the home screen the item's height once.
#pragma once

#include "skin/FormImpl.h"
#include "win32/gdi.h"

class FormMainTodayImpl final : public skinner::FormImpl {
 public:
  FormMainTodayImpl(skinner::Form& form, HWND window);
  ~FormMainTodayImpl() override;

  LRESULT window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) override;

 private:
  void paint();
  void drop_composition();
  LRESULT query_refresh(WPARAM wParam);

  // What the home screen drew behind the item at the last erase.
  HBITMAP background_ = nullptr;
  // The snapshot with the form over it; its presence also says the snapshot is current.
  HBITMAP composition_ = nullptr;
};
