// A control that holds a container of its own, built from the skin form its
// "FormTemplate" names: the inner container takes the panel's rectangle as its area, is
// shown while the panel is visible and active while the panel has the focus, and gets the
// panel's frame time, pen, characters and keys. Its events rise through the panel, so a
// click inside reaches the panel's form with the inner control as sender.
#pragma once

#include <memory>
#include <string_view>

#include "clock_ui/Container.h"
#include "clock_ui/Control.h"
#include "clock_ui/Picture565.h"

namespace skinner {

class ControlPanel : public Control {
 public:
  ControlPanel(Container& container, std::u16string_view name, Mode kind);
  ~ControlPanel() override;

  Container& inner() { return *inner_; }
  const Container& inner() const { return *inner_; }
  // The template form's "Background", else the panel's own (empty by default).
  const Picture565Handle& background() const { return background_; }

  void on_focus_gained() override;
  void on_focus_lost() override;
  void on_visibility_changed(bool visible) override;
  void on_enabled_changed(bool enabled) override;
  void update(double dt) override;
  void draw(RenderSurface& target, POINT position) override;
  void on_pen_leave(const PenEvent& event) override;
  void on_pen_move(const PenEvent& event) override;
  void on_pen_down(const PenEvent& event) override;
  void on_pen_up(const PenEvent& event) override;
  void on_pen_other(const PenEvent& event) override;
  bool on_char(std::u16string_view text) override;
  bool on_key_down(int engine_key) override;
  bool on_key_up(int engine_key) override;
  void on_rect_changed() override;
  // Rereads the template's name, reloads the inner container from it and rereads the
  // background.
  void load() override;
  Container* get_child_container() override;

 private:
  void read_background();

  std::unique_ptr<Container> inner_;
  Picture565Handle background_;
};

}  // namespace skinner
