/*
 * Builds alarm kinds from one table, with an entry per kind holding its number, its file name and
 * two makers. The editor path takes the kind's value from a date. The file path starts from a
 * fixed default that the kind's load then overwrites. Both create functions scan the table in
 * order and return null when no entry matches.
 */
#include "model/AlarmType.h"

#include <array>

#include "model/kinds/AlarmTypeDayOfMonth.h"
#include "model/kinds/AlarmTypeDayOfWeek.h"
#include "model/kinds/AlarmTypeEveryday.h"
#include "model/kinds/AlarmTypeOnce.h"

namespace {

struct KindEntry {
  int kind;
  std::u16string_view type_name;
  // Used by the numbered create; each kind keeps only the part of the date it needs.
  std::unique_ptr<AlarmType> (*from_date)(const os::DateTime& date);
  // Used by the named create; Alarm::load calls the kind's load right after, which replaces this
  // value.
  std::unique_ptr<AlarmType> (*for_reader)();
};

// Every kind, by kind number.
const std::array<KindEntry, 4> kKinds{{
    {AlarmType::kEveryday, u"everyday",
     [](const os::DateTime&) -> std::unique_ptr<AlarmType> { return std::make_unique<AlarmTypeEveryday>(); },
     []() -> std::unique_ptr<AlarmType> { return std::make_unique<AlarmTypeEveryday>(); }},
    {AlarmType::kDayOfWeek, u"dayofweek",
     [](const os::DateTime& date) -> std::unique_ptr<AlarmType> {
       // A weekly kind keeps only the weekday of the date.
       return std::make_unique<AlarmTypeDayOfWeek>(date.day_of_week());
     },
     []() -> std::unique_ptr<AlarmType> { return std::make_unique<AlarmTypeDayOfWeek>(0); }},
    {AlarmType::kDayOfMonth, u"dayofmonth",
     [](const os::DateTime& date) -> std::unique_ptr<AlarmType> {
       return std::make_unique<AlarmTypeDayOfMonth>(date.day());
     },
     []() -> std::unique_ptr<AlarmType> { return std::make_unique<AlarmTypeDayOfMonth>(1); }},
    {AlarmType::kOnce, u"once",
     [](const os::DateTime& date) -> std::unique_ptr<AlarmType> {
       // A once kind keeps the whole calendar date and drops its time of day.
       return std::make_unique<AlarmTypeOnce>(date.year(), date.month(), date.day());
     },
     []() -> std::unique_ptr<AlarmType> { return std::make_unique<AlarmTypeOnce>(2006, 1, 1); }},
}};

}  // namespace

std::unique_ptr<AlarmType> AlarmType::create(int kind, const os::DateTime& date) {
  for (const KindEntry& entry : kKinds) {
    if (entry.kind == kind) return entry.from_date(date);
  }
  return nullptr;
}

std::unique_ptr<AlarmType> AlarmType::create(std::u16string_view type_name) {
  for (const KindEntry& entry : kKinds) {
    if (entry.type_name == type_name) return entry.for_reader();
  }
  return nullptr;
}
