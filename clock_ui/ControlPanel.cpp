/*
 * Makes a control that delegates to an inner container built from the skin form its "FormTemplate"
 * names, laid over the panel's rectangle. Every input, frame time and state change the panel hears
 * is passed on to the inner container, and drawing is left to it entirely. The background is read
 * after the inner container exists, because the template form's picture is looked up by the inner
 * container's form name.
 */
#include "clock_ui/ControlPanel.h"

#include "clock_ui/Properties.h"

namespace skinner {

ControlPanel::ControlPanel(Container& container, std::u16string_view name, Mode kind) : Control(container, name, kind) {
  // Built with this panel as its parent and the panel's own rectangle, then made to match the
  // panel's shown and enabled state.
  inner_ =
      std::make_unique<Container>(holder(), read_string(u"FormTemplate", u""), Mode::named, this, position(), size());
  inner_->set_shown(is_visible());
  inner_->set_enabled(is_enabled());
  read_background();
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::on_focus_gained() { inner_->set_active(true); }
void ControlPanel::on_focus_lost() { inner_->set_active(false); }
void ControlPanel::on_visibility_changed(bool visible) { inner_->set_shown(visible); }
void ControlPanel::on_enabled_changed(bool enabled) { inner_->set_enabled(enabled); }

void ControlPanel::update(double dt) {
  // The panel's own update runs before the inner container's.
  Control::update(dt);
  inner_->update(dt);
}

void ControlPanel::draw(RenderSurface& target, POINT position) { inner_->draw(target, position); }

void ControlPanel::on_pen_leave(const PenEvent& event) { inner_->on_pen_leave(event); }
void ControlPanel::on_pen_move(const PenEvent& event) { inner_->on_pen_move(event); }
void ControlPanel::on_pen_down(const PenEvent& event) { inner_->on_pen_down(event); }
void ControlPanel::on_pen_up(const PenEvent& event) { inner_->on_pen_up(event); }
void ControlPanel::on_pen_other(const PenEvent& event) { inner_->on_pen_other(event); }
bool ControlPanel::on_char(std::u16string_view text) { return inner_->on_char(text); }
bool ControlPanel::on_key_down(int engine_key) { return inner_->on_key_down(engine_key); }
bool ControlPanel::on_key_up(int engine_key) { return inner_->on_key_up(engine_key); }

// The base constructor lays the panel out before the inner container exists.
void ControlPanel::on_rect_changed() {
  if (inner_) inner_->set_rect(position(), size());
}

void ControlPanel::load() {
  Control::load();
  // The name is reread before reloading, so a changed "FormTemplate" loads the new form, and the
  // background read after it comes from that form.
  inner_->set_form_name(read_string(u"FormTemplate", u""));
  inner_->reload_skin();
  read_background();
}

Container* ControlPanel::get_child_container() { return inner_.get(); }

void ControlPanel::read_background() {
  background_ = read_picture(u"Background", {});
  const std::u16string& form = inner_->form_name();
  // The form's "Background" wins; the panel's own is the fallback when the form has none, and is
  // used alone when no form is named.
  if (!form.empty()) background_ = holder().get_form_picture(form, u"Background", background_);
}

}  // namespace skinner
