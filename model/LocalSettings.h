// The settings program's settings record together with the defaults of a new alarm,
// kept apart in "%app_path%/local.ini" (the clock program never needs them).
#pragma once

#include <string_view>

#include "model/Settings.h"

inline constexpr std::u16string_view kLocalSettingsPath = u"%app_path%/local.ini";

class LocalSettings final : public Settings {
 public:
  // Settings, then the new-alarm defaults, then local.ini.
  explicit LocalSettings(SettingsNotifier* notifier = nullptr);

  // The alarm kind number, 0..3.
  int get_alarm_type() const { return alarm_type_; }
  bool get_alarm_attention() const { return alarm_attention_; }
  bool get_alarm_time() const { return alarm_time_; }
  bool get_alarm_pause() const { return alarm_pause_; }

  // Stores the four (a type that is no kind as 0) and writes local.ini; the clock
  // program is not told.
  void set_alarm_defaults(int type, bool attention, bool time, bool pause);

  // A missing "type" reads as 0, and so does any number that is no kind.
  void load_local();
  // False when local.ini could not be written.
  bool save_local() const;

 private:
  int alarm_type_ = 0;
  bool alarm_attention_ = true;
  bool alarm_time_ = true;
  bool alarm_pause_ = true;
};
