// The events the clock's controls and containers pass upward. A control forwards what
// reaches it to its container with the original sender, a container to its owner, so an
// event raised inside a panel reaches the form that holds the panel. The answer is whether
// someone handled it; nothing is handled by default.
#pragma once

#include <cstdint>

#include "base/Point.h"

namespace skinner {

class Control;

// A pen event in target coordinates; button 0 is the pen itself, 1 and 2 the others.
struct PenEvent {
  int x;
  int y;
  int button;
};

class Listener {
 public:
  virtual ~Listener() = default;

  // A button was clicked at the point.
  virtual bool on_click_broadcast(Control* sender, const liba::Point& point);
  // Notifications whose meaning belongs to the forms that raise them.
  virtual bool on_notify_1(Control* sender, std::intptr_t value);
  virtual bool on_notify_2(Control* sender, std::intptr_t value);
  virtual bool on_notify_3(Control* sender, std::intptr_t value);
  virtual bool on_notify_4(Control* sender, std::intptr_t value);
  // A button's pressed state changed, or a control's animation ended.
  virtual bool on_state_changed(Control* sender);
  virtual bool on_notify_6(Control* sender, std::intptr_t value);
  virtual bool on_notify_7(Control* sender, std::intptr_t value);
  virtual bool on_notify_8(Control* sender, std::intptr_t value);
  virtual bool on_notify_9(Control* sender, std::intptr_t value);
  virtual bool on_notify_10(Control* sender, std::intptr_t value);
  virtual bool on_notify_11(Control* sender, std::intptr_t value);
  virtual bool on_notify_12(Control* sender, std::intptr_t value);
  virtual bool on_notify_13(Control* sender, std::intptr_t value);
  // Raised by Control::set_focus; controls do not pass it on.
  virtual bool on_focus_changed(Control* sender);
  virtual bool on_notify_15(Control* sender, std::intptr_t value);
};

// Passes every event on to its target with the original sender; nothing is handled where
// there is no target.
class ForwardingListener : public Listener {
 public:
  bool on_click_broadcast(Control* sender, const liba::Point& point) override;
  bool on_notify_1(Control* sender, std::intptr_t value) override;
  bool on_notify_2(Control* sender, std::intptr_t value) override;
  bool on_notify_3(Control* sender, std::intptr_t value) override;
  bool on_notify_4(Control* sender, std::intptr_t value) override;
  bool on_state_changed(Control* sender) override;
  bool on_notify_6(Control* sender, std::intptr_t value) override;
  bool on_notify_7(Control* sender, std::intptr_t value) override;
  bool on_notify_8(Control* sender, std::intptr_t value) override;
  bool on_notify_9(Control* sender, std::intptr_t value) override;
  bool on_notify_10(Control* sender, std::intptr_t value) override;
  bool on_notify_11(Control* sender, std::intptr_t value) override;
  bool on_notify_12(Control* sender, std::intptr_t value) override;
  bool on_notify_13(Control* sender, std::intptr_t value) override;
  bool on_focus_changed(Control* sender) override;
  bool on_notify_15(Control* sender, std::intptr_t value) override;

 protected:
  virtual Listener* forwarding_target() const = 0;
};

}  // namespace skinner
