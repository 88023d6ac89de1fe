/*
 * Holds the record's values, which start at the member defaults and are then overwritten by the
 * file in the constructor. Each setter stores its value and rewrites the whole file through save,
 * which writes three groups: Appearance, Preference and Announce. load sends the three paths
 * through validate_path, so a path whose file is gone becomes the first matching file found in its
 * folder. The notifier hears only of successful writes.
 */
#include "model/Settings.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/Registry.h"
#include "base/StringTranslator.h"
#include "base/Xml.h"
#include "model/Attributes.h"

namespace {

constexpr std::uint32_t kDirectoryAttribute = 0x10;

// A path read from the file wins unless it is missing or empty.
void read_checked_path(const os::XmlNode& node, std::u16string_view name, std::u16string& path,
                       std::u16string_view folder, std::u16string_view pattern, bool search_sub_folders) {
  std::u16string read;
  read_text_attribute(node, name, read);
  // An empty or missing attribute falls back to the current value, and that value is validated
  // too. A default skin whose file was deleted is therefore replaced by the first "*.skin" found.
  if (read.empty()) read = path;
  path = Settings::validate_path(folder, read, pattern, search_sub_folders);
}

bool names_file(std::u16string_view path) {
  const os::FileInfo file(path);
  // A path counts as a file only when it exists and the kDirectoryAttribute bit is clear, so a
  // folder of that name is searched past.
  return file.exists() && (file.attributes() & kDirectoryAttribute) == 0;
}

// As read_checked_path() for the language, with English in place of a file that is there
// but is no language file.
void read_language(const os::XmlNode& appearance, std::u16string& language) {
  std::u16string read;
  read_text_attribute(appearance, u"language", read);
  if (read.empty()) read = language;
  // A file that exists but is no language file becomes the English default. validate_path still
  // checks that English exists, and otherwise takes the first "*.lng" directly in the languages
  // folder (sub-folders are not searched).
  if (names_file(read) && !liba::StringTranslator::is_language_file(read)) read = kDefaultLanguage;
  language = Settings::validate_path(u"%app_path%/languages/", read, u"*.lng", false);
}

}  // namespace

Settings::Settings(SettingsNotifier* notifier) : notifier_(notifier) { load(); }

void Settings::set_volume(double volume) {
  volume_ = volume;
  save();
}

void Settings::set_attention(std::u16string_view path) {
  attention_ = path;
  save();
}

void Settings::set_script(std::u16string_view path) {
  script_ = path;
  save();
}

void Settings::set_skin(std::u16string_view path) {
  skin_ = path;
  save();
}

void Settings::set_language(std::u16string_view path) {
  language_ = path;
  // The registry value is written before the file is saved.
  os::write_language_setting(language_);
  save();
}

void Settings::set_pronounce(bool pronounce) {
  pronounce_ = pronounce;
  save();
}

void Settings::set_popup(bool popup) {
  popup_ = popup;
  save();
}

void Settings::set_enabled(bool enabled) {
  enabled_ = enabled;
  save();
}

// The four announcement values share one save, not four.
void Settings::set_announce(int range_start, int range_stop, int periodicity, bool workdays) {
  range_start_ = range_start;
  range_stop_ = range_stop;
  periodicity_ = periodicity;
  workdays_ = workdays;
  save();
}

void Settings::load() {
  os::Log::get() << "SETTINS script = '" << script_ << "'\n";
  const os::XmlNode root = os::XmlDocument::load(kSettingsPath).find_child(u"Settings");
  const os::XmlNode appearance = root.find_child(u"Appearance");
  const os::XmlNode preference = root.find_child(u"Preference");
  const os::XmlNode announce = root.find_child(u"Announce");

  // These run before the root check, so the paths are validated even when no file was read.
  read_checked_path(appearance, u"skin", skin_, u"%app_path%/skins/", u"*.skin", true);
  read_language(appearance, language_);
  read_checked_path(preference, u"script", script_, u"%app_path%/data/", u"*.script", true);

  // Without a root, every other value keeps its default.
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
  // The notifier is told only after the write succeeded.
  if (saved && notifier_ != nullptr) notifier_->notify_settings_changed();
  return saved;
}

std::u16string Settings::validate_path(std::u16string_view folder, std::u16string_view path,
                                       std::u16string_view pattern, bool search_sub_folders) {
  // A folder of that name is no file to load.
  if (names_file(path)) return std::u16string(path);
  // The search result is whatever the listener kept, or empty when no file matches.
  os::FirstFileListener first;
  os::find_files(first, folder, pattern, u"*", search_sub_folders);
  return first.path();
}
