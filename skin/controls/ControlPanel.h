// A control that holds its own container of child controls, laid out by their anchors
// inside the panel's rectangle, optionally taken from another form of the skin
// ("FormTemplate"). The panel is its inner container's listener, so the children's events
// travel on through the panel to the form.
#pragma once

#include <string_view>

#include "skin/Container.h"
#include "skin/Control.h"

namespace skinner {

class ControlPanel : public Control {
 public:
  // With a null store the inner container reads the outer container's.
  ControlPanel(Container& container, std::u16string_view name, Mode mode, Properties* properties = nullptr);
  ~ControlPanel() override;

  // ---- Events ----
  // A child was given the focus: the panel takes the focus of its own container.
  bool on_focus_changed(Control* sender) override;

  // ---- Control operations the panel passes inward ----
  bool has_native_focus() override;
  void on_focus_gained() override;
  void on_focus_lost() override;
  void set_active(bool active) override;
  bool has_gestures(const liba::Point& point) override;
  void on_enabled_changed(bool enabled) override;
  bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
  // A visible child, or the background where it is not transparent (everywhere when the
  // panel has no background: an empty background takes every tap in the rectangle).
  bool hit_test(const liba::Point& point) override;
  void on_pointer_move(const liba::Point& point) override;
  void on_pointer_leave(const liba::Point& point) override;
  void on_pointer_down(const liba::Point& point, int flag) override;
  void on_pointer_up(const liba::Point& point, int flag) override;
  void on_context_down(const liba::Point& point, int flag) override;
  void on_context_up(const liba::Point& point, int flag) override;
  void on_second_down(const liba::Point& point, int flag) override;
  void on_second_up(const liba::Point& point, int flag) override;
  void on_pointer_other(const liba::Point& point, std::intptr_t word) override;
  bool on_char(std::u16string_view text) override;
  bool on_key_down(int key) override;
  bool on_key_up(int key) override;
  void dispatch_timer(unsigned id) override;
  // Lays the children out again, even when the rectangle is unchanged.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  liba::Point get_design_size() override;
  void load() override;
  Container* get_child_container() override;

  Container& inner() { return inner_; }
  const Picture& background() const { return background_; }
  void set_background(const Picture& picture);
  // Moves the panel and its inner area without laying the children out (scrolling views
  // move their content themselves).
  void set_rect_without_layout(const liba::Point& position, const liba::Point& size);

 private:
  std::u16string read_form_template() const;
  void load_background();

  Container inner_;
  Picture background_;
};

}  // namespace skinner
