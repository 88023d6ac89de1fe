#include "clock/popup/FormSnooze.h"

#include <array>
#include <utility>

#include "base/DateTime.h"
#include "clock/ClockSkinNames.h"
#include "clock/popup/FormEvent.h"
#include "clock_ui/EngineKeys.h"

FormSnooze::FormSnooze(skinner::Container& container, std::u16string_view name, skinner::Mode kind, FormEvent& event)
    : skinner::ControlPanel(container, name, kind),
      event_(event),
      decore_(inner(), clock_skin::snooze::kDecore, skinner::Mode::named),
      time_(inner(), clock_skin::snooze::kTime, skinner::Mode::named, &decore_),
      buttons_(inner(), clock_skin::snooze::kDurations, skinner::Mode::named) {}

FormSnooze::~FormSnooze() = default;

bool FormSnooze::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  set_visible(false);
  const int minutes = sender ? snooze_minutes(sender->id()) : 0;
  if (minutes > 0) event_.alarm_deactivate(minutes);
  return true;
}

bool FormSnooze::on_key_down(int engine_key) {
  if (engine_key == skinner::engine_keys::ENTER) {
    choose(kDefaultMinutes);
    return true;
  }
  // A duration is chosen as the key goes down, as the pop-up's own keys act, so that the
  // choice never waits for a release the main form may keep to itself.
  if (!buttons_.on_key_down(engine_key)) return false;
  buttons_.on_key_up(engine_key);
  return true;
}

// The choice was made on the way down; a release must not click a focused duration.
bool FormSnooze::on_key_up(int) { return true; }

void FormSnooze::open() {
  time_.set_text(os::DateTime::now().time_text(false));
  set_visible(true);
}

void FormSnooze::choose(int minutes) {
  set_visible(false);
  event_.alarm_deactivate(minutes);
}

int snooze_minutes(std::u16string_view button_name) {
  static constexpr std::array<std::pair<std::u16string_view, int>, 4> kDurations{{
      {u"btn5", 5},
      {u"btn10", 10},
      {u"btn15", 15},
      {u"btn30", 30},
  }};
  for (const auto& [name, minutes] : kDurations) {
    if (name == button_name) return minutes;
  }
  return 0;
}
