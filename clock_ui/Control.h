// The base of every element of a clock form: a rectangle in a container, placed by the
// anchor layout plus an animation offset, updated with the frame time and drawn into the
// container's target every frame. It reads its common properties from the skin, keeps its
// visibility, enabling, focus wish, z-order, tab order and bound key, and passes every
// event on to its container.
//
// Lifetime: a control registers with its container when made and unregisters when
// destroyed. A container that goes first lets go of the controls still registered; such a
// control may then only be destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/Point.h"
#include "clock_ui/FontRep.h"
#include "clock_ui/Listener.h"
#include "clock_ui/Picture565.h"
#include "clock_ui/RenderSurface.h"
#include "skin/core/Layout.h"
#include "skin/core/SkinFormat.h"
#include "win32/gdi.h"

namespace skinner {

class Container;
class Properties;

// How a control comes and goes ("AnimationKind"); also a container's transition.
enum class AnimationKind : int { NONE = 0, LEFT, RIGHT, TOP, BOTTOM, SCALE, FLIP };
std::span<const NamedValue> animation_names();  // NONE .. FLIP

class Control : public ForwardingListener {
 public:
  // Mode kind keeps the name as the kind name, any other mode as the id. Reads the common
  // properties (not in mode code), registers with the container and lays out.
  Control(Container& container, std::u16string_view name, Mode kind);
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Events are passed on to the container with the same sender, but for the focus change.
  bool on_focus_changed(Control* sender) override;

  // Stores the z-order; the container re-sorts its children.
  virtual void set_z_order(int z_order);
  // A control that holds the focus and can no longer take it passes it on.
  virtual void set_focusable(bool focusable);
  virtual bool is_focusable() const;
  virtual void on_focus_gained();
  virtual void on_focus_lost();
  // Called with the new effective visibility.
  virtual void on_visibility_changed(bool visible);
  // A value a derived control may publish; 0 here.
  virtual std::int32_t extra_value() const;
  // Called with the new effective enabled state.
  virtual void on_enabled_changed(bool enabled);
  // The animation step; a control that overrides it calls it.
  virtual void update(double dt);
  // Nothing here.
  virtual void draw(RenderSurface& target, POINT position);
  // The actual rectangle, left and top inclusive.
  virtual bool hit_test(POINT point) const;
  virtual void on_pen_enter(const PenEvent& event);
  virtual void on_pen_leave(const PenEvent& event);
  virtual void on_pen_move(const PenEvent& event);
  virtual void on_pen_down(const PenEvent& event);
  virtual void on_pen_up(const PenEvent& event);
  virtual void on_pen_other(const PenEvent& event);
  // Whether the control handled it; not here.
  virtual bool on_char(std::u16string_view text);
  virtual bool on_key_down(int engine_key);
  virtual bool on_key_up(int engine_key);
  // The actual rectangle moved or changed size.
  virtual void on_rect_changed();
  // The actual size.
  virtual liba::Point get_size() const;
  // Rereads the common properties (not in mode code), then lays out.
  virtual void load();
  // A panel's inner container; none here.
  virtual Container* get_child_container();

  // Draws the control at `position` of the target: while a SCALE animation runs its
  // snapshot shrinks towards the scale target, otherwise draw.
  void draw_animated(RenderSurface& target, POINT position);
  // The actual rectangle from the design one, the container's area and the animation offset.
  void layout();

  // Tells a change of the effective visibility. A control that became invisible lets go
  // of the pen and passes the focus on; a visible, enabled, focusable one takes the focus
  // when the container has none.
  void set_visible(bool visible);
  // Own flag and the container's shown flag.
  bool is_visible() const;
  bool own_visible() const { return visible_; }
  // Tells a change of the effective state. A control that became disabled lets go of the
  // pen and passes the focus on.
  void set_enabled(bool enabled);
  // Own flag and the container's enabled flag.
  bool is_enabled() const;
  bool own_enabled() const { return enabled_; }
  // Stores the design rectangle and lays out.
  void set_rect(liba::Point position, liba::Point size);
  // Asks the container for the focus, then tells it the focus changed.
  void set_focus();
  bool is_focused() const;
  // Under the pen.
  bool is_hot() const;

  // The actual rectangle.
  liba::Point position() const { return position_; }
  liba::Point size() const { return size_; }
  liba::Point design_position() const { return design_position_; }
  liba::Point design_size() const { return design_size_; }
  AnchorMode anchor_x() const { return anchor_x_; }
  AnchorMode anchor_y() const { return anchor_y_; }
  Mode kind() const { return kind_; }
  const std::u16string& id() const { return id_; }
  const std::u16string& kind_name() const { return kind_name_; }
  int z_order() const { return z_order_; }
  int tab_order() const { return tab_order_; }
  // The engine key that clicks the control; 0 for none.
  int bound_key() const { return bound_key_; }
  const Picture565Handle& focus_picture() const { return focus_picture_; }
  Container& container() const { return *container_; }
  Properties& holder() const;

  AnimationKind animation_kind() const { return animation_kind_; }
  void set_animation_kind(AnimationKind kind) { animation_kind_ = kind; }
  double progress() const { return progress_; }
  // +1 runs the progress towards 1 and hides the control at the end, -1 runs it towards 0;
  // 0 is still.
  int direction() const { return direction_; }
  // Sets direction and progress and lays out; a SCALE animation first takes a snapshot of
  // the control as it draws now.
  void start_animation(int direction, double progress);
  const RenderSurface& snapshot() const { return snapshot_; }
  // Where a SCALE animation shrinks to, in the target's coordinates.
  liba::Point scale_target() const { return scale_target_; }
  void set_scale_target(liba::Point target) { scale_target_ = target; }

 protected:
  Listener* forwarding_target() const override;
  // Properties at (container's form, id), or ("", kind name) in mode kind; the defaults in
  // mode code, which reads nothing from the skin.
  std::u16string read_string(std::u16string_view key, std::u16string_view default_value) const;
  std::int32_t read_integer(std::u16string_view key, std::int32_t default_value) const;
  liba::Point read_point(std::u16string_view key, const liba::Point& default_value) const;
  Picture565Handle read_picture(std::u16string_view key, const Picture565Handle& default_value) const;
  std::shared_ptr<FontRep> read_font(std::u16string_view key, const std::shared_ptr<FontRep>& default_value) const;
  Color read_color(std::u16string_view key, const Color& default_value) const;

  // For controls made in code and derived controls that place themselves.
  void set_anchors(AnchorMode x, AnchorMode y);
  void set_tab_order(int tab_order) { tab_order_ = tab_order; }
  void set_bound_key(int engine_key) { bound_key_ = engine_key; }
  void set_focus_picture(const Picture565Handle& picture) { focus_picture_ = picture; }

 private:
  friend class Container;

  std::u16string_view property_form() const;
  std::u16string_view property_record() const;

  Mode kind_;
  Container* container_;
  std::u16string id_;
  std::u16string kind_name_;
  int z_order_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool focusable_ = true;
  bool registered_ = false;
  AnchorMode anchor_x_ = AnchorMode::MIN_SIDE;
  AnchorMode anchor_y_ = AnchorMode::MIN_SIDE;
  liba::Point position_;
  liba::Point size_;
  liba::Point design_position_;
  liba::Point design_size_;
  AnimationKind animation_kind_ = AnimationKind::NONE;
  double progress_ = 0.0;
  int direction_ = 0;
  RenderSurface snapshot_;
  liba::Point scale_target_;
  Picture565Handle focus_picture_;
  int tab_order_ = 0;
  int bound_key_ = 0;
};

}  // namespace skinner
