#include "clock_ui/Listener.h"

namespace skinner {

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

}  // namespace skinner
