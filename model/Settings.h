// The user's choices that are not alarms, kept in "%app_path%/settings.ini": the skin
// and language files, playback preferences and the talking clock's announcements.
// Both programs read the file; only the settings program changes it, each setter
// writing the whole file at once.
#pragma once

#include <string>
#include <string_view>

#include "model/SettingsNotifier.h"

inline constexpr std::u16string_view kSettingsPath = u"%app_path%/settings.ini";
inline constexpr std::u16string_view kLanguagesFolder = u"%app_path%/languages/";
inline constexpr std::u16string_view kDefaultLanguage = u"%app_path%/languages/English.lng";

class Settings {
 public:
  // The defaults, then the file. The notifier, when given, is borrowed and told after
  // every save.
  explicit Settings(SettingsNotifier* notifier = nullptr);
  virtual ~Settings() = default;

  const std::u16string& get_skin() const { return skin_; }
  const std::u16string& get_language() const { return language_; }
  double get_volume() const { return volume_; }
  const std::u16string& get_attention() const { return attention_; }
  const std::u16string& get_script() const { return script_; }
  bool get_pronounce() const { return pronounce_; }
  bool get_popup() const { return popup_; }
  // Minutes after midnight.
  int get_range_start() const { return range_start_; }
  int get_range_stop() const { return range_stop_; }
  // Minutes between announcements.
  int get_periodicity() const { return periodicity_; }
  bool get_enabled() const { return enabled_; }
  bool get_workdays() const { return workdays_; }

  // Each stores its value and saves the file. When the file cannot be written (a full
  // device) the record takes back the values it had, which are those the file gives, and
  // the setter returns false.
  bool set_volume(double volume);
  bool set_attention(std::u16string_view path);
  bool set_script(std::u16string_view path);
  bool set_skin(std::u16string_view path);
  // Also stores the path as the registry value "Language", which the home-screen item
  // reads, before the file is saved; an unsaved language takes the value back too.
  bool set_language(std::u16string_view path);
  bool set_pronounce(bool pronounce);
  bool set_popup(bool popup);
  bool set_enabled(bool enabled);
  bool set_announce(int range_start, int range_stop, int periodicity, bool workdays);

  // Reads the file over the current values: what is missing or unreadable keeps its
  // value, and a skin or script that names no file is replaced by the first one found (see
  // validate_path). A language that names no language file, missing or not one, is replaced
  // by English, whose texts are better than the bare keys (os::choose_language_file).
  void load();
  // Writes the whole file, then tells the notifier. False, with the notifier untold, when
  // the file could not be written (a full device).
  bool save();

  // The path when a file is there; otherwise the first file matching the pattern in the
  // folder (its own files first, then its sub-folders when searched); otherwise empty.
  static std::u16string validate_path(std::u16string_view folder, std::u16string_view path, std::u16string_view pattern,
                                      bool search_sub_folders);

 private:
  // Sets the field and saves; an unsaved value goes back to the one before.
  template <class Value>
  bool store(Value& field, Value value);

  SettingsNotifier* notifier_ = nullptr;
  std::u16string skin_ = u"%app_path%/skins/summer 1/summer 1.skin";
  std::u16string language_{kDefaultLanguage};
  double volume_ = 1.0;
  std::u16string attention_;
  std::u16string script_ = u"%app_path%/data/en/roughly.script";
  bool pronounce_ = true;
  bool popup_ = false;
  int range_start_ = 0;
  int range_stop_ = 0;
  int periodicity_ = 60;
  bool enabled_ = false;
  bool workdays_ = false;
};
