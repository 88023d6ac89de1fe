// A button that steps through a fixed number of states, each with its own six looks
// ("State0Normal", "State1Pressed", ...); a click moves to the next state, after the last
// back to the first.
#pragma once

#include <string_view>
#include <vector>

#include "skin/controls/ControlButtonBase.h"

namespace skinner {

class ControlMultiState : public ControlButton {
 public:
  // At least one state: fewer are taken as one.
  ControlMultiState(int states, Container& container, std::u16string_view name, Mode mode);
  ~ControlMultiState() override;

  void load() override;
  // Advances the state, then clicks.
  void on_click(const liba::Point& point) override;
  const StateLooks& get_state_looks() const override;

  int state() const { return state_; }
  int state_count() const { return static_cast<int>(state_looks_.size()); }
  // An index outside [0, state_count()) or the current one changes nothing.
  void set_state(int state);

 private:
  void load_states();

  int state_ = 0;
  std::vector<StateLooks> state_looks_;
};

}  // namespace skinner
