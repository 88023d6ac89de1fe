// The drop-down list of a combo box: a form in a window of its own that lies over its owner
// form at the rectangle it was opened at, holds the pen while it shows (a press outside it
// closes it) and closes on Back or the action key.
#pragma once

#include <memory>
#include <string_view>

#include "base/Point.h"
#include "skin/Form.h"

namespace skinner {

class FormCombo final : public Form {
 public:
  // Made from the skin form `form_name` at (position, size) of the owner form's client area;
  // the events of its controls go to the listener (the combo box).
  FormCombo(Form& owner, Properties& properties, std::u16string_view form_name, Listener* listener,
            const liba::Point& position, const liba::Point& size);
  ~FormCombo() override;

  // The form's own handling first; then Back and the action key close the list, handled. An
  // auto-repeat of either key is ignored: it belongs to a press that began before (often the
  // very press that opened the list), and holding the key must not open and close at once.
  bool on_key_down(int key) override;
  // The list stays at the rectangle it was opened at, whatever the skin form's start position.
  void place_window() override;
  bool can_close() override;

 private:
  class KeyWatch;

  std::unique_ptr<KeyWatch> key_watch_;
};

}  // namespace skinner
