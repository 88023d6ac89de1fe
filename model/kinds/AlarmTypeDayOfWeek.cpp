/*
 * Matches one weekday, 0..6: the value is clamped whenever it is constructed or loaded, and
 * next_date steps whole days forward from from, so the result keeps from's time of day.
 */
#include "model/kinds/AlarmTypeDayOfWeek.h"

#include <algorithm>

#include "model/Attributes.h"

AlarmTypeDayOfWeek::AlarmTypeDayOfWeek(int weekday) : weekday_(std::clamp(weekday, 0, 6)) {}

void AlarmTypeDayOfWeek::save(const os::XmlNode& node) const {
  write_text_attribute(node, u"type", u"dayofweek");
  write_int_attribute(node, u"additional", weekday_);
}

bool AlarmTypeDayOfWeek::load(const os::XmlNode& node) {
  read_int_attribute(node, u"additional", weekday_);
  weekday_ = std::clamp(weekday_, 0, 6);
  return true;
}

bool AlarmTypeDayOfWeek::occurs_on(int year, int month, int day) const {
  os::DateTime date;
  return date.set_date(year, month, day) && date.day_of_week() == weekday_;
}

os::DateTime& AlarmTypeDayOfWeek::next_date(os::DateTime& out, const os::DateTime& from, bool after) const {
  const int weekday = from.day_of_week();
  // Forward distance to the target, 0..6: from a Thursday (3) to Wednesday (2) is 2 - 3 + 7 = 6
  // days; with after set, a from already on the target weekday moves a full week.
  int days = weekday > weekday_ ? weekday_ - weekday + 7 : weekday_ - weekday;
  if (after && weekday == weekday_) days += 7;
  out = from;
  if (!out.add_days(days)) out = os::DateTime();
  return out;
}

bool AlarmTypeDayOfWeek::equals(const AlarmType& other) const {
  return other.kind() == kind() && static_cast<const AlarmTypeDayOfWeek&>(other).weekday_ == weekday_;
}

std::unique_ptr<AlarmType> AlarmTypeDayOfWeek::clone() const { return std::make_unique<AlarmTypeDayOfWeek>(*this); }
