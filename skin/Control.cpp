/*
 * Base behaviour shared by controls: a Control reads its base properties from the skin record
 * named by its id (or by its kind), then registers with its container, and unregisters when
 * destroyed. Every listener event is forwarded to the container. Geometry arrives from the
 * container's layout through set_rect, which invalidates both the old and new areas, while
 * visibility and enabled state combine the control's own flag with the container's. RecordScope
 * caches the looked-up record for the length of a load so each typed getter does not search again,
 * and timers, invalidation and unsupported-property reports go to the owner form's window and are
 * skipped when there is no form.
 */
#include "skin/Control.h"

#include <array>
#include <cmath>

#include "base/Log.h"
#include "skin/Container.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"

namespace skinner {
namespace {

// The default that no skin is expected to store: a key read back with it is not in the skin.
constexpr std::int32_t kUnsupportedSentinel = 199901;
// The same sentinel as text, used as the default for string-valued keys.
constexpr std::u16string_view kUnsupportedSentinelText = u"199901";

// Value and name pairs in ascending value order, exposed through hit_zone_names.
constexpr std::array<NamedValue, 18> kHitZoneNames = {{
    {0, u"NOTHING"},
    {1, u"CAPTION"},
    {2, u"BORDER_LEFT"},
    {3, u"BORDER_RIGHT"},
    {4, u"BORDER_BOTTOM"},
    {5, u"BORDER_TOP"},
    {6, u"CORNER_BOTTOM_LEFT"},
    {7, u"CORNER_BOTTOM_RIGHT"},
    {8, u"CORNER_TOP_LEFT"},
    {9, u"CORNER_TOP_RIGHT"},
    {10, u"BUTTON_CLOSE"},
    {11, u"BUTTON_MINIMIZE"},
    {12, u"BUTTON_MAXIMIZE"},
    {13, u"BUTTON_SYSMENU"},
    {14, u"BUTTON_OK"},
    {15, u"BUTTON_CANCEL"},
    {16, u"BUTTON_YES"},
    {17, u"BUTTON_NO_MENU"},
}};

}  // namespace

std::span<const NamedValue> hit_zone_names() { return kHitZoneNames; }

Control::Control(Container& container, std::u16string_view name, Mode mode) : mode_(mode), container_(&container) {
  if (mode == Mode::kind)
    kind_ = name;
  else
    id_ = name;
  // The base part only: a derived class reads its own properties in its own constructor.
  Control::load();
  // Comes after load so register_control sees the id and z-order read from the skin, which it
  // needs for the duplicate check and the insertion point, and lays the control out by its design
  // rectangle.
  container.register_control(*this);
}

// Unregistering clears the container's focus, capture and pointer references to this control and
// stops its timer.
Control::~Control() { container_->unregister_control(*this); }

// ---- Events ----

bool Control::on_click_broadcast(Control* sender, const liba::Point& point) {
  // Listener events go straight to the container, which passes them up its listener chain.
  return container_->on_click_broadcast(sender, point);
}
bool Control::on_notify_2(Control* sender, std::intptr_t value) { return container_->on_notify_2(sender, value); }
bool Control::on_notify_4(Control* sender, std::intptr_t value) { return container_->on_notify_4(sender, value); }
bool Control::on_notify_9(Control* sender, std::intptr_t value) { return container_->on_notify_9(sender, value); }
bool Control::on_notify_11(Control* sender, std::intptr_t value) { return container_->on_notify_11(sender, value); }
bool Control::on_notify_12(Control* sender) { return container_->on_notify_12(sender); }
bool Control::on_command(const std::u16string& command) { return container_->on_command(command); }
bool Control::on_track(Control* sender, std::intptr_t first, std::intptr_t second) {
  return container_->on_track(sender, first, second);
}
bool Control::on_value_changed(Control* sender, std::intptr_t value) {
  return container_->on_value_changed(sender, value);
}
bool Control::on_text_changed(Control* sender, std::intptr_t value) {
  return container_->on_text_changed(sender, value);
}
bool Control::on_notify_17(Control* sender, std::intptr_t value) { return container_->on_notify_17(sender, value); }
bool Control::on_notify_18(Control* sender, std::intptr_t value) { return container_->on_notify_18(sender, value); }
bool Control::on_item_activated(Control* sender) { return container_->on_item_activated(sender); }
bool Control::on_notify_20(Control* sender, std::intptr_t value) { return container_->on_notify_20(sender, value); }
bool Control::on_menu_fill(Control* sender, MenuItemRecord& record) { return container_->on_menu_fill(sender, record); }
bool Control::on_notify_23(Control* sender, std::intptr_t value) { return container_->on_notify_23(sender, value); }
// Not forwarded: set_focus raises this on the container itself.
bool Control::on_focus_changed(Control*) { return false; }

// ---- Operations derived controls refine ----

void Control::set_z_order(int z_order) {
  // The container re-sorts at once so painting and hit testing use the new order, and the
  // control's area is repainted.
  z_order_ = z_order;
  container_->sort_by_z_order();
  invalidate();
}

void Control::set_want_focus(bool want) {
  want_focus_ = want;
  // Giving up the wish while focused moves the focus on; when no other control can take it
  // focus_next clears the focus.
  if (!wants_focus() && container_->focused_control() == this) container_->focus_next(true);
}

bool Control::wants_focus() const { return want_focus_; }
bool Control::has_native_focus() { return false; }
// The default reaction to a focus change is a repaint, so the focus picture appears or disappears.
void Control::on_focus_gained() { repaint(); }
void Control::on_focus_lost() { repaint(); }
void Control::set_active(bool) {}
void Control::set_gestures(bool gestures) { gestures_ = gestures; }
bool Control::has_gestures(const liba::Point&) { return gestures_; }
void Control::on_enabled_changed(bool) {}

bool Control::paint(Canvas& canvas, const liba::Point&, const liba::Point&) {
  // Draws the Focus picture over the control's whole rect only while focused, and returns true
  // only when it drew.
  if (focus_picture_.empty() || !is_focused()) return false;
  focus_picture_.draw(canvas, position_, size_);
  return true;
}

const Cursor& Control::get_cursor() const { return cursor_; }

// Half-open rectangle: e.g. position (10,10) and size (20,5) hit x from 10 to 29 and y from 10 to
// 14.
bool Control::hit_test(const liba::Point& point) {
  return position_.x <= point.x && point.x < position_.x + size_.x && position_.y <= point.y &&
         point.y < position_.y + size_.y;
}

void Control::on_pointer_enter(const liba::Point&) {}
void Control::on_pointer_move(const liba::Point&) {}
void Control::on_pointer_leave(const liba::Point&) {}
void Control::on_pointer_down(const liba::Point&, int) {}
void Control::on_pointer_up(const liba::Point&, int) {}
void Control::on_context_down(const liba::Point&, int) {}
void Control::on_context_up(const liba::Point&, int) {}
void Control::on_second_down(const liba::Point&, int) {}
void Control::on_second_up(const liba::Point&, int) {}
void Control::on_pointer_other(const liba::Point&, std::intptr_t) {}
bool Control::on_char(std::u16string_view) { return false; }
bool Control::on_key_down(int) { return false; }
bool Control::on_key_up(int) { return false; }
void Control::on_timer() {}

void Control::dispatch_timer(unsigned id) {
  // Id 0 means no timer is running, so a tick with id 0 never fires.
  if (id != 0 && id == timer_id_) on_timer();
}

void Control::set_rect(const liba::Point& position, const liba::Point& size) {
  // An unchanged rect does nothing; otherwise the old area is invalidated before the members
  // change and the new one after, so both are repainted.
  if (position == position_ && size == size_) return;
  invalidate();
  position_ = position;
  size_ = size;
  invalidate();
}

liba::Point Control::get_design_size() { return design_size_; }

void Control::load() {
  // Code-mode controls read nothing from the skin.
  if (mode_ == Mode::code) return;
  // Keeps the record lookup for the whole load so every getter below reuses it.
  const RecordScope scope(*this);
  cursor_ = get_cursor_property(u"Cursor", cursor_);
  // An absent key reaches parse_anchor as empty text.
  anchor_x_ = parse_anchor(get_string_property(u"AnchorX", u""));
  anchor_y_ = parse_anchor(get_string_property(u"AnchorY", u""));
  focus_picture_ = get_picture_property(u"Focus", Picture());
  tab_order_ = get_int_property(u"TabOrder", 0);
  design_position_ = get_point_property(u"Position", {0, 0});
  design_size_ = get_point_property(u"Size", {0, 0});
  // These keys are only reported when the skin sets them; their values are not applied.
  check_unsupported_int(u"Visible");
  check_unsupported_int(u"Enabled");
  check_unsupported_int(u"Gestures");
  z_order_ = get_int_property(u"ZOrder", 0);
  check_unsupported_int(u"WantFocus");
}

Container* Control::get_child_container() { return nullptr; }

// ---- Where the control lives ----

Form& Control::get_form() const { return *container_->owner_form(); }
Properties& Control::get_properties() const { return container_->properties(); }

std::u16string_view Control::property_form() const {
  // Kind records are looked up without a form name; others in the container's form.
  return mode_ == Mode::kind ? std::u16string_view() : std::u16string_view(container_->form_name());
}

std::u16string_view Control::property_record() const { return mode_ == Mode::kind ? kind_ : id_; }

RecordRef Control::record() const {
  // Within a RecordScope the cached record is used; otherwise every call searches again.
  return record_found_ ? found_record_ : get_properties().find_record(property_form(), property_record());
}

Control::RecordScope::RecordScope(const Control& control) : control_(control) {
  // A nested scope, or a code-mode control, leaves found_ false, so only the scope that filled the
  // cache clears it on exit.
  if (control.mode_ == Mode::code || control.record_found_) return;
  control.found_record_ = control.get_properties().find_record(control.property_form(), control.property_record());
  control.record_found_ = true;
  found_ = true;
}

Control::RecordScope::~RecordScope() {
  if (found_) control_.record_found_ = false;
}

// ---- Typed properties ----

Color Control::get_color_property(std::u16string_view key, const Color& default_value) const {
  return get_properties().get_color(record(), key, default_value);
}

std::u16string Control::get_string_property(std::u16string_view key, std::u16string_view default_value) const {
  return get_properties().get_string(record(), key, default_value);
}

std::int32_t Control::get_scaled_int_property(std::u16string_view key, std::int32_t default_value) const {
  return get_properties().get_scaled_integer(record(), key, default_value);
}

std::int32_t Control::get_int_property(std::u16string_view key, std::int32_t default_value) const {
  return get_properties().get_integer(record(), key, default_value);
}

liba::Point Control::get_point_property(std::u16string_view key, const liba::Point& default_value) const {
  return get_properties().get_point(record(), key, default_value);
}

Cursor Control::get_cursor_property(std::u16string_view key, const Cursor& default_value) const {
  return get_properties().get_cursor(record(), key, default_value);
}

Picture Control::get_picture_property(std::u16string_view key, const Picture& default_value) const {
  return get_properties().get_picture(record(), key, default_value);
}

Font Control::get_font_property(std::u16string_view key, const Font& default_value) const {
  return get_properties().get_font(record(), key, default_value);
}

void Control::check_unsupported_int(std::u16string_view key) const {
  // Reading back the sentinel means the key is absent; any other value means the skin sets it.
  if (get_int_property(key, kUnsupportedSentinel) != kUnsupportedSentinel) report_unsupported(key, u"Count Property {");
}

void Control::check_unsupported_string(std::u16string_view key) const {
  if (get_string_property(key, kUnsupportedSentinelText) != kUnsupportedSentinelText)
    report_unsupported(key, u"String Property {");
}

// The report names the form, the control's record and the key; it always goes to the log and also
// to the owner form's window when there is one.
void Control::report_unsupported(std::u16string_view key, std::u16string_view kind_word) const {
  std::u16string text = u"Form {";
  text.append(property_form()).append(u"}\nControl {").append(property_record()).append(u"}\n");
  text.append(kind_word).append(key).append(u"}\n");
  os::Log::get() << u"Unsupported: " << text;
  if (Form* form = container_->owner_form()) form->window().report_unsupported(text);
}

// ---- State ----

void Control::set_visible(bool visible) {
  // Activation and invalidation depend on the own flag combined with the container's shown state,
  // and happen only when that combination changes.
  const bool was_shown = visible_ && container_->is_shown();
  visible_ = visible;
  const bool shown = visible && container_->is_shown();
  if (was_shown != shown) {
    set_active(shown);
    // The old pixels must go too, although the control no longer counts as visible.
    invalidate_area(position_, size_);
  }
  // Hiding the focused control moves the focus on; it keeps its place in focus_next's order, so
  // the focus goes to the control after it.
  if (!visible_ && container_->focused_control() == this) container_->focus_next(true);
  // Showing an enabled control that wants the focus while nothing has it gives it the focus; this
  // tests the control's own flags, not the container's.
  if (visible_ && enabled_ && wants_focus() && !container_->focused_control()) container_->set_focused_control(this);
}

void Control::set_enabled(bool enabled) {
  // As with visibility, on_enabled_changed fires only when the combined state changes.
  const bool was_enabled = enabled_ && container_->is_enabled();
  enabled_ = enabled;
  const bool now_enabled = enabled && container_->is_enabled();
  if (was_enabled != now_enabled) {
    on_enabled_changed(now_enabled);
    invalidate();
  }
  // Disabling the focused control moves the focus on from its place in the order.
  if (!enabled_ && container_->focused_control() == this) container_->focus_next(true);
}

bool Control::is_visible() const { return visible_ && container_->is_shown(); }
bool Control::is_enabled() const { return enabled_ && container_->is_enabled(); }

void Control::set_focus() {
  container_->set_focused_control(this);
  // The listener chain hears of the change here; moves made by focus_next do not raise this event.
  container_->on_focus_changed(this);
}

bool Control::is_focused() const { return container_->is_focused(this); }
bool Control::is_under_pointer() const { return container_->control_under_pointer() == this; }
bool Control::is_modifier_down(int modifier) const { return FormImpl::is_modifier_down(modifier); }

void Control::invalidate() {
  // Hidden controls are not invalidated; set_visible invalidates directly when hiding.
  if (is_visible()) invalidate_area(position_, size_);
}

void Control::invalidate_area(const liba::Point& position, const liba::Point& size) {
  // Empty or negative areas are skipped.
  if (size.x <= 0 || size.y <= 0) return;
  if (Form* form = container_->owner_form()) form->window().invalidate(position, size);
}

void Control::apply_rect() {
  // A copy: set_rect compares against the members it is given.
  const liba::Point position = position_;
  const liba::Point size = size_;
  set_rect(position, size);
}

void Control::start_timer(double seconds) {
  // Starting replaces any running timer, which is killed first.
  stop_timer();
  Form* form = container_->owner_form();
  // Without an owner form no timer starts and timer_id_ stays 0.
  if (!form) return;
  // A period below a millisecond would make a timer that never rests.
  double milliseconds = std::trunc(seconds * 1000.0);
  // The negated test also catches NaN; e.g. 0.0004 s truncates to 0 ms and becomes 1 ms, while 2.5
  // s gives 2500 ms.
  if (!(milliseconds >= 1.0)) milliseconds = 1.0;
  // Clamped to the int range before the cast to unsigned.
  if (milliseconds > 0x7FFFFFFF) milliseconds = 0x7FFFFFFF;
  // A fresh id for every start, so a tick still queued under the old id no longer matches
  // timer_id_.
  timer_id_ = FormImpl::next_timer_id();
  form->window().start_timer(timer_id_, static_cast<unsigned>(milliseconds));
}

void Control::stop_timer() {
  if (timer_id_ == 0) return;
  if (Form* form = container_->owner_form()) form->window().kill_timer(timer_id_);
  // Cleared even when there is no form, so the control counts as having no timer.
  timer_id_ = 0;
}

std::u16string Control::translate(std::u16string_view key) const { return get_properties().translate_key(key); }

// The key-only overload above passes no default text to the lookup.
std::u16string Control::translate(std::u16string_view key, std::u16string_view default_text) const {
  return get_properties().translate(key, default_text);
}

void Control::set_design_rect(const liba::Point& position, const liba::Point& size) {
  design_position_ = position;
  design_size_ = size;
  // Lays the control out at once in the container's current area with the new design rect.
  container_->layout_control(*this);
}

void Control::set_anchors(AnchorMode x, AnchorMode y) {
  anchor_x_ = x;
  anchor_y_ = y;
  // Relaid at once so the new anchors take effect without waiting for the container's next
  // set_rect.
  container_->layout_control(*this);
}

}  // namespace skinner
