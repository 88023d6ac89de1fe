// The status file "\windows\marnbellwick.ini" that tells the home-screen item the next alarm and
// the number of missed alarms. The document has one root element "Status" holding "Next" and
// "Unviewed"; the reader also accepts a file whose root element is "Next".
#pragma once

#include <optional>
#include <string>

#include "base/DateTime.h"

// What the status file shows of the next alarm.
struct StatusAlarm {
  std::u16string subject;
  os::DateTime moment;
  bool attention = false;
  bool time = false;
  bool pause = false;
};

// Rewrites the status file whole, holding the named mutex "BellwickToday" from before the document
// is built until it is saved. "quantity" counts the queue entries before the next alarm, or all
// of them when there is none. False when the mutex could not be taken or the file not written.
bool write_status_file(const std::optional<StatusAlarm>& next, int quantity);
