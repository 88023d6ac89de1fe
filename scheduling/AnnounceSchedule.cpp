#include "scheduling/AnnounceSchedule.h"

#include <algorithm>

#include "base/Log.h"
#include "scheduling/Document.h"

namespace {

constexpr int kMinutesPerDay = 1440;

bool is_weekend(const os::DateTime& moment) { return moment.day_of_week() >= 5; }

// The day's moment that many minutes after its midnight; a count past the day goes on
// into the next days.
os::DateTime at_minute(const os::DateTime& day, int minutes) {
  os::DateTime moment = day;
  moment.set_time(minutes % kMinutesPerDay / 60, minutes % 60, 0.0);
  moment.add_days(minutes / kMinutesPerDay);
  return moment;
}

}  // namespace

AnnounceRule AnnounceRule::from(const Settings& settings) {
  return AnnounceRule{settings.get_enabled(), settings.get_range_start(), settings.get_range_stop(),
                      settings.get_periodicity(), settings.get_workdays()};
}

Announcement plan_announcement(const AnnounceRule& rule, const os::DateTime& now) {
  Announcement plan;
  if (!rule.enabled) return plan;
  const int c = now.hour() * 60 + now.minute();
  // The file is edited by hand at times: a range outside the day or a period of 0 would
  // give no moment at all.
  const int d = std::clamp(rule.range_start, 0, kMinutesPerDay - 1);
  const int e = std::clamp(rule.range_stop, 0, kMinutesPerDay - 1);
  const int p = rule.periodicity > 0 ? std::min(rule.periodicity, kMinutesPerDay) : 60;
  const int start_minute = d / 60 * 60;
  const os::DateTime start = at_minute(now, start_minute);
  const os::DateTime stop = at_minute(now, e / 60 * 60);
  const os::DateTime tomorrows_start = at_minute(now, kMinutesPerDay + start_minute);
  const int k = p * ((c + p + 2) / p);

  if (d < e) {
    if (now.later(stop)) {
      plan.branch = "XXX 1";
      plan.next = tomorrows_start;
    } else if (c + 1 < start_minute) {
      // Before today's range, today's announcements are still to come. In the minute before
      // the start the start counts as come: the time is said then, as at the start.
      plan.branch = "XXX 0";
      plan.next = start;
    } else if (k <= e) {
      plan.branch = "XXX 3";
      plan.next = at_minute(now, k);
    } else {
      plan.branch = "XXX 2";
      plan.next = tomorrows_start;
    }
    plan.say_now = d - 1 <= c && c <= e + 1;
  } else {
    if (now.later(stop) && now.earlier(start)) {
      plan.branch = "YYY 1";
      plan.next = start;
    } else if (k <= e || k >= d) {
      plan.branch = "YYY 3";
      plan.next = at_minute(now, k);
    } else {
      plan.branch = "YYY 2";
      // The start's whole hour may already have passed (a range starting at 22:30 seen at
      // 22:05): then the first moment of the period at or after the start counts.
      plan.next = now.earlier(start) ? start : at_minute(now, p * ((d + p - 1) / p));
    }
    plan.say_now = d == e || c <= e - 1 || c >= d - 1;
  }

  if (rule.workdays) {
    // Saturday and Sunday are silent; the week starts again with Monday's first
    // announcement.
    const int weekday = plan.next.day_of_week();
    if (weekday >= 5) plan.next = at_minute(plan.next, (7 - weekday) * kMinutesPerDay + (d < e ? start_minute : 0));
    if (is_weekend(now)) plan.say_now = false;
  }
  return plan;
}

AnnounceSchedule::AnnounceSchedule(Document& document, AnnounceFace& face) : document_(document), face_(face) {}

void AnnounceSchedule::schedule_announcement(bool suppress_speaking) {
  const Settings* settings = document_.get_settings();
  const AnnounceRule rule = settings ? AnnounceRule::from(*settings) : AnnounceRule{};
  const os::DateTime now = os::DateTime::now();
  const Announcement plan = plan_announcement(rule, now);
  if (rule.enabled) {
    os::Log::get() << "XXX time =" << now.hour() * 60 + now.minute() << " start=" << rule.range_start
                   << " stop=" << rule.range_stop << "\n"
                   << plan.branch << "\n";
  }
  document_.run_next_announce(plan.next);
  if (!suppress_speaking && plan.say_now) face_.say_time_now();
}

void replan_announcement(Document& document) {
  const Settings* settings = document.get_settings();
  const AnnounceRule rule = settings ? AnnounceRule::from(*settings) : AnnounceRule{};
  const os::DateTime now = os::DateTime::now();
  const os::DateTime planned = document.get_next_announce();
  const Announcement plan = plan_announcement(rule, now);
  os::Log::get() << "replan_announcement planned = '" << log_text(planned) << "' new = '" << log_text(plan.next) << "' "
                 << plan.branch << "\n";
  if (planned.later(now) && !plan.next.earlier(planned)) return;
  document.run_next_announce(plan.next);
}

void say_time_now(Document& document) {
  const os::DateTime now = os::DateTime::now();
  document.say_time(now.hour(), now.minute(), false);
}
