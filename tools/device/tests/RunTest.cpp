/*
 * Runs the device tool's run service and wake command as child processes against a temporary
 * device, and checks which programs start, when, with which argument and with which registered
 * moment. A recorder program is linked at both program paths, and starts() reads its output file
 * as one tab-separated line per start, so list indices give start order. Each test sets the device
 * clock and stores registrations through the Win32 calls before launching the service, so what
 * fires at start-up is fixed in advance. Moments are FILETIME tick counts built by ticks() and
 * turned back into calendar fields by fields_of().
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/kernel/ProcessIdentity.h"
#include "platform/kernel/StateFile.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/kernel.h"
#include "win32/notify.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tool_process::run_tool;
using tool_process::ToolProcess;

// FILETIME counts 100-nanosecond intervals, so one second is 10,000,000 ticks; tests use it as the
// width of the window a firing must land in.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// The same paths appear twice: as UTF-16 for the Win32 registration calls, and as narrow text (the
// Text constants) for comparing with recorded and printed starts.
const std::u16string kClock = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
const std::u16string kOther = u"\\Program Files\\Other\\Other.exe";
const std::string kClockText = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
const std::string kOtherText = "\\Program Files\\Other\\Other.exe";

// Builds the tick count for a time of day on one fixed day; the SYSTEMTIME fields are year, month,
// weekday (0), day, hour, minute, second and milliseconds, and the FILETIME halves are joined high
// word first. For example, ticks(7, 0) + kTicksPerSecond is 07:00:01 on that day.
std::uint64_t ticks(WORD hour, WORD minute, WORD second = 0) {
  SYSTEMTIME fields{2030, 12, 0, 12, hour, minute, second, 0};
  FILETIME file_time{};
  EXPECT_TRUE(SystemTimeToFileTime(&fields, &file_time));
  return (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
}

// The inverse of ticks(): splits the 64-bit count into the low and high DWORDs of a FILETIME, then
// converts it to the calendar fields that CeRunAppAtTime takes.
SYSTEMTIME fields_of(std::uint64_t moment) {
  FILETIME file_time{static_cast<DWORD>(moment), static_cast<DWORD>(moment >> 32)};
  SYSTEMTIME fields{};
  EXPECT_TRUE(FileTimeToSystemTime(&file_time, &fields));
  return fields;
}

// One start of the recorder program.
struct Start {
  // Fields follow the columns of a recorded line: argument count, the argument, the device time in
  // ticks at the start, the registered moment (empty when none) and the program's device path.
  int argument_count = 0;
  std::string argument;
  std::uint64_t device_time = 0;
  // The registered moment the program was told, if any.
  std::optional<std::uint64_t> registered;
  std::string program;
};

// Every test gets a fresh TempDevice, and the constructor places the recorder at both program
// paths so that either registration starts it.
class RunService : public ::testing::Test {
 protected:
  RunService() {
    for (const char* program : {"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", "\\Program Files\\Other\\Other.exe"}) {
      fs::path file = device_.host(program);
      fs::create_directories(file.parent_path());
      // create_directories accepts folders that already exist, but create_symlink fails if the
      // link is already there, so this relies on a fresh device per test.
      fs::create_symlink(fs::path(BELLWICK_TEST_PROGRAMS) / "notify_recorder", file);
    }
  }

  // An ASSERT inside a helper returns only from the helper; the calling test records the failure
  // and carries on.
  static void set_clock(std::uint64_t local) { ASSERT_TRUE(platform::clock::set_local_now(local)); }

  // Goes through the calendar fields because CeRunAppAtTime takes a SYSTEMTIME; the registration
  // lands in the device store that the service reads.
  static void register_time(const std::u16string& program, std::uint64_t moment) {
    SYSTEMTIME fields = fields_of(moment);
    ASSERT_TRUE(CeRunAppAtTime(program.c_str(), &fields));
  }

  // The starts recorded so far, in order.
  std::vector<Start> starts() const {
    std::vector<Start> found;
    // A missing file fails the first getline, so an empty list is returned before the program has
    // ever run.
    std::ifstream in(device_.root() / "notify-recorder.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      Start start;
      std::string count, time, registered;
      std::getline(fields, count, '\t');
      std::getline(fields, start.argument, '\t');
      std::getline(fields, time, '\t');
      std::getline(fields, registered, '\t');
      std::getline(fields, start.program);
      start.argument_count = std::stoi(count);
      start.device_time = std::stoull(time);
      // An empty registered column means the program was told no moment, and that is kept as
      // nullopt.
      if (!registered.empty()) start.registered = std::stoull(registered);
      found.push_back(start);
    }
    return found;
  }

  // Waits (at most `limit`) until `count` starts were recorded.
  std::vector<Start> wait_for_starts(std::size_t count, std::chrono::milliseconds limit = 5s) const {
    // Rereads the whole file every 5 ms. It can return more than `count` starts, or fewer once the
    // limit passes, so callers check the size themselves.
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<Start> found = starts();
    while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
      found = starts();
    }
    return found;
  }

  // A read failure is recorded as a non-fatal failure, and the empty Registrations is returned.
  static platform::notify::Registrations stored() {
    platform::notify::Registrations registrations;
    EXPECT_TRUE(platform::notify::read(registrations));
    return registrations;
  }

  platform::testing::TempDevice device_;
};

TEST_F(RunService, a_program_registered_ahead_starts_with_apprunattime_within_a_second_of_its_moment) {
  // The clock is set three device seconds before the 07:00 moment, so the service must wait
  // instead of firing at once; the 8 s limit covers that wait.
  set_clock(ticks(6, 59, 57));
  register_time(kClock, ticks(7, 0));
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());

  std::vector<Start> found = wait_for_starts(1, 8s);
  ASSERT_EQ(found.size(), 1u) << service.err();
  EXPECT_EQ(found[0].argument_count, 1);
  EXPECT_EQ(found[0].argument, "AppRunAtTime");
  EXPECT_EQ(found[0].program, kClockText);
  // The start must fall in [07:00:00, 07:00:01) of device time.
  EXPECT_GE(found[0].device_time, ticks(7, 0));
  EXPECT_LT(found[0].device_time, ticks(7, 0) + kTicksPerSecond);
  // Once per registration: the fired one leaves the store once its program has started.
  EXPECT_TRUE(platform::testing::wait_until([] { return stored().times.empty(); }));
  // The printed line carries the moment in calendar form, which shows the start was logged against
  // the moment it fired for.
  EXPECT_TRUE(service.wait_for_line("started " + kClockText + " AppRunAtTime (registered for 2030-12-12 07:00:00)", 2s))
      << service.out();
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST_F(RunService, a_passed_moment_fires_at_once_and_the_started_program_is_reaped) {
  set_clock(ticks(7, 0));
  // No file exists at this path, so its start fails; at 05:00 it is the earliest passed moment and
  // is due first.
  register_time(u"\\Program Files\\Missing\\Missing.exe", ticks(5, 0));
  register_time(kClock, ticks(6, 0));
  auto begun = std::chrono::steady_clock::now();
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());
  std::vector<Start> found = wait_for_starts(1);
  ASSERT_EQ(found.size(), 1u);
  // Both moments had passed before launch, so the start must follow within 2 s instead of waiting
  // for some later moment.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
  EXPECT_EQ(found[0].argument, "AppRunAtTime");
  EXPECT_EQ(found[0].program, kClockText);

  // A registration made while the service runs is followed, and the one that could not start
  // was reported and dropped without stopping the service.
  register_time(kOther, ticks(6, 30));
  found = wait_for_starts(2);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].program, kOtherText);
  // An empty store means the fired registrations and the failed one were all removed.
  EXPECT_TRUE(platform::testing::wait_until([] { return stored() == platform::notify::Registrations{}; }));

  // The programs ended; the service leaves no child behind, not even one that has ended.
  auto children = [&] {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
      int pid = 0;
      const std::string name = entry.path().filename().string();
      // Non-numeric entries under /proc are not processes and are skipped.
      if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
      const std::optional<platform::kernel::ProcessStatus> status = platform::kernel::process_status(pid);
      if (status && status->parent == service.pid()) ++count;
    }
    return count;
  };
  // Children may still be running just after they recorded their start, so the count is polled for
  // up to 5 s.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (children() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(children(), 0);

  EXPECT_EQ(service.stop(SIGTERM), 0);
  // Checked after stop, once the service has ended, so its error output is complete.
  EXPECT_NE(service.err().find("cannot start \\Program Files\\Missing\\Missing.exe"), std::string::npos)
      << service.err();
}

// A program the service starts late learns the moment it was registered for, to the
// millisecond; a program started any other way learns none, even from a process that was told
// one.
TEST_F(RunService, a_program_started_late_is_told_the_moment_it_was_registered_for_and_no_other_start_is) {
  set_clock(ticks(7, 0));
  register_time(kClock, ticks(6, 1));
  // 2,500,000 ticks is 250 ms, so this moment has a fraction of a second that must reach the
  // program intact.
  register_time(kOther, ticks(6, 30, 15) + 2'500'000);
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());
  std::vector<Start> found = wait_for_starts(2);
  ASSERT_EQ(found.size(), 2u) << service.err();
  // Both moments had passed, so both fire at once in no fixed order; sorting by path puts the
  // clock first.
  std::sort(found.begin(), found.end(), [](const Start& a, const Start& b) { return a.program < b.program; });
  EXPECT_EQ(found[0].program, kClockText);
  EXPECT_EQ(found[0].registered, ticks(6, 1));
  EXPECT_EQ(found[1].program, kOtherText);
  EXPECT_EQ(found[1].registered, ticks(6, 30, 15) + 2'500'000);
  EXPECT_EQ(service.stop(SIGTERM), 0);

  // Puts a told moment in this process's environment, as a started program would carry it. The
  // start by command and the start by wake that follow must still record none.
  const platform::testing::ScopedVariable told("BELLWICK_START_RUN_AT_TIME", "2030-12-12 06:01:00");
  // An event registration, so that the wake command below starts the clock once more.
  ASSERT_TRUE(CeRunAppAtEvent(kClock.c_str(), 11));
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"start", kClockText, "AppRunAtTime"}, std::vector<std::string>{"wake"}}) {
    const tool_process::Outcome outcome = run_tool(command);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }
  found = wait_for_starts(4);
  ASSERT_EQ(found.size(), 4u);
  // The file keeps the first two starts, so indices 2 and 3 are the starts made by the start and
  // wake commands.
  for (std::size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(found[i].program, kClockText);
    EXPECT_EQ(found[i].registered, std::nullopt) << found[i].argument;
  }
}

TEST_F(RunService, setting_the_device_clock_moves_the_firing) {
  set_clock(ticks(7, 0));
  register_time(kClock, ticks(8, 0));
  register_time(kOther, ticks(6, 0));  // fires at once: the service is then surely running
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());
  ASSERT_EQ(wait_for_starts(1).size(), 1u);

  // The clock jumps almost an hour, to one second before the 08:00 moment. The start must then
  // come within a second of 08:00 device time and inside the 5 s poll, which a wait fixed at 07:00
  // could not meet.
  set_clock(ticks(7, 59, 59));
  std::vector<Start> found = wait_for_starts(2);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].program, kClockText);
  EXPECT_GE(found[1].device_time, ticks(8, 0));
  EXPECT_LT(found[1].device_time, ticks(8, 0) + kTicksPerSecond);
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST_F(RunService, a_cleared_program_is_not_started) {
  set_clock(ticks(7, 0));
  register_time(kClock, ticks(6, 0));
  register_time(kOther, ticks(6, 0));
  // The clock's registration is cleared through the tool before the service runs, so only the
  // other one is left to fire.
  ASSERT_EQ(run_tool({"notifications", "clear", kClockText}).status, 0);
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());
  // Both were due together, the cleared one first: had it stayed, its line would come first.
  ASSERT_TRUE(service.wait_for_line("started " + kOtherText, 5s)) << service.err();
  // Searches all standard output, so the clock must be absent from every line.
  EXPECT_EQ(service.out().find(kClockText), std::string::npos) << service.out();
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST_F(RunService, the_service_stops_cleanly_on_sigterm_and_sigint) {
  set_clock(ticks(7, 0));
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // A new registration each round, because the previous round's fired one was removed. Waiting
    // for "started" makes sure the service is fully running before the signal arrives.
    register_time(kOther, ticks(6, 0));
    ToolProcess service({"run"});
    ASSERT_TRUE(service.started());
    ASSERT_TRUE(service.wait_for_line("started", 5s)) << service.err();
    EXPECT_EQ(service.stop(signal), 0);
  }
}

TEST_F(RunService, a_service_ended_after_the_start_and_before_the_removal_leaves_the_registration_to_the_next) {
  set_clock(ticks(7, 0));
  register_time(kClock, ticks(6, 0));
  {
    // While the store's lock is held here, the service cannot take the registration out: it is
    // ended at that point, as a crash or a power cut would end it.
    const platform::kernel::StateLock held(platform::notify::store_file().parent_path() / "notifications.lock",
                                           platform::kernel::LockMode::exclusive);
    ASSERT_TRUE(held.held());
    ToolProcess service({"run"});
    ASSERT_TRUE(service.started());
    ASSERT_EQ(wait_for_starts(1).size(), 1u) << service.err();
    // Killed while the lock is still held, so the removal never happens; the scope then ends and
    // the lock is released for the next service.
    service.stop(SIGKILL);
  }
  // The registration survived the killed service, with its moment unchanged.
  EXPECT_EQ(stored().times, (std::vector<platform::notify::TimeRegistration>{{kClock, ticks(6, 0)}}));

  ToolProcess next({"run"});
  ASSERT_TRUE(next.started());
  // The next service fires the same registration again, so the clock is started twice in all, and
  // the second start is found[1].
  std::vector<Start> found = wait_for_starts(2);
  ASSERT_EQ(found.size(), 2u) << next.err();
  EXPECT_EQ(found[1].argument, "AppRunAtTime");
  EXPECT_EQ(found[1].program, kClockText);
  EXPECT_TRUE(platform::testing::wait_until([] { return stored().times.empty(); }));
  EXPECT_EQ(next.stop(SIGTERM), 0);
}

TEST_F(RunService, a_store_that_is_a_pipe_is_reported_unreadable_and_the_service_still_stops_at_once) {
  // A store that would never finish arriving: a pipe whose writer sends nothing.
  const fs::path store = platform::notify::store_file();
  fs::create_directories(store.parent_path());
  // A FIFO with no writer: opening it to read blocks, and no data ever arrives. The service must
  // report the store as unreadable and still stop on SIGTERM.
  ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());
  EXPECT_TRUE(service.wait_for_error_line("run: cannot read " + store.string(), std::chrono::seconds(20)))
      << service.err();
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

// The host's time zone for one scope, in this process and in the programs it starts.
class HostZone final {
 public:
  // Sets TZ, then calls tzset so this process's local-time conversions follow the zone at once.
  // The destructor ends the variable's scope first and calls tzset afterwards, so the value put
  // back is the one re-read.
  explicit HostZone(const char* zone) : variable_(std::in_place, "TZ", zone) { tzset(); }
  ~HostZone() {
    variable_.reset();
    tzset();
  }
  HostZone(const HostZone&) = delete;
  HostZone& operator=(const HostZone&) = delete;

 private:
  // Held in an optional so the destructor can end its scope before the second tzset; a plain
  // member would be destroyed only after the destructor body ran.
  std::optional<platform::testing::ScopedVariable> variable_;
};

// Voluntary context switches of every thread of a process so far: each time one of them blocked.
long voluntary_switches(pid_t pid) {
  // Sums the voluntary_ctxt_switches line from each thread's status file under /proc. A thread
  // that never wakes never blocks again, so an unchanged total means no thread woke.
  long total = 0;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream status(task.path() / "status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
      if (line.starts_with(key)) total += std::stol(line.substr(key.size()));
  }
  return total;
}

// Waits (a few seconds at most) until every thread of the process is blocked.
bool asleep(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    bool sleeping = true;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
      const std::optional<platform::kernel::ProcessStatus> status =
          platform::kernel::process_status(std::stoi(task.path().filename().string()));
      // 'S' is the interruptible sleep state. A thread whose status cannot be read counts as
      // awake, so the loop retries every 2 ms for up to 5 s.
      sleeping = sleeping && status && status->state == 'S';
    }
    if (sleeping) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

TEST_F(RunService, an_idle_service_sleeps_until_the_next_moment) {
  set_clock(ticks(7, 0));
  register_time(kClock, ticks(8, 0));
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());
  // The service must first settle into sleep. The moment is an hour away, so over the next 3 s no
  // thread should wake and block again.
  ASSERT_TRUE(asleep(service.pid()));
  long before = voluntary_switches(service.pid());
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(voluntary_switches(service.pid()) - before, 0);
  EXPECT_TRUE(starts().empty());
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST_F(RunService, a_moment_just_after_the_change_to_summer_time_fires_when_the_device_clock_reaches_it) {
  // The device follows the host's zone: London moves from 01:00 to 02:00 local at 01:00 UTC on
  // 30 March 2031. A wait measured in local time would last an hour too long.
  HostZone zone("Europe/London");
  // Built the same way as ticks(), on the day of the change.
  auto on_march_30 = [](WORD hour, WORD minute, WORD second) {
    SYSTEMTIME fields{2031, 3, 0, 30, hour, minute, second, 0};
    FILETIME file_time{};
    EXPECT_TRUE(SystemTimeToFileTime(&fields, &file_time));
    return (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  };
  // 00:59:58 before the change and 02:00:01 after it are only three device seconds apart, so the
  // firing must land in [02:00:01, 02:00:02) within the 8 s limit.
  set_clock(on_march_30(0, 59, 58));
  register_time(kClock, on_march_30(2, 0, 1));
  ToolProcess service({"run"});
  ASSERT_TRUE(service.started());
  std::vector<Start> found = wait_for_starts(1, 8s);
  ASSERT_EQ(found.size(), 1u) << service.err();
  EXPECT_GE(found[0].device_time, on_march_30(2, 0, 1));
  EXPECT_LT(found[0].device_time, on_march_30(2, 0, 2));
  EXPECT_EQ(service.stop(SIGTERM), 0);
}

TEST_F(RunService, wake_starts_every_wake_up_registration_with_apprunafterwakeup_and_keeps_them) {
  set_clock(ticks(7, 0));
  // A passed time registration that wake must not fire.
  register_time(kClock, ticks(6, 0));
  for (const std::u16string& program : {kClock, kOther}) ASSERT_TRUE(CeRunAppAtEvent(program.c_str(), 11));
  // A snapshot, so that afterwards the whole store can be compared unchanged.
  const platform::notify::Registrations before = stored();

  tool_process::Outcome outcome = run_tool({"wake"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Exactly two starts: one per event registration, and none for the time registration.
  std::vector<Start> found = wait_for_starts(2);
  ASSERT_EQ(found.size(), 2u);
  std::vector<std::string> programs;
  for (const Start& start : found) {
    EXPECT_EQ(start.argument_count, 1);
    EXPECT_EQ(start.argument, "AppRunAfterWakeup");
    programs.push_back(start.program);
  }
  // Wake may start the programs in any order, so the paths are sorted before comparing.
  std::sort(programs.begin(), programs.end());
  EXPECT_EQ(programs, (std::vector<std::string>{kClockText, kOtherText}));
  EXPECT_NE(outcome.out.find("started " + kClockText + " AppRunAfterWakeup"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("started " + kOtherText + " AppRunAfterWakeup"), std::string::npos) << outcome.out;
  // A wake-up fires no time registration and consumes no event registration.
  EXPECT_EQ(stored(), before);
}

TEST_F(RunService, wake_reports_a_program_that_cannot_start_and_still_starts_the_others) {
  ASSERT_TRUE(CeRunAppAtEvent(u"\\Program Files\\Missing\\Missing.exe", 11));
  ASSERT_TRUE(CeRunAppAtEvent(kOther.c_str(), 11));
  tool_process::Outcome outcome = run_tool({"wake"});
  // Exit status 1 reports the failed start, and the other program is still started.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("cannot start \\Program Files\\Missing\\Missing.exe"), std::string::npos) << outcome.err;
  std::vector<Start> found = wait_for_starts(1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].program, kOtherText);
}

}  // namespace
