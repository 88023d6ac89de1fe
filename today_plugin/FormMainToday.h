// The home-screen item's form: a skin form over the item's window, which the home screen's
// periodic query asks to bring its content up to date.
#pragma once

#include <string_view>

#include "skin/Form.h"
#include "skin/Properties.h"
#include "win32/window.h"

class FormMainToday : public skinner::Form {
 public:
  // Takes over the item's window (made by the home screen's call) as the form window.
  FormMainToday(HWND window, skinner::Properties& properties, std::u16string_view form_name);
  ~FormMainToday() override;

  // Called on every refresh query of the home screen; nothing here.
  virtual void refresh();
};
