/*
 * Implements the control base: it reads its common skin properties, places itself through the
 * anchor layout, runs show and hide animations and forwards events to its container. Skin reads go
 * through the holder at a form and record chosen by the mode, and mode code reads only defaults.
 * Layout combines the container's area and design size with the control's design rectangle, then
 * shifts the result by the animation progress. Visibility and enabling take effect only together
 * with the container's flags; losing either lets go of the pen and passes the focus on.
 */
#include "clock_ui/Control.h"

#include <array>
#include <cstdint>

#include "clock_ui/Container.h"
#include "clock_ui/EngineKeys.h"
#include "clock_ui/Properties.h"

namespace skinner {

namespace {

// Skin names for the AnimationKind values, in enum order.
constexpr std::array<NamedValue, 7> kAnimationNames{
    {{0, u"NONE"}, {1, u"LEFT"}, {2, u"RIGHT"}, {3, u"TOP"}, {4, u"BOTTOM"}, {5, u"SCALE"}, {6, u"FLIP"}}};

// A full show or hide lasts a quarter of a second.
constexpr double kAnimationSpeed = 4.0;

// The snapshot is filled with this colour before the control draws into it, so pixels the control
// leaves untouched keep it.
constexpr std::uint32_t kColourKeyRgb = 0xFF00FF;

// Truncates toward zero: scaled(7, 0.5) is 3.
int scaled(int value, double factor) { return static_cast<int>(value * factor); }

}  // namespace

std::span<const NamedValue> animation_names() { return kAnimationNames; }

Control::Control(Container& container, std::u16string_view name, Mode kind)
    : kind_(kind),
      container_(&container),
      id_(kind == Mode::kind ? std::u16string_view{} : name),
      kind_name_(kind == Mode::kind ? name : std::u16string_view{}) {
  // Qualified, so the base properties are read without virtual dispatch; registered_ is still
  // false, so a skin z-order is not restacked here but sorted in by register_control.
  Control::load();
  container.register_control(*this);
  registered_ = true;
  layout();
}

Control::~Control() {
  // container_ is null when the container was destroyed first.
  if (container_) container_->unregister_control(*this);
}


// set_focus tells the container itself; a control does not pass the event on.
bool Control::on_focus_changed(Control*) { return false; }
Listener* Control::forwarding_target() const { return container_; }

void Control::set_z_order(int z_order) {
  z_order_ = z_order;
  container_->restack(*this);
}

void Control::set_focusable(bool focusable) {
  focusable_ = focusable;
  // The focus moves forward in tab order; with no other candidate left, it is cleared.
  if (!focusable_ && container_->focused_control() == this) container_->focus_next(true);
}

bool Control::is_focusable() const { return focusable_; }
void Control::on_focus_gained() {}
void Control::on_focus_lost() {}
void Control::on_visibility_changed(bool) {}
std::int32_t Control::extra_value() const { return 0; }
void Control::on_enabled_changed(bool) {}

void Control::update(double dt) {
  if (direction_ == 0) return;
  // A hide started at 0 with dt 0.1 goes 0.4, 0.8, 1.2 and ends on the third step.
  progress_ += direction_ * dt * kAnimationSpeed;
  // A show runs down from 1 and ends once below 0; either end resets progress and direction to 0.
  if (progress_ >= 1.0 || progress_ < 0.0) {
    const bool hiding = direction_ > 0;
    progress_ = 0.0;
    direction_ = 0;
    // Only a finished hide turns the own flag off; a finished show leaves visibility as it was.
    if (hiding) set_visible(false);
    // The scale snapshot is emptied, and on_state_changed is sent with the control as sender.
    snapshot_.recreate(0, 0);
    on_state_changed(this);
  }
  // Laid out every step so the slide offset follows the progress.
  layout();
}

void Control::draw(RenderSurface&, POINT) {}

bool Control::hit_test(POINT point) const {
  // Widened to 64 bits so position plus size cannot overflow; at x 10 with width 5, x 14 hits and
  // x 15 does not.
  return point.x >= position_.x && point.y >= position_.y &&
         std::int64_t{point.x} < std::int64_t{position_.x} + size_.x &&
         std::int64_t{point.y} < std::int64_t{position_.y} + size_.y;
}

void Control::on_pen_enter(const PenEvent&) {}
void Control::on_pen_leave(const PenEvent&) {}
void Control::on_pen_move(const PenEvent&) {}
void Control::on_pen_down(const PenEvent&) {}
void Control::on_pen_up(const PenEvent&) {}
void Control::on_pen_other(const PenEvent&) {}
bool Control::on_char(std::u16string_view) { return false; }
bool Control::on_key_down(int) { return false; }
bool Control::on_key_up(int) { return false; }
void Control::on_rect_changed() {}
liba::Point Control::get_size() const { return size_; }

void Control::load() {
  // Mode code reads nothing and keeps what code set.
  if (kind_ != Mode::code) {
    anchor_x_ = parse_anchor(read_string(u"AnchorX", u""));
    anchor_y_ = parse_anchor(read_string(u"AnchorY", u""));
    animation_kind_ =
        static_cast<AnimationKind>(parse_named_value(animation_names(), read_string(u"AnimationKind", u""), 0));
    focus_picture_ = read_picture(u"Focus", {});
    tab_order_ = read_integer(u"TabOrder", 0);
    design_position_ = read_point(u"Position", {0, 0});
    design_size_ = read_point(u"Size", {0, 0});
    const int z_order = read_integer(u"ZOrder", 0);
    bound_key_ = parse_engine_key(read_string(u"Bind", u""));
    // Restacked only on a change and only once registered; during construction register_control
    // places the control.
    if (z_order != z_order_) {
      z_order_ = z_order;
      if (registered_) container_->restack(*this);
    }
  }
  layout();
}

Container* Control::get_child_container() { return nullptr; }

void Control::draw_animated(RenderSurface& target, POINT position) {
  // Only a running SCALE animation draws the snapshot; a slide draws directly, because layout has
  // already moved position_.
  if (direction_ == 0 || animation_kind_ != AnimationKind::SCALE) {
    draw(target, position);
    return;
  }
  const double remaining = 1.0 - progress_;
  // The position moves from where the control stands toward the scale target while the size
  // shrinks by the remaining fraction: at (100, 50) with target (0, 0), size (40, 20) and progress
  // 0.25 it draws at (75, 37) with size (30, 15).
  const POINT at{scaled(position.x, remaining) + scaled(scale_target_.x, progress_),
                 scaled(position.y, remaining) + scaled(scale_target_.y, progress_)};
  snapshot_.stretch_to(target, at, SIZE{scaled(size_.x, remaining), scaled(size_.y, remaining)},
                       SpanRoutines::blend(kBlendQuarter));
}

void Control::layout() {
  const Container& container = *container_;
  // Each axis is placed by the anchor span from the container's origin, size and design size and
  // the control's design rectangle.
  const Span x = anchor_span(anchor_x_, container.origin().x, container.size().x, container.design_size().x,
                             design_position_.x, design_size_.x);
  const Span y = anchor_span(anchor_y_, container.origin().y, container.size().y, container.design_size().y,
                             design_position_.y, design_size_.y);
  liba::Point position{x.position, y.position};
  const liba::Point size{x.size, y.size};
  switch (animation_kind_) {
    // A slide offsets by the progress fraction of the size: a LEFT control 80 wide at progress 0.5
    // sits 40 to the left.
    case AnimationKind::LEFT:
      position.x -= scaled(size.x, progress_);
      break;
    case AnimationKind::RIGHT:
      position.x += scaled(size.x, progress_);
      break;
    case AnimationKind::TOP:
      position.y -= scaled(size.y, progress_);
      break;
    case AnimationKind::BOTTOM:
      position.y += scaled(size.y, progress_);
      break;
    default:
      break;
  }
  // on_rect_changed runs only when the rectangle really changes.
  if (position == position_ && size == size_) return;
  position_ = position;
  size_ = size;
  on_rect_changed();
}

void Control::set_visible(bool visible) {
  // Effective visibility is compared, so only a real change is reported; a hidden container masks
  // the own flag.
  const bool was_visible = is_visible();
  visible_ = visible;
  const bool now_visible = is_visible();
  if (was_visible != now_visible) on_visibility_changed(now_visible);
  Container& container = *container_;
  // The pen is released whenever the control ends invisible, even if it already was.
  if (!now_visible) container.release_pen(*this);
  if (!now_visible && container.focused_control() == this) {
    container.focus_next(true);
  } else if (now_visible && is_enabled() && is_focusable() && !container.focused_control()) {
    container.set_focused_control(this);
  }
}

bool Control::is_visible() const { return visible_ && container_->is_shown(); }

void Control::set_enabled(bool enabled) {
  const bool was_enabled = is_enabled();
  enabled_ = enabled;
  const bool now_enabled = is_enabled();
  // Only a change in the effective state is reported, which also depends on the container's flag.
  if (was_enabled != now_enabled) on_enabled_changed(now_enabled);
  if (now_enabled) return;
  container_->release_pen(*this);
  if (container_->focused_control() == this) container_->focus_next(true);
}

bool Control::is_enabled() const { return enabled_ && container_->is_enabled(); }

void Control::set_rect(liba::Point position, liba::Point size) {
  design_position_ = position;
  design_size_ = size;
  layout();
}

void Control::set_focus() {
  // The focus is set before the container is told, so its listeners see the new focused control.
  container_->set_focused_control(this);
  container_->on_focus_changed(this);
}

bool Control::is_focused() const { return container_->is_focused(this); }
bool Control::is_hot() const { return container_->hot_control() == this; }
Properties& Control::holder() const { return container_->holder(); }

void Control::start_animation(int direction, double progress) {
  direction_ = direction;
  progress_ = progress;
  // The snapshot is taken at the current size and drawn at (0, 0); a still or non-SCALE start
  // takes none.
  if (direction_ != 0 && animation_kind_ == AnimationKind::SCALE) {
    snapshot_.recreate(size_.x, size_.y);
    fill_rect(snapshot_, {0, 0}, {size_.x, size_.y}, kColourKeyRgb);
    draw(snapshot_, {0, 0});
  }
  // Layout applies the new progress at once.
  layout();
}

std::u16string Control::read_string(std::u16string_view key, std::u16string_view default_value) const {
  // Mode code never touches the holder, so the default is returned as given.
  if (kind_ == Mode::code) return std::u16string(default_value);
  return holder().get_string(property_form(), property_record(), key, default_value);
}

std::int32_t Control::read_integer(std::u16string_view key, std::int32_t default_value) const {
  if (kind_ == Mode::code) return default_value;
  return holder().get_integer(property_form(), property_record(), key, default_value);
}

liba::Point Control::read_point(std::u16string_view key, const liba::Point& default_value) const {
  if (kind_ == Mode::code) return default_value;
  return holder().get_point(property_form(), property_record(), key, default_value);
}

Picture565Handle Control::read_picture(std::u16string_view key, const Picture565Handle& default_value) const {
  if (kind_ == Mode::code) return default_value;
  return holder().get_picture(property_form(), property_record(), key, default_value);
}

std::shared_ptr<FontRep> Control::read_font(std::u16string_view key,
                                            const std::shared_ptr<FontRep>& default_value) const {
  if (kind_ == Mode::code) return default_value;
  return holder().get_font(property_form(), property_record(), key, default_value);
}

Color Control::read_color(std::u16string_view key, const Color& default_value) const {
  if (kind_ == Mode::code) return default_value;
  return holder().get_color(property_form(), property_record(), key, default_value);
}

void Control::set_anchors(AnchorMode x, AnchorMode y) {
  anchor_x_ = x;
  anchor_y_ = y;
  layout();
}

std::u16string_view Control::property_form() const {
  // In mode kind the form is empty and the record is the kind name; otherwise the form is the
  // container's and the record the id.
  return kind_ == Mode::kind ? std::u16string_view{} : std::u16string_view{container_->form_name()};
}

std::u16string_view Control::property_record() const { return kind_ == Mode::kind ? kind_name_ : id_; }

}  // namespace skinner
