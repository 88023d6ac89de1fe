/*
 * Reads and writes the alarm list file under one Alarms root, handing each Alarm element to
 * Alarm::load and each record to Alarm::save.
 */
#include "model/AlarmList.h"

#include "base/Xml.h"

bool load_alarms(std::u16string_view path, std::vector<Alarm>& alarms) {
  alarms.clear();
  const os::XmlNode root = os::XmlDocument::load(path).find_child(u"Alarms");
  if (root.is_null()) return false;
  for (os::XmlNode child = root.child_at(0); !child.is_null(); child = child.next_sibling()) {
    if (child.name() != u"Alarm") continue;
    Alarm alarm;
    // A record that fails to load is dropped on its own; the rest of the list is still read.
    if (alarm.load(child)) alarms.push_back(std::move(alarm));
  }
  return true;
}

bool save_alarms(std::u16string_view path, const std::vector<Alarm>& alarms) {
  const os::XmlNode document = os::XmlDocument::create();
  const os::XmlNode root = document.add_child(u"Alarms");
  for (const Alarm& alarm : alarms) alarm.save(root);
  return os::XmlDocument::save(document, path);
}
