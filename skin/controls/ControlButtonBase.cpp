/*
 * Implements the skinned push button. Properties are read into a six-entry look table plus text,
 * borders, alignments and an action. The platform part, which subclasses build, gates painting,
 * hit testing and focus. Pressing is tracked by three independent flags (pen, action key,
 * program), and is_pressed is their OR. Each handler compares the state before and after, so
 * on_pressed_changed and click fire only on a real transition. Missing looks fall back state by
 * state to NORMAL, and NORMAL falls back to an empty look.
 */
#include "skin/controls/ControlButtonBase.h"

#include "skin/Container.h"
#include "skin/controls/TextDrawing.h"

namespace skinner {
namespace {

// Indexed by StateLooks::Index, so the order must match the enum.
constexpr std::u16string_view kLookNames[StateLooks::COUNT] = {u"Normal",      u"NormalFocus",      u"Pressed",
                                                               u"Highlighted", u"HighlightedFocus", u"Disabled"};

// The state a missing look falls back to, within the same set.
constexpr StateLooks::Index kLookDefaults[StateLooks::COUNT] = {StateLooks::NORMAL,      StateLooks::NORMAL,
                                                                StateLooks::NORMAL,      StateLooks::NORMAL,
                                                                StateLooks::HIGHLIGHTED, StateLooks::NORMAL};

}  // namespace

void StateLooks::load(const Control& control, std::u16string_view prefix) {
  // "Normal" falls back to an empty look: no picture, the default font, colour 0.
  const StateLook empty{};
  // One buffer is reused across iterations; key views into it, so key is used up before the next
  // assign.
  std::u16string prefixed;
  for (int index = 0; index < COUNT; ++index) {
    std::u16string_view key = kLookNames[index];
    // With prefix "Checked", index 2 reads "CheckedPressed"; an empty prefix reads the bare names.
    if (!prefix.empty()) key = prefixed.assign(prefix).append(key);
    // Every fallback state comes before the states that fall back to it.
    const StateLook& fallback = index == NORMAL ? empty : looks[kLookDefaults[index]];
    StateLook& look = looks[index];
    // Each property defaults to the fallback's value. A missing HIGHLIGHTED_FOCUS therefore copies
    // HIGHLIGHTED, which was loaded earlier and may itself have copied NORMAL.
    look.picture = control.get_picture_property(key, fallback.picture);
    look.font = control.get_font_property(key, fallback.font);
    look.colour = control.get_color_property(key, fallback.colour);
  }
}

ControlButtonBase::ControlButtonBase(Container& container, std::u16string_view name, Mode mode)
    : Control(container, name, mode) {
  // Runs in the base constructor, before any subclass exists, so building the part is left to each
  // subclass's constructor.
  load_button();
}

ControlButtonBase::~ControlButtonBase() {
  // The part may still talk to its button while it goes (a soft-key entry leaves the form).
  part_.reset();
}

void ControlButtonBase::load() {
  // Common properties come first, then the button's, then a fresh part, so the part sees the new
  // Action.
  Control::load();
  load_button();
  rebuild_platform_part();
}

void ControlButtonBase::load_button() {
  // In code mode the skin is not read, and the fields keep what the program set.
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  border_min_ = get_point_property(u"BorderMin", {0, 0});
  border_max_ = get_point_property(u"BorderMax", {0, 0});
  looks_.load(*this, u"");
  text_ = get_string_property(u"Text", text_);
  h_alignment_ =
      parse_named_value(horizontal_alignment_names(), get_string_property(u"HAlignment", u""), horizontal::CENTER);
  v_alignment_ =
      parse_named_value(vertical_alignment_names(), get_string_property(u"VAlignment", u""), vertical::CENTER);
  // The current action_ is the default, as text_ is for Text above.
  action_ = static_cast<HitZone>(
      parse_named_value(hit_zone_names(), get_string_property(u"Action", u""), static_cast<int>(action_)));
}

// The bare base builds no part, so part_ stays null and paint, hit_test and wants_focus all answer
// false.
void ControlButtonBase::rebuild_platform_part() {}

void ControlButtonBase::set_platform_part(std::unique_ptr<ControlButtonImpl> part) {
  // Replacing the part, null included, always requests a repaint.
  part_ = std::move(part);
  invalidate();
}

// ---- Looks ----

const StateLooks& ControlButtonBase::get_state_looks() const { return looks_; }

const StateLook& ControlButtonBase::current_look() const {
  const StateLooks& set = get_state_looks();
  // Priority runs disabled, pressed, under the pointer, then focus. For example, an enabled,
  // unpressed, focused button under the pen shows HIGHLIGHTED_FOCUS.
  if (!is_enabled()) return set.looks[StateLooks::DISABLED];
  if (is_pressed()) return set.looks[StateLooks::PRESSED];
  const bool under_pointer = is_under_pointer();
  const bool focused = is_focused();
  if (under_pointer) return set.looks[focused ? StateLooks::HIGHLIGHTED_FOCUS : StateLooks::HIGHLIGHTED];
  return set.looks[focused ? StateLooks::NORMAL_FOCUS : StateLooks::NORMAL];
}

bool ControlButtonBase::paint(Canvas& canvas, const liba::Point&, const liba::Point&) {
  // The position and size arguments are ignored in favour of the control's own rectangle. False
  // means nothing was drawn.
  if (!part_ || !part_->shown()) return false;
  draw_look(canvas, current_look());
  return true;
}

void ControlButtonBase::draw_look(Canvas& canvas, const StateLook& look) {
  // The picture is drawn first, then the base control's painting, then the text on top.
  look.picture.draw(canvas, position(), size());
  Control::paint(canvas, position(), size());
  draw_text(canvas, look.font, text_, text_position(), text_size(), look.colour, h_alignment_, v_alignment_);
}

liba::Point ControlButtonBase::text_position() const {
  return {position().x + border_min_.x, position().y + border_min_.y};
}

liba::Point ControlButtonBase::text_size() const {
  // With size (100,40), BorderMin (4,2) and BorderMax (6,3), the text box is 90 by 35.
  return {size().x - border_min_.x - border_max_.x, size().y - border_min_.y - border_max_.y};
}

bool ControlButtonBase::hit_test(const liba::Point& point) {
  if (!part_ || !part_->shown() || !Control::hit_test(point)) return false;
  const Picture& picture = current_look().picture;
  // Inside the rectangle, an empty picture counts as a hit; otherwise transparent pixels of the
  // current look let the point through.
  if (picture.empty()) return true;
  return !picture.is_transparent_at(position(), size(), point);
}

// ---- Focus, visibility, enabling ----

bool ControlButtonBase::wants_focus() const { return own_want_focus() && part_ && part_->takes_focus(); }

void ControlButtonBase::on_focus_lost() {
  // The action key's press ends with the focus; the pen's and the program's stay.
  const bool was_pressed = is_pressed();
  pressed_by_key_ = false;
  // If the pen or the program still presses, the state stays pressed and nothing is raised.
  if (was_pressed != is_pressed()) on_pressed_changed();
  repaint();
}

void ControlButtonBase::set_active(bool active) {
  if (part_) part_->set_active(active);
}

void ControlButtonBase::on_enabled_changed(bool enabled) {
  if (part_) part_->on_enabled_changed(enabled);
}

// ---- Pressing and clicking ----

bool ControlButtonBase::is_pressed() const { return pressed_by_pen_ || pressed_by_key_ || pressed_by_program_; }

void ControlButtonBase::on_pointer_enter(const liba::Point&) { repaint(); }

void ControlButtonBase::on_pointer_leave(const liba::Point&) { repaint(); }

void ControlButtonBase::on_pointer_move(const liba::Point& point) {
  if (part_) part_->on_pointer_move(point);
}

void ControlButtonBase::on_pointer_down(const liba::Point& point, int flag) {
  const bool was_pressed = is_pressed();
  pressed_by_pen_ = true;
  if (!was_pressed) repaint();
  if (part_) part_->on_pointer_down(point, flag);
}

void ControlButtonBase::on_pointer_up(const liba::Point& point, int) {
  const bool was_pressed = is_pressed();
  pressed_by_pen_ = false;
  // True only when the pen was the last source holding the press.
  const bool released = was_pressed && !is_pressed();
  if (released) on_pressed_changed();
  if (part_) part_->on_pointer_up(point);
  repaint();
  // Lifting the pen off the button cancels the click.
  if (released && hit_test(point) && is_enabled()) on_click(point);
}

bool ControlButtonBase::on_key_down(int key) {
  // Any other key returns false, so it can be handled elsewhere.
  if (key != key::ACTION) return false;
  const bool was_pressed = is_pressed();
  pressed_by_key_ = true;
  if (!was_pressed) on_pressed_changed();
  repaint();
  return true;
}

bool ControlButtonBase::on_key_up(int key) {
  if (key != key::ACTION) return false;
  const bool was_pressed = is_pressed();
  pressed_by_key_ = false;
  const bool released = was_pressed && !is_pressed();
  if (released) on_pressed_changed();
  repaint();
  // The click comes only once the key was the last source holding the press.
  if (released) click();
  return true;
}

void ControlButtonBase::set_pressed(bool pressed) {
  const bool was_pressed = is_pressed();
  pressed_by_program_ = pressed;
  // A repeated value, or a change masked by the pen or key, returns here.
  if (was_pressed == is_pressed()) return;
  on_pressed_changed();
  repaint();
  // was_pressed here means the press just ended, so a program release clicks and a program press
  // never does.
  if (was_pressed) click();
}

void ControlButtonBase::click() {
  if (!is_enabled()) return;
  // A rectangle at (10,20) of size (30,11) clicks at (25,25), using integer division.
  on_click({position().x + size().x / 2, position().y + size().y / 2});
}

void ControlButtonBase::on_click(const liba::Point& point) {
  // The part is told before the form hears the broadcast.
  if (part_) part_->on_click();
  on_click_broadcast(this, point);
}

// Reports 1 while pressed and 0 otherwise.
void ControlButtonBase::on_pressed_changed() { on_value_changed(this, is_pressed() ? 1 : 0); }

bool ControlButtonBase::on_command(const std::u16string& command) {
  // A soft key or menu entry named like the button clicks it, shown or not.
  if (id().empty() || command != id()) return Control::on_command(command);
  click();
  return true;
}

void ControlButtonBase::set_text(std::u16string_view text) {
  // Equal text returns before the part or a repaint is touched.
  if (text == text_) return;
  text_ = text;
  if (part_) part_->set_text(text_);
  repaint();
}

}  // namespace skinner
