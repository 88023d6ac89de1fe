#include "clock/ClockSkinHolder.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "base/Log.h"

skinner::SkinRequirements clock_skin_requirements() {
  skinner::SkinRequirements requirements;
  requirements.forms = {u"FormMain", u"PopupEvent", u"PopupSnooze", u"PanelSnoozeButtons", u"PanelCalendar"};
  const auto require = [&](std::u16string_view form, std::initializer_list<std::u16string_view> controls) {
    for (const std::u16string_view control : controls) requirements.controls.emplace_back(form, control);
  };
  require(u"FormMain",
          {u"btnBackground", u"frmDecore", u"frmWatch", u"frmTime", u"frmDate", u"frmCalendar", u"FormEvent"});
  require(u"PopupEvent", {u"frmDecore", u"frmTime", u"frmMessage", u"btnRepeat", u"btnClose", u"FormSnooze"});
  require(u"PopupSnooze", {u"frmDecore", u"frmTime", u"pnlSnooze"});
  requirements.kinds = {u"ButtonCalendarWorkDay", u"ButtonCalendarHolidayDay", u"ButtonCalendar",
                        u"ButtonCalendarActive"};
  return requirements;
}

ClockSkinHolder::ClockSkinHolder(MetricsSource metrics) : metrics_(std::move(metrics)) {}

void ClockSkinHolder::load(std::u16string_view skin_path, std::u16string_view language_path) {
  const skinner::ScreenMetrics metrics = metrics_ ? metrics_() : skinner::ScreenMetrics{};
  outcome_ =
      properties_.load(language_path, skin_path, metrics,
                       skinner::Properties::Fallback{std::u16string(kDefaultClockSkin), clock_skin_requirements()});
  if (outcome_ == skinner::Properties::Outcome::none) os::Log::get() << "ClockSkinHolder::load no skin serves\n";
}
