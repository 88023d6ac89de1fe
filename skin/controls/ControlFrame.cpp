#include "skin/controls/ControlFrame.h"

#include <algorithm>
#include <optional>

#include "skin/controls/TextDrawing.h"

namespace skinner {
namespace {

// Where a line may end: after a blank or control character, or at a zero-width space.
bool is_break(char16_t c) { return c <= 32 || c == u'\u200B'; }
bool is_blank(char16_t c) { return c <= 32; }

// The length of the forced line break at `i`: a line feed, or the two characters backslash
// and n that skins write for one; 0 when there is none.
std::size_t forced_break(std::u16string_view text, std::size_t i) {
  if (text[i] == u'\n') return 1;
  if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') return 2;
  return 0;
}

std::u16string without_trailing_blanks(std::u16string_view line) {
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return std::u16string(line);
}

}  // namespace

ControlFrame::ControlFrame(Container& container, std::u16string_view name, Mode mode) : Control(container, name, mode) {
  set_want_focus(false);
  load_frame();
  on_text_changed(text_);
}

ControlFrame::~ControlFrame() = default;

void ControlFrame::load() {
  Control::load();
  load_frame();
  on_text_changed(text_);
}

void ControlFrame::load_frame() {
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  border_min_ = get_point_property(u"BorderMin", {0, 0});
  border_max_ = get_point_property(u"BorderMax", border_min_);
  h_alignment_ =
      parse_named_value(horizontal_alignment_names(), get_string_property(u"HAlignment", u""), horizontal::CENTER);
  v_alignment_ =
      parse_named_value(vertical_alignment_names(), get_string_property(u"VAlignment", u""), vertical::CENTER);
  background_ = get_picture_property(u"Normal", Picture());
  font_ = get_font_property(u"Normal", Font());
  colour_ = get_color_property(u"Normal", Color{});
  // A skin without a disabled colour keeps the text as it is.
  disabled_colour_ = get_color_property(u"Disabled", colour_);
  text_ = get_string_property(u"Text", text_);
  wrap_ = get_int_property(u"Wrap", 0) != 0;
  auto_size_ = get_int_property(u"AutoSize", 0) != 0;
  ellipsis_ = get_int_property(u"Ellipsis", 0) != 0;
}

void ControlFrame::set_text(std::u16string_view text) {
  if (text == text_) return;
  text_ = text;
  on_text_changed(text_);
  invalidate();
}

void ControlFrame::set_picture(const Picture& picture) {
  background_ = picture;
  invalidate();
}

void ControlFrame::set_font(const Font& font) {
  font_ = font;
  on_text_changed(text_);
  invalidate();
}

void ControlFrame::set_text_colour(const Color& colour) {
  if (colour == colour_) return;
  colour_ = colour;
  invalidate();
}

void ControlFrame::set_borders(const liba::Point& border_min, const liba::Point& border_max) {
  border_min_ = border_min;
  border_max_ = border_max;
  on_text_changed(text_);
  invalidate();
}

void ControlFrame::set_alignment(int horizontal, int vertical) {
  h_alignment_ = horizontal;
  v_alignment_ = vertical;
  invalidate();
}

void ControlFrame::set_flags(bool wrap, bool auto_size, bool ellipsis) {
  wrap_ = wrap;
  auto_size_ = auto_size;
  ellipsis_ = ellipsis;
  on_text_changed(text_);
  invalidate();
}

void ControlFrame::on_text_changed(const std::u16string& text) {
  break_lines(text);
  line_heights_.clear();
  needed_size_ = {border_min_.x + border_max_.x, border_min_.y + border_max_.y};
  // Only an AutoSize frame and one of several lines use the measurements: a single line is
  // drawn in its box whatever its size.
  if (!auto_size_ && lines_.size() <= 1) return;
  int widest = 0;
  int height = 0;
  for (const std::u16string& line : lines_) {
    // An empty line measures one line high, so blank lines take their room.
    const liba::Point measured = measure_text(font_, line);
    line_heights_.push_back(measured.y);
    widest = std::max(widest, measured.x);
    height += measured.y;
  }
  if (auto_size_) {
    needed_size_.x += widest;
    needed_size_.y += height;
  }
}

void ControlFrame::break_lines(const std::u16string& text) {
  lines_.clear();
  if (!wrap_) {
    // Drawn as one line; a line feed in it is measured as a break, though (AutoSize counts
    // it), while drawing shows it on the one line.
    lines_.push_back(text);
    return;
  }
  const std::u16string_view all(text);
  const int available = size().x - border_min_.x - border_max_.x;
  // Whether the characters from `from` to `to` would overflow as a line, which does not
  // show the blanks it ends with.
  auto too_wide = [&](std::size_t from, std::size_t to) {
    while (to > from && is_blank(all[to - 1])) --to;
    return to > from && measure_text(font_, all.substr(from, to - from)).x > available;
  };
  struct LineEnd {
    std::size_t end;   // of the line's characters
    std::size_t next;  // where the next line starts
    bool wrapped;      // ended at a break for want of room
    bool last;         // the text ended
  };
  // Every line consumes at least one character, so this ends even for a box narrower than
  // any word (a frame that is not laid out yet is 0 wide).
  auto line_end = [&](std::size_t start) -> LineEnd {
    std::optional<std::size_t> last_break;
    for (std::size_t i = start; i < all.size(); ++i) {
      if (const std::size_t length = forced_break(all, i)) {
        if (last_break && too_wide(start, i)) return {*last_break, *last_break, true, false};
        return {i, i + length, false, false};
      }
      if (!is_break(all[i])) continue;
      // A word wider than the box ends its own line.
      if (too_wide(start, i)) return {last_break.value_or(i + 1), last_break.value_or(i + 1), true, false};
      last_break = i + 1;
    }
    if (last_break && too_wide(start, all.size())) return {*last_break, *last_break, true, false};
    return {all.size(), all.size(), false, true};
  };
  for (std::size_t start = 0;;) {
    const LineEnd line = line_end(start);
    lines_.push_back(without_trailing_blanks(all.substr(start, line.end - start)));
    if (line.last) break;
    start = line.next;
    if (line.wrapped) {
      // The blanks a wrapped line ended at do not start the next one.
      while (start < all.size() && is_blank(all[start]) && all[start] != u'\n') ++start;
      if (start == all.size()) break;
    }
  }
}

void ControlFrame::set_rect(const liba::Point& position, const liba::Point& size) {
  Control::set_rect(position, size);
  on_text_changed(text_);
}

liba::Point ControlFrame::get_design_size() { return os::point_max(needed_size_, design_size()); }

bool ControlFrame::paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  background_.draw(canvas, this->position(), this->size());
  const Color& colour = is_enabled() ? colour_ : disabled_colour_;
  if (lines_.size() <= 1)
    paint_one_line(canvas, colour);
  else
    paint_lines(canvas, colour);
  Control::paint(canvas, position, size);
  return true;
}

std::pair<liba::Point, liba::Point> ControlFrame::line_box() const {
  liba::Point box_position{position().x + border_min_.x, position().y + border_min_.y};
  liba::Point box_size{size().x - border_min_.x - border_max_.x, size().y - border_min_.y - border_max_.y};
  if (v_alignment_ == vertical::CENTER) {
    // Centred on the whole frame, not only between unequal borders.
    const int grow = std::min(border_min_.y, border_max_.y);
    box_position.y -= grow;
    box_size.y += 2 * grow;
  }
  return {box_position, box_size};
}

void ControlFrame::paint_one_line(const Canvas& canvas, const Color& colour) {
  const auto [box_position, box_size] = line_box();
  const std::u16string_view line = lines_.empty() ? std::u16string_view() : std::u16string_view(lines_.front());
  if (ellipsis_)
    draw_text_ellipsis(canvas, font_, line, box_position, box_size, colour, h_alignment_, v_alignment_);
  else
    draw_text(canvas, font_, line, box_position, box_size, colour, h_alignment_, v_alignment_);
}

void ControlFrame::paint_lines(Canvas& canvas, const Color& colour) {
  canvas.push_clip(position(), size());
  int block = 0;
  for (int height : line_heights_) block += height;
  const int inner_height = size().y - border_min_.y - border_max_.y;
  int y = position().y + border_min_.y;
  if (v_alignment_ == vertical::CENTER)
    y += std::max(0, (inner_height - block) / 2);
  else if (v_alignment_ == vertical::BOTTOM)
    y = position().y + size().y - border_max_.y - block;

  // The lines that end inside the frame, and at least the first.
  const int bottom = position().y + size().y;
  std::size_t shown = 0;
  for (int line_bottom = y; shown < lines_.size(); ++shown) {
    line_bottom += line_heights_[shown];
    if (line_bottom > bottom) break;
  }
  const bool cut = shown < lines_.size();
  shown = std::max<std::size_t>(shown, 1);

  const int width = size().x - border_min_.x - border_max_.x;
  for (std::size_t i = 0; i < shown; ++i) {
    std::u16string line = lines_[i];
    // The ellipsis replaces the tail of the last line shown, where it can be seen.
    if (ellipsis_)
      line = cut && i + 1 == shown ? cut_with_ellipsis(font_, line, width) : fit_with_ellipsis(font_, line, width);
    draw_text(canvas, font_, line, {position().x + border_min_.x, y}, {width, line_heights_[i]}, colour, h_alignment_,
              vertical::TOP);
    y += line_heights_[i];
  }
  canvas.pop_clip();
}

}  // namespace skinner
