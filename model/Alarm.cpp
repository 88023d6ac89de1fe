/*
 * Implements the alarm record: a deep copy of its kind, the date queries that combine the kind
 * with the exception dates, and the XML form written by save and read back by load. The kind
 * decides which dates qualify. next_occurrence walks those dates, skips the exceptions and fixes
 * the alarm's hour and minute. load expects the element as save writes it (Properties, AlarmType,
 * Events and the exception list) and checks the time of day before it builds the kind.
 */
#include "model/Alarm.h"

#include <optional>
#include <utility>

#include "base/FileSystem.h"
#include "base/Text.h"
#include "model/Attributes.h"

namespace {

bool is_time_of_day(int hour, int minute) { return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59; }

// "hour minute": the minute is read only where a readable hour ended.
void read_time(const os::XmlNode& properties, int& hour, int& minute) {
  std::u16string text;
  // A missing attribute leaves hour and minute as they were.
  if (!read_text_attribute(properties, u"time", text)) return;
  int value = 0;
  // An unreadable hour leaves both values untouched; an unreadable minute after a readable hour
  // keeps the old minute.
  const std::optional<std::size_t> end = liba::parse_int(text, value);
  if (!end) return;
  hour = value;
  if (liba::parse_int(std::u16string_view(text).substr(*end), value)) minute = value;
}

}  // namespace

// The kind is held by a unique pointer, so a copy clones it; a record without a kind copies as one
// without.
Alarm::Alarm(const Alarm& other)
    : type_(other.type_ ? other.type_->clone() : nullptr),
      hour_(other.hour_),
      minute_(other.minute_),
      note_(other.note_),
      subject_(other.subject_),
      exceptions_(other.exceptions_),
      events_(other.events_) {}

Alarm& Alarm::operator=(const Alarm& other) {
  if (this != &other) {
    // Copying first means a throwing clone leaves *this as it was; the move then takes over the
    // finished copy.
    Alarm copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void Alarm::set_time(int hour, int minute) {
  hour_ = hour;
  minute_ = minute;
}

void Alarm::set_events(bool attention, bool time, bool pause) { events_ = {attention, time, pause}; }

void Alarm::set_type(int kind, const os::DateTime& date) { type_ = AlarmType::create(kind, date); }

bool Alarm::add_exception(const AlarmTypeOnce& date) {
  for (const AlarmTypeOnce& exception : exceptions_) {
    // Duplicates are found with equals, so each date is listed at most once.
    if (exception.equals(date)) return false;
  }
  exceptions_.push_back(date);
  return true;
}

bool Alarm::occurs_on(int year, int month, int day) const {
  if (!type_ || !type_->occurs_on(year, month, day)) return false;
  for (const AlarmTypeOnce& exception : exceptions_) {
    // An exception wins over the kind even when the kind includes the date.
    if (exception.occurs_on(year, month, day)) return false;
  }
  return true;
}

os::DateTime& Alarm::next_date(os::DateTime& out, const os::DateTime& from, bool after) const {
  if (!type_) {
    out = os::DateTime();
    return out;
  }
  return type_->next_date(out, from, after);
}

os::DateTime Alarm::next_occurrence(const os::DateTime& from) const {
  // Compares minutes of the day and ignores seconds. From 08:30:45 with an alarm at 08:30 gives
  // 510 >= 510, so today has passed and the search starts strictly after from's date.
  bool after = from.hour() * 60 + from.minute() >= hour_ * 60 + minute_;
  os::DateTime start = from;
  // Each turn moves past one exception date, so the walk ends after at most one turn per
  // exception; the bound only guards against a rule that would not move on.
  for (std::size_t turn = 0; turn <= exceptions_.size(); ++turn) {
    os::DateTime date;
    next_date(date, start, after);
    // No further date, or a date that cannot take the alarm's time, ends the search with the empty
    // value.
    if (date.ticks() == 0 || !date.set_time(hour_, minute_, 0.0)) return os::DateTime();
    bool excluded = false;
    for (const AlarmTypeOnce& exception : exceptions_) {
      if (exception.occurs_on(date.year(), date.month(), date.day())) {
        excluded = true;
        break;
      }
    }
    // Only a once date that has passed lies before `from`: it rings no more.
    if (!excluded) return date.earlier(from) ? os::DateTime() : date;
    // Searching again strictly after the excluded date moves on to the kind's next candidate.
    start = date;
    after = true;
  }
  return os::DateTime();
}

bool Alarm::delete_note_file() const {
  if (!note_.empty()) {
    os::FileInfo file(note_);
    // A note whose file is already gone is not an error; the result stays true.
    if (file.exists()) file.remove();
  }
  return true;
}

void Alarm::save(const os::XmlNode& parent) const {
  const os::XmlNode alarm = parent.add_child(u"Alarm");
  const os::XmlNode type = alarm.add_child(u"AlarmType");
  // A record without a kind still writes an AlarmType element, with nothing on it.
  if (type_) type_->save(type);

  const os::XmlNode properties = alarm.add_child(u"Properties");
  write_text_attribute(properties, u"time", decimal_text(hour_) + u" " + decimal_text(minute_));
  write_text_attribute(properties, u"subject", subject_);
  write_text_attribute(properties, u"note", note_);

  const os::XmlNode events = alarm.add_child(u"Events");
  write_bool_attribute(events, u"attention", events_.attention);
  write_bool_attribute(events, u"time", events_.time);
  write_bool_attribute(events, u"pause", events_.pause);

  // These element names must stay as load looks for them, or saved exceptions would be lost when
  // the file is read.
  const os::XmlNode exceptions = alarm.add_child(u"Exeptions");
  for (const AlarmTypeOnce& exception : exceptions_) exception.save(exceptions.add_child(u"Exeption"));
}

bool Alarm::load(const os::XmlNode& element) {
  const os::XmlNode properties = element.find_child(u"Properties");
  if (properties.is_null()) return false;
  read_time(properties, hour_, minute_);
  read_text_attribute(properties, u"subject", subject_);
  read_text_attribute(properties, u"note", note_);
  // The scheduler would turn an impossible time into a moment on another day.
  if (!is_time_of_day(hour_, minute_)) return false;

  const os::XmlNode type_node = element.find_child(u"AlarmType");
  if (type_node.is_null()) return false;
  std::u16string type_name;
  read_text_attribute(type_node, u"type", type_name);
  // The reader's default value stands until the kind's own load, called next, overwrites it from
  // the element.
  type_ = AlarmType::create(type_name);
  if (!type_ || !type_->load(type_node)) return false;

  const os::XmlNode events = element.find_child(u"Events");
  // A missing or unreadable flag keeps its current value.
  read_bool_attribute(events, u"attention", events_.attention);
  read_bool_attribute(events, u"time", events_.time);
  read_bool_attribute(events, u"pause", events_.pause);

  // Cleared before reading, so that loading into a used record does not add to its old exceptions.
  exceptions_.clear();
  const os::XmlNode exceptions = element.find_child(u"Exeptions");
  for (os::XmlNode child = exceptions.child_at(0); !child.is_null(); child = child.next_sibling()) {
    // Whatever its name, an element is a date; text, comments and processing
    // instructions are not.
    if (!child.is_element()) continue;
    AlarmTypeOnce date;
    // One unreadable exception date rejects the whole record.
    if (!date.load(child)) return false;
    exceptions_.push_back(date);
  }
  return true;
}
