// A clock form, or the inside of a panel: the controls of one skin form, laid out in its
// area, given the pen (with capture), characters and keys, the focus moved among them in
// tab order, updated every frame and drawn in z-order into a target surface. Events rise
// to the owner.
//
// Lifetime: the container owns only its automatic controls; the controls a form makes are
// the form's members and unregister themselves when destroyed. A container destroyed while
// controls are still registered lets go of them (see Control). The holder must outlive
// every container made on it: each container reloads through the holder's reload hook.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Point.h"
#include "clock_ui/Control.h"
#include "clock_ui/Listener.h"
#include "clock_ui/Properties.h"
#include "clock_ui/RenderSurface.h"
#include "skin/core/Layout.h"
#include "win32/gdi.h"

namespace skinner {

class Container : public ForwardingListener {
 public:
  // Mode kind keeps the name as the kind name, any other mode as the form name. The area
  // is (origin, size); the design size is the form's "Size". Reads the form (not in mode
  // code, nor without a form name), makes the automatic controls and joins the holder's
  // reload hooks. Not shown, not active, enabled.
  Container(Properties& holder, std::u16string_view form_name, Mode kind, Listener* owner, liba::Point origin,
            liba::Point size);
  ~Container() override;
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;


  // Nothing when already focused; an active container tells the old control it lost the
  // focus and the new one it gained it.
  virtual void set_focused_control(Control* control);
  // Active and the control is the focused one.
  virtual bool is_focused(const Control* control) const;
  // Activation focuses the first control in tab order when none is, and tells the focused
  // control; deactivation tells it it lost the focus (it stays recorded).
  virtual void set_active(bool active);
  // Every child is told; disabling then ends the hot control and the pen capture (the
  // captured control gets a pen-up for every button, so a press ends without a click).
  virtual void set_enabled(bool enabled);
  // Every child is told its effective visibility.
  virtual void set_shown(bool shown);
  // Every child's animation step.
  virtual void update(double dt);
  // Milliseconds until what the container shows changes by itself, animations aside: 0 when
  // it is out of date now, none when only an event changes it. None here.
  virtual std::optional<DWORD> time_to_change() const;
  // Whether a child, or a child of a panel inside, is animated.
  bool is_animating() const;
  // Stores the area and lays out every child.
  virtual void set_rect(liba::Point origin, liba::Point size);
  // Makes the automatic controls again, rereads the form and lets every child reload.
  virtual void reload_skin();
  // The topmost visible child whose hit test takes the point.
  virtual Control* child_at(POINT point) const;
  virtual void on_pen_move(const PenEvent& event);
  // The captured control (a panel's inside first) gets a pen-up outside its rectangle for
  // every button still down, so that a press ends without a click; the capture ends.
  virtual void on_capture_lost();
  virtual void on_pen_down(const PenEvent& event);
  virtual void on_pen_up(const PenEvent& event);
  virtual void on_pen_other(const PenEvent& event);
  // To the focused control.
  virtual bool on_char(std::u16string_view text);
  // A visible, enabled, focusable child bound to the key gets Enter in its place; without
  // one the focused control gets the key. Key 0 is bound to nothing.
  virtual bool on_key_down(int engine_key);
  virtual bool on_key_up(int engine_key);

  // Every control's constructor calls it. A non-empty id already registered ends the
  // program. The control goes after the children of lower or equal z-order.
  void register_control(Control& control);
  // Every control's destructor calls it; the focused, hot and captured references to it
  // are cleared.
  void unregister_control(Control& control);
  // Moves a registered control to its place for its current z-order.
  void restack(Control& control);
  // Every visible child in z-order, at position + its position - the origin.
  void draw(RenderSurface& target, POINT position);
  // The next (or previous) visible, enabled, focusable control in tab order, wrapping;
  // the focus is cleared when there is none.
  void focus_next(bool forward);
  // The pen left the container (a panel that holds it was left): the hot control is told.
  void on_pen_leave(const PenEvent& event);
  // A control that can no longer take the pen stops being hot (pen-leave) and loses the
  // capture (a pen-up at the last pen position for every button down).
  void release_pen(Control& control);

  AnimationKind animation_kind() const { return animation_kind_; }
  bool is_shown() const { return shown_; }
  bool is_active() const { return active_; }
  bool is_enabled() const { return enabled_; }
  liba::Point origin() const { return origin_; }
  liba::Point size() const { return size_; }
  liba::Point design_size() const { return design_size_; }
  Mode kind() const { return kind_; }
  const std::u16string& form_name() const { return form_name_; }
  const std::u16string& kind_name() const { return kind_name_; }
  // Takes effect at the next reload_skin.
  void set_form_name(std::u16string_view form_name);
  Properties& holder() const { return *holder_; }
  const std::vector<Control*>& children() const { return children_; }
  const std::vector<std::unique_ptr<Control>>& auto_controls() const { return auto_controls_; }
  Control* focused_control() const { return focused_; }
  Control* hot_control() const { return hot_; }
  Control* captured_control() const { return captured_; }
  liba::Point last_pen() const { return last_pen_; }
  Listener* owner() const { return owner_; }
  void set_owner(Listener* owner) { owner_ = owner; }

 protected:
  // The owner, when there is one.
  Listener* forwarding_target() const override;
  // For containers made in code, which read no design size.
  void set_design_size(liba::Point size) { design_size_ = size; }

 private:
  // Reads "AnimationKind" and the design size from the form.
  void load();
  void make_auto_controls();
  void destroy_auto_controls();
  bool has_form_record() const;
  bool is_child(const Control* control) const;
  void set_hot(Control* control, const PenEvent& event);
  // Ends the capture: the captured control gets a pen-up at `where` for each button down.
  void release_capture(POINT where);
  // Runs `action` on each child registered now that is still registered when its turn
  // comes, since an event may make or destroy controls.
  template <class Action>
  void for_each_child(Action action);

  Mode kind_;
  Properties* holder_;
  std::u16string form_name_;
  std::u16string kind_name_;
  liba::Point design_size_;
  liba::Point origin_;
  liba::Point size_;
  liba::Point last_pen_;
  bool shown_ = false;
  bool enabled_ = true;
  Listener* owner_;
  std::vector<Control*> children_;
  std::vector<std::unique_ptr<Control>> auto_controls_;
  Control* focused_ = nullptr;
  bool active_ = false;
  Control* hot_ = nullptr;
  Control* captured_ = nullptr;
  std::array<bool, 3> pen_down_{};
  AnimationKind animation_kind_ = AnimationKind::NONE;
  Properties::HookId reload_hook_ = 0;
};

}  // namespace skinner
