/*
 * Keeps the defaults of a new alarm in their own file beside the inherited settings record. The
 * base constructor loads the settings first, then load_local reads the four defaults over their
 * member values. set_alarm_defaults rewrites the whole local file each time, and no notifier is
 * told.
 */
#include "model/LocalSettings.h"

#include "base/Xml.h"
#include "model/AlarmType.h"
#include "model/Attributes.h"

namespace {

// The editor makes a new alarm of this kind; a number that is no kind would give a
// record without one.
int known_kind(int type) {
  // For example, a number below kEveryday or above kOnce comes back as kEveryday.
  return type >= AlarmType::kEveryday && type <= AlarmType::kOnce ? type : AlarmType::kEveryday;
}

}  // namespace

LocalSettings::LocalSettings(SettingsNotifier* notifier) : Settings(notifier) { load_local(); }

void LocalSettings::set_alarm_defaults(int type, bool attention, bool time, bool pause) {
  alarm_type_ = known_kind(type);
  alarm_attention_ = attention;
  alarm_time_ = time;
  alarm_pause_ = pause;
  save_local();
}

void LocalSettings::load_local() {
  const os::XmlNode root = os::XmlDocument::load(kLocalSettingsPath).find_child(u"Settings");
  // With no file or no root, all four keep their member defaults.
  if (root.is_null()) return;
  read_bool_attribute(root, u"attention", alarm_attention_);
  read_bool_attribute(root, u"time", alarm_time_);
  read_bool_attribute(root, u"pause", alarm_pause_);
  // Starting at 0 means a missing "type" still passes through known_kind.
  int type = 0;
  read_int_attribute(root, u"type", type);
  alarm_type_ = known_kind(type);
}

bool LocalSettings::save_local() const {
  const os::XmlNode document = os::XmlDocument::create();
  const os::XmlNode root = document.add_child(u"Settings");
  write_int_attribute(root, u"type", alarm_type_);
  write_bool_attribute(root, u"attention", alarm_attention_);
  write_bool_attribute(root, u"time", alarm_time_);
  write_bool_attribute(root, u"pause", alarm_pause_);
  return os::XmlDocument::save(document, kLocalSettingsPath);
}
