/*
 * Gives every Listener event a default body that ignores its arguments and returns false, so a
 * derived class overrides only the events it handles and every other event reports itself
 * unhandled to whoever raised or forwarded it.
 */
#include "skin/Listener.h"

namespace skinner {

// Nobody handles anything unless a derived class says otherwise.
bool Listener::on_click_broadcast(Control*, const liba::Point&) { return false; }
bool Listener::on_notify_2(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_4(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_9(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_11(Control*, std::intptr_t) { return false; }
// Unlike its numbered neighbours this notification carries no value, but its default answers false
// just the same.
bool Listener::on_notify_12(Control*) { return false; }
bool Listener::on_command(const std::u16string&) { return false; }
bool Listener::on_track(Control*, std::intptr_t, std::intptr_t) { return false; }
bool Listener::on_value_changed(Control*, std::intptr_t) { return false; }
bool Listener::on_text_changed(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_17(Control*, std::intptr_t) { return false; }
bool Listener::on_notify_18(Control*, std::intptr_t) { return false; }
bool Listener::on_item_activated(Control*) { return false; }
bool Listener::on_notify_20(Control*, std::intptr_t) { return false; }
bool Listener::on_focus_changed(Control*) { return false; }
// The default adds no entries, so the record's children stay as the caller built them.
bool Listener::on_menu_fill(Control*, MenuItemRecord&) { return false; }
bool Listener::on_notify_23(Control*, std::intptr_t) { return false; }

}  // namespace skinner
