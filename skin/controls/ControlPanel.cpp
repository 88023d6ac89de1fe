/*
 * Wraps an inner Container built on the owner form, which reads either the given property store or
 * the outer container's, and passes painting, pointer, key, char, timer and focus calls into it.
 * The panel draws its own background over its whole rectangle before the children are painted. Hit
 * testing prefers any inner child over the background. Reloading reads the template form name
 * again, reloads the inner container and its background, and then lays the children out again.
 */
#include "skin/controls/ControlPanel.h"

namespace skinner {

// read_form_template runs in the initializer list once the Control base exists, because it reads
// that base's mode and properties.
ControlPanel::ControlPanel(Container& container, std::u16string_view name, Mode mode, Properties* properties)
    : Control(container, name, mode),
      inner_(container.owner_form(), properties ? *properties : container.properties(), read_form_template(),
             Mode::named, this) {
  load_background();
  inner_.set_rect(position(), size());
  inner_.create_additional_controls();
}

ControlPanel::~ControlPanel() = default;

std::u16string ControlPanel::read_form_template() const {
  if (mode() == Mode::code) return {};
  return get_string_property(u"FormTemplate", u"");
}

void ControlPanel::load_background() {
  if (mode() == Mode::code) return;
  background_ = get_picture_property(u"Background", Picture());
  // The template form's own background wins.
  if (!inner_.form_name().empty()) background_ = inner_.get_form_picture_property(u"Background", background_);
}

void ControlPanel::load() {
  Control::load();
  inner_.set_form_name(read_form_template());
  inner_.load();
  load_background();
  // The template may have changed the inner design size: the children follow at once.
  inner_.set_rect(position(), size());
}

void ControlPanel::set_background(const Picture& picture) {
  background_ = picture;
  invalidate();
}

// Whichever child took the focus, the panel claims focus in its own container and reports the
// event as handled.
bool ControlPanel::on_focus_changed(Control*) {
  set_focus();
  return true;
}

bool ControlPanel::has_native_focus() {
  // The panel has native focus only through its focused child; with no focused child the answer is
  // false.
  Control* focused = inner_.focused_control();
  return focused && focused->has_native_focus();
}

void ControlPanel::on_focus_gained() {
  invalidate();
  inner_.show(true);
}

void ControlPanel::on_focus_lost() {
  inner_.show(false);
  invalidate();
}

void ControlPanel::set_active(bool active) { inner_.set_shown(active); }

bool ControlPanel::has_gestures(const liba::Point& point) {
  Control* hit = inner_.hit_control(point);
  return hit && hit->has_gestures(point);
}

void ControlPanel::on_enabled_changed(bool enabled) { inner_.set_enabled(enabled); }

bool ControlPanel::paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  // The background covers the panel's own rectangle, not the passed area. The children are painted
  // next, and the Control base paints last.
  background_.draw(canvas, this->position(), this->size());
  inner_.paint(canvas, position, size);
  Control::paint(canvas, position, size);
  return true;
}

bool ControlPanel::hit_test(const liba::Point& point) {
  if (inner_.hit_control(point)) return true;
  // Outside the children, a point belongs to the panel only where the base hit test agrees and the
  // background is not transparent there.
  return Control::hit_test(point) && !background_.is_transparent_at(position(), size(), point);
}

void ControlPanel::on_pointer_move(const liba::Point& point) { inner_.on_pointer_move(point); }
void ControlPanel::on_pointer_leave(const liba::Point&) { inner_.on_pointer_leave(); }
void ControlPanel::on_pointer_down(const liba::Point& point, int flag) { inner_.on_pointer_down(point, flag); }
void ControlPanel::on_pointer_up(const liba::Point& point, int flag) { inner_.on_pointer_up(point, flag); }
void ControlPanel::on_context_down(const liba::Point& point, int flag) { inner_.on_context_down(point, flag); }
void ControlPanel::on_context_up(const liba::Point& point, int flag) { inner_.on_context_up(point, flag); }
void ControlPanel::on_second_down(const liba::Point& point, int flag) { inner_.on_second_down(point, flag); }
void ControlPanel::on_second_up(const liba::Point& point, int flag) { inner_.on_second_up(point, flag); }
void ControlPanel::on_pointer_other(const liba::Point& point, std::intptr_t word) {
  inner_.on_pointer_other(point, word);
}

bool ControlPanel::on_char(std::u16string_view text) { return inner_.on_char(text); }
bool ControlPanel::on_key_down(int key) { return inner_.on_key_down(key); }
bool ControlPanel::on_key_up(int key) { return inner_.on_key_up(key); }

// A timer reaches the Control base first and then the inner container.
void ControlPanel::dispatch_timer(unsigned id) {
  Control::dispatch_timer(id);
  inner_.on_timer(id);
}

void ControlPanel::set_rect(const liba::Point& position, const liba::Point& size) {
  Control::set_rect(position, size);
  inner_.set_rect(position, size);
}

void ControlPanel::set_rect_without_layout(const liba::Point& position, const liba::Point& size) {
  // Only the outer rectangle goes through Control::set_rect; the inner container gets its variant
  // that skips layout.
  Control::set_rect(position, size);
  inner_.set_rect_without_layout(position, size);
}

// The design size is point_max of the panel's own design size and the size its children need.
liba::Point ControlPanel::get_design_size() { return os::point_max(design_size(), inner_.get_needed_size()); }

// Lookups of the panel's child container reach the inner one.
Container* ControlPanel::get_child_container() { return &inner_; }

}  // namespace skinner
