// The events that controls, containers and forms share. A control passes every event it
// raises (and every event that reaches it) on to its container with the original sender,
// and a container on to its listener, so an event raised deep inside panels reaches the
// form. The answer is whether someone handled it.
#pragma once

#include <cstdint>
#include <string>

#include "base/Point.h"

namespace skinner {

class Control;
struct MenuItemRecord;

class Listener {
 public:
  virtual ~Listener() = default;

  // A button was clicked at the point.
  virtual bool on_click_broadcast(Control* sender, const liba::Point& point);
  // Numbered notifications of the richer controls (grid model changes, scroll bar, drop-down);
  // they mean what their raisers say.
  virtual bool on_notify_2(Control* sender, std::intptr_t value);
  virtual bool on_notify_4(Control* sender, std::intptr_t value);
  virtual bool on_notify_9(Control* sender, std::intptr_t value);
  virtual bool on_notify_11(Control* sender, std::intptr_t value);
  virtual bool on_notify_12(Control* sender);
  // A menu item or soft key was chosen (its id), or "#ScreenResolution#" when the work area
  // changed.
  virtual bool on_command(const std::u16string& command);
  virtual bool on_track(Control* sender, std::intptr_t first, std::intptr_t second);
  virtual bool on_value_changed(Control* sender, std::intptr_t value);
  virtual bool on_text_changed(Control* sender, std::intptr_t value);
  virtual bool on_notify_17(Control* sender, std::intptr_t value);
  virtual bool on_notify_18(Control* sender, std::intptr_t value);
  virtual bool on_item_activated(Control* sender);
  virtual bool on_notify_20(Control* sender, std::intptr_t value);
  // Raised by set_focus; controls do not pass it on (panels answer it themselves).
  virtual bool on_focus_changed(Control* sender);
  // A sub-menu entry is about to open: the listener adds entries to `record`'s children.
  virtual bool on_menu_fill(Control* sender, MenuItemRecord& record);
  virtual bool on_notify_23(Control* sender, std::intptr_t value);
};

}  // namespace skinner
