#pragma once

#include "model/AlarmType.h"

// Rings on one day of the month, 1..31, in every month that has that day; a shorter
// month is skipped.
class AlarmTypeDayOfMonth final : public AlarmType {
 public:
  // A day outside 1..31 is clamped into it.
  explicit AlarmTypeDayOfMonth(int day = 1);

  int day() const { return day_; }

  void save(const os::XmlNode& node) const override;
  bool load(const os::XmlNode& node) override;
  bool occurs_on(int year, int month, int day) const override;
  int kind() const override { return kDayOfMonth; }
  os::DateTime& next_date(os::DateTime& out, const os::DateTime& from, bool after) const override;
  bool equals(const AlarmType& other) const override;
  std::unique_ptr<AlarmType> clone() const override;

 private:
  int day_ = 1;
};
