#include "model/Settings.h"

#include <tuple>
#include <utility>

#include "base/FileSystem.h"
#include "base/LanguageChoice.h"
#include "base/Log.h"
#include "base/Registry.h"
#include "base/Xml.h"
#include "model/Attributes.h"

namespace {

constexpr std::uint32_t kDirectoryAttribute = 0x10;

// A path read from the file wins unless it is missing or empty.
void read_checked_path(const os::XmlNode& node, std::u16string_view name, std::u16string& path,
                       std::u16string_view folder, std::u16string_view pattern, bool search_sub_folders) {
  std::u16string read;
  read_text_attribute(node, name, read);
  if (read.empty()) read = path;
  path = Settings::validate_path(folder, read, pattern, search_sub_folders);
}

bool names_file(std::u16string_view path) {
  const os::FileInfo file(path);
  return file.exists() && (file.attributes() & kDirectoryAttribute) == 0;
}

// As read_checked_path() for the language, but only a language file is taken: a setting that
// names a missing file or one that is no language gives English.
void read_language(const os::XmlNode& appearance, std::u16string& language) {
  std::u16string read;
  read_text_attribute(appearance, u"language", read);
  if (read.empty()) read = language;
  language = os::choose_language_file(read, kLanguagesFolder);
}

}  // namespace

Settings::Settings(SettingsNotifier* notifier) : notifier_(notifier) { load(); }

template <class Value>
bool Settings::store(Value& field, Value value) {
  Value before = std::move(field);
  field = std::move(value);
  if (save()) return true;
  field = std::move(before);
  return false;
}

bool Settings::set_volume(double volume) { return store(volume_, volume); }

bool Settings::set_attention(std::u16string_view path) { return store(attention_, std::u16string(path)); }

bool Settings::set_script(std::u16string_view path) { return store(script_, std::u16string(path)); }

bool Settings::set_skin(std::u16string_view path) { return store(skin_, std::u16string(path)); }

bool Settings::set_language(std::u16string_view path) {
  const std::u16string before = language_;
  os::write_language_setting(path);
  if (store(language_, std::u16string(path))) return true;
  // The home-screen item must not show a language the programs do not use.
  os::write_language_setting(before);
  return false;
}

bool Settings::set_pronounce(bool pronounce) { return store(pronounce_, pronounce); }

bool Settings::set_popup(bool popup) { return store(popup_, popup); }

bool Settings::set_enabled(bool enabled) { return store(enabled_, enabled); }

bool Settings::set_announce(int range_start, int range_stop, int periodicity, bool workdays) {
  // The four are one choice: a failed save takes all of them back.
  auto fields = std::tie(range_start_, range_stop_, periodicity_, workdays_);
  const std::tuple<int, int, int, bool> before = fields;
  fields = std::make_tuple(range_start, range_stop, periodicity, workdays);
  if (save()) return true;
  fields = before;
  return false;
}

void Settings::load() {
  os::Log::get() << "SETTINS script = '" << script_ << "'\n";
  const os::XmlNode root = os::XmlDocument::load(kSettingsPath).find_child(u"Settings");
  const os::XmlNode appearance = root.find_child(u"Appearance");
  const os::XmlNode preference = root.find_child(u"Preference");
  const os::XmlNode announce = root.find_child(u"Announce");

  read_checked_path(appearance, u"skin", skin_, u"%app_path%/skins/", u"*.skin", true);
  read_language(appearance, language_);
  read_checked_path(preference, u"script", script_, u"%app_path%/data/", u"*.script", true);

  if (!root.is_null()) {
    read_double_attribute(preference, u"volume", volume_);
    read_text_attribute(preference, u"attention", attention_);
    read_bool_attribute(preference, u"pronounce", pronounce_);
    read_bool_attribute(preference, u"popup", popup_);
    read_int_attribute(announce, u"range_start", range_start_);
    read_int_attribute(announce, u"range_stop", range_stop_);
    read_int_attribute(announce, u"periodicity", periodicity_);
    read_bool_attribute(announce, u"enabled", enabled_);
    read_bool_attribute(announce, u"workdays", workdays_);
  }
  os::Log::get() << "-SETTINS script = '" << script_ << "'\n";
}

bool Settings::save() {
  const os::XmlNode document = os::XmlDocument::create();
  const os::XmlNode root = document.add_child(u"Settings");
  const os::XmlNode appearance = root.add_child(u"Appearance");
  write_text_attribute(appearance, u"skin", skin_);
  write_text_attribute(appearance, u"language", language_);
  const os::XmlNode preference = root.add_child(u"Preference");
  write_double_attribute(preference, u"volume", volume_);
  write_text_attribute(preference, u"attention", attention_);
  write_text_attribute(preference, u"script", script_);
  write_bool_attribute(preference, u"pronounce", pronounce_);
  write_bool_attribute(preference, u"popup", popup_);
  const os::XmlNode announce = root.add_child(u"Announce");
  write_int_attribute(announce, u"range_start", range_start_);
  write_int_attribute(announce, u"range_stop", range_stop_);
  write_int_attribute(announce, u"periodicity", periodicity_);
  write_bool_attribute(announce, u"enabled", enabled_);
  write_bool_attribute(announce, u"workdays", workdays_);
  // Unwritten, the file is what the clock program has read already.
  const bool saved = os::XmlDocument::save(document, kSettingsPath);
  if (!saved) os::Log::get() << "Settings::save failed\n";
  if (saved && notifier_ != nullptr) notifier_->notify_settings_changed();
  return saved;
}

std::u16string Settings::validate_path(std::u16string_view folder, std::u16string_view path,
                                       std::u16string_view pattern, bool search_sub_folders) {
  // A folder of that name is no file to load.
  if (names_file(path)) return std::u16string(path);
  os::FirstFileListener first;
  os::find_files(first, folder, pattern, u"*", search_sub_folders);
  return first.path();
}
