/*
 * Routes focus, enabling, visibility, layout, pen, character and key input, and drawing from a
 * form to its registered child controls, which are kept sorted by z-order in children_. Controls
 * join through register_control from their own constructors and leave through unregister_control,
 * so the container holds raw pointers and owns only the automatic controls it builds from the form
 * record. Pen input follows a capture model: a press fixes the receiving control until every
 * button is up, while moves without a capture track the hot control. Broadcasts walk a snapshot of
 * the children because a handler may create or destroy controls mid-loop. The holder's reload hook
 * rebuilds the automatic controls and reloads every child.
 */
#include "clock_ui/Container.h"

#include <algorithm>
#include <string>

#include "base/Log.h"
#include "clock_ui/AutoControls.h"
#include "clock_ui/EngineKeys.h"

namespace skinner {

template <class Action>
void Container::for_each_child(Action action) {
  // Copied because a handler that registers or unregisters a control changes children_, which
  // would invalidate the loop's iterators.
  const std::vector<Control*> snapshot = children_;
  for (Control* child : snapshot) {
    // is_child compares the pointer only, so a control destroyed earlier in the loop is skipped
    // without being touched.
    if (is_child(child)) action(*child);
  }
}

Container::Container(Properties& holder, std::u16string_view form_name, Mode kind, Listener* owner, liba::Point origin,
                     liba::Point size)
    : kind_(kind),
      holder_(&holder),
      form_name_(kind == Mode::kind ? std::u16string_view{} : form_name),
      kind_name_(kind == Mode::kind ? form_name : std::u16string_view{}),
      origin_(origin),
      size_(size),
      owner_(owner) {
  // The form is read before the automatic controls are made, since each control's constructor lays
  // out against the design size that load sets.
  load();
  make_auto_controls();
  // The hook captures this, which is why the destructor removes it before anything else.
  reload_hook_ = holder.add_reload_hook([this] { reload_skin(); });
}

Container::~Container() {
  holder_->remove_reload_hook(reload_hook_);
  // Each automatic control's destructor unregisters it, so those leave children_ before the loop
  // below runs.
  destroy_auto_controls();
  // Controls still registered here belong to the form and may outlive the container; a null
  // container_ makes their destructors skip unregistering.
  for (Control* child : children_) child->container_ = nullptr;
}

Listener* Container::forwarding_target() const { return owner_; }


void Container::set_focused_control(Control* control) {
  if (control == focused_) return;
  if (active_ && focused_) focused_->on_focus_lost();
  focused_ = control;
  if (active_ && focused_) focused_->on_focus_gained();
}

bool Container::is_focused(const Control* control) const { return active_ && control && control == focused_; }

void Container::set_active(bool active) {
  if (active == active_) return;
  if (!active) {
    // active_ is cleared before the focused control hears of the loss, so is_focused already
    // returns false inside its handler.
    active_ = false;
    if (focused_) focused_->on_focus_lost();
    return;
  }
  // Chosen while still inactive, so the focused control hears of its gain once.
  if (!focused_) focus_next(true);
  active_ = true;
  if (focused_) focused_->on_focus_gained();
}

// The children hear first, so that a panel's inside is disabled before the pen-up that
// ends the panel's capture reaches it, and no button in it clicks.
void Container::set_enabled(bool enabled) {
  enabled_ = enabled;
  for_each_child([](Control& child) { child.on_enabled_changed(child.is_enabled()); });
  if (!enabled) {
    // No real event is at hand, so the leave carries button 0 at the last pen position.
    if (hot_) set_hot(nullptr, {last_pen_.x, last_pen_.y, 0});
    release_capture({last_pen_.x, last_pen_.y});
  }
}

void Container::set_shown(bool shown) {
  shown_ = shown;
  for_each_child([](Control& child) { child.on_visibility_changed(child.is_visible()); });
}

void Container::update(double dt) {
  for_each_child([dt](Control& child) { child.update(dt); });
}

std::optional<DWORD> Container::time_to_change() const { return std::nullopt; }

bool Container::is_animating() const {
  return std::any_of(children_.begin(), children_.end(), [](Control* child) {
    // A non-zero direction means a show or hide is running; panels are searched recursively
    // through their inner containers.
    if (child->direction() != 0) return true;
    const Container* inside = child->get_child_container();
    return inside && inside->is_animating();
  });
}

void Container::set_rect(liba::Point origin, liba::Point size) {
  origin_ = origin;
  size_ = size;
  for_each_child([](Control& child) { child.layout(); });
}

void Container::reload_skin() {
  destroy_auto_controls();
  load();
  // Automatic controls are rebuilt after load so their constructors lay out against the new design
  // size; every child, new ones included, is then reloaded and laid out again.
  make_auto_controls();
  for_each_child([](Control& child) { child.load(); });
  for_each_child([](Control& child) { child.layout(); });
}

Control* Container::child_at(POINT point) const {
  // Walked from the back: children_ is in ascending z-order, so the first hit found is the
  // topmost. Invisible children never take the pen, whatever their hit test says.
  for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
    if ((*child)->is_visible() && (*child)->hit_test(point)) return *child;
  }
  return nullptr;
}

void Container::on_pen_move(const PenEvent& event) {
  last_pen_ = {event.x, event.y};
  // While a control holds the capture it alone gets every move, even outside its rectangle, and
  // the hot control does not change.
  if (captured_) {
    captured_->on_pen_move(event);
    return;
  }
  Control* under = child_at({event.x, event.y});
  // A disabled control is never hot: disabling ends its hot state.
  if (under && !under->is_enabled()) under = nullptr;
  set_hot(under, event);
  if (hot_) hot_->on_pen_move(event);
}

void Container::on_capture_lost() {
  if (!captured_) return;
  // A panel's inside loses its own capture first, where it knows its controls.
  if (Container* inside = captured_->get_child_container()) inside->on_capture_lost();
  // Checked again because the inner call sends pen-ups whose handlers may already have ended this
  // capture.
  if (!captured_) return;
  // One pixel above and left of the control's position lies outside its hit-test rectangle: a
  // control at (10, 20) gets its pen-ups at (9, 19).
  const liba::Point outside{captured_->position().x - 1, captured_->position().y - 1};
  release_capture({outside.x, outside.y});
}

void Container::on_pen_down(const PenEvent& event) {
  last_pen_ = {event.x, event.y};
  // Only buttons 0 to 2 are tracked; any other button is ignored.
  if (event.button < 0 || event.button >= static_cast<int>(pen_down_.size())) return;
  // A new capture starts only when none is held; a second button pressed during a capture goes to
  // the captured control wherever the pen is.
  if (!captured_) {
    Control* under = child_at({event.x, event.y});
    if (under && under->is_enabled() && under->is_visible()) {
      set_hot(under, event);
      captured_ = under;
      if (under->is_focusable()) set_focused_control(under);
    }
  }
  // A press over no enabled, visible child is dropped.
  if (!captured_) return;
  pen_down_[event.button] = true;
  captured_->on_pen_down(event);
}

void Container::on_pen_up(const PenEvent& event) {
  last_pen_ = {event.x, event.y};
  if (!captured_ || event.button < 0 || event.button >= static_cast<int>(pen_down_.size())) return;
  pen_down_[event.button] = false;
  Control* receiver = captured_;
  // The capture ends only when no button is still down: with buttons 0 and 1 pressed, releasing 0
  // keeps it and releasing 1 ends it. It is cleared before the handler runs, so the handler
  // already sees no capture.
  if (std::none_of(pen_down_.begin(), pen_down_.end(), [](bool down) { return down; })) captured_ = nullptr;
  receiver->on_pen_up(event);
}

void Container::on_pen_other(const PenEvent& event) {
  // Other pen events do not move last_pen_ and, without a capture, go to the topmost visible child
  // even when it is disabled.
  Control* receiver = captured_ ? captured_ : child_at({event.x, event.y});
  if (receiver) receiver->on_pen_other(event);
}

bool Container::on_char(std::u16string_view text) { return focused_ && focused_->on_char(text); }

namespace {

// The child that takes a bound key in place of the focused one.
Control* bound_child(const std::vector<Control*>& children, int engine_key) {
  // Key NONE is never a binding. When several controls share a key, the first in children_, the
  // lowest z-order, wins.
  if (engine_key == engine_keys::NONE) return nullptr;
  for (Control* child : children) {
    if (child->bound_key() == engine_key && child->is_focusable() && child->is_visible() && child->is_enabled()) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace

bool Container::on_key_down(int engine_key) {
  // The bound child sees ENTER rather than the key itself, so it handles it as it would Enter
  // while focused.
  if (Control* bound = bound_child(children_, engine_key)) return bound->on_key_down(engine_keys::ENTER);
  return focused_ && focused_->on_key_down(engine_key);
}

bool Container::on_key_up(int engine_key) {
  if (Control* bound = bound_child(children_, engine_key)) return bound->on_key_up(engine_keys::ENTER);
  return focused_ && focused_->on_key_up(engine_key);
}

void Container::register_control(Control& control) {
  // Empty ids are exempt, so any number of unnamed controls may coexist.
  if (!control.id().empty()) {
    for (const Control* child : children_) {
      if (child->id() == control.id()) {
        os::fatal_error(u"Container::register_control",
                        u"control with id {" + control.id() + u"} already exists in container");
      }
    }
  }
  // upper_bound puts the control after every child of equal z-order, so equals stay in
  // registration order and the newest is drawn on top; z-orders [0, 0, 2] take a new z-order 0 at
  // index 2.
  const auto place = std::upper_bound(children_.begin(), children_.end(), control.z_order(),
                                      [](int z_order, const Control* child) { return z_order < child->z_order(); });
  children_.insert(place, &control);
}

void Container::unregister_control(Control& control) {
  std::erase(children_, &control);
  if (focused_ == &control) focused_ = nullptr;
  if (hot_ == &control) hot_ = nullptr;
  if (captured_ == &control) {
    captured_ = nullptr;
    // The pressed buttons are forgotten without a pen-up, since the control is leaving.
    pen_down_.fill(false);
  }
}

void Container::restack(Control& control) {
  // A control not yet registered, such as one still in its constructor, is left alone;
  // register_control sorts it in later.
  if (!is_child(&control)) return;
  std::erase(children_, &control);
  // Reinserted as in register_control, so it ends up last among its new equals.
  const auto place = std::upper_bound(children_.begin(), children_.end(), control.z_order(),
                                      [](int z_order, const Control* child) { return z_order < child->z_order(); });
  children_.insert(place, &control);
}

void Container::draw(RenderSurface& target, POINT position) {
  for (Control* child : children_) {
    if (!child->is_visible()) continue;
    // Child positions share the coordinates of origin_: with origin (100, 0), a child at (110, 5)
    // drawn at position (0, 0) lands at (10, 5).
    child->draw_animated(target,
                         {position.x + child->position().x - origin_.x, position.y + child->position().y - origin_.y});
  }
}

void Container::focus_next(bool forward) {
  std::vector<Control*> candidates;
  for (Control* child : children_) {
    if (child->is_focusable() && child->is_visible() && child->is_enabled()) candidates.push_back(child);
  }
  // stable_sort keeps z-order among equal tab orders.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Control* a, const Control* b) { return a->tab_order() < b->tab_order(); });
  if (candidates.empty()) {
    set_focused_control(nullptr);
    return;
  }
  const auto current = std::find(candidates.begin(), candidates.end(), focused_);
  const std::size_t count = candidates.size();
  std::size_t next;
  if (current == candidates.end()) {
    // A focus held by no candidate, or no focus at all, starts at the first candidate going
    // forward or the last going back.
    next = forward ? 0 : count - 1;
  } else {
    const auto index = static_cast<std::size_t>(current - candidates.begin());
    // Adding count before subtracting keeps the unsigned index from wrapping below zero: with 3
    // candidates and index 0, going back gives (0 + 3 - 1) % 3 = 2.
    next = forward ? (index + 1) % count : (index + count - 1) % count;
  }
  set_focused_control(candidates[next]);
}

void Container::on_pen_leave(const PenEvent& event) { set_hot(nullptr, event); }

void Container::release_pen(Control& control) {
  if (hot_ == &control) set_hot(nullptr, {last_pen_.x, last_pen_.y, 0});
  if (captured_ == &control) release_capture({last_pen_.x, last_pen_.y});
}

void Container::set_form_name(std::u16string_view form_name) {
  if (kind_ == Mode::kind) {
    kind_name_ = form_name;
  } else {
    form_name_ = form_name;
  }
}

void Container::load() {
  // Only named containers with a form name read anything; the others keep their defaults or a size
  // given by set_design_size.
  if (!has_form_record()) return;
  animation_kind_ = static_cast<AnimationKind>(
      parse_named_value(animation_names(), holder_->get_form_string(form_name_, u"AnimationKind", u""), 0));
  design_size_ = holder_->get_form_point(form_name_, u"Size", {0, 0});
}

void Container::make_auto_controls() {
  if (!has_form_record()) return;
  const std::uint32_t count = holder_->auto_control_count(form_name_);
  for (std::uint32_t index = 0; index < count; ++index) {
    const auto [name, class_name] = holder_->auto_control(form_name_, index);
    // Unknown class names give null and are skipped without any error.
    if (std::unique_ptr<Control> control = create_auto_control(class_name, *this, name, Mode::named)) {
      auto_controls_.push_back(std::move(control));
    }
  }
}

void Container::destroy_auto_controls() {
  while (!auto_controls_.empty()) auto_controls_.pop_back();
}

// An empty form name has no record, so reading the form would end the program.
bool Container::has_form_record() const { return kind_ == Mode::named && !form_name_.empty(); }

bool Container::is_child(const Control* control) const {
  return std::find(children_.begin(), children_.end(), control) != children_.end();
}

void Container::set_hot(Control* control, const PenEvent& event) {
  if (control == hot_) return;
  Control* old = hot_;
  hot_ = control;
  if (old) old->on_pen_leave(event);
  // hot_ is checked again because the old control's pen-leave handler may have chosen a different
  // hot control, in which case no enter is sent.
  if (hot_ && hot_ == control) hot_->on_pen_enter(event);
}

void Container::release_capture(POINT where) {
  Control* captured = captured_;
  if (!captured) return;
  // The buttons and the capture are cleared before any pen-up goes out, so a handler sees the
  // capture ended and a nested release finds nothing to do.
  const std::array<bool, 3> down = pen_down_;
  pen_down_.fill(false);
  captured_ = nullptr;
  for (int button = 0; button < static_cast<int>(down.size()); ++button) {
    // is_child is tested for each button because a pen-up handler may destroy the control.
    if (down[button] && is_child(captured)) captured->on_pen_up({where.x, where.y, button});
  }
}

}  // namespace skinner
