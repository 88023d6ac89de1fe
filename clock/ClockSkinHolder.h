// The clock program's skin and language, as the document loads them and the clock's forms
// read them. A skin that cannot be loaded or lacks a form, control or kind the clock creates
// gives way to the default skin; when neither serves, the holder stays without a skin and the
// program runs without a face rather than ending: a broken skin must never silence an alarm.
#pragma once

#include <functional>
#include <string_view>

#include "clock_ui/Properties.h"
#include "clock_ui/ScreenMetrics.h"
#include "scheduling/SkinHolder.h"

inline constexpr std::u16string_view kDefaultClockSkin = u"%app_path%/skins/summer 1/summer 1.skin";

// Everything the clock's code reads of a skin at any time: the face, and through the panels'
// templates the alarm pop-up, the snooze panel and its buttons' panel and the calendar's
// template, with every control the code makes in each, every automatic control they list,
// and the calendar cells' kinds. Made from the names the forms are built with.
skinner::SkinRequirements clock_skin_requirements();

class ClockSkinHolder final : public SkinHolder {
 public:
  // The screen the skin is chosen for, asked at every load.
  using MetricsSource = std::function<skinner::ScreenMetrics()>;

  explicit ClockSkinHolder(MetricsSource metrics);

  void load(std::u16string_view skin_path, std::u16string_view language_path) override;

  skinner::Properties& properties() { return properties_; }
  // Whether a skin that serves the clock is in use. Asked of the load's outcome: after a load
  // that found none, the store may still hold the asked skin, readable but lacking what the
  // clock creates.
  bool has_skin() const { return outcome_ != skinner::Properties::Outcome::none; }
  // Which skin the last load left in use.
  skinner::Properties::Outcome outcome() const { return outcome_; }

 private:
  MetricsSource metrics_;
  skinner::Properties properties_;
  skinner::Properties::Outcome outcome_ = skinner::Properties::Outcome::none;
};
