/*
 * Builds the list of forms, controls and cell kinds a skin must carry for the clock, then loads
 * the skin and language against that list with the default skin as fallback. It records which skin
 * the load left in use.
 */
#include "clock/ClockSkinHolder.h"

#include <string>
#include <utility>

#include "base/Log.h"
#include "clock/ClockSkinNames.h"

skinner::SkinRequirements clock_skin_requirements() {
  using namespace clock_skin;
  // The durations are the snooze panel's automatic buttons.
  const skinner::FormShape snooze_panel{{snooze::kDecore, snooze::kTime}, {{snooze::kDurations, {}}}, {}};
  // The pop-up carries the snooze panel as its nested panel, so a skin is checked all the way down
  // to the durations' buttons.
  const skinner::FormShape popup_panel{
      {popup::kDecore, popup::kTime, popup::kMessage, popup::kRepeat, popup::kClose}, {{popup::kSnooze, snooze_panel}}, {}};
  const skinner::FormShape calendar_panel{{}, {}, {calendar::kWorkDay, calendar::kHoliday, calendar::kDay, calendar::kToday}};
  const skinner::FormShape face_form{{face::kDecore, face::kBackground, face::kWatch, face::kTime, face::kDate},
                                     {{face::kCalendar, calendar_panel}, {face::kPopup, popup_panel}},
                                     {}};
  skinner::SkinRequirements requirements;
  requirements.shaped_forms = {{kFace, face_form}};
  return requirements;
}

ClockSkinHolder::ClockSkinHolder(MetricsSource metrics) : metrics_(std::move(metrics)) {}

void ClockSkinHolder::load(std::u16string_view skin_path, std::u16string_view language_path) {
  // Without a metrics source, the skin is chosen for default-constructed screen metrics.
  const skinner::ScreenMetrics metrics = metrics_ ? metrics_() : skinner::ScreenMetrics{};
  outcome_ =
      properties_.load(language_path, skin_path, metrics,
                       skinner::Properties::Fallback{std::u16string(kDefaultClockSkin), clock_skin_requirements()});
  // A load that finds no skin is only logged; outcome stays none, so has_skin turns false and the
  // program goes on without a face.
  if (outcome_ == skinner::Properties::Outcome::none) os::Log::get() << "ClockSkinHolder::load no skin serves\n";
}
