// The controls of one form or of one panel's inside: kept in z-order, laid out by their
// anchors whenever the area changes, painted in z-order, given the pen (with capture) and the
// keys (the focused control first, then focus traversal), and every event passed on to the
// listener. The container never deletes the controls registered with it (their owner does),
// except the automatic controls it makes itself from the skin.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Point.h"
#include "skin/Canvas.h"
#include "skin/Control.h"
#include "skin/Listener.h"
#include "skin/Picture.h"

namespace skinner {

class Form;
class Properties;

class Container : public Listener {
 public:
  // Mode kind keeps the name as the kind, any other mode as the form name. Reads the design
  // size ("Size"; on a Smartphone "SizeNoButtons" with "Size" as its default) unless in mode
  // code or without a form name; the current size starts equal to it. Automatic controls are
  // made by create_additional_controls, once the owner is complete.
  Container(Form* owner_form, Properties& properties, std::u16string_view name, Mode mode, Listener* listener);
  ~Container() override;
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // ---- Events: passed on to the listener (none, or the container itself: not handled) ----
  bool on_click_broadcast(Control* sender, const liba::Point& point) override;
  bool on_notify_2(Control* sender, std::intptr_t value) override;
  bool on_notify_4(Control* sender, std::intptr_t value) override;
  bool on_notify_9(Control* sender, std::intptr_t value) override;
  bool on_notify_11(Control* sender, std::intptr_t value) override;
  bool on_notify_12(Control* sender) override;
  bool on_command(const std::u16string& command) override;
  bool on_track(Control* sender, std::intptr_t first, std::intptr_t second) override;
  bool on_value_changed(Control* sender, std::intptr_t value) override;
  bool on_text_changed(Control* sender, std::intptr_t value) override;
  bool on_notify_17(Control* sender, std::intptr_t value) override;
  bool on_notify_18(Control* sender, std::intptr_t value) override;
  bool on_item_activated(Control* sender) override;
  bool on_notify_20(Control* sender, std::intptr_t value) override;
  bool on_focus_changed(Control* sender) override;
  bool on_menu_fill(Control* sender, MenuItemRecord& record) override;
  bool on_notify_23(Control* sender, std::intptr_t value) override;

  // ---- Operations ----
  // Nothing when already focused; an active container tells the old control it lost the
  // focus and the new one it gained it.
  virtual void set_focused_control(Control* control);
  // Active and the control is the focused one.
  virtual bool is_focused(const Control* control) const;
  // Activating places the focus (the first focusable control when none) and tells the
  // focused control once; deactivating tells it it lost the focus (it stays recorded).
  virtual void show(bool active);
  // Stores the area and lays out every child by its anchors.
  virtual void set_rect(const liba::Point& origin, const liba::Point& size);
  // Makes the automatic controls again, rereads the design size and every child.
  virtual void load();
  virtual void on_pointer_move(const liba::Point& point);
  virtual void on_pointer_leave();
  // Buttons: 0 the first pen button (pointer), 1 the second, 2 tap-and-hold (context).
  virtual void on_pointer_down(const liba::Point& point, int flag);
  virtual void on_pointer_up(const liba::Point& point, int flag);
  virtual void on_context_down(const liba::Point& point, int flag);
  virtual void on_context_up(const liba::Point& point, int flag);
  virtual void on_second_down(const liba::Point& point, int flag);
  virtual void on_second_up(const liba::Point& point, int flag);
  virtual void on_pointer_other(const liba::Point& point, std::intptr_t word);
  virtual bool on_char(std::u16string_view text);
  // The focused control first; then Tab / Shift+Tab, Down and Up move the focus.
  virtual bool on_key_down(int key);
  virtual bool on_key_up(int key);
  // Every child gets dispatch_timer.
  virtual void on_timer(unsigned id);

  // ---- Children ----
  // A non-empty id that is already registered is fatal. The control goes after every child
  // of lower or equal z-order and is laid out at once.
  void register_control(Control& control);
  // Clears the focus, capture and pointer state that name the control and stops its timer.
  void unregister_control(Control& control);
  Control* find_control(std::u16string_view id) const;
  void sort_by_z_order();
  // 1 when the focus moved within the order; 0 when it wrapped around or nothing can take it.
  int focus_next(bool forward);
  // Lays one control out by its anchors in the current area.
  void layout_control(Control& control);
  // The topmost effectively visible child whose hit_test is true.
  Control* hit_control(const liba::Point& point) const;
  const std::vector<Control*>& children() const { return children_; }
  // Made from the skin's automatic-control list through the control factory (mode named,
  // no focus wish), owned; unknown kinds are skipped.
  void create_additional_controls();

  // ---- State ----
  void set_enabled(bool enabled);
  void set_shown(bool shown);
  bool is_enabled() const { return enabled_; }
  bool is_shown() const { return shown_; }
  bool is_active() const { return active_; }
  Control* focused_control() const { return focused_; }
  Control* control_under_pointer() const { return under_pointer_; }
  Control* captured_control() const { return captured_; }
  const liba::Point& origin() const { return origin_; }
  const liba::Point& get_size() const { return size_; }
  const liba::Point& design_size() const { return design_size_; }
  // The design size, grown by children anchored BOTH_SIDE that need more.
  liba::Point get_needed_size();
  // Paints, in z-order, every effectively visible child that overlaps the rectangle.
  void paint(Canvas& canvas, const liba::Point& position, const liba::Point& size);
  // Stores the area without laying the children out (scrolling views move their inside).
  void set_rect_without_layout(const liba::Point& origin, const liba::Point& size);

  // ---- Where the container lives ----
  Mode mode() const { return mode_; }
  const std::u16string& form_name() const { return form_name_; }
  const std::u16string& kind() const { return kind_; }
  void set_form_name(std::u16string_view form_name);
  Form* owner_form() const { return owner_form_; }
  Properties& properties() const { return *properties_; }
  Listener* listener() const { return listener_; }

  // Form-level properties of the container's form (form name, empty control).
  std::int32_t get_form_int_property(std::u16string_view key, std::int32_t default_value) const;
  liba::Point get_form_point_property(std::u16string_view key, const liba::Point& default_value) const;
  Picture get_form_picture_property(std::u16string_view key, const Picture& default_value) const;

 protected:
  // Forms finish their own construction before their owner-dependent parts exist.
  void set_owner_form(Form* form) { owner_form_ = form; }
  void set_listener(Listener* listener) { listener_ = listener; }
  void read_design_size();
  // For containers made by code, which read no design size from the skin.
  void set_design_size(const liba::Point& size) { design_size_ = size; }
  // The automatic controls, last made first; a form does this before its own members go.
  void destroy_additional_controls();

 private:
  void set_under_pointer(Control* control, const liba::Point& point);
  void press(int button, const liba::Point& point, int flag);
  void release(int button, const liba::Point& point, int flag);
  static void press_hook(Control& control, int button, const liba::Point& point, int flag);
  static void release_hook(Control& control, int button, const liba::Point& point, int flag);
  bool registered(const Control* control) const;
  // The listener events go to: none when it is this container itself.
  Listener* upward() const;

  Mode mode_;
  Properties* properties_;
  std::u16string form_name_;
  std::u16string kind_;
  liba::Point design_size_;
  liba::Point origin_;
  liba::Point size_;
  liba::Point last_pointer_;
  bool shown_ = true;
  bool enabled_ = true;
  Listener* listener_;
  Form* owner_form_;
  std::vector<Control*> children_;
  std::vector<std::unique_ptr<Control>> additional_;
  Control* focused_ = nullptr;
  bool active_ = false;
  Control* under_pointer_ = nullptr;
  Control* captured_ = nullptr;
  std::array<bool, 3> pressed_{};
};

}  // namespace skinner
