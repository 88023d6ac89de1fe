// The base of every visible element of a skinned form: a rectangle inside a container whose
// look and placement come from the skin. It reads its common properties, keeps its
// visibility, enabling, focus wish, z-order and tab order, runs timers through the form
// window, and passes every event on to its container.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/Point.h"
#include "skin/Canvas.h"
#include "skin/Cursor.h"
#include "skin/Font.h"
#include "skin/Listener.h"
#include "skin/Picture.h"
#include "skin/core/Layout.h"
#include "skin/core/SkinBlock.h"

namespace skinner {

class Container;
class Form;
class Properties;

// A button's "Action": which part of a window frame it stands for; it chooses the button's
// platform part.
enum class HitZone : int {
  NOTHING = 0,
  CAPTION = 1,
  BORDER_LEFT = 2,
  BORDER_RIGHT = 3,
  BORDER_BOTTOM = 4,
  BORDER_TOP = 5,
  CORNER_BOTTOM_LEFT = 6,
  CORNER_BOTTOM_RIGHT = 7,
  CORNER_TOP_LEFT = 8,
  CORNER_TOP_RIGHT = 9,
  BUTTON_CLOSE = 10,
  BUTTON_MINIMIZE = 11,
  BUTTON_MAXIMIZE = 12,
  BUTTON_SYSMENU = 13,
  BUTTON_OK = 14,
  BUTTON_CANCEL = 15,
  BUTTON_YES = 16,
  BUTTON_NO_MENU = 17,
};

std::span<const NamedValue> hit_zone_names();              // NOTHING .. BUTTON_NO_MENU

// Engine key codes (what on_key_down/on_key_up receive; the form window translates the
// platform's virtual keys). Letters 'A'..'Z' are 20..45, digits '0'..'9' are 46..55.
namespace key {
enum : int {
  NONE = 0,
  SHIFT = 1,
  CONTROL = 2,
  ALT = 3,
  LEFT = 4,
  RIGHT = 5,
  UP = 6,
  DOWN = 7,
  ESCAPE = 8,  // the Back key
  ACTION = 9,  // Enter
  SPACE = 10,
  BACKSPACE = 11,
  DELETE_KEY = 12,
  INSERT = 13,
  HOME = 14,
  END = 15,
  PAGE_DOWN = 16,
  PAGE_UP = 17,
  TAB = 18,
  APPS = 19,
  LETTER_A = 20,
  DIGIT_0 = 46,
  CALL = 58,
  CALL_END = 59,
};
}

class Control : public Listener {
 public:
  // Mode kind keeps the name as the kind, any other mode as the id. Reads the common
  // properties (not in mode code), then registers with the container, which lays the
  // control out at once. A derived class reads its own properties in its constructor.
  Control(Container& container, std::u16string_view name, Mode mode);
  // Unregisters (which also stops the timer).
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // ---- Events: passed on to the container with the same sender ----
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
  bool on_menu_fill(Control* sender, MenuItemRecord& record) override;
  bool on_notify_23(Control* sender, std::intptr_t value) override;
  // Not passed on; panels answer it.
  bool on_focus_changed(Control* sender) override;

  // ---- Operations derived controls refine ----
  // Stores the z-order; the container re-sorts its children.
  virtual void set_z_order(int z_order);
  // When the control no longer wants the focus but holds it, the container moves it on.
  virtual void set_want_focus(bool want);
  virtual bool wants_focus() const;
  // Whether a native child window of the control holds the keyboard focus.
  virtual bool has_native_focus();
  virtual void on_focus_gained();  // repaint
  virtual void on_focus_lost();    // repaint
  // Called with the control's new effective visibility.
  virtual void set_active(bool active);
  virtual void set_gestures(bool gestures);
  // Whether a press-and-hold at the point is offered to tap-and-hold recognition.
  virtual bool has_gestures(const liba::Point& point);
  // Called with the new effective enabled state.
  virtual void on_enabled_changed(bool enabled);
  // Draws the focus picture over the rectangle while the control has the focus; returns
  // whether it drew. `position` and `size` are the area being repainted (the canvas is
  // clipped to it).
  virtual bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size);
  virtual const Cursor& get_cursor() const;
  // The rectangle, signed compares.
  virtual bool hit_test(const liba::Point& point);
  virtual void on_pointer_enter(const liba::Point& point);
  virtual void on_pointer_move(const liba::Point& point);
  virtual void on_pointer_leave(const liba::Point& point);
  // The first pen button; flag 1 is a double tap.
  virtual void on_pointer_down(const liba::Point& point, int flag);
  virtual void on_pointer_up(const liba::Point& point, int flag);
  // Tap-and-hold.
  virtual void on_context_down(const liba::Point& point, int flag);
  virtual void on_context_up(const liba::Point& point, int flag);
  // The second pointer button.
  virtual void on_second_down(const liba::Point& point, int flag);
  virtual void on_second_up(const liba::Point& point, int flag);
  virtual void on_pointer_other(const liba::Point& point, std::intptr_t word);
  // Each returns whether the control handled it. Keys are engine key codes.
  virtual bool on_char(std::u16string_view text);
  virtual bool on_key_down(int key);
  virtual bool on_key_up(int key);
  virtual void on_timer();
  // Runs on_timer when the id is this control's running timer.
  virtual void dispatch_timer(unsigned id);
  // Nothing when unchanged; otherwise the old and the new rectangle are repainted.
  virtual void set_rect(const liba::Point& position, const liba::Point& size);
  // The size the control asks its container for: its design size; frames and panels
  // answer the size their content needs.
  virtual liba::Point get_design_size();
  // Rereads the common properties from the skin (nothing in mode code).
  virtual void load();
  // A panel's inner container; null for other controls.
  virtual Container* get_child_container();

  // ---- Where the control lives ----
  Container& container() const { return *container_; }
  Form& get_form() const;
  Properties& get_properties() const;
  Mode mode() const { return mode_; }
  const std::u16string& id() const { return id_; }
  const std::u16string& kind() const { return kind_; }

  // ---- Typed properties at (form, id) in modes named and code, ("", kind) in mode kind ----
  Color get_color_property(std::u16string_view key, const Color& default_value) const;
  // Translated through the language table.
  std::u16string get_string_property(std::u16string_view key, std::u16string_view default_value) const;
  // Times the skin scale.
  std::int32_t get_scaled_int_property(std::u16string_view key, std::int32_t default_value) const;
  std::int32_t get_int_property(std::u16string_view key, std::int32_t default_value) const;
  liba::Point get_point_property(std::u16string_view key, const liba::Point& default_value) const;
  Cursor get_cursor_property(std::u16string_view key, const Cursor& default_value) const;
  Picture get_picture_property(std::u16string_view key, const Picture& default_value) const;
  Font get_font_property(std::u16string_view key, const Font& default_value) const;
  // Within its life the typed readers above find the control's record once rather than
  // once per read: a load reads dozens of properties in a row. Nests; finds nothing in mode
  // code, which reads no properties of its own.
  class RecordScope final {
   public:
    explicit RecordScope(const Control& control);
    ~RecordScope();
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

   private:
    const Control& control_;
    bool found_ = false;
  };
  // Reports a property the engine no longer takes ("Visible", "Enabled", "Gestures",
  // "WantFocus"): a log line and an "Unsupported" message box; loading goes on.
  void check_unsupported_int(std::u16string_view key) const;
  void check_unsupported_string(std::u16string_view key) const;

  // ---- State ----
  void set_visible(bool visible);
  void set_enabled(bool enabled);
  // Own flag and the container's shown / enabled flag.
  bool is_visible() const;
  bool is_enabled() const;
  bool own_visible() const { return visible_; }
  bool own_enabled() const { return enabled_; }
  bool own_want_focus() const { return want_focus_; }
  bool gestures() const { return gestures_; }
  void set_focus();
  bool is_focused() const;
  bool is_under_pointer() const;
  // 1 Shift, 2 Control, 3 Alt.
  bool is_modifier_down(int modifier) const;
  int z_order() const { return z_order_; }
  int tab_order() const { return tab_order_; }
  AnchorMode anchor_x() const { return anchor_x_; }
  AnchorMode anchor_y() const { return anchor_y_; }
  const liba::Point& position() const { return position_; }
  const liba::Point& size() const { return size_; }
  const liba::Point& design_position() const { return design_position_; }
  const liba::Point& design_size() const { return design_size_; }
  const Picture& focus_picture() const { return focus_picture_; }

  // Adds the rectangle to the form window's dirty rectangle while the control is shown.
  void invalidate();
  void repaint() { invalidate(); }
  // set_rect with the current rectangle, so that a derived class lays out its inside again.
  void apply_rect();

  // Stops a running timer and starts one with the period (at least 1 ms); ids come from one
  // program-wide counter and are never reused.
  void start_timer(double seconds);
  void stop_timer();
  unsigned timer_id() const { return timer_id_; }

  std::u16string translate(std::u16string_view key) const;
  std::u16string translate(std::u16string_view key, std::u16string_view default_text) const;

 protected:
  // For code-made controls and derived classes that place themselves.
  void set_design_rect(const liba::Point& position, const liba::Point& size);
  void set_anchors(AnchorMode x, AnchorMode y);
  void set_tab_order(int tab_order) { tab_order_ = tab_order; }
  void set_cursor(const Cursor& cursor) { cursor_ = cursor; }
  void set_focus_picture(const Picture& picture) { focus_picture_ = picture; }
  // Adds a rectangle to the form window's dirty rectangle whatever the control's visibility
  // (a control that just became hidden must have its old pixels repainted).
  void invalidate_area(const liba::Point& position, const liba::Point& size);

 private:
  // Hiding a container must repaint its controls' old pixels.
  friend class Container;

  // The form and record the typed readers address.
  std::u16string_view property_form() const;
  std::u16string_view property_record() const;
  // The record the typed readers read: the one a RecordScope found, else searched now.
  RecordRef record() const;
  void report_unsupported(std::u16string_view key, std::u16string_view kind_word) const;

  Mode mode_;
  Container* container_;
  std::u16string id_;
  std::u16string kind_;
  Cursor cursor_;
  int z_order_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool want_focus_ = true;
  AnchorMode anchor_x_ = AnchorMode::MIN_SIDE;
  AnchorMode anchor_y_ = AnchorMode::MIN_SIDE;
  liba::Point position_;
  liba::Point size_;
  liba::Point design_position_;
  liba::Point design_size_;
  Picture focus_picture_;
  unsigned timer_id_ = 0;
  int tab_order_ = 0;
  bool gestures_ = false;
  // Set while a RecordScope lives.
  mutable bool record_found_ = false;
  mutable RecordRef found_record_;
};

}  // namespace skinner
