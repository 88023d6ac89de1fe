/*
 * Routes a form's or panel's input and painting to the controls registered with it. children_ is
 * kept sorted by z-order, so painting walks it from lowest to highest and hit testing walks it
 * backwards to find the topmost. A press captures the hit control until every button recorded in
 * pressed_ is released. Keys go to focused_ first and otherwise drive focus_next, and every
 * listener event is handed to listener_ unless that is the container itself. A control's callback
 * may unregister controls, so most loops iterate a copy of children_ and recheck registered()
 * before each call, and unregister_control clears focused_, captured_ and under_pointer_ when they
 * name the departing control.
 */
#include "skin/Container.h"

#include <algorithm>
#include <cstdint>

#include "base/Log.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/controls/AutoControls.h"

namespace skinner {
namespace {

// A focus candidate must want the focus and be effectively visible and enabled; is_visible and
// is_enabled also fold in the container's own shown and enabled state.
bool can_take_focus(const Control& control) {
  return control.wants_focus() && control.is_visible() && control.is_enabled();
}

}  // namespace

Container::Container(Form* owner_form, Properties& properties, std::u16string_view name, Mode mode, Listener* listener)
    : mode_(mode), properties_(&properties), listener_(listener), owner_form_(owner_form) {
  if (mode == Mode::kind)
    kind_ = name;
  else
    form_name_ = name;
  read_design_size();
  // Copied only after read_design_size has had its chance to fill design_size_.
  size_ = design_size_;
}

Container::~Container() { destroy_additional_controls(); }

void Container::read_design_size() {
  // Code-mode and unnamed containers keep design_size_ as set_design_size left it; load calls this
  // again, so the same guard protects reloads.
  if (mode_ == Mode::code || form_name_.empty()) return;
  liba::Point size = properties_->get_form_point(form_name_, u"Size", {0, 0});
  // A Smartphone form has no on-screen buttons of its own: its soft keys take their place.
  if (FormImpl::is_smartphone()) size = properties_->get_form_point(form_name_, u"SizeNoButtons", size);
  design_size_ = size;
}

// ---- Events ----

Listener* Container::upward() const { return listener_ == this ? nullptr : listener_; }

// Every event handler below has this shape: pass the event to the next listener and report false
// when there is none, so an event reaching the top of the chain unhandled yields false.
bool Container::on_click_broadcast(Control* sender, const liba::Point& point) {
  Listener* next = upward();
  return next && next->on_click_broadcast(sender, point);
}
bool Container::on_notify_2(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_2(sender, value);
}
bool Container::on_notify_4(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_4(sender, value);
}
bool Container::on_notify_9(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_9(sender, value);
}
bool Container::on_notify_11(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_11(sender, value);
}
bool Container::on_notify_12(Control* sender) {
  Listener* next = upward();
  return next && next->on_notify_12(sender);
}
bool Container::on_command(const std::u16string& command) {
  Listener* next = upward();
  return next && next->on_command(command);
}
bool Container::on_track(Control* sender, std::intptr_t first, std::intptr_t second) {
  Listener* next = upward();
  return next && next->on_track(sender, first, second);
}
bool Container::on_value_changed(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_value_changed(sender, value);
}
bool Container::on_text_changed(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_text_changed(sender, value);
}
bool Container::on_notify_17(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_17(sender, value);
}
bool Container::on_notify_18(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_18(sender, value);
}
bool Container::on_item_activated(Control* sender) {
  Listener* next = upward();
  return next && next->on_item_activated(sender);
}
bool Container::on_notify_20(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_20(sender, value);
}
bool Container::on_focus_changed(Control* sender) {
  Listener* next = upward();
  return next && next->on_focus_changed(sender);
}
bool Container::on_menu_fill(Control* sender, MenuItemRecord& record) {
  Listener* next = upward();
  return next && next->on_menu_fill(sender, record);
}
bool Container::on_notify_23(Control* sender, std::intptr_t value) {
  Listener* next = upward();
  return next && next->on_notify_23(sender, value);
}

// ---- Operations ----

void Container::set_focused_control(Control* control) {
  // The early return keeps a repeated call from firing lost and gained on the same control.
  if (control == focused_) return;
  // Only an active container notifies; an inactive one just records the pointer so show(true) can
  // announce it later.
  if (active_ && focused_) focused_->on_focus_lost();
  // Losing the focus may have removed the new control.
  focused_ = control && registered(control) ? control : nullptr;
  if (active_ && focused_) focused_->on_focus_gained();
}

bool Container::is_focused(const Control* control) const { return active_ && control && control == focused_; }

void Container::show(bool active) {
  if (active == active_) return;
  // Set before the focus is placed so that set_focused_control, reached through focus_next,
  // already sees an active container and notifies the new control.
  active_ = active;
  if (active) {
    // Placing the focus already tells the new control; it must hear it once.
    if (focused_)
      focused_->on_focus_gained();
    else
      focus_next(true);
  } else if (focused_) {
    // focused_ stays recorded, so reactivating tells the same control it has the focus again.
    focused_->on_focus_lost();
  }
}

void Container::set_rect(const liba::Point& origin, const liba::Point& size) {
  origin_ = origin;
  size_ = size;
  // A copy, because laying a control out calls its set_rect, which may register or unregister
  // controls; registered() skips those removed meanwhile.
  const std::vector<Control*> snapshot = children_;
  // Walks from the topmost child down to the lowest z-order.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if (registered(*it)) layout_control(**it);
}

void Container::load() {
  // Destroying the automatic controls first unregisters them, so the copy taken below holds only
  // controls owned elsewhere.
  destroy_additional_controls();
  read_design_size();
  // The automatic controls read their properties as they are made; only the others reload.
  const std::vector<Control*> snapshot = children_;
  // Made after the copy: their constructors register them and read their properties, so they are
  // not loaded a second time.
  create_additional_controls();
  for (Control* control : snapshot)
    if (registered(control)) control->load();
  // Loading rereads each control's ZOrder, so the order is restored only after every load.
  sort_by_z_order();
}

void Container::on_pointer_move(const liba::Point& point) {
  // Kept so leave and disable, which get no position, can still report one.
  last_pointer_ = point;
  // While a button holds capture the captured control gets every move, even outside its rect, and
  // the under-pointer state is frozen.
  if (captured_) {
    captured_->on_pointer_move(point);
    return;
  }
  Control* hit = hit_control(point);
  // A disabled control under the pen counts as nothing being under it.
  if (hit && hit->is_enabled()) {
    set_under_pointer(hit, point);
    // The enter callback may have unregistered the control, so it is checked before the move is
    // forwarded.
    if (registered(hit)) hit->on_pointer_move(point);
  } else {
    set_under_pointer(nullptr, point);
  }
}

void Container::on_pointer_leave() {
  // During capture the pointer stays attributed to the captured control until its buttons are
  // released.
  if (!captured_) set_under_pointer(nullptr, last_pointer_);
}

// Button numbers 0, 1 and 2 index pressed_ and select the callback in press_hook and release_hook.
void Container::on_pointer_down(const liba::Point& point, int flag) { press(0, point, flag); }
void Container::on_pointer_up(const liba::Point& point, int flag) { release(0, point, flag); }
void Container::on_second_down(const liba::Point& point, int flag) { press(1, point, flag); }
void Container::on_second_up(const liba::Point& point, int flag) { release(1, point, flag); }
void Container::on_context_down(const liba::Point& point, int flag) { press(2, point, flag); }
void Container::on_context_up(const liba::Point& point, int flag) { release(2, point, flag); }

void Container::on_pointer_other(const liba::Point& point, std::intptr_t word) {
  // Goes to the captured control, or else to whatever is under the point; enabled state is not
  // checked here.
  Control* target = captured_ ? captured_ : hit_control(point);
  if (target) target->on_pointer_other(point, word);
}

bool Container::on_char(std::u16string_view text) { return focused_ && focused_->on_char(text); }

bool Container::on_key_down(int key) {
  // The focused control has first refusal; only keys it leaves unhandled navigate.
  if (focused_ && focused_->on_key_down(key)) return true;
  switch (key) {
    case key::TAB:
      // With modifier 2 or 3 held Tab is left unhandled; modifier 1 reverses the direction.
      if (FormImpl::is_modifier_down(2) || FormImpl::is_modifier_down(3)) return false;
      // A wrap-around returns 0, so Tab past the last control moves the focus to the first one but
      // reports the key as not handled; Down and Up behave the same.
      return focus_next(!FormImpl::is_modifier_down(1)) != 0;
    case key::DOWN:
      return focus_next(true) != 0;
    case key::UP:
      return focus_next(false) != 0;
    default:
      return false;
  }
}

bool Container::on_key_up(int key) { return focused_ && focused_->on_key_up(key); }

void Container::on_timer(unsigned id) {
  // A copy, since a timer callback may add or remove controls.
  const std::vector<Control*> snapshot = children_;
  for (Control* control : snapshot)
    if (registered(control)) control->dispatch_timer(id);
}

// ---- Children ----

void Container::register_control(Control& control) {
  // An empty id is exempt from the check, so any number of anonymous controls may be registered.
  if (!control.id().empty() && find_control(control.id())) {
    std::u16string message = u"control with id {";
    message.append(control.id()).append(u"} already exists in container");
    os::fatal_error(u"Container::register_control", message);
  }
  // upper_bound places the control after every child of equal z-order, keeping registration order
  // among equals; e.g. z-orders 0,1,1,2 and a new 1 give 0,1,1,1,2 with the new control fourth.
  const auto at = std::upper_bound(children_.begin(), children_.end(), control.z_order(),
                                   [](int z_order, const Control* child) { return z_order < child->z_order(); });
  children_.insert(at, &control);
  // Laid out at once in the container's current area.
  layout_control(control);
}

void Container::unregister_control(Control& control) {
  // Cleared without on_focus_lost and without moving the focus to another control.
  if (focused_ == &control) focused_ = nullptr;
  if (captured_ == &control) {
    // Dropping capture also forgets every pressed button, so a later release of them finds no
    // captured control and is ignored.
    captured_ = nullptr;
    pressed_ = {};
  }
  if (under_pointer_ == &control) under_pointer_ = nullptr;
  // Kills the control's form timer by id, so no tick can reach it after it has left.
  control.stop_timer();
  std::erase(children_, &control);
}

// Linear scan in z-order; the first match wins.
Control* Container::find_control(std::u16string_view id) const {
  for (Control* control : children_)
    if (control->id() == id) return control;
  return nullptr;
}

// Stable, so controls of equal z-order keep their relative order; set_z_order calls this after
// changing a single value.
void Container::sort_by_z_order() {
  std::stable_sort(children_.begin(), children_.end(),
                   [](const Control* a, const Control* b) { return a->z_order() < b->z_order(); });
}

int Container::focus_next(bool forward) {
  // The focused control keeps its place in the order even when it can no longer take the
  // focus (it was just hidden or disabled), so that the focus moves on from there.
  std::vector<Control*> order;
  // Records whether at least one real candidate exists, apart from the focused control kept for
  // position.
  bool any = false;
  for (Control* control : children_) {
    const bool candidate = can_take_focus(*control);
    any = any || candidate;
    if (candidate || control == focused_) order.push_back(control);
  }
  // Nothing can take the focus: it is cleared, telling the old control when the container is
  // active, and 0 is returned.
  if (!any) {
    set_focused_control(nullptr);
    return 0;
  }
  // Stable sort by tab order, so controls with equal tab order keep their z-order sequence.
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return a->tab_order() < b->tab_order(); });
  std::vector<Control*> candidates;
  std::size_t focused_index = order.size();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == focused_) focused_index = i;
    if (can_take_focus(*order[i])) candidates.push_back(order[i]);
  }
  // No focused control in the order: the first candidate going forward or the last going back,
  // counted as a move and returning 1.
  if (focused_index == order.size()) {
    set_focused_control(forward ? candidates.front() : candidates.back());
    return 1;
  }
  if (forward) {
    // Searches after the focused control; e.g. tab orders 1,2,3 with 2 focused and 3 disabled
    // finds nothing, so the focus wraps to 1 and 0 is returned.
    for (std::size_t i = focused_index + 1; i < order.size(); ++i)
      if (can_take_focus(*order[i])) {
        set_focused_control(order[i]);
        return 1;
      }
    // When the focused control is the only candidate, wrapping picks it again and
    // set_focused_control does nothing.
    set_focused_control(candidates.front());
    return 0;
  }
  // i-- > 0 walks from focused_index - 1 down to 0 without unsigned underflow.
  for (std::size_t i = focused_index; i-- > 0;)
    if (can_take_focus(*order[i])) {
      set_focused_control(order[i]);
      return 1;
    }
  set_focused_control(candidates.back());
  return 0;
}

void Container::layout_control(Control& control) {
  // Each axis is computed separately by anchor_span from the control's anchor mode, the
  // container's origin, current and design sizes, and the control's design position and size on
  // that axis.
  const Span x = anchor_span(control.anchor_x(), origin_.x, size_.x, design_size_.x, control.design_position().x,
                             control.design_size().x);
  const Span y = anchor_span(control.anchor_y(), origin_.y, size_.y, design_size_.y, control.design_position().y,
                             control.design_size().y);
  control.set_rect({x.position, y.position}, {x.size, y.size});
}

Control* Container::hit_control(const liba::Point& point) const {
  // Back to front so the topmost child wins; hidden children are skipped, but disabled ones are
  // returned and callers check is_enabled.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if ((*it)->is_visible() && (*it)->hit_test(point)) return *it;
  return nullptr;
}

void Container::create_additional_controls() {
  // The same guard as read_design_size: only skin-named containers have automatic controls.
  if (mode_ == Mode::code || form_name_.empty()) return;
  const std::uint32_t count = properties_->auto_control_count(form_name_);
  for (std::uint32_t index = 0; index < count; ++index) {
    const auto [name, kind] = properties_->auto_control(form_name_, index);
    // create_auto_control yields null for a kind it does not make, and that entry is skipped; the
    // control registers itself with this container in its constructor.
    std::unique_ptr<Control> control(create_auto_control(kind, *this, name, Mode::named));
    if (!control) continue;
    // Automatic controls are kept out of focus traversal.
    control->set_want_focus(false);
    // Owned here; destroying them makes each destructor unregister itself from children_.
    additional_.push_back(std::move(control));
  }
}

void Container::destroy_additional_controls() {
  while (!additional_.empty()) additional_.pop_back();
}

// ---- State ----

void Container::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Only children whose own enabled flag is set change effective state; those disabled by
  // themselves stay disabled and are not told.
  const std::vector<Control*> snapshot = children_;
  for (Control* control : snapshot)
    if (registered(control) && control->own_enabled()) {
      control->on_enabled_changed(enabled);
      control->invalidate();
    }
  // Enabling ends here; disabling also drops the pointer and any capture.
  if (enabled) return;
  // Sends leave to the control under the pen and applies the default cursor.
  set_under_pointer(nullptr, last_pointer_);
  if (Control* captured = captured_) {
    // Only the buttons that are down come up: a spurious release could act (a context menu).
    const std::array<bool, 3> pressed = pressed_;
    // Capture is cleared before the releases are delivered, so a release callback that re-enters
    // the container sees no capture.
    pressed_ = {};
    captured_ = nullptr;
    for (int button = 0; button < 3; ++button)
      if (pressed[static_cast<std::size_t>(button)] && registered(captured))
        release_hook(*captured, button, last_pointer_, 0);
  }
}

void Container::set_shown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  // Only children visible by their own flag change; their area is invalidated directly, because
  // invalidate would skip a control no longer effectively visible.
  const std::vector<Control*> snapshot = children_;
  for (Control* control : snapshot)
    if (registered(control) && control->own_visible()) {
      control->set_active(shown);
      control->invalidate_area(control->position(), control->size());
    }
}

liba::Point Container::get_needed_size() {
  // E.g. design width 200 and a BOTH_SIDE child designed 100 wide that wants 150: needed width is
  // max(200, 200 - 100 + 150) = 250.
  liba::Point needed = design_size_;
  const std::vector<Control*> snapshot = children_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (!registered(*it)) continue;
    Control& control = **it;
    const liba::Point wanted = control.get_design_size();
    // Only BOTH_SIDE children raise the result; children with any other anchor never do.
    if (control.anchor_x() == AnchorMode::BOTH_SIDE)
      needed.x = std::max(needed.x, design_size_.x - control.design_size().x + wanted.x);
    if (control.anchor_y() == AnchorMode::BOTH_SIDE)
      needed.y = std::max(needed.y, design_size_.y - control.design_size().y + wanted.y);
  }
  return needed;
}

void Container::paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  const std::vector<Control*> snapshot = children_;
  for (Control* control : snapshot) {
    if (!registered(control) || !control->is_visible()) continue;
    const liba::Point& at = control->position();
    const liba::Point& extent = control->size();
    // Strict overlap on both axes: a control that only touches the rectangle at an edge is not
    // painted.
    if (at.x < position.x + size.x && at.y < position.y + size.y && at.x + extent.x > position.x &&
        at.y + extent.y > position.y)
      control->paint(canvas, position, size);
  }
}

void Container::set_rect_without_layout(const liba::Point& origin, const liba::Point& size) {
  origin_ = origin;
  size_ = size;
}

void Container::set_form_name(std::u16string_view form_name) { form_name_ = form_name; }

std::int32_t Container::get_form_int_property(std::u16string_view key, std::int32_t default_value) const {
  // Looks up the container's form name, so a container without one reads from an empty form name.
  return properties_->get_form_integer(form_name_, key, default_value);
}

liba::Point Container::get_form_point_property(std::u16string_view key, const liba::Point& default_value) const {
  return properties_->get_form_point(form_name_, key, default_value);
}

Picture Container::get_form_picture_property(std::u16string_view key, const Picture& default_value) const {
  return properties_->get_form_picture(form_name_, key, default_value);
}

// ---- Pen routing ----

void Container::set_under_pointer(Control* control, const liba::Point& point) {
  // Nothing is sent when the control under the pen has not changed.
  if (control == under_pointer_) return;
  Control* old = under_pointer_;
  under_pointer_ = control;
  // Leave goes before enter, each skipped for a control no longer registered, since the previous
  // callback may have removed it.
  if (old && registered(old)) old->on_pointer_leave(point);
  if (control && registered(control)) control->on_pointer_enter(point);
  // Reads under_pointer_ as it stands after the callbacks, which may have cleared it; with nothing
  // under the pen a default Cursor is applied.
  if (under_pointer_)
    under_pointer_->get_cursor().apply();
  else
    Cursor().apply();
}

void Container::press(int button, const liba::Point& point, int flag) {
  last_pointer_ = point;
  const auto index = static_cast<std::size_t>(button);
  // A press during capture goes to the captured control wherever the point is, adding its button
  // to pressed_.
  if (captured_) {
    pressed_[index] = true;
    press_hook(*captured_, button, point, flag);
    return;
  }
  Control* hit = hit_control(point);
  // Pressing empty space or a disabled control only drops the under-pointer state; no capture
  // starts.
  if (!hit || !hit->is_enabled()) {
    set_under_pointer(nullptr, point);
    return;
  }
  set_under_pointer(hit, point);
  if (!registered(hit)) return;
  // Capture is taken before focusing so that the check below can detect removal:
  // unregister_control clears captured_.
  captured_ = hit;
  if (hit->wants_focus()) set_focused_control(hit);
  // Giving the focus may have removed the control.
  if (captured_ != hit) return;
  pressed_[index] = true;
  press_hook(*hit, button, point, flag);
}

void Container::release(int button, const liba::Point& point, int flag) {
  last_pointer_ = point;
  Control* captured = captured_;
  // A release with no capture, such as one after a press outside every control, is dropped.
  if (!captured) return;
  pressed_[static_cast<std::size_t>(button)] = false;
  // Let go before the control acts: its release may run a nested form.
  if (pressed_ == std::array<bool, 3>{}) captured_ = nullptr;
  release_hook(*captured, button, point, flag);
}

void Container::press_hook(Control& control, int button, const liba::Point& point, int flag) {
  switch (button) {
    case 0:
      control.on_pointer_down(point, flag);
      break;
    case 1:
      control.on_second_down(point, flag);
      break;
    // Button 2 and any other number go to the context callback.
    default:
      control.on_context_down(point, flag);
      break;
  }
}

void Container::release_hook(Control& control, int button, const liba::Point& point, int flag) {
  switch (button) {
    case 0:
      control.on_pointer_up(point, flag);
      break;
    case 1:
      control.on_second_up(point, flag);
      break;
    default:
      control.on_context_up(point, flag);
      break;
  }
}

// Linear search; used throughout to detect controls removed by a callback.
bool Container::registered(const Control* control) const {
  return std::find(children_.begin(), children_.end(), control) != children_.end();
}

}  // namespace skinner
