// The parts of a button that stands for the window's close box: a click closes the form
// window. On a Smartphone the button is a plain entry of the soft-key menu instead of a
// button on the form.
#pragma once

#include "skin/menu/ControlButtonImpl.h"
#include "skin/menu/ControlButtonImplMenu.h"

namespace skinner {

class ControlButtonImplClosePocket final : public ControlButtonImpl {
 public:
  explicit ControlButtonImplClosePocket(ControlButtonBase& button);

  void on_click() override;
};

class ControlButtonImplCloseSmartphone final : public ControlButtonImplMenu {
 public:
  explicit ControlButtonImplCloseSmartphone(ControlButtonBase& button);

  void on_click() override;
};

}  // namespace skinner
