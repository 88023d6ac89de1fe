/*
 * Checks the registration store both directly and through CeRunAppAtTime and CeRunAppAtEvent; each
 * case that touches the file runs in its own TempDevice and compares the stored result through
 * stored(). The cases cover one time per program, duplicate and cleared events, and matching that
 * ignores case and separators. They also cover refused arguments with their error codes, path
 * normalization, reading a hand-edited file, the text round trip, due and fired registrations, an
 * unreadable store and concurrent writers in separate processes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"
#include "win32/notify.h"

namespace {

namespace fs = std::filesystem;
using platform::notify::EventRegistration;
using platform::notify::Registrations;
using platform::notify::TimeRegistration;

const std::u16string kClock = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
const std::u16string kOther = u"\\Program Files\\Other\\Other.exe";

// The day of the week is left 0; the leap-day test shows it is not checked.
SYSTEMTIME at(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0, WORD milliseconds = 0) {
  return SYSTEMTIME{year, month, 0, day, hour, minute, second, milliseconds};
}

// The high half is shifted over the low half, giving the 64-bit tick count the store keeps.
std::uint64_t ticks(const SYSTEMTIME& time) {
  FILETIME file_time{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &file_time));
  return (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
}

// A failed read is reported as a test failure and returns default registrations.
Registrations stored() {
  Registrations registrations;
  EXPECT_TRUE(platform::notify::read(registrations));
  return registrations;
}

void register_time(const std::u16string& program, std::optional<SYSTEMTIME> moment) {
  // No moment passes nullptr, which clears the program's time.
  EXPECT_TRUE(CeRunAppAtTime(program.c_str(), moment ? &*moment : nullptr));
}

void register_event(const std::u16string& program, LONG event) { EXPECT_TRUE(CeRunAppAtEvent(program.c_str(), event)); }

TEST(Notify, registrations_follow_one_time_per_program_and_no_duplicate_events) {
  // The same file as kClock, written with '/' separators and other letter cases.
  const std::u16string shouting = u"/PROGRAM FILES/marn/bellwick/BELLWICK.EXE";
  struct Case {
    const char* name;
    std::function<void()> calls;
    Registrations expected;
  };
  const std::vector<Case> cases = {
      {"a new time replaces the program's earlier one",
       [&] {
         register_time(kClock, at(2030, 1, 1, 7, 0));
         register_time(kOther, at(2030, 1, 1, 8, 0));
         // kClock's entry keeps its first place in the list, now at the later moment, and kOther
         // stays second.
         register_time(kClock, at(2030, 1, 2, 9, 30));
       },
       {{{kClock, ticks(at(2030, 1, 2, 9, 30))}, {kOther, ticks(at(2030, 1, 1, 8, 0))}}, {}}},
      {"no moment clears the time and keeps the events",
       [&] {
         register_time(kClock, at(2030, 1, 1, 7, 0));
         register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
         // Clearing the time leaves the event list untouched.
         register_time(kClock, std::nullopt);
       },
       {{}, {{kClock, NOTIFICATION_EVENT_WAKEUP}}}},
      {"clearing a time that was never made succeeds and touches no other",
       [&] {
         register_time(kClock, at(2030, 1, 1, 7, 0));
         // register_time expects TRUE here even though kOther had no time to clear.
         register_time(kOther, std::nullopt);
       },
       {{{kClock, ticks(at(2030, 1, 1, 7, 0))}}, {}}},
      {"the wake-up event is kept once however often it is registered",
       [&] {
         register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
         register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
         // NONE clears the events, so the next wake-up is stored again and the last one is a
         // duplicate.
         register_event(kClock, NOTIFICATION_EVENT_NONE);
         register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
         register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
       },
       {{}, {{kClock, NOTIFICATION_EVENT_WAKEUP}}}},
      {"event 0 clears the events of that program only and keeps its time",
       [&] {
         register_time(kClock, at(2030, 1, 1, 7, 0));
         register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
         register_event(kOther, NOTIFICATION_EVENT_WAKEUP);
         register_event(kClock, NOTIFICATION_EVENT_NONE);
       },
       {{{kClock, ticks(at(2030, 1, 1, 7, 0))}}, {{kOther, NOTIFICATION_EVENT_WAKEUP}}}},
      {"program paths compare ignoring case and separators",
       [&] {
         register_time(kClock, at(2030, 1, 1, 7, 0));
         // This replaces kClock's time and takes this spelling with '\' separators, as the
         // expected entry shows.
         register_time(shouting, at(2030, 1, 1, 8, 0));
         register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
         // A duplicate of kClock's wake-up, so the first spelling stays.
         register_event(shouting, NOTIFICATION_EVENT_WAKEUP);
         register_event(kOther, NOTIFICATION_EVENT_WAKEUP);
         // Clears kOther's event although the letter case differs.
         register_event(u"\\program files\\other\\OTHER.exe", NOTIFICATION_EVENT_NONE);
       },
       {{{u"\\PROGRAM FILES\\marn\\bellwick\\BELLWICK.EXE", ticks(at(2030, 1, 1, 8, 0))}},
        {{kClock, NOTIFICATION_EVENT_WAKEUP}}}},
  };
  // Every case starts from an empty store in a fresh TempDevice, which is destroyed at the end of
  // its iteration.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    platform::testing::TempDevice device;
    test.calls();
    EXPECT_EQ(stored(), test.expected);
  }
}

TEST(Notify, a_moment_keeps_its_milliseconds_and_ignores_the_day_of_the_week) {
  platform::testing::TempDevice device;
  SYSTEMTIME moment = at(2028, 2, 29, 23, 59, 59, 250);
  moment.wDayOfWeek = 6;  // 29 February 2028 is a Tuesday: the day of the week is not checked
  register_time(kClock, moment);
  // The stored ticks equal those of the same moment built with day of week 0, and the 250
  // milliseconds are kept.
  EXPECT_EQ(stored(), (Registrations{{{kClock, ticks(at(2028, 2, 29, 23, 59, 59, 250))}}, {}}));
}

TEST(Notify, bad_programs_times_and_events_are_refused_and_change_nothing) {
  platform::testing::TempDevice device;
  register_time(kClock, at(2030, 1, 1, 7, 0));
  register_event(kClock, NOTIFICATION_EVENT_WAKEUP);
  const Registrations before = stored();

  const SYSTEMTIME good = at(2030, 1, 1, 7, 0);
  // In order: 29 February in a non-leap year, month 13, day 0, hour 24, minute 60, a year before
  // 1601 where FILETIME begins, and year 10000.
  const SYSTEMTIME bad_times[] = {at(2030, 2, 29, 7, 0), at(2030, 13, 1, 7, 0), at(2030, 1, 0, 7, 0),
                                  at(2030, 1, 1, 24, 0), at(2030, 1, 1, 7, 60), at(1600, 1, 1, 7, 0),
                                  at(10000, 1, 1, 7, 0)};
  // Empty, the root alone, '..' above the root, ':', '*', a control character and a lone high
  // surrogate.
  const std::u16string bad_programs[] = {u"",
                                         u"\\",
                                         u"\\..\\x.exe",
                                         u"\\a:b.exe",
                                         u"\\a*.exe",
                                         u"\\a\nb.exe",
                                         std::u16string(u"\\a") + char16_t(0xD800) + u".exe"};
  for (const SYSTEMTIME& time : bad_times) {
    SCOPED_TRACE(testing::Message() << time.wYear << "-" << time.wMonth << "-" << time.wDay << " " << time.wHour << ":"
                                    << time.wMinute);
    // Cleared first, so the check shows that the call itself set ERROR_INVALID_PARAMETER.
    SetLastError(0);
    EXPECT_FALSE(CeRunAppAtTime(kClock.c_str(), &time));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  for (const std::u16string& program : bad_programs) {
    SCOPED_TRACE(testing::Message() << "program of " << program.size() << " units");
    EXPECT_FALSE(CeRunAppAtTime(program.c_str(), &good));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Clearing calls (no moment, event NONE) check the program too and fail; their error code is
    // not checked here.
    EXPECT_FALSE(CeRunAppAtTime(program.c_str(), nullptr));
    EXPECT_FALSE(CeRunAppAtEvent(program.c_str(), NOTIFICATION_EVENT_WAKEUP));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CeRunAppAtEvent(program.c_str(), NOTIFICATION_EVENT_NONE));
  }
  EXPECT_FALSE(CeRunAppAtTime(nullptr, &good));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CeRunAppAtEvent(nullptr, NOTIFICATION_EVENT_NONE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A valid program with event 1, 10, 12 or -1 is refused with ERROR_NOT_SUPPORTED, not
  // ERROR_INVALID_PARAMETER.
  for (LONG event : {1, 10, 12, -1}) {
    EXPECT_FALSE(CeRunAppAtEvent(kClock.c_str(), event)) << event;
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  }
  // None of the refused calls changed the store.
  EXPECT_EQ(stored(), before);
}

TEST(Notify, program_paths_are_kept_with_backslashes_and_without_dots_or_doubled_separators) {
  // A relative path gains a leading '\'; doubled separators, '.', '..' with its component and a
  // trailing separator are dropped; case and non-ASCII letters are kept.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {kClock, kClock},
      {u"Program Files/Marn/Bellwick/Bellwick.exe", kClock},
      {u"//Program Files\\\\Marn\\.\\Bellwick\\Old\\..\\Bellwick.exe\\", kClock},
      {u"\\Storage Card\\Program Files\\Marn\\Bellwick\\Bellwick.exe",
       u"\\Storage Card\\Program Files\\Marn\\Bellwick\\Bellwick.exe"},
      {u"\\Programme\u00e9\\Uhr \u6642.exe", u"\\Programme\u00e9\\Uhr \u6642.exe"},
  };
  for (const auto& [given, kept] : cases) EXPECT_EQ(platform::notify::program_path(given), kept);
}

TEST(Notify, a_hand_edited_store_keeps_the_lines_it_can_read) {
  platform::testing::TempDevice device;
  {
    std::ofstream out(platform::notify::store_file(), std::ios::binary);
    // Line by line: A's 07:00 time; 30 February, a line without tabs, "x" and "-3" are skipped;
    // the CRLF event is kept; the 08:00 line without seconds replaces A's time in place with its
    // own spelling; the lower-case event is a duplicate; a one-digit hour, a '?' in the name and a
    // line with one tab are skipped; the unterminated last line is kept.
    out << "; written by hand\n"
           "time\t2030-01-01 07:00:00\t\\Program Files\\A.exe\n"
           "time\t2030-02-30 07:00:00\t\\B.exe\n"
           "a line that means nothing\n"
           "event\t11\t\\Program Files\\A.exe\r\n"
           "event\tx\t\\C.exe\n"
           "event\t-3\t\\C.exe\n"
           "time\t2030-01-01 08:00\t/program files/a.EXE\n"
           "event\t11\t\\program files\\a.exe\n"
           "time\t2030-01-01 9:00:00\t\\D.exe\n"
           "time\t2030-01-01 09:00:00\t\\D?.exe\n"
           "time\t2030-01-01 09:00:00\n"
           "event\t11\t\\E.exe";  // no line end after the last line
  }
  // Only one time entry remains: the later line's spelling, with '\' separators, at 08:00.
  EXPECT_EQ(stored(), (Registrations{{{u"\\program files\\a.EXE", ticks(at(2030, 1, 1, 8, 0))}},
                                     {{u"\\Program Files\\A.exe", NOTIFICATION_EVENT_WAKEUP},
                                      {u"\\E.exe", NOTIFICATION_EVENT_WAKEUP}}}));
}

TEST(Notify, the_store_text_reads_back_to_the_same_registrations) {
  Registrations registrations{
      {{kClock, ticks(at(2030, 12, 31, 23, 59, 59, 999))}, {u"\\Uhr \u6642 \u00e9.exe", ticks(at(1601, 1, 1, 0, 0))}},
      {{kOther, NOTIFICATION_EVENT_WAKEUP}, {kClock, NOTIFICATION_EVENT_WAKEUP}}};
  std::string text = platform::notify::serialize(registrations);
  // Milliseconds are written as ".999" after the seconds.
  EXPECT_NE(text.find("time\t2030-12-31 23:59:59.999\t\\Program Files\\Marn\\Bellwick\\Bellwick.exe\n"),
            std::string::npos);
  EXPECT_NE(text.find("event\t11\t\\Program Files\\Other\\Other.exe\n"), std::string::npos);
  // Both lists come back in their given order.
  EXPECT_EQ(platform::notify::parse(text), registrations);
}

TEST(Notify, due_registrations_are_those_at_or_before_now) {
  const Registrations registrations{{{u"\\A.exe", ticks(at(2030, 1, 1, 7, 0, 0))},
                                     {u"\\B.exe", ticks(at(2030, 1, 1, 7, 0, 1))},
                                     {u"\\C.exe", ticks(at(2029, 12, 31, 6, 59))}},
                                    {{u"\\A.exe", NOTIFICATION_EVENT_WAKEUP}}};
  // One millisecond before C's 06:59, so nothing is due.
  EXPECT_TRUE(platform::notify::find_due(registrations, ticks(at(2029, 12, 31, 6, 58, 59, 999))).empty());
  // At exactly 07:00, A is due because the bound is inclusive; B, one second later, is not. The
  // result follows store order, so A comes before C.
  EXPECT_EQ(platform::notify::find_due(registrations, ticks(at(2030, 1, 1, 7, 0, 0))),
            (std::vector<TimeRegistration>{{u"\\A.exe", ticks(at(2030, 1, 1, 7, 0, 0))},
                                           {u"\\C.exe", ticks(at(2029, 12, 31, 6, 59))}}));
}

TEST(Notify, a_fired_registration_is_removed_only_while_it_is_still_at_the_moment_that_fired) {
  const std::uint64_t seven = ticks(at(2030, 1, 1, 7, 0));
  const std::uint64_t eight = ticks(at(2030, 1, 1, 8, 0));
  const Registrations before{{{u"\\A.exe", seven}, {u"\\B.exe", seven}}, {{u"\\A.exe", NOTIFICATION_EVENT_WAKEUP}}};
  struct Case {
    const char* what;
    TimeRegistration fired;
    bool removed;
    Registrations after;
  };
  const std::vector<Case> cases = {
      {"the same program and moment",
       {u"\\A.exe", seven},
       true,
       {{{u"\\B.exe", seven}}, {{u"\\A.exe", NOTIFICATION_EVENT_WAKEUP}}}},
      {"the program's name in another case",
       {u"\\a.EXE", seven},
       true,
       {{{u"\\B.exe", seven}}, {{u"\\A.exe", NOTIFICATION_EVENT_WAKEUP}}}},
      {"the program now registered for another moment", {u"\\A.exe", eight}, false, before},
      {"no longer registered", {u"\\C.exe", seven}, false, before},
  };
  for (const Case& c : cases) {
    Registrations registrations = before;
    // Each single fired entry is applied to a copy of the same starting store.
    EXPECT_EQ(platform::notify::remove_fired(registrations, {c.fired}), c.removed) << c.what;
    EXPECT_EQ(registrations, c.after) << c.what;
  }
  Registrations registrations = before;
  // Fired entries given in the opposite order from the store are all removed; the events are
  // untouched.
  EXPECT_TRUE(platform::notify::remove_fired(registrations, {{u"\\B.exe", seven}, {u"\\A.exe", seven}}));
  EXPECT_EQ(registrations, (Registrations{{}, {{u"\\A.exe", NOTIFICATION_EVENT_WAKEUP}}}));
}

TEST(Notify, a_store_that_cannot_be_read_fails_the_calls) {
  platform::testing::TempDevice device;
  // A directory where the file should be makes the read fail, so both calls fail (the time call
  // with ERROR_ACCESS_DENIED) and read() returns false.
  fs::create_directory(platform::notify::store_file());
  const SYSTEMTIME moment = at(2030, 1, 1, 7, 0);
  EXPECT_FALSE(CeRunAppAtTime(kClock.c_str(), &moment));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CeRunAppAtEvent(kClock.c_str(), NOTIFICATION_EVENT_WAKEUP));
  Registrations registrations;
  EXPECT_FALSE(platform::notify::read(registrations));
}

TEST(Notify, processes_registering_at_the_same_time_all_keep_their_registrations) {
  platform::testing::TempDevice device;
  // The helper is linked into the device's file system, so CreateProcessW can start it by its
  // device path.
  fs::path program = device.host("\\Programs\\notify_register.exe");
  fs::create_directories(program.parent_path());
  fs::create_symlink(fs::path(BELLWICK_TEST_PROGRAMS) / "notify_register", program);
  // Registered before the children start, so it must stay first through all their concurrent
  // rewrites.
  register_time(kClock, at(2030, 1, 1, 7, 0));

  constexpr int kCount = 40;
  std::vector<PROCESS_INFORMATION> children;
  for (const char16_t* prefix : {u"a", u"b", u"c"}) {
    // Each child registers "<prefix>0.exe" through "<prefix>39.exe" for a time and for the wake-up
    // event.
    std::u16string argument = std::u16string(prefix) + u" 40";
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(u"\\Programs\\notify_register.exe", argument.c_str(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, nullptr, &child));
    children.push_back(child);
  }
  for (PROCESS_INFORMATION& child : children) {
    // Up to 10 seconds per child. Exit code 0 means all 80 of its calls succeeded.
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeProcess(child.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }

  Registrations registrations = stored();
  // 3 × 40 from the children plus kClock gives 121; a rewrite that lost another process's
  // registrations would leave fewer.
  EXPECT_EQ(registrations.times.size(), 3u * kCount + 1);
  EXPECT_EQ(registrations.events.size(), 3u * kCount);
  EXPECT_EQ(registrations.times.front(), (TimeRegistration{kClock, ticks(at(2030, 1, 1, 7, 0))}));
  for (const char16_t* prefix : {u"a", u"b", u"c"}) {
    for (int n = 0; n < kCount; ++n) {
      // Written in other letter cases, so every match goes through same_program().
      std::u16string name =
          u"\\programs\\" + std::u16string(prefix) + platform::utf8_to_utf16(std::to_string(n)) + u".EXE";
      auto same = [&](const auto& entry) { return platform::notify::same_program(entry.program, name); };
      EXPECT_EQ(std::count_if(registrations.times.begin(), registrations.times.end(), same), 1) << n;
      EXPECT_EQ(std::count_if(registrations.events.begin(), registrations.events.end(), same), 1) << n;
    }
  }
}

}  // namespace
