// The skinned single-line text box. On a touch-screen device it draws its own text, selection
// and blinking caret, takes typed text and editing keys, moves the caret by pen (a drag
// selects, a double tap selects a word) and offers a clipboard menu on the menu key and on
// tap-and-hold. On a Smartphone it draws only its background and a native edit window of
// the device does the editing. Every change of the text raises on_text_changed with the edit
// as sender; lifting the pen after a press raises on_click_broadcast.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skin/Control.h"
#include "skin/controls/ControlEditImpl.h"

namespace skinner {

class ControlEdit : public Control {
 public:
  // The text comes from "Text" once, here: reloads keep what the user typed.
  ControlEdit(Container& container, std::u16string_view name, Mode mode);
  ~ControlEdit() override;

  // ---- Control operations the edit refines ----
  // Answered by the platform part, which moves the keyboard focus to its native window when
  // it has one (the form window relies on that when it is activated).
  bool has_native_focus() override;
  void on_focus_gained() override;
  void on_focus_lost() override;
  void set_active(bool active) override;
  bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
  bool hit_test(const liba::Point& point) override;
  void on_pointer_move(const liba::Point& point) override;
  void on_pointer_down(const liba::Point& point, int flag) override;
  void on_pointer_up(const liba::Point& point, int flag) override;
  void on_context_up(const liba::Point& point, int flag) override;
  bool on_char(std::u16string_view text) override;
  bool on_key_down(int key) override;
  bool on_key_up(int key) override;
  void on_timer() override;
  // Always hands the rectangle to the platform part, changed or not.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  void load() override;

  // ---- The edit's own events ----
  using Control::on_text_changed;
  // Raises on_text_changed (value 0) with the edit as sender.
  virtual void on_text_changed();
  // Raises on_click_broadcast with the edit as sender and the point.
  virtual void on_released(const liba::Point& point);

  // ---- Text and selection ----
  const std::u16string& get_text() const { return text_; }
  // Nothing when equal; an anchor or caret at the old end moves to the new end, others stay
  // (within the new text).
  void set_text(std::u16string_view text);
  // The anchor goes to `start` and the caret to `end`, each clamped to the text.
  void set_selection(int start, int end);
  int anchor() const { return anchor_; }
  int caret() const { return caret_; }
  int selection_start() const { return std::min(anchor_, caret_); }
  int selection_end() const { return std::max(anchor_, caret_); }
  // The keypad mode handed to the platform part: "TextDefault" or "Numbers".
  void set_input_mode(std::u16string_view mode);

  // ---- Editing (each change raises on_text_changed, then repaints) ----
  void delete_selection();
  void replace_selection(std::u16string_view text);
  // Puts the selection (empty or not) on the clipboard as Unicode text; false when the
  // clipboard could not be had.
  bool copy();
  // Replaces the selection with the clipboard's Unicode text up to its terminator, without
  // line breaks, tabs or other control characters.
  void paste();
  // Copies, and deletes the selection only when the copy was made.
  void cut();
  // Cut, Copy, Paste, Delete and Select All at the point (form coordinates).
  void open_clipboard_menu(const liba::Point& point);

  // ---- What paints ----
  ControlEditImpl* platform_part() const { return part_.get(); }
  bool self_drawn() const { return part_ && part_->self_drawn(); }
  // Of the text relative to the text rectangle's left edge, never above 0; as the last
  // paint (or pen hit) placed it.
  int scroll_offset() const { return scroll_; }
  int blink_counter() const { return blink_counter_; }
  bool caret_shown() const;

 private:
  // The native part writes what was typed into it straight in.
  friend class ControlEditNativeImpl;

  void load_edit();
  // The character boundary nearest to a pen point (form coordinates).
  int boundary_at(const liba::Point& point);
  // Where the clipboard menu opens for the menu key: at the caret, halfway down the text.
  liba::Point caret_point();
  void rebuild_platform_part();
  void store_native_text(std::u16string_view text);
  // Stores the clamped anchor and caret and hands them to the part; whether they changed.
  bool place_selection(int anchor, int caret);
  void text_edited();
  // The caret shows at once.
  void restart_blink();
  const Picture& background() const;
  const Font& current_font() const;
  // The text rectangle: inside the borders.
  liba::Point text_position() const;
  liba::Point text_size() const;
  // Prefix widths for the text in the current font, and the scroll that keeps the caret in
  // the text rectangle.
  void layout_text();
  // Width of the first `count` characters.
  int prefix_width(int count) const;
  bool handle_key(int code, bool shift, bool control);
  void move_caret(int position, bool extend);
  int word_left() const;
  int word_right() const;
  void select_word_at(int boundary);
  void draw_text_runs(Canvas& canvas, const Font& font, const Color& colour, const Color& selected_colour);

  std::unique_ptr<ControlEditImpl> part_;
  Picture normal_;
  Picture highlighted_;
  Picture disabled_;
  Picture selection_;
  Picture highlighted_focused_;
  Picture normal_focused_;
  Font normal_font_;
  Font disabled_font_;
  Color normal_colour_;
  Color disabled_colour_;
  Color selection_colour_;
  Color selection_focused_colour_;
  liba::Point down_point_;
  std::u16string input_mode_;
  std::u16string text_;
  int anchor_ = 0;
  int caret_ = 0;
  int blink_counter_ = 0;
  int blink_period_ = 10;
  int caret_width_ = 1;
  liba::Point border_min_;
  liba::Point border_max_;
  bool dragging_ = false;
  int scroll_ = 0;
  // widths_[i]: the first i + 1 characters; for `measured_text_` in `measured_font_`.
  std::vector<int> widths_;
  std::u16string measured_text_;
  HFONT measured_font_ = nullptr;
  // The menu key opened the menu and has not been seen going up since: its repeats open
  // nothing more.
  bool menu_key_held_ = false;
};

}  // namespace skinner
