// What the scheduling tests share: alarms and moments written as numbers, the status
// file and the run-at-time store as the home-screen item and the device see them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Thread.h"
#include "base/Xml.h"
#include "model/Alarm.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/notify/NotifyStore.h"

namespace scheduling_test {

using model_test::at;

inline os::DateTime at_ms(int year, int month, int day, int hour, int minute, int second, int ms) {
  SYSTEMTIME fields = at(year, month, day, hour, minute, second).system_time();
  fields.wMilliseconds = static_cast<WORD>(ms);
  return os::DateTime(fields);
}

// An alarm of that kind, valued from the date, ringing at hour:minute.
inline Alarm make_alarm(int kind, const os::DateTime& date, int hour, int minute, std::u16string subject = u"",
                        AlarmEvents events = {}) {
  Alarm alarm;
  alarm.set_type(kind, date);
  alarm.set_time(hour, minute);
  alarm.set_subject(subject);
  alarm.set_events(events.attention, events.time, events.pause);
  return alarm;
}

// An attribute of an element of the status file, or "(missing)". Read as the home-screen item
// reads it, holding the named mutex "BellwickToday" that the clock holds while it writes the
// file: the clock's replace of a file that a reader holds open fails.
inline std::u16string status_attribute(std::u16string_view element, std::u16string_view name) {
  os::NamedMutexLock lock(u"BellwickToday");
  std::u16string value = u"(missing)";
  os::XmlDocument::load(u"\\windows\\marnbellwick.ini").child(u"Status").child(element).attribute(name, value);
  return value;
}

// The run-at-time registration of the clock program, if any.
inline std::optional<os::DateTime> registered_start(
    std::u16string_view program = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe") {
  platform::notify::Registrations registrations;
  if (!platform::notify::read(registrations)) return std::nullopt;
  for (const platform::notify::TimeRegistration& entry : registrations.times) {
    if (!platform::notify::same_program(entry.program, program)) continue;
    os::DateTime moment;
    moment.set_ticks(entry.moment);
    return moment;
  }
  return std::nullopt;
}

}  // namespace scheduling_test
