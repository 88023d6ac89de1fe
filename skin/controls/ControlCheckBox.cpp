#include "skin/controls/ControlCheckBox.h"

#include "skin/Container.h"

namespace skinner {

ControlCheckBox::ControlCheckBox(Container& container, std::u16string_view name, Mode mode)
    : ControlButtonBase(container, name, mode) {
  ControlCheckBox::rebuild_platform_part();
  load_check_box();
}

ControlCheckBox::~ControlCheckBox() = default;

void ControlCheckBox::load() {
  // "Text" is the unchecked text; the text shown may be the checked one.
  text_ = unchecked_text_;
  ControlButtonBase::load();
  load_check_box();
}

void ControlCheckBox::load_check_box() {
  if (mode() != Mode::code) {
    // Reread with the current state as default: skins must not set "Checked" on a box that
    // holds the user's choice.
    checked_ = get_int_property(u"Checked", checked_ ? 1 : 0) != 0;
    checked_looks_.load(*this, u"Checked");
    unchecked_text_ = text_;
    checked_text_ = get_string_property(u"CheckedText", u"");
    if (checked_text_.empty()) checked_text_ = unchecked_text_;
  }
  // The text of the state the box is in, also after a reload.
  ControlButtonBase::set_text(checked_ ? checked_text_ : unchecked_text_);
}

void ControlCheckBox::rebuild_platform_part() {
  set_platform_part(nullptr);
  set_platform_part(create_check_box_impl(*this, action_));
}

void ControlCheckBox::set_text(std::u16string_view text) {
  unchecked_text_ = text;
  checked_text_ = text;
  ControlButtonBase::set_text(text);
}

void ControlCheckBox::set_checked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (ControlButtonImpl* part = platform_part()) part->on_checked(checked, 0);
  if (checked_text_ != unchecked_text_) ControlButtonBase::set_text(checked ? checked_text_ : unchecked_text_);
  repaint();
  on_checked_changed();
}

void ControlCheckBox::on_checked_changed() { container().on_item_activated(this); }

void ControlCheckBox::on_click(const liba::Point& point) {
  set_checked(!checked_);
  ControlButtonBase::on_click(point);
}

const StateLooks& ControlCheckBox::get_state_looks() const { return checked_ ? checked_looks_ : looks_; }

}  // namespace skinner
