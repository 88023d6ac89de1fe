/*
 * Matches every date; there is no value to store, so saving writes only the type name and loading
 * cannot fail.
 */
#include "model/kinds/AlarmTypeEveryday.h"

#include "model/Attributes.h"

void AlarmTypeEveryday::save(const os::XmlNode& node) const { write_text_attribute(node, u"type", u"everyday"); }

bool AlarmTypeEveryday::load(const os::XmlNode&) { return true; }

bool AlarmTypeEveryday::occurs_on(int, int, int) const { return true; }

os::DateTime& AlarmTypeEveryday::next_date(os::DateTime& out, const os::DateTime& from, bool after) const {
  out = from;
  // Without after, from itself is the answer; with it, the following day at the same time.
  if (after && !out.add_days(1)) out = os::DateTime();
  return out;
}

bool AlarmTypeEveryday::equals(const AlarmType& other) const { return other.kind() == kind(); }

std::unique_ptr<AlarmType> AlarmTypeEveryday::clone() const { return std::make_unique<AlarmTypeEveryday>(*this); }
