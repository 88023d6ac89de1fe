#pragma once

#include "model/AlarmType.h"

// Rings on one day of the week, 0 = Monday .. 6 = Sunday.
class AlarmTypeDayOfWeek final : public AlarmType {
 public:
  // A weekday outside 0..6 is clamped into it.
  explicit AlarmTypeDayOfWeek(int weekday = 0);

  int weekday() const { return weekday_; }

  void save(const os::XmlNode& node) const override;
  bool load(const os::XmlNode& node) override;
  bool occurs_on(int year, int month, int day) const override;
  int kind() const override { return kDayOfWeek; }
  os::DateTime& next_date(os::DateTime& out, const os::DateTime& from, bool after) const override;
  bool equals(const AlarmType& other) const override;
  std::unique_ptr<AlarmType> clone() const override;

 private:
  int weekday_ = 0;
};
