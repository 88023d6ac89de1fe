// A check box: a button with a checked flag, a second set of looks for the checked state
// ("CheckedNormal" ... "CheckedDisabled") and a text for each state. A click toggles it.
#pragma once

#include <string>
#include <string_view>

#include "skin/controls/ControlButtonBase.h"

namespace skinner {

class ControlCheckBox : public ControlButtonBase {
 public:
  ControlCheckBox(Container& container, std::u16string_view name, Mode mode);
  ~ControlCheckBox() override;

  void load() override;
  // Both the unchecked and the checked text become the text.
  void set_text(std::u16string_view text) override;
  // Toggles, then clicks: the form hears on_item_activated before on_click_broadcast.
  void on_click(const liba::Point& point) override;
  const StateLooks& get_state_looks() const override;

  // Nothing when unchanged; otherwise the part hears of it, the text of the new state
  // shows, and on_checked_changed follows.
  virtual void set_checked(bool checked);
  // Raises on_item_activated on the container.
  virtual void on_checked_changed();

  bool is_checked() const { return checked_; }
  const std::u16string& unchecked_text() const { return unchecked_text_; }
  const std::u16string& checked_text() const { return checked_text_; }

 protected:
  void rebuild_platform_part() override;

 private:
  void load_check_box();

  std::u16string unchecked_text_;
  std::u16string checked_text_;
  bool checked_ = false;
  StateLooks checked_looks_;
};

}  // namespace skinner
