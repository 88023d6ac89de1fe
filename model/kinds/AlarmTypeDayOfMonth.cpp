#include "model/kinds/AlarmTypeDayOfMonth.h"

#include <algorithm>

#include "model/Attributes.h"

AlarmTypeDayOfMonth::AlarmTypeDayOfMonth(int day) : day_(std::clamp(day, 1, 31)) {}

void AlarmTypeDayOfMonth::save(const os::XmlNode& node) const {
  write_text_attribute(node, u"type", u"dayofmonth");
  write_int_attribute(node, u"additional", day_);
}

bool AlarmTypeDayOfMonth::load(const os::XmlNode& node) {
  read_int_attribute(node, u"additional", day_);
  day_ = std::clamp(day_, 1, 31);
  return true;
}

// The month and year are not looked at: the editor shows the alarm on that day of
// whatever month is displayed.
bool AlarmTypeDayOfMonth::occurs_on(int, int, int day) const { return day == day_; }

os::DateTime& AlarmTypeDayOfMonth::next_date(os::DateTime& out, const os::DateTime& from, bool after) const {
  // Counted on whole months, so no step ever asks for a day its month lacks.
  int year = from.year();
  int month = from.month();
  const auto next_month = [&year, &month] {
    if (++month > 12) {
      month = 1;
      ++year;
    }
  };
  if (from.day() > day_ || (from.day() == day_ && after)) next_month();
  while (os::DateTime::days_in_month(year, month) < day_) next_month();
  out = from;
  if (!out.set_date(year, month, day_)) out = os::DateTime();
  return out;
}

bool AlarmTypeDayOfMonth::equals(const AlarmType& other) const {
  return other.kind() == kind() && static_cast<const AlarmTypeDayOfMonth&>(other).day_ == day_;
}

std::unique_ptr<AlarmType> AlarmTypeDayOfMonth::clone() const { return std::make_unique<AlarmTypeDayOfMonth>(*this); }
