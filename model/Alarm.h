// One entry of the user's alarm list: a time of day, the rule of the dates it rings on,
// the dates excluded from that rule, what it does when it rings and its texts. A plain
// value: copies are independent, the kind included.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Xml.h"
#include "model/AlarmType.h"
#include "model/kinds/AlarmTypeOnce.h"

struct AlarmTime {
  int hour = 0;
  int minute = 0;
};

// What the alarm does when it rings.
struct AlarmEvents {
  bool attention = false;  // play the attention sound
  bool time = false;       // say the current time
  bool pause = false;      // play the note
};

class Alarm final {
 public:
  // No kind until set_type or load gives it one.
  Alarm() = default;
  Alarm(const Alarm& other);
  Alarm& operator=(const Alarm& other);
  Alarm(Alarm&&) noexcept = default;
  Alarm& operator=(Alarm&&) noexcept = default;
  ~Alarm() = default;

  void set_time(int hour, int minute);
  AlarmTime get_time() const { return {hour_, minute_}; }
  void set_events(bool attention, bool time, bool pause);
  AlarmEvents get_events() const { return events_; }
  void set_subject(std::u16string_view subject) { subject_ = subject; }
  const std::u16string& get_subject() const { return subject_; }
  void set_note(std::u16string_view note) { note_ = note; }
  const std::u16string& get_note() const { return note_; }

  // Still owned by the record; null while it has no kind.
  const AlarmType* get_type() const { return type_.get(); }
  // Replaces the kind by a new one of that number, valued from the date; a number
  // outside 0..3 leaves the record without a kind.
  void set_type(int kind, const os::DateTime& date);

  const std::vector<AlarmTypeOnce>& get_exceptions() const { return exceptions_; }
  // Appends the date unless it is already listed; true when appended.
  bool add_exception(const AlarmTypeOnce& date);

  // The kind includes the date and no exception does. A record without a kind never
  // occurs.
  bool occurs_on(int year, int month, int day) const;
  // The kind's next date (see AlarmType::next_date), exceptions not considered; the
  // empty value for a record without a kind.
  os::DateTime& next_date(os::DateTime& out, const os::DateTime& from, bool after) const;
  // The next moment the alarm rings, seen from `from`: on `from`'s date only while its
  // minute has not yet come (seconds do not count), never on an exception date, always
  // at the alarm's hour and minute with no seconds. The empty value when it rings no more.
  os::DateTime next_occurrence(const os::DateTime& from) const;

  // Removes the note's file, when there is a note. Always true.
  bool delete_note_file() const;

  // Appends one "Alarm" element to the parent.
  void save(const os::XmlNode& parent) const;
  // Fills the record from one "Alarm" element. False when the element cannot give a
  // usable record (no "Properties" or "AlarmType", an unknown kind, a time of day or a
  // date that does not exist); the record then holds whatever was read so far.
  bool load(const os::XmlNode& element);

 private:
  std::unique_ptr<AlarmType> type_;
  int hour_ = 0;
  int minute_ = 0;
  std::u16string note_;
  std::u16string subject_;
  std::vector<AlarmTypeOnce> exceptions_;
  AlarmEvents events_;
};
