#include "scheduling/StatusFile.h"

#include "base/Text.h"
#include "base/Thread.h"
#include "base/Xml.h"

namespace {

constexpr char16_t kStatusPath[] = u"\\windows\\marnbellwick.ini";
constexpr char16_t kStatusMutex[] = u"BellwickToday";

std::u16string decimal(int value) {
  const std::string digits = liba::int_to_text(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

bool write_status_file(const std::optional<StatusAlarm>& next, int quantity) {
  os::NamedMutexLock lock(kStatusMutex);
  if (!lock.held()) return false;
  // One root element: a document cannot hold "Next" and "Unviewed" side by side.
  os::XmlNode document = os::XmlDocument::create();
  os::XmlNode status = document.add_child(u"Status");
  os::XmlNode next_element = status.add_child(u"Next");
  if (next) {
    next_element.set_attribute(u"name", next->subject);
    next_element.set_attribute(u"time",
                               next->moment.time_text(false) + u" " + next->moment.date_text(true, true, false));
    const int action = (next->attention ? 4 : 0) + (next->time ? 2 : 0) + (next->pause ? 1 : 0);
    next_element.set_attribute(u"action", decimal(action));
  }
  status.add_child(u"Unviewed").set_attribute(u"quantity", decimal(quantity));
  // Unchanged, it is left as it is: every start of the clock writes it, and the home screen
  // reads it again at every change.
  return os::XmlDocument::save_if_changed(document, kStatusPath);
}
