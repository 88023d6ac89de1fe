#pragma once

#include "model/AlarmType.h"

// Rings on one date. Also the type of an alarm's exception dates.
class AlarmTypeOnce final : public AlarmType {
 public:
  explicit AlarmTypeOnce(int year = 2006, int month = 1, int day = 1);

  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  // Whether the date exists in the calendar.
  bool is_valid() const;

  void save(const os::XmlNode& node) const override;
  // Reads "year month day", each number where the previous one ended, stopping at the
  // first that does not parse. False when the result is not a date of the calendar.
  bool load(const os::XmlNode& node) override;
  bool occurs_on(int year, int month, int day) const override;
  int kind() const override { return kOnce; }
  os::DateTime& next_date(os::DateTime& out, const os::DateTime& from, bool after) const override;
  bool equals(const AlarmType& other) const override;
  std::unique_ptr<AlarmType> clone() const override;

 private:
  int year_ = 2006;
  int month_ = 1;
  int day_ = 1;
};
