/*
 * Implements a single-line edit that either draws its own text, caret and selection or keeps a
 * native edit part in step with them. Text and selection live in text_, anchor_ and caret_.
 * Selection moves go through place_selection, which clamps them and passes them to the part; edits
 * end in text_edited, which raises the text-changed event and repaints. Typing and keys act only
 * while self_drawn, and the pen, the blink timer and a clipboard popup menu drive selection and
 * clipboard work. Painting measures prefix widths, keeps a horizontal scroll that holds the caret
 * inside the box, and draws the text in pieces split at the selection ends and the caret.
 * load_edit rereads the skin and rebuilds the native part, so a reload must run it again.
 */
#include "skin/controls/ControlEdit.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/Log.h"
#include "skin/Container.h"
#include "skin/Form.h"
#include "skin/controls/Clipboard.h"
#include "skin/controls/TextDrawing.h"
#include "skin/menu/MenuEntries.h"
#include "skin/menu/PopupMenu.h"
#include "win32/window.h"

namespace skinner {
namespace {

// Interval of the blink timer; each tick advances blink_counter_ in on_timer.
constexpr double kBlinkSeconds = 0.05;
// What a skin's "PasswordChar" reads as when the skin leaves it out.
constexpr std::u16string_view kNoPasswordChar = u"Azho";

// Key codes for C, V and X counted from LETTER_A; this relies on the letter codes being
// consecutive.
constexpr int kLetterC = key::LETTER_A + ('C' - 'A');
constexpr int kLetterV = key::LETTER_A + ('V' - 'A');
constexpr int kLetterX = key::LETTER_A + ('X' - 'A');

// The device's wide-character space class: the ASCII blanks and Unicode's separators.
bool is_space(char16_t c) {
  // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
  if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
  switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // The remaining range is the block of typographic spaces.
      return c >= 0x2000 && c <= 0x200A;
  }
}

enum class MenuChoice { CUT, COPY, PASTE, DELETE_SELECTION, SELECT_ALL };

struct MenuEntry {
  MenuChoice choice;
  std::u16string_view id;
  std::u16string_view key;
  std::u16string_view default_text;
};

// The id is matched against the menu's answer, and the key is translated with default_text as the
// fallback caption.
constexpr std::array<MenuEntry, 5> kMenuEntries = {{
    {MenuChoice::CUT, u"cut", u"menuCut", u"Cut"},
    {MenuChoice::COPY, u"copy", u"menuCopy", u"Copy"},
    {MenuChoice::PASTE, u"paste", u"menuPaste", u"Paste"},
    {MenuChoice::DELETE_SELECTION, u"delete", u"menuDelete", u"Delete"},
    {MenuChoice::SELECT_ALL, u"select_all", u"menuSelectAll", u"Select All"},
}};

}  // namespace

ControlEdit::ControlEdit(Container& container, std::u16string_view name, Mode mode) : Control(container, name, mode) {
  // Read before load_edit, so the part built there starts with this text.
  if (mode != Mode::code) text_ = get_string_property(u"Text", u"");
  load_edit();
  // Tap-and-hold opens the clipboard menu.
  set_gestures(true);
  // Only a self-drawn edit blinks its own caret; a native part draws its own.
  if (self_drawn()) start_timer(kBlinkSeconds);
}

ControlEdit::~ControlEdit() {
  // A native part leaves the windows before the control goes.
  part_.reset();
}

void ControlEdit::load() {
  Control::load();
  load_edit();
}

void ControlEdit::load_edit() {
  // The old part goes before any property is reread, so only one part exists at a time.
  part_.reset();
  if (mode() != Mode::code) {
    border_min_ = get_point_property(u"BorderMin", {0, 0});
    border_max_ = get_point_property(u"BorderMax", {0, 0});
    check_unsupported_string(u"InputMode");
    caret_width_ = 1;
    normal_ = get_picture_property(u"Normal", Picture());
    // Fallbacks chain: Highlighted and Disabled fall back to Normal, and the focused pictures
    // further down fall back to these, so the read order matters.
    highlighted_ = get_picture_property(u"Highlighted", normal_);
    disabled_ = get_picture_property(u"Disabled", normal_);
    selection_ = get_picture_property(u"Selection", Picture());
    highlighted_focused_ = get_picture_property(u"HighlightedFocused", highlighted_);
    normal_focused_ = get_picture_property(u"NormalFocused", normal_);
    normal_font_ = get_font_property(u"Normal", Font());
    disabled_font_ = get_font_property(u"Disabled", normal_font_);
    normal_colour_ = get_color_property(u"Normal", Color{});
    disabled_colour_ = get_color_property(u"Disabled", normal_colour_);
    selection_colour_ = get_color_property(u"Selection", normal_colour_);
    selection_focused_colour_ = get_color_property(u"SelectionFocused", selection_colour_);
    check_unsupported_int(u"Readonly");
    // Any PasswordChar the skin actually sets raises an unsupported notice; the sentinel default
    // tells an absent property from a set one.
    if (get_string_property(u"PasswordChar", kNoPasswordChar) != kNoPasswordChar)
      if (Form* form = container().owner_form()) form->window().queue_message_box(u"PasswordChar", u"Unsupported");
  }
  // The fonts may be new: measure again.
  measured_font_ = nullptr;
  // A null font handle and an empty string force layout_text to measure again on its next call.
  measured_text_.clear();
  widths_.clear();
  rebuild_platform_part();
}

void ControlEdit::rebuild_platform_part() {
  part_ = create_edit_impl(*this);
  part_->set_rect(position(), size());
  part_->set_input_mode(input_mode_);
  // The part is always writable here.
  part_->set_readonly(false);
  part_->set_text(text_);
  part_->set_visible(is_visible());
  invalidate();
}

// ---- Events ----

void ControlEdit::on_text_changed() { Control::on_text_changed(this, 0); }

// A pen release is reported as a click with this control as sender.
void ControlEdit::on_released(const liba::Point& point) { on_click_broadcast(this, point); }

// ---- Text and selection ----

void ControlEdit::set_text(std::u16string_view text) {
  // Setting the same text raises no event and moves nothing.
  if (text == text_) return;
  const int old_length = static_cast<int>(text_.size());
  text_ = text;
  if (part_) part_->set_text(text_);
  const int length = static_cast<int>(text_.size());
  // A selection end that sat at the old end follows the new end: text "abc" with the caret at 3
  // set to "abcdef" puts the caret at 6; a caret at 1 stays at 1, and larger ones are clamped.
  place_selection(anchor_ == old_length ? length : anchor_, caret_ == old_length ? length : caret_);
  text_edited();
}

void ControlEdit::set_selection(int start, int end) {
  if (place_selection(start, end)) repaint();
}

// Returns true only when something moved, so callers repaint only then.
bool ControlEdit::place_selection(int anchor, int caret) {
  const int length = static_cast<int>(text_.size());
  anchor = std::clamp(anchor, 0, length);
  caret = std::clamp(caret, 0, length);
  if (anchor == anchor_ && caret == caret_) return false;
  anchor_ = anchor;
  caret_ = caret;
  if (part_) part_->set_selection(anchor_, caret_);
  return true;
}

void ControlEdit::store_native_text(std::u16string_view text) {
  text_ = text;
  // Not handed back: the native window keeps its own caret while the user types.
  const int length = static_cast<int>(text_.size());
  anchor_ = std::min(anchor_, length);
  // Neither the text-changed event nor a repaint is raised here, and the part is not told of the
  // trimmed selection.
  caret_ = std::min(caret_, length);
}

void ControlEdit::set_input_mode(std::u16string_view mode) {
  input_mode_ = mode;
  if (part_) part_->set_input_mode(input_mode_);
}

void ControlEdit::text_edited() {
  on_text_changed();
  repaint();
}

// ---- Editing ----

void ControlEdit::delete_selection() {
  const int start = selection_start();
  const int end = selection_end();
  if (start == end) return;
  text_.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  if (part_) part_->set_text(text_);
  // The selection collapses at its former start.
  place_selection(start, start);
  text_edited();
}

void ControlEdit::replace_selection(std::u16string_view text) {
  const auto start = static_cast<std::size_t>(selection_start());
  const auto end = static_cast<std::size_t>(selection_end());
  // Example: "hello" with selection 1..4 and text "EY" gives "h" + "EY" + "o" = "hEYo", caret at
  // 3.
  std::u16string edited = text_.substr(0, start);
  edited.append(text);
  edited.append(text_, end);
  // Replacing a selection with identical text raises no event; only a moved caret repaints.
  const bool changed = edited != text_;
  text_ = std::move(edited);
  if (changed && part_) part_->set_text(text_);
  const int after = static_cast<int>(start + text.size());
  const bool moved = place_selection(after, after);
  if (changed)
    text_edited();
  else if (moved)
    repaint();
}

bool ControlEdit::copy() {
  const auto start = static_cast<std::size_t>(selection_start());
  const auto count = static_cast<std::size_t>(selection_end()) - start;
  // Unicode text on the clipboard ends with its terminator.
  ClipboardWriter writer(ClipboardFormat::UNICODE_TEXT, (count + 1) * sizeof(char16_t), true);
  // Returning false lets cut keep the text.
  if (!writer.has_block()) return false;
  auto* bytes = static_cast<unsigned char*>(writer.data());
  std::memcpy(bytes, text_.data() + start, count * sizeof(char16_t));
  std::memset(bytes + count * sizeof(char16_t), 0, sizeof(char16_t));
  return true;
}

void ControlEdit::paste() {
  std::u16string pasted;
  {
    const ClipboardReader reader(ClipboardFormat::UNICODE_TEXT);
    if (!reader.has_data()) return;
    const std::size_t bytes = reader.size();
    // Empty, terminator-only or odd-sized data pastes nothing and leaves the selection as it is.
    if (bytes < sizeof(char16_t) || bytes % sizeof(char16_t) != 0) return;
    const auto* data = static_cast<const unsigned char*>(reader.data());
    for (std::size_t at = 0; at < bytes; at += sizeof(char16_t)) {
      char16_t character;
      std::memcpy(&character, data + at, sizeof(character));
      // Whatever lies behind the terminator is not text.
      if (character == 0) break;
      // One line: line breaks, tabs and the other control characters stay out.
      if (character >= 0x20) pasted += character;
    }
  }
  replace_selection(pasted);
}

void ControlEdit::cut() {
  // Text that did not reach the clipboard is kept.
  if (copy()) delete_selection();
}

void ControlEdit::open_clipboard_menu(const liba::Point& point) {
  Form* form = container().owner_form();
  if (!form) return;
  const bool has_selection = selection_start() < selection_end();
  // Select All is offered only when there is text and not all of it is selected already.
  const bool all_selected = selection_start() == 0 && selection_end() == static_cast<int>(text_.size());
  MenuItemRecord root;
  for (const MenuEntry& entry : kMenuEntries) {
    MenuItemRecord record;
    record.id = entry.id;
    record.caption = translate(entry.key, entry.default_text);
    // The menu hands the choice back only while the edit still lives.
    record.target = this;
    switch (entry.choice) {
      case MenuChoice::CUT:
      case MenuChoice::COPY:
        record.enabled = has_selection;
        break;
      case MenuChoice::DELETE_SELECTION:
        record.enabled = has_selection;
        record.separator_after = true;
        break;
      case MenuChoice::PASTE:
        break;
      case MenuChoice::SELECT_ALL:
        record.enabled = !text_.empty() && !all_selected;
        break;
    }
    root.children.push_back(std::move(record));
  }
  const auto [id, target] = show_popup_menu(*form, root, point, 0, 0);
  // The chosen id is looked up in the same table that built the menu.
  if (!target) return;
  for (const MenuEntry& entry : kMenuEntries) {
    if (entry.id != id) continue;
    switch (entry.choice) {
      case MenuChoice::CUT:
        cut();
        break;
      case MenuChoice::COPY:
        copy();
        break;
      case MenuChoice::PASTE:
        paste();
        break;
      case MenuChoice::DELETE_SELECTION:
        delete_selection();
        break;
      case MenuChoice::SELECT_ALL:
        set_selection(0, static_cast<int>(text_.size()));
        break;
    }
  }
}

// ---- Keys and typing ----

bool ControlEdit::on_char(std::u16string_view text) {
  os::Log::get() << "on_text" << text << "\n";
  // With a native part, typing is left to the native window.
  if (!self_drawn()) return false;
  // The pen holds the caret.
  if (dragging_) return true;
  // Only a cancelled composition comes empty: it must not wipe the field.
  if (text.empty()) return true;
  replace_selection(text);
  // The caret shows at once after typing instead of waiting out a hidden phase.
  restart_blink();
  return true;
}

bool ControlEdit::on_key_down(int code) {
  // While the pen drags, keys fall through unhandled.
  if (!self_drawn() || dragging_) return false;
  return handle_key(code, is_modifier_down(key::SHIFT), is_modifier_down(key::CONTROL));
}

bool ControlEdit::on_key_up(int code) {
  // Clears the guard so the next press of the menu key opens the menu again.
  if (code == key::APPS) menu_key_held_ = false;
  return false;
}

bool ControlEdit::handle_key(int code, bool shift, bool control) {
  const int length = static_cast<int>(text_.size());
  switch (code) {
    case key::LEFT:
      // Ctrl jumps by words; otherwise one step, clamped to the text.
      move_caret(control ? word_left() : std::max(caret_ - 1, 0), shift);
      return true;
    case key::RIGHT:
      move_caret(control ? word_right() : std::min(caret_ + 1, length), shift);
      return true;
    // Ctrl changes nothing here; Shift still extends.
    case key::HOME:
      move_caret(0, shift);
      return true;
    case key::END:
      move_caret(length, shift);
      return true;
    case key::BACKSPACE:
      if (selection_start() == selection_end()) {
        if (caret_ == 0) return true;
        // Example: caret 3 with no selection selects 2..3, which delete_selection then removes,
        // leaving the caret at 2.
        place_selection(caret_, caret_ - 1);
      }
      delete_selection();
      return true;
    case key::DELETE_KEY:
      // Shift+Delete cuts; plain Delete removes the selection or the next character.
      if (shift) {
        cut();
        return true;
      }
      if (selection_start() == selection_end()) {
        if (caret_ == length) return true;
        place_selection(caret_, caret_ + 1);
      }
      delete_selection();
      return true;
    case key::INSERT:
      // Shift+Insert pastes and Ctrl+Insert copies; plain Insert is not handled.
      if (shift)
        paste();
      else if (control)
        copy();
      else
        return false;
      return true;
    case kLetterC:
      if (!control) return false;
      copy();
      return true;
    case kLetterV:
      if (!control) return false;
      paste();
      return true;
    case kLetterX:
      if (!control) return false;
      cut();
      return true;
    case key::APPS: {
      // A held key repeats: the menu opens once per press.
      if (menu_key_held_) return true;
      menu_key_held_ = true;
      // Kept before the menu runs, because this object may be destroyed inside it.
      const Listener* self = this;
      open_clipboard_menu(caret_point());
      // The menu ran a message loop: the edit may be gone, and the menu may have taken the
      // key's release.
      if (is_live_listener(self) && GetKeyState(VK_APPS) >= 0) menu_key_held_ = false;
      return true;
    }
    default:
      return false;
  }
}

void ControlEdit::move_caret(int position, bool extend) {
  // Extending keeps the anchor and moves only the caret.
  set_selection(extend ? anchor_ : position, position);
  restart_blink();
  // Repaints even when the selection did not move, so the restarted blink shows.
  repaint();
}

int ControlEdit::word_left() const {
  // Example: "ab cd" with caret 5 skips 'd' and 'c' to the blank at 2 and returns 3; caret 3 skips
  // the blank and returns 0, since index 0 is never tested by the word loop.
  int at = caret_ - 1;
  while (at >= 0 && is_space(text_[static_cast<std::size_t>(at)])) --at;
  if (at < 0) return 0;
  while (at >= 1 && !is_space(text_[static_cast<std::size_t>(at)])) --at;
  if (is_space(text_[static_cast<std::size_t>(at)])) ++at;
  return at;
}

int ControlEdit::word_right() const {
  const int length = static_cast<int>(text_.size());
  // The scan starts one past the caret: "ab cd" with caret 0 passes 'b' and the blank and returns
  // 3.
  int at = caret_ + 1;
  if (at >= length) return length;
  while (at < length && !is_space(text_[static_cast<std::size_t>(at)])) ++at;
  while (at < length && is_space(text_[static_cast<std::size_t>(at)])) ++at;
  return at;
}

void ControlEdit::select_word_at(int boundary) {
  const int length = static_cast<int>(text_.size());
  if (length == 0) return;
  // The anchor goes back over blanks and then over the word, to just after a blank; the caret
  // forward over the word and the blanks after it.
  int start = std::min(boundary, length - 1);
  while (start >= 0 && is_space(text_[static_cast<std::size_t>(start)])) --start;
  while (start >= 0 && !is_space(text_[static_cast<std::size_t>(start)])) --start;
  int end = boundary;
  while (end < length && !is_space(text_[static_cast<std::size_t>(end)])) ++end;
  while (end < length && is_space(text_[static_cast<std::size_t>(end)])) ++end;
  set_selection(start + 1, end);
}

void ControlEdit::restart_blink() { blink_counter_ = 0; }

void ControlEdit::on_timer() {
  if (!self_drawn() || !is_focused()) return;
  // Example with a period of 20 ticks: counts 0 to 9 show the caret and 10 to 19 hide it.
  const int half = blink_period_ / 2;
  const bool was_shown = blink_counter_ < half;
  blink_counter_ = (blink_counter_ + 1) % blink_period_;
  // Repaints only when the phase flips, not on every tick.
  if (was_shown != (blink_counter_ < half)) repaint();
}

// ---- Pen ----

void ControlEdit::on_pointer_down(const liba::Point& point, int flag) {
  dragging_ = true;
  const int boundary = boundary_at(point);
  set_selection(boundary, boundary);
  // A flag of 1 widens the empty selection to the word around the boundary.
  if (flag == 1) select_word_at(boundary);
  // Kept so a release at the same point does not place the caret again.
  down_point_ = point;
}

void ControlEdit::on_pointer_move(const liba::Point& point) {
  if (!dragging_) return;
  // The anchor stays where the pen went down, and the caret follows the pen.
  set_selection(anchor_, boundary_at(point));
  repaint();
}

void ControlEdit::on_pointer_up(const liba::Point& point, int) {
  if (!dragging_) return;
  dragging_ = false;
  if (point != down_point_) set_selection(anchor_, boundary_at(point));
  restart_blink();
  repaint();
  // Last: the listener may do anything with the form.
  on_released(point);
}

void ControlEdit::on_context_up(const liba::Point& point, int) { open_clipboard_menu(point); }

int ControlEdit::boundary_at(const liba::Point& point) {
  layout_text();
  // Measured from the text's origin, scroll included, so a scrolled text maps to the right
  // characters.
  const int x = point.x - position().x - border_min_.x - scroll_;
  if (x < 0) return 0;
  const int length = static_cast<int>(text_.size());
  for (int index = 0; index < length; ++index)
    if (x < (prefix_width(index) + prefix_width(index + 1)) / 2) return index;
  return length;
}

liba::Point ControlEdit::caret_point() {
  layout_text();
  // The caret point is at the caret's x and the middle of the text area's height.
  return {position().x + border_min_.x + scroll_ + prefix_width(caret_),
          position().y + border_min_.y + (size().y - border_min_.y - border_max_.y) / 2};
}

// ---- Focus, visibility, placement ----

bool ControlEdit::has_native_focus() { return part_ && part_->take_focus(); }

void ControlEdit::on_focus_gained() {
  // A disabled edit takes no part in the focus.
  if (!is_enabled()) return;
  // The input panel opens with the focus and closes again in on_focus_lost.
  if (Form* form = container().owner_form()) form->window().show_input_panel(true);
  repaint();
  if (part_) part_->on_focus_gained();
}

void ControlEdit::on_focus_lost() {
  // The key's release may go to another control, so the guard is cleared here.
  menu_key_held_ = false;
  restart_blink();
  if (Form* form = container().owner_form()) form->window().show_input_panel(false);
  repaint();
  if (part_) part_->on_focus_lost();
}

void ControlEdit::set_active(bool active) {
  if (part_) part_->set_visible(active);
}

void ControlEdit::set_rect(const liba::Point& position, const liba::Point& size) {
  // The native part moves before the control, then the scroll is recomputed for the new width.
  if (part_) part_->set_rect(position, size);
  Control::set_rect(position, size);
  layout_text();
}

bool ControlEdit::caret_shown() const {
  // The caret is hidden while the pen drags.
  return self_drawn() && !dragging_ && blink_counter_ < blink_period_ / 2 && is_focused();
}

// ---- Painting ----

const Picture& ControlEdit::background() const {
  // Disabled wins over everything; then the pointer, then the focus chooses the picture.
  if (!is_enabled()) return disabled_;
  const bool focused = is_focused();
  if (is_under_pointer()) return focused ? highlighted_focused_ : highlighted_;
  return focused ? normal_focused_ : normal_;
}

const Font& ControlEdit::current_font() const { return is_enabled() ? normal_font_ : disabled_font_; }

liba::Point ControlEdit::text_position() const { return {position().x + border_min_.x, position().y + border_min_.y}; }

liba::Point ControlEdit::text_size() const {
  return {size().x - border_min_.x - border_max_.x, size().y - border_min_.y - border_max_.y};
}

int ControlEdit::prefix_width(int count) const {
  if (count <= 0 || widths_.empty()) return 0;
  // widths_[n - 1] is the width of the first n characters; counts past the end give the full
  // width. With widths {7, 14, 20}, prefix_width(2) is 14 and prefix_width(5) is 20.
  return widths_[static_cast<std::size_t>(std::min<int>(count, static_cast<int>(widths_.size()))) - 1];
}

void ControlEdit::layout_text() {
  const Font& font = current_font();
  const HFONT gdi_font = font.gdi_font();
  // Measuring again happens only when the font handle or the text changed.
  if (gdi_font != measured_font_ || measured_text_ != text_) {
    widths_ = prefix_widths(font, text_);
    measured_text_ = text_;
    measured_font_ = gdi_font;
  }
  // The text starts at the left edge while it fits, and the caret never leaves the box.
  const int room = text_size().x - caret_width_;
  const int full = prefix_width(static_cast<int>(text_.size()));
  // Example: room 99 (100 less a caret width of 1), text 150 wide, caret at the end: caret_x 150 >
  // 99 sets scroll to -51; if the text shrinks to 60, -51 + 60 < 99 gives 39, and the next line
  // brings it to 0.
  if (scroll_ + full < room) scroll_ = room - full;
  if (scroll_ > 0) scroll_ = 0;
  const int caret_x = scroll_ + prefix_width(caret_);
  if (caret_x < 0)
    scroll_ -= caret_x;
  else if (caret_x > room)
    scroll_ += room - caret_x;
}

bool ControlEdit::paint(Canvas& canvas, const liba::Point&, const liba::Point&) {
  background().draw(canvas, position(), size());
  if (self_drawn()) {
    const bool enabled = is_enabled();
    layout_text();
    const liba::Point at = text_position();
    const liba::Point room = text_size();
    canvas.push_clip(at, room);
    const int origin = at.x + scroll_;
    const bool caret_visible = caret_shown();
    const int start = selection_start();
    const int end = selection_end();
    int left = 0;
    int right = 0;
    if (start < end) {
      left = origin + prefix_width(start);
      right = origin + prefix_width(end);
      // With a visible caret the highlight grows by one caret width on the caret's side of the
      // selection.
      if (caret_visible) {
        if (caret_ == end)
          right += caret_width_;
        else
          left -= caret_width_;
      }
    } else if (caret_visible) {
      left = origin + prefix_width(caret_);
      right = left + caret_width_;
    }
    // The selection picture paints both the highlight and, with no selection, the caret itself.
    if (right > left) selection_.draw(canvas, {left, at.y}, {right - left, room.y});
    draw_text_runs(canvas, enabled ? normal_font_ : disabled_font_, enabled ? normal_colour_ : disabled_colour_,
                   is_focused() ? selection_focused_colour_ : selection_colour_);
    canvas.pop_clip();
  }
  // The base paint runs after the text, on top of it.
  Control::paint(canvas, position(), size());
  return true;
}

void ControlEdit::draw_text_runs(Canvas& canvas, const Font& font, const Color& colour, const Color& selected_colour) {
  const int length = static_cast<int>(text_.size());
  const int start = selection_start();
  const int end = selection_end();
  const liba::Point at = text_position();
  const liba::Point room = text_size();
  const int origin = at.x + scroll_;
  // Each piece's box is wider than its text, so nothing of it is cut but by the rectangle.
  const int slack = prefix_width(length) + room.x;
  // The pieces between the caret and the selection's ends: before the caret they end at
  // their right boundary, after it they start at their left one.
  std::array<int, 4> cuts{0, start, end, length};
  for (int index = 0; index + 1 < static_cast<int>(cuts.size()); ++index) {
    for (const bool before : {true, false}) {
      int from = cuts[static_cast<std::size_t>(index)];
      // Example: "abcdef" with selection 1..4 and caret 4 draws "a" and "bcd" ending at boundaries
      // 1 and 4, and "ef" starting at 4, so the pieces meet the caret at the measured positions.
      int to = cuts[static_cast<std::size_t>(index) + 1];
      if (before)
        to = std::min(to, caret_);
      else
        from = std::max(from, caret_);
      if (from >= to) continue;
      // The cuts fall on the selection ends, so each piece lies wholly inside or wholly outside
      // the selection.
      const bool selected = start < end && from >= start && to <= end;
      const std::u16string_view piece =
          std::u16string_view(text_).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
      if (before) {
        const int right = origin + prefix_width(to);
        font.draw_text(canvas, selected ? selected_colour : colour, piece, {right - slack, at.y}, {slack, room.y},
                       horizontal::RIGHT, vertical::CENTER, DT_NOPREFIX);
      } else {
        font.draw_text(canvas, selected ? selected_colour : colour, piece, {origin + prefix_width(from), at.y},
                       {slack, room.y}, horizontal::LEFT, vertical::CENTER, DT_NOPREFIX);
      }
    }
  }
}

bool ControlEdit::hit_test(const liba::Point& point) {
  // Without a native part the edit takes no hits.
  if (!part_ || !Control::hit_test(point)) return false;
  const Picture& picture = !is_enabled() ? disabled_ : is_under_pointer() ? highlighted_ : normal_;
  // A skin without the picture still has a box to tap.
  if (picture.empty()) return true;
  // Transparent pixels of the current picture let the hit pass through.
  return !picture.is_transparent_at(position(), size(), point);
}

}  // namespace skinner
