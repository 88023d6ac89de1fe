// The platform part of a skinned button, chosen by the button's "Action" and the platform:
// plain, window caption, close, OK, or an entry of the menu bar. It decides whether the
// button paints and can be hit (shown) and whether it takes the focus.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/Point.h"
#include "skin/Control.h"

namespace skinner {

class ControlButtonBase;

class ControlButtonImpl {
 public:
  ControlButtonImpl(ControlButtonBase& button, bool shown, bool takes_focus);
  virtual ~ControlButtonImpl();
  ControlButtonImpl(const ControlButtonImpl&) = delete;
  ControlButtonImpl& operator=(const ControlButtonImpl&) = delete;

  virtual void set_text(std::u16string_view text);
  virtual void on_checked(bool checked, std::intptr_t argument);
  virtual void on_click();
  // The button's effective visibility and enabled state changed.
  virtual void set_active(bool active);
  virtual void on_enabled_changed(bool enabled);
  virtual void on_pointer_down(const liba::Point& point, int flag);
  virtual void on_pointer_up(const liba::Point& point);
  virtual void on_pointer_move(const liba::Point& point);

  ControlButtonBase& button() const { return *button_; }
  bool shown() const { return shown_; }
  bool takes_focus() const { return takes_focus_; }

 private:
  ControlButtonBase* button_;
  bool shown_;
  bool takes_focus_;
};

// The part for a button of this Action on this platform (none for BUTTON_SYSMENU).
std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase& button, HitZone action);
// A check box's part: the NOTHING row whatever its Action, except BUTTON_NO_MENU.
std::unique_ptr<ControlButtonImpl> create_check_box_impl(ControlButtonBase& button, HitZone action);

}  // namespace skinner
