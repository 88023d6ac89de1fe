// The repetition rule of an alarm: on which dates it rings. Four kinds exist, each a
// small value object that an Alarm owns; the kind number is also the index of the
// kind choice in the alarm editor and the "type" of the new-alarm defaults.
#pragma once

#include <memory>
#include <string_view>

#include "base/DateTime.h"
#include "base/Xml.h"

class AlarmType {
 public:
  static constexpr int kEveryday = 0;
  static constexpr int kDayOfWeek = 1;
  static constexpr int kDayOfMonth = 2;
  static constexpr int kOnce = 3;

  virtual ~AlarmType() = default;

  // Writes "type" and, where the kind has a value, "additional" on the element.
  virtual void save(const os::XmlNode& node) const = 0;
  // Reads "additional" and applies the kind's limits. False when the value read cannot
  // describe any date (a record holding it must not be used).
  virtual bool load(const os::XmlNode& node) = 0;
  virtual bool occurs_on(int year, int month, int day) const = 0;
  virtual int kind() const = 0;
  // The first date of the rule on or after `from`'s date, strictly after it when
  // `after` is set; `from`'s time of day is kept (the once kind gives 00:00:00). The
  // empty value (ticks 0) when there is none. Returns `out`.
  virtual os::DateTime& next_date(os::DateTime& out, const os::DateTime& from, bool after) const = 0;
  // The same kind number and the same value.
  virtual bool equals(const AlarmType& other) const = 0;
  virtual std::unique_ptr<AlarmType> clone() const = 0;

  // The kind of that number whose value comes from the date (weekday, day of month or
  // the whole date); null for a number outside 0..3.
  static std::unique_ptr<AlarmType> create(int kind, const os::DateTime& date);
  // The kind of that "type" text with the file reader's value (weekday 0, day 1, date
  // 2006-01-01); null for any other text.
  static std::unique_ptr<AlarmType> create(std::u16string_view type_name);

 protected:
  AlarmType() = default;
  AlarmType(const AlarmType&) = default;
  AlarmType& operator=(const AlarmType&) = default;
};
