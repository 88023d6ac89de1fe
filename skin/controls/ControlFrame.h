// A text label on an optional background picture: insets, alignment, word wrap (with the
// two characters backslash and n as a line break inside the skin's text), automatic size
// and ellipsis. A frame never takes the focus.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/Control.h"

namespace skinner {

class ControlFrame : public Control {
 public:
  ControlFrame(Container& container, std::u16string_view name, Mode mode);
  ~ControlFrame() override;

  // ---- Control operations the frame refines ----
  bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
  // Breaks the lines again for the new width, even when the rectangle is unchanged.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  // The larger of the design size and the size the text needs (with AutoSize).
  liba::Point get_design_size() override;
  void load() override;

  // Breaks the text into lines and recomputes the needed size. An AutoSize frame does not
  // ask its container to lay out again: the new size counts at the next layout.
  using Control::on_text_changed;
  virtual void on_text_changed(const std::u16string& text);

  // Nothing when equal; otherwise the lines follow and the frame repaints.
  void set_text(std::u16string_view text);
  const std::u16string& text() const { return text_; }
  void set_picture(const Picture& picture);
  const Picture& picture() const { return background_; }
  void set_font(const Font& font);
  const Font& font() const { return font_; }
  // Nothing when equal; otherwise the frame repaints.
  void set_text_colour(const Color& colour);
  const Color& text_colour() const { return colour_; }
  const Color& disabled_colour() const { return disabled_colour_; }

  const std::vector<std::u16string>& lines() const { return lines_; }
  const liba::Point& needed_size() const { return needed_size_; }
  const liba::Point& border_min() const { return border_min_; }
  const liba::Point& border_max() const { return border_max_; }
  int horizontal_alignment() const { return h_alignment_; }
  int vertical_alignment() const { return v_alignment_; }
  bool wraps() const { return wrap_; }
  bool auto_sizes() const { return auto_size_; }
  bool shows_ellipsis() const { return ellipsis_; }
  // The box a single line is drawn in: the rectangle less the borders, vertically centred
  // on the whole frame when centred. Position, then size.
  std::pair<liba::Point, liba::Point> line_box() const;

 protected:
  // For frames made by code.
  void set_borders(const liba::Point& border_min, const liba::Point& border_max);
  void set_alignment(int horizontal, int vertical);
  void set_flags(bool wrap, bool auto_size, bool ellipsis);

 private:
  // The frame's own properties, after the control's.
  void load_frame();
  void break_lines(const std::u16string& text);
  void paint_one_line(const Canvas& canvas, const Color& colour);
  void paint_lines(Canvas& canvas, const Color& colour);

  liba::Point border_min_;
  liba::Point border_max_;
  Picture background_;
  Font font_;
  Color colour_;
  Color disabled_colour_;
  std::u16string text_;
  int h_alignment_ = horizontal::CENTER;
  int v_alignment_ = vertical::CENTER;
  liba::Point needed_size_;
  std::vector<std::u16string> lines_;
  // The height of each line, measured with the lines when there are several or AutoSize asks.
  std::vector<int> line_heights_;
  bool wrap_ = false;
  bool auto_size_ = false;
  bool ellipsis_ = false;
};

}  // namespace skinner
