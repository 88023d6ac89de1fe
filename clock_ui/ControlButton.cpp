/*
 * Lays out and paints a push button's label and pictures, and tracks whether it is pressed.
 * load_button reads the six looks, the label format and the key hint from the skin. repaint picks
 * the current look and paints its picture and label into the button's own surface, then paint_hint
 * paints the hint surface. draw only blends those surfaces into the target, repainting first when
 * the look shown is out of date. The pen, the Enter key and the program's hold each set their own
 * flag through set_press; the button is pressed while any flag is set, and only releasing the pen
 * or the key clicks it.
 */
#include "clock_ui/ControlButton.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "clock_ui/Container.h"
#include "clock_ui/EngineKeys.h"
#include "clock_ui/ScreenMetrics.h"

namespace skinner {
namespace {

// The skin names each look is read under, indexed by Look, so their order must match the enum.
constexpr std::u16string_view kLookNames[ControlButton::LOOK_COUNT] = {
    u"Normal", u"NormalFocus", u"Pressed", u"Highlighted", u"HighlightedFocus", u"Disabled"};

// The look a state falls back to when the skin has none for it: the highlighted look with the
// focus falls back to the highlighted one, every other to the normal one, which the states
// before it have read already.
constexpr ControlButton::Look kLookDefaults[ControlButton::LOOK_COUNT] = {
    ControlButton::NORMAL, ControlButton::NORMAL,      ControlButton::NORMAL,
    ControlButton::NORMAL, ControlButton::HIGHLIGHTED, ControlButton::NORMAL};

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';

// Space and every control character below it count as blanks, so tabs and line feeds are break
// points too.
bool is_blank(char16_t c) { return c <= 32; }

// The length of a forced line break starting at `i`, 0 when there is none.
std::size_t forced_break(std::u16string_view text, std::size_t i) {
  // A line feed ends a line by itself; a carriage return before it is dropped by break_label, not
  // here.
  if (text[i] == kLineFeed) return 1;
  if (text.substr(i).starts_with(kLineBreakMarker)) return kLineBreakMarker.size();
  return 0;
}

// A picture counts only when it has pixels and its outer rectangle differs in x or y; two equal
// corners mean nothing is drawn.
bool has_picture(const Picture565Handle& handle) {
  return handle.picture && handle.picture->buffer() &&
         (handle.outer_top_left.x != handle.outer_bottom_right.x ||
          handle.outer_top_left.y != handle.outer_bottom_right.y);
}

// Paints every pixel with the colour key so that undrawn parts stay see-through; a surface with no
// buffer is left alone.
void fill_with_colour_key(RenderSurface& surface) {
  const display::Surface* pixels = surface.buffer();
  if (!pixels) return;
  for (int y = 0; y < pixels->height; ++y) std::fill_n(pixels->row(y), pixels->width, kColourKey);
}

// Without a font every text measures 0 by 0, so layout still works and each line gets a zero
// height.
MeasureText measure_with(const std::shared_ptr<FontRep>& font) {
  if (!font) return [](std::u16string_view) { return SIZE{0, 0}; };
  return [font](std::u16string_view text) { return font->measure(text); };
}

}  // namespace

// Equal only when the text, the cut flag and every field of the box match.
bool operator==(const LabelLine& a, const LabelLine& b) {
  const TextBox& x = a.box;
  const TextBox& y = b.box;
  return a.text == b.text && a.cut_at_end == b.cut_at_end && x.position.x == y.position.x &&
         x.position.y == y.position.y && x.size.cx == y.size.cx && x.size.cy == y.size.cy &&
         x.horizontal == y.horizontal && x.vertical == y.vertical;
}

// Example with one character per unit of width and width 5: "ab cd ef" stops at the blanks at 2
// and 5, each fitting, so last_blank becomes 5. At the end "ab cd ef" is too wide, so "ab cd" is
// emitted, start skips to 6, and "ef" ends the text: the result is {"ab cd", "ef"}.
std::vector<std::u16string> break_label(std::u16string_view text, bool wrap, int width, const MeasureText& measure) {
  if (!wrap) return {std::u16string(text)};
  std::vector<std::u16string> lines;
  const auto too_wide = [&](std::size_t from, std::size_t to) {
    return measure(text.substr(from, to - from)).cx > width;
  };
  std::size_t start = 0;
  // Where the current line may end for want of room: the first of its last run of blanks.
  std::size_t last_blank = std::u16string_view::npos;
  std::size_t i = 0;
  while (true) {
    const bool at_end = i == text.size();
    const std::size_t forced = at_end ? 0 : forced_break(text, i);
    // Steps over ordinary characters and over blanks that follow a blank, so the loop stops only
    // at the end, at a forced break, or at the first blank of a run.
    if (!at_end && !forced && (!is_blank(text[i]) || (i > start && is_blank(text[i - 1])))) {
      ++i;
      continue;
    }
    // Checked before the end and forced-break cases, so a line that is too wide is broken at its
    // last blank first and the same end or break is reached again on the rescan.
    if (last_blank != std::u16string_view::npos && too_wide(start, i)) {
      lines.emplace_back(text.substr(start, last_blank - start));
      // The blanks the line ended at do not start the next one; a line feed still counts.
      start = last_blank;
      while (start < text.size() && is_blank(text[start]) && text[start] != kLineFeed) ++start;
      last_blank = std::u16string_view::npos;
      i = start;
      continue;
    }
    if (at_end) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    if (forced) {
      std::size_t end = i;
      // A CR LF pair ends the line before the CR, but only when the CR lies inside the current
      // line.
      if (text[i] == kLineFeed && end > start && text[end - 1] == kCarriageReturn) --end;
      lines.emplace_back(text.substr(start, end - start));
      start = i + forced;
      last_blank = std::u16string_view::npos;
      i = start;
      continue;
    }
    // Without an earlier blank, too_wide is never checked, so a first word wider than the line is
    // kept whole.
    last_blank = i++;
  }
}

std::vector<LabelLine> lay_out_label(std::u16string_view text, SIZE size, const LabelFormat& format,
                                     const MeasureText& measure) {
  const int left = format.border_min.x;
  const int top = format.border_min.y;
  // The room between the margins; it can be zero or negative when the margins exceed the button.
  const int width = size.cx - format.border_min.x - format.border_max.x;
  const int bottom = size.cy - format.border_max.y;
  const std::vector<std::u16string> lines = break_label(text, format.wrap, width, measure);
  // A single line, wrapped or not, gets the whole box with the format's vertical alignment and is
  // cut with an ellipsis when the format asks.
  if (lines.size() == 1) {
    return {LabelLine{lines.front(), TextBox{{left, top}, {width, bottom - top}, format.horizontal, format.vertical},
                      format.ellipsis}};
  }

  std::vector<int> heights;
  int total = 0;
  for (const std::u16string& line : lines) {
    heights.push_back(measure(line).cy);
    total += heights.back();
  }
  int y = top;
  // Example: top 2, bottom 30 and three lines of 10 give (28 - 30) / 2 = -1, so y is max(2, 1) =
  // 2.
  if (format.vertical == VerticalAlignment::centre)
    y = std::max(top, top + (bottom - top - total) / 2);
  else if (format.vertical == VerticalAlignment::bottom)
    y = bottom - total;

  std::vector<LabelLine> placed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With the numbers above the third line would reach 32 past 30, so an ellipsis line is placed
    // at y 22 instead and nothing follows.
    if (y + heights[i] > bottom) {
      if (format.ellipsis) {
        const std::u16string ellipsis(1, FontRep::kEllipsis);
        const int height = measure(ellipsis).cy;
        placed.push_back(
            {ellipsis, TextBox{{left, y}, {width, height}, format.horizontal, VerticalAlignment::top}, false});
      }
      break;
    }
    placed.push_back(
        {lines[i], TextBox{{left, y}, {width, heights[i]}, format.horizontal, VerticalAlignment::top}, false});
    y += heights[i];
  }
  return placed;
}

// Reads the skin and paints at once, so the surfaces are ready before the first draw.
ControlButton::ControlButton(Container& container, std::u16string_view name, Mode kind)
    : Control(container, name, kind) {
  smartphone_ = is_smartphone();
  load_button();
  repaint();
}

ControlButton::~ControlButton() = default;

void ControlButton::load() {
  Control::load();
  // Rereads the skin after the base control has reloaded, then paints anew.
  smartphone_ = is_smartphone();
  load_button();
  repaint();
}

void ControlButton::load_button() {
  // A button made in code keeps the looks and format given by set_look and set_label_format.
  if (kind() == Mode::code) return;
  const liba::Point border_min = read_point(u"BorderMin", {0, 0});
  // The right and bottom margins default to the left and top ones.
  const liba::Point border_max = read_point(u"BorderMax", border_min);
  format_.border_min = {border_min.x, border_min.y};
  format_.border_max = {border_max.x, border_max.y};
  for (int index = 0; index < LOOK_COUNT; ++index) {
    // Each look falls back to one read earlier in this loop, as kLookDefaults points only
    // backwards; the normal look falls back to an empty one.
    const ButtonLook fallback = index == NORMAL ? ButtonLook{} : looks_[kLookDefaults[index]];
    ButtonLook& look = looks_[index];
    look.picture = read_picture(kLookNames[index], fallback.picture);
    look.font = read_font(kLookNames[index], fallback.font);
    look.colour = read_color(kLookNames[index], fallback.colour);
  }
  // The current text is the fallback, so a text set in code survives a skin without "Text".
  text_ = read_string(u"Text", text_);
  format_.horizontal = static_cast<HorizontalAlignment>(
      parse_named_value(horizontal_alignment_names(), read_string(u"HAlignment", u""), 1));
  format_.vertical =
      static_cast<VerticalAlignment>(parse_named_value(vertical_alignment_names(), read_string(u"VAlignment", u""), 1));
  format_.wrap = read_integer(u"Wrap", 0) != 0;
  // A button made in code keeps its ellipsis; the skin's buttons have one only when asked.
  format_.ellipsis = read_integer(u"Ellipsis", 0) != 0;
  hint_look_.picture = read_picture(u"Bind", {});
  hint_look_.font = read_font(u"Bind", nullptr);
  hint_look_.colour = read_color(u"Bind", {});
  const liba::Point hint_position = read_point(u"BindPosition", border_min);
  const Picture565Handle& hint_picture = hint_look_.picture;
  // Without a "BindSize" the hint is as big as its picture, so with neither the size is zero and
  // paint_hint makes no hint.
  const liba::Point hint_size =
      read_point(u"BindSize", {hint_picture.outer_bottom_right.x - hint_picture.outer_top_left.x,
                               hint_picture.outer_bottom_right.y - hint_picture.outer_top_left.y});
  hint_position_ = {hint_position.x, hint_position.y};
  hint_size_ = {hint_size.x, hint_size.y};
}

// Disabled wins over pressed, pressed over hot, and the focus only picks between the two variants
// of normal and highlighted.
ControlButton::Look ControlButton::current_look() const {
  if (!is_enabled()) return DISABLED;
  if (is_pressed()) return PRESSED;
  const bool focused = is_focused();
  if (is_hot()) return focused ? HIGHLIGHTED_FOCUS : HIGHLIGHTED;
  return focused ? NORMAL_FOCUS : NORMAL;
}

void ControlButton::set_look(Look which, const ButtonLook& look) {
  looks_[which] = look;
  repaint();
}

void ControlButton::set_label_format(const LabelFormat& format) {
  format_ = format;
  repaint();
}

void ControlButton::set_text(std::u16string text) {
  if (text == text_) return;
  text_ = std::move(text);
  repaint();
}

void ControlButton::repaint() {
  if (!is_visible()) return;
  const Look which = current_look();
  // Recorded before painting so draw can tell when the hot or focused state has moved on.
  painted_look_ = which;
  const ButtonLook& look = looks_[which];
  const liba::Point extent = size();
  // Remade at the button's present size on each repaint, so a new rectangle needs no other
  // handling.
  surface_.recreate(extent.x, extent.y);
  // The key first: a picture that does not cover the whole button leaves it see-through.
  fill_with_colour_key(surface_);
  if (has_picture(look.picture)) look.picture.draw(surface_, {0, 0}, {extent.x, extent.y});
  if (look.font) {
    for (const LabelLine& line : lay_out_label(text_, {extent.x, extent.y}, format_, measure_with(look.font))) {
      if (line.cut_at_end)
        look.font->draw_cut_at_end(surface_, look.colour, line.text, line.box);
      else
        look.font->draw(surface_, look.colour, line.text, line.box, DT_NOPREFIX);
    }
  }
  // Built after all painting, since it is made from the finished surface.
  plan_ = BlendPlan(surface_);
  paint_hint();
}

void ControlButton::paint_hint() {
  // Any of these leaves an empty hint surface and plan, which draw then skips.
  if (!smartphone_ || bound_key() == engine_keys::NONE || hint_size_.cx <= 0 || hint_size_.cy <= 0) {
    hint_surface_.recreate(0, 0);
    hint_plan_ = BlendPlan();
    return;
  }
  hint_surface_.recreate(hint_size_.cx, hint_size_.cy);
  fill_with_colour_key(hint_surface_);
  if (has_picture(hint_look_.picture)) hint_look_.picture.draw(hint_surface_, {0, 0}, hint_size_);
  const std::u16string_view hint = engine_key_hint(bound_key());
  // The picture alone is shown when there is no font or the key has no hint text.
  if (hint_look_.font && !hint.empty()) {
    const TextBox box{{0, 0}, hint_size_, HorizontalAlignment::centre, VerticalAlignment::centre};
    hint_look_.font->draw(hint_surface_, hint_look_.colour, hint, box, DT_NOPREFIX);
  }
  hint_plan_ = BlendPlan(hint_surface_);
}

void ControlButton::draw(RenderSurface& target, POINT position) {
  if (!is_visible()) return;
  // The hot and focused controls change without telling the button.
  if (current_look() != painted_look_) repaint();
  blend_to(target, position, surface_, plan_, kBlendQuarter);
  if (smartphone_ && hint_surface_.buffer())
    blend_to(target, {position.x + hint_position_.x, position.y + hint_position_.y}, hint_surface_, hint_plan_,
             kBlendHalf);
}

void ControlButton::on_visibility_changed(bool visible) {
  if (visible) {
    repaint();
    return;
  }
  surface_.recreate(0, 0);
  hint_surface_.recreate(0, 0);
  plan_ = BlendPlan();
  hint_plan_ = BlendPlan();
  // No look matches -1, so the next draw after showing repaints whatever the state.
  painted_look_ = -1;
}

void ControlButton::on_enabled_changed(bool) { repaint(); }

void ControlButton::on_rect_changed() { repaint(); }

void ControlButton::on_focus_lost() {
  // Releases a held Enter press, so a button that loses the focus mid-press does not stay pressed;
  // clearing the flag never clicks.
  set_press(pressed_by_key_, false);
  repaint();
}

bool ControlButton::set_press(bool& flag, bool value) {
  // Only a change of the combined state is reported: with pen and key both down, releasing the pen
  // raises nothing.
  const bool was_pressed = is_pressed();
  flag = value;
  if (is_pressed() != was_pressed) on_pressed_changed(is_pressed(), was_pressed);
  return was_pressed;
}

void ControlButton::set_held(bool held) {
  set_press(held_, held);
  repaint();
}

void ControlButton::on_pen_move(const PenEvent&) {}

void ControlButton::on_pen_down(const PenEvent& event) {
  if (event.button != 0) return;
  set_press(pressed_by_pen_, true);
  repaint();
}

void ControlButton::on_pen_up(const PenEvent& event) {
  if (event.button != 0) return;
  // Taken before the flag is cleared: a release clicks only when the pen alone held the button
  // down.
  const bool by_pen_alone = pressed_by_pen_ && !pressed_by_key_ && !held_;
  set_press(pressed_by_pen_, false);
  repaint();
  // The release must also land on the button, which must still be enabled and visible.
  if (by_pen_alone && hit_test({event.x, event.y}) && is_enabled() && is_visible()) click(event);
}

bool ControlButton::on_key_down(int engine_key) {
  if (engine_key != engine_keys::ENTER) return false;
  set_press(pressed_by_key_, true);
  repaint();
  // Enter is consumed even while disabled, though no click follows then.
  return true;
}

bool ControlButton::on_key_up(int engine_key) {
  if (engine_key != engine_keys::ENTER) return false;
  const bool was_pressed = set_press(pressed_by_key_, false);
  repaint();
  // Clicks only when releasing the key leaves the button unpressed, so a pen or a hold still
  // pressing it keeps it from clicking.
  if (was_pressed && !is_pressed() && is_enabled()) click_by_key();
  return true;
}

void ControlButton::click_by_key() {
  const liba::Point at = position();
  const liba::Point extent = size();
  // Example: position (10, 20) and size (31, 40) give a click at (25, 40), as 15.5 is cut to 15;
  // button 0 as for the pen.
  click({at.x + static_cast<int>(extent.x / 2.0), at.y + static_cast<int>(extent.y / 2.0), 0});
}

// The button itself is the sender.
void ControlButton::click(const PenEvent& event) { on_click_broadcast(this, {event.x, event.y}); }

void ControlButton::on_pressed_changed(bool, bool) { on_state_changed(this); }

}  // namespace skinner
