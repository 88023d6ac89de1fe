/*
 * Gives every listener event a default answer of not handled, and makes ForwardingListener pass
 * each of the sixteen events to whatever forwarding_target returns at the moment of the call. A
 * derived class overrides only the events it cares about. Anything else answers false or, in a
 * forwarding listener, goes to its target. A chain of forwarding listeners therefore carries an
 * event upward until one link answers true or a link has no target.
 */
#include "clock_ui/Listener.h"

namespace skinner {

// False means the event was not handled, so an event that reaches a plain listener stops here
// unless a derived class overrides it.
bool Listener::on_click_broadcast(Control*, const liba::Point&) { return false; }
bool Listener::on_notify_1(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_2(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_3(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_4(Control*, std::intptr_t) { return false; }
bool Listener::on_state_changed(Control*) { return false; }
bool Listener::on_notify_6(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_7(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_8(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_9(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_10(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_11(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_12(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_13(Control*, std::intptr_t) { return false; }
bool Listener::on_focus_changed(Control*) { return false; }
bool Listener::on_notify_15(Control*, std::intptr_t) { return false; }

// The target is asked for on every call, so a listener whose target changes forwards later events
// to the new one. A null target short-circuits the && and answers false without calling anything.
// The sender passed on is the control that raised the event, not this listener.
bool ForwardingListener::on_click_broadcast(Control* sender, const liba::Point& point) {
  Listener* target = forwarding_target();
  return target && target->on_click_broadcast(sender, point);
}
bool ForwardingListener::on_state_changed(Control* sender) {
  Listener* target = forwarding_target();
  return target && target->on_state_changed(sender);
}
// Forwarded like every other event, so a forwarding listener passes focus changes on even though
// the controls that raise them do not.
bool ForwardingListener::on_focus_changed(Control* sender) {
  Listener* target = forwarding_target();
  return target && target->on_focus_changed(sender);
}
// The value reaches the target unchanged; its meaning belongs to whoever raised the notification,
// and forwarding never reads it.
bool ForwardingListener::on_notify_1(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_1(sender, value);
}
bool ForwardingListener::on_notify_2(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_2(sender, value);
}
bool ForwardingListener::on_notify_3(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_3(sender, value);
}
bool ForwardingListener::on_notify_4(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_4(sender, value);
}
bool ForwardingListener::on_notify_6(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_6(sender, value);
}
bool ForwardingListener::on_notify_7(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_7(sender, value);
}
bool ForwardingListener::on_notify_8(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_8(sender, value);
}
bool ForwardingListener::on_notify_9(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_9(sender, value);
}
bool ForwardingListener::on_notify_10(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_10(sender, value);
}
bool ForwardingListener::on_notify_11(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_11(sender, value);
}
bool ForwardingListener::on_notify_12(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_12(sender, value);
}
bool ForwardingListener::on_notify_13(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_13(sender, value);
}
bool ForwardingListener::on_notify_15(Control* sender, std::intptr_t value) {
  Listener* target = forwarding_target();
  return target && target->on_notify_15(sender, value);
}

}  // namespace skinner
