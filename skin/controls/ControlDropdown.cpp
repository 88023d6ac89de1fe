/*
 * Implements the drop-down family: a panel whose button opens a FormCombo form, a list variant
 * that fills that form with a ControlList of its texts, and combo boxes that show the current text
 * in a frame beside the button. A button click reaches on_click_broadcast, which calls open or
 * close. open builds the form through the virtual create_dropdown and runs its modal loop until it
 * ends. It then raises on_notify_23 with this control as sender, and only after that destroys the
 * form. ControlDropdownList records the index at opening and raises on_item_activated once on
 * closing when the index changed. set_rect splits the rectangle between get_content and the
 * button, so layout must run again once a subclass's content exists.
 */
#include "skin/controls/ControlDropdown.h"

#include "skin/Form.h"
#include "skin/FormCombo.h"
#include "skin/FormImpl.h"
#include "skin/controls/TextDrawing.h"

namespace skinner {

// ---- ControlDropdown ----

ControlDropdown::ControlDropdown(Container& container, std::u16string_view name, Mode mode)
    : ControlPanel(container, name, mode), button_(inner(), kind_property(u"ButtonKind"), Mode::kind) {
  // ButtonWidth must be read before the first layout, or the button would be laid out with a width
  // of 0.
  load_dropdown();
  apply_rect();
}

ControlDropdown::~ControlDropdown() = default;

std::u16string ControlDropdown::kind_property(std::u16string_view key) const {
  // In code mode no property is read and the kind stays empty.
  if (mode() == Mode::code) return {};
  return get_string_property(key, u"");
}

void ControlDropdown::load_dropdown() {
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  dropdown_size_ = get_point_property(u"DropdownSize", {0, 0});
  // With the default of 0 the button gets no width and the content fills the whole rectangle.
  button_width_ = get_scaled_int_property(u"ButtonWidth", 0);
  dropdown_form_ = get_string_property(u"DropdownForm", u"");
}

void ControlDropdown::load() {
  ControlPanel::load();
  load_dropdown();
  // The panel laid the button out by its anchors: it goes back beside the content.
  apply_rect();
}

bool ControlDropdown::on_click_broadcast(Control* sender, const liba::Point&) {
  // A click from any other control inside still returns true below, so it goes no further.
  if (sender == &button_) {
    if (dropdown_)
      close();
    else
      open();
  }
  return true;
}

bool ControlDropdown::on_focus_changed(Control*) { return false; }

void ControlDropdown::on_focus_gained() { invalidate(); }

bool ControlDropdown::on_key_down(int key) {
  if (ControlPanel::on_key_down(key)) return true;
  // Only the action key is taken over: it acts as a click of the button, which toggles the
  // drop-down.
  if (key != key::ACTION) return false;
  button_.click();
  return true;
}

void ControlDropdown::set_rect(const liba::Point& position, const liba::Point& size) {
  ControlPanel::set_rect(position, size);
  // Example: position (10,20), size (100,24), ButtonWidth 20 gives content at (10,20) sized
  // (80,24) and the button at (90,20) sized (20,24).
  if (Control* content = get_content()) content->set_rect(position, {size.x - button_width_, size.y});
  button_.set_rect({position.x + size.x - button_width_, position.y}, {button_width_, size.y});
}

Control* ControlDropdown::get_content() { return nullptr; }

void ControlDropdown::create_dropdown(const liba::Point& position, const liba::Point& size) {
  // The earlier form's window goes before the new one is made.
  dropdown_.reset();
  dropdown_ = std::make_unique<FormCombo>(get_form(), get_properties(), dropdown_form_, this, position, size);
}

liba::Point ControlDropdown::dropdown_position(int height) const {
  const liba::Point& at = position();
  const int form_height = get_form().get_size().y;
  // Example: control at y 200, 20 high, height 100, form 250 high: 320 > 250 and 200 - 100 > 0, so
  // it opens at y 100; at y 80, 200 <= 250 keeps it below at y 100.
  const bool overflows_below = at.y + size().y + height > form_height;
  const bool fits_above = at.y - height > 0;
  if (overflows_below && fits_above) return {at.x, at.y - height};
  return {at.x, at.y + size().y};
}

void ControlDropdown::open() {
  if (dropdown_) return;
  // Only the width falls back to the control's; the height always comes from DropdownSize.
  const liba::Point size{dropdown_size_.x != 0 ? dropdown_size_.x : this->size().x, dropdown_size_.y};
  create_dropdown(dropdown_position(size.y), size);
  // An override of create_dropdown may leave no form; then nothing runs.
  if (!dropdown_) return;
  // Its own loop, not the form's modal run: the owner form's screen area and full-screen
  // state stay as they are while the list shows over it.
  dropdown_->show(true);
  // open does not return until this loop ends, so close() only has effect while the loop runs.
  dropdown_->window().run_modal_loop();
  // Raised while dropdown_ still exists, so the list subclass can drop its list, which lives in
  // the form, before the form goes.
  on_notify_23(this, 0);
  dropdown_.reset();
}

void ControlDropdown::close() {
  if (dropdown_) dropdown_->close();
}

// ---- ControlDropdownList ----

ControlDropdownList::ControlDropdownList(Container& container, std::u16string_view name, Mode mode)
    : ControlDropdown(container, name, mode) {}

ControlDropdownList::~ControlDropdownList() = default;

bool ControlDropdownList::on_item_activated(Control* sender) {
  if (list_ && sender == list_.get()) return true;
  return ControlDropdown::on_item_activated(sender);
}

bool ControlDropdownList::on_notify_2(Control* sender, std::intptr_t value) {
  close();
  return ControlDropdown::on_notify_2(sender, value);
}

bool ControlDropdownList::on_notify_23(Control* sender, std::intptr_t value) {
  // Only this control's own closing is handled here; notifications from others pass straight on.
  if (sender != this) return ControlDropdown::on_notify_23(sender, value);
  const bool handled = ControlDropdown::on_notify_23(sender, value);
  list_.reset();
  const int opened_at = index_at_opening_;
  // Cleared before on_item_activated, so handlers already see the closed state.
  index_at_opening_ = -1;
  // Example: opened at index 2, user picks 5: 5 != 2 raises on_item_activated once; picking 2
  // again raises nothing.
  if (current_ != opened_at) on_item_activated(this);
  return handled;
}

void ControlDropdownList::create_dropdown(const liba::Point& position, const liba::Point& size) {
  // The list lives in the earlier form: it goes first.
  list_.reset();
  ControlDropdown::create_dropdown(position, size);
  // The list is made inside the new form, with this control as its item source.
  list_ = std::make_unique<ControlList>(*dropdown(), kind_property(u"ListKind"), Mode::kind, this);
  list_->set_focus();
  list_->set_current(current_);
  // Recorded after set_current, as the baseline that on_notify_23 compares against.
  index_at_opening_ = current_;
}

int ControlDropdownList::row_count() { return static_cast<int>(texts_.size()); }

int ControlDropdownList::column_count() { return 1; }

int ControlDropdownList::column_width(int) { return -1; }

void ControlDropdownList::on_current_changed(int row) {
  // This early return also stops an echo of the same row from the open list.
  if (row == current_) return;
  current_ = row;
  if (list_)
    list_->set_current(row);
  else
    on_item_activated(this);
}

// ---- ControlCombo ----

ControlCombo::ControlCombo(Container& container, std::u16string_view name, Mode mode)
    : ControlDropdownList(container, name, mode), frame_(inner(), kind_property(u"EditKind"), Mode::kind) {
  // During ControlDropdown's constructor get_content still resolves to the base version and
  // returns null, so the frame gets its place only from this second layout.
  apply_rect();
}

ControlCombo::~ControlCombo() = default;

Control* ControlCombo::get_content() { return &frame_; }

void ControlCombo::update_text() {
  if (ControlList* open_list = list()) open_list->update();
  show_current_text();
}

void ControlCombo::show_current_text() {
  const int index = current_index();
  // An index of -1, or one left past the end after set_texts shrank the list, shows empty text.
  const bool inside = index >= 0 && index < static_cast<int>(texts().size());
  frame_.set_text(inside ? std::u16string_view(texts()[static_cast<std::size_t>(index)]) : std::u16string_view());
}

// ---- ControlComboText ----

ControlComboText::ControlComboText(Container& container, std::u16string_view name, Mode mode)
    : ControlCombo(container, name, mode) {}

ControlComboText::~ControlComboText() = default;

bool ControlComboText::on_item_activated(Control* sender) {
  // The frame is updated before the event passes on, so handlers see the new text.
  show_current_text();
  return ControlCombo::on_item_activated(sender);
}

void ControlComboText::draw_item(int, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                                 bool selected, bool highlighted) {
  const ControlList* open_list = list();
  // Item looks come from the open list; without it nothing is drawn.
  if (!open_list) return;
  const StateLook& look = open_list->get_item_look(selected, highlighted);
  look.picture.draw(canvas, position, size);
  // The item background is drawn even for a row outside the texts; only the text is skipped.
  if (row < 0 || row >= static_cast<int>(texts().size())) return;
  const liba::Point& border_min = open_list->item_border_min();
  const liba::Point& border_max = open_list->item_border_max();
  const int indent = open_list->indent();
  const liba::Point text_position{position.x + border_min.x + indent, position.y + border_min.y};
  // Example: cell (120,20), BorderMin (2,1), BorderMax (2,1), Indent 4 gives text at x+6, y+1,
  // sized (112,18).
  const liba::Point text_size{size.x - border_min.x - border_max.x - indent, size.y - border_min.y - border_max.y};
  draw_text(canvas, look.font, texts()[static_cast<std::size_t>(row)], text_position, text_size, look.colour,
            horizontal::LEFT, vertical::CENTER);
}

}  // namespace skinner
