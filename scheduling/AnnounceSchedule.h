// The talking clock's schedule: the time is said every period (15, 30 or 60 minutes)
// inside a daily range of whole hours. No timer runs for it: each computation stores the
// next announcement in the document, which registers the program's next start; that start
// computes the one after. With "work days only", Saturdays and Sundays stay silent.
#pragma once

#include "base/DateTime.h"
#include "model/Settings.h"

class Document;

// The settings the schedule follows.
struct AnnounceRule {
  bool enabled = false;
  int range_start = 0;  // minutes after midnight; only the whole hours count for the range's edges
  int range_stop = 0;   // a stop not after the start wraps the range over midnight
  int periodicity = 60;
  bool workdays = false;

  static AnnounceRule from(const Settings& settings);
};

struct Announcement {
  // The empty value when announcements are off.
  os::DateTime next;
  // Now lies in the range (on a work day, when only those count): the time may be said.
  bool say_now = false;
  // Which way the computation went, for the log.
  const char* branch = "";
};

// The next announcement seen from now: the first multiple of the period more than two
// minutes ahead inside the range (an announcement due within two minutes is the one that
// started the program), else the range's next start.
Announcement plan_announcement(const AnnounceRule& rule, const os::DateTime& now);

// The clock face's part: saying the current time, as its own button and key also do.
class AnnounceFace {
 public:
  virtual ~AnnounceFace() = default;
  virtual void say_time_now() = 0;
};

class AnnounceSchedule final {
 public:
  // Both are borrowed.
  AnnounceSchedule(Document& document, AnnounceFace& face);

  // Computes the next announcement from the document's settings and stores it in the
  // document; unless suppressed, the face says the time when now lies in the range.
  void schedule_announcement(bool suppress_speaking);

 private:
  Document& document_;
  AnnounceFace& face_;
};

// Says the current local hour and minute through the document, stopping what plays.
void say_time_now(Document& document);

// After the device clock was set: the announcement planned from the new time replaces the
// stored one when it comes earlier (the clock went back) or when the stored one has passed
// (the clock went forward over it). Otherwise the stored one stays: planned now, the one due
// within two minutes would be skipped. Nothing is said.
void replan_announcement(Document& document);
