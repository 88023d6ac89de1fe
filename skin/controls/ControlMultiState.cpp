/*
 * Keeps one set of looks for each state, loaded from the skin under the prefixes State0, State1
 * and so on, and hands the current state's looks to the button through get_state_looks. A click
 * steps the state on and repaints before the button's own click handling runs.
 */
#include "skin/controls/ControlMultiState.h"

#include <algorithm>
#include <string>

namespace skinner {

ControlMultiState::ControlMultiState(int states, Container& container, std::u16string_view name, Mode mode)
    : ControlButton(container, name, mode), state_looks_(static_cast<std::size_t>(std::max(states, 1))) {
  load_states();
}

ControlMultiState::~ControlMultiState() = default;

void ControlMultiState::load() {
  ControlButton::load();
  load_states();
}

void ControlMultiState::load_states() {
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  for (std::size_t state = 0; state < state_looks_.size(); ++state) {
    std::u16string prefix = u"State";
    // std::to_string gives ASCII digits, so each widens to exactly one char16_t: state 12 gives
    // "State12".
    for (char c : std::to_string(state)) prefix += static_cast<char16_t>(c);
    state_looks_[state].load(*this, prefix);
  }
}

void ControlMultiState::set_state(int state) {
  if (state < 0 || state >= state_count() || state == state_) return;
  state_ = state;
  repaint();
}

void ControlMultiState::on_click(const liba::Point& point) {
  // With 3 states, state 2 steps to 0. state_count() is at least 1, so the modulo never divides by
  // zero.
  state_ = (state_ + 1) % state_count();
  repaint();
  ControlButton::on_click(point);
}

const StateLooks& ControlMultiState::get_state_looks() const { return state_looks_[static_cast<std::size_t>(state_)]; }

}  // namespace skinner
