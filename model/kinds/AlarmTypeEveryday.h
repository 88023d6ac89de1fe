/*
 * Declares the kind that matches every date; it holds no value, so equality is only a kind
 * comparison and a clone is a plain new instance.
 */
#pragma once

#include "model/AlarmType.h"

// Rings on every date.
class AlarmTypeEveryday final : public AlarmType {
 public:
  void save(const os::XmlNode& node) const override;
  bool load(const os::XmlNode& node) override;
  bool occurs_on(int year, int month, int day) const override;
  int kind() const override { return kEveryday; }
  os::DateTime& next_date(os::DateTime& out, const os::DateTime& from, bool after) const override;
  bool equals(const AlarmType& other) const override;
  std::unique_ptr<AlarmType> clone() const override;
};
