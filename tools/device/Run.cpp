// run: the device's service loop for run-at-time registrations; wake: a simulated wake-up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Utf.h"
#include "platform/notify/NotifyStore.h"
#include "platform/notify/RunAtTimeStart.h"
#include "tools/device/Tool.h"
#include "win32/kernel.h"
#include "win32/notify.h"

namespace device_tool {
namespace {

constexpr std::uint64_t kTicksPerMillisecond = 10'000;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr char kServiceLockName[] = "notifications-service.lock";
// A store that could not be read or changed is tried again after this long.
constexpr int kRetryMs = 1000;

std::string device_text(std::u16string_view text) { return platform::utf16_to_utf8(text); }

std::string start_error(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND) return "no program file at that path";
  return "error " + std::to_string(error);
}

// Starts the program of a registration whose moment has come with "AppRunAtTime" (telling it
// that moment), or with the command word of an event; false with a line on stderr. The caller
// closes started.hProcess.
bool start(const std::string& command, const std::u16string& program, const std::u16string& word,
           const std::optional<std::uint64_t>& registered, PROCESS_INFORMATION& started) {
  const std::string reason =
      registered ? " (registered for " + platform::clock::moment_text(*registered) + ")" : std::string();
  const BOOL created = registered ? platform::notify::start_for_time({program, *registered}, started)
                                  : CreateProcessW(program.c_str(), word.c_str(), nullptr, nullptr, FALSE, 0, nullptr,
                                                   nullptr, nullptr, &started);
  if (!created) {
    fail(kFailed, command + ": cannot start " + device_text(program) + reason + ": " + start_error(GetLastError()));
    return false;
  }
  CloseHandle(started.hThread);
  const std::uint64_t now = platform::clock::local_now();
  std::cout << platform::clock::moment_text(now - now % kTicksPerSecond) << " started " << device_text(program) << " "
            << device_text(word) << reason << std::endl;
  return true;
}

class Descriptor final {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Holds the service's turn (an exclusive flock on the open lock file) for its scope.
class Turn final {
 public:
  // A stop request that comes while waiting for the turn ends the service: nothing is done yet.
  Turn(int lock_file, const sigset_t& stop_signals) : lock_file_(lock_file) {
    pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
    while (::flock(lock_file_, LOCK_EX) != 0 && errno == EINTR) {
    }
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  }
  ~Turn() { ::flock(lock_file_, LOCK_UN); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  int lock_file_;
};

// A program the service started: its handle, and a descriptor that becomes readable when it
// ends (-1 when none could be had; the loop then looks at the handle on every pass).
struct Child {
  HANDLE process;
  Descriptor ended;
};

Child watch_end(const PROCESS_INFORMATION& started) {
  return {started.hProcess, Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, started.dwProcessId, 0)))};
}

// Closes the handles of the programs that have ended. `waits` holds, from `first` on, the poll
// results of their descriptors in order. The platform reaps each process and signals its handle
// right after its end.
void forget_ended(std::vector<Child>& children, const std::vector<pollfd>& waits, std::size_t first) {
  std::vector<Child> running;
  for (Child& child : children) {
    bool ended =
        child.ended.get() >= 0 ? waits[first++].revents != 0 : WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0;
    if (!ended) {
      running.push_back(std::move(child));
      continue;
    }
    WaitForSingleObject(child.process, INFINITE);
    CloseHandle(child.process);
  }
  children = std::move(running);
}

// Registrations this service started (or found not to start) that are still stored.
class Fired final {
 public:
  bool empty() const { return list_.empty(); }
  const std::vector<platform::notify::TimeRegistration>& list() const { return list_; }
  bool contains(const platform::notify::TimeRegistration& entry) const {
    return keys_.contains(platform::notify::registration_key(entry));
  }
  void add(const platform::notify::TimeRegistration& entry) {
    if (keys_.insert(platform::notify::registration_key(entry)).second) list_.push_back(entry);
  }
  void clear() {
    list_.clear();
    keys_.clear();
  }
  // Forgets those no longer stored as they were: gone, or made again for another moment.
  void keep_stored(const platform::notify::Registrations& registrations) {
    if (list_.empty()) return;
    std::unordered_set<std::u16string> stored;
    for (const platform::notify::TimeRegistration& entry : registrations.times)
      stored.insert(platform::notify::registration_key(entry));
    std::erase_if(list_, [&](const platform::notify::TimeRegistration& entry) {
      const std::u16string key = platform::notify::registration_key(entry);
      if (stored.contains(key)) return false;
      keys_.erase(key);
      return true;
    });
  }

 private:
  std::vector<platform::notify::TimeRegistration> list_;
  std::unordered_set<std::u16string> keys_;
};

// The first moment among the registrations not yet fired.
std::optional<std::uint64_t> earliest(const platform::notify::Registrations& registrations, const Fired& fired) {
  std::optional<std::uint64_t> first;
  for (const platform::notify::TimeRegistration& entry : registrations.times)
    if ((!first || entry.moment < *first) && (fired.empty() || !fired.contains(entry))) first = entry.moment;
  return first;
}

// Starts the programs whose moment has come, then takes their registrations out under the
// store's lock, only while each is still at the moment that fired (the program may already have
// registered its next one). A registration leaves the store only after its program was started,
// so a service that ends in between leaves it to the next one. `fired` keeps what was started
// (or found not to start) and is still stored; false when the store could not be changed.
bool fire_due(const platform::notify::Registrations& registrations, std::uint64_t now, Fired& fired,
              std::vector<Child>& children) {
  fired.keep_stored(registrations);
  for (const platform::notify::TimeRegistration& entry : platform::notify::find_due(registrations, now)) {
    if (fired.contains(entry)) continue;
    PROCESS_INFORMATION started{};
    if (start("run", entry.program, u"AppRunAtTime", entry.moment, started)) children.push_back(watch_end(started));
    fired.add(entry);
  }
  if (fired.empty()) return true;
  if (!platform::notify::modify([&](platform::notify::Registrations& current) {
        return platform::notify::remove_fired(current, fired.list());
      })) {
    fail(kFailed, "run: cannot change the registrations in " + platform::notify::store_file().string());
    return false;
  }
  fired.clear();
  return true;
}

// Stop requests that come while the service waits for its turn or reads the store end it at once:
// nothing has been done yet, and a store so big that it takes long must not keep the service deaf.
void stop_now(int) { _exit(0); }

// The store as stored now, read with the stop signals let through.
bool read_store(platform::notify::Registrations& registrations, const sigset_t& stop_signals) {
  pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
  const bool readable = platform::notify::read(registrations);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  return readable;
}

// Within a second, the first UTC instant after `from` and not after `to` at which the time
// zone's offset differs from the one at `from` (daylight saving under the "host" zone). Local
// device time jumps there, so a wait measured in local time ends there and is measured again.
// None when the offset is the same at both ends: the measure then holds.
std::optional<std::uint64_t> offset_change(std::uint64_t from, std::uint64_t to) {
  const std::int64_t before = platform::clock::local_offset(from);
  if (platform::clock::local_offset(to) == before) return std::nullopt;
  while (to - from > kTicksPerSecond) {
    std::uint64_t middle = from + (to - from) / 2;
    if (platform::clock::local_offset(middle) == before)
      from = middle;
    else
      to = middle;
  }
  return to;
}

// Sets the timer to the host time at which the device's local time reaches `moment` (later than
// `local`, the local time at UTC `utc`), or stops it. The timer is on the host's real-time
// clock, so it also counts time spent suspended. The device clock is the host clock plus an
// offset, so a host clock that is set moves the moment's host time with it and the timer stays
// right: it is not cancelled then, since a host whose time service steps the clock many times a
// second would otherwise wake the service as often.
bool arm(int timer, std::optional<std::uint64_t> moment, std::uint64_t utc, std::uint64_t local) {
  itimerspec when{};
  if (moment) {
    std::uint64_t until = utc + (*moment - local);
    if (std::optional<std::uint64_t> change = offset_change(utc, until)) until = *change;
    std::uint64_t wait_ms = (until - utc + kTicksPerMillisecond - 1) / kTicksPerMillisecond;
    clock_gettime(CLOCK_REALTIME, &when.it_value);
    when.it_value.tv_sec += static_cast<time_t>(wait_ms / 1000);
    when.it_value.tv_nsec += static_cast<long>(wait_ms % 1000) * 1'000'000;
    if (when.it_value.tv_nsec >= 1'000'000'000) {
      when.it_value.tv_sec += 1;
      when.it_value.tv_nsec -= 1'000'000'000;
    }
  }
  return timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void drain(int descriptor) {
  char buffer[4096];
  while (::read(descriptor, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

int run_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device run\n"
                 "Serves the device's run-at-time registrations until stopped (Ctrl-C or SIGTERM): each\n"
                 "registered program starts with \"AppRunAtTime\" at its moment on the device clock, at once\n"
                 "when the moment has passed, and its registration is removed. The program is told the\n"
                 "moment it was registered for (BELLWICK_START_RUN_AT_TIME), so that one started late knows.\n"
                 "Registrations and clock changes made meanwhile are followed. One line per start on stdout.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "run: unexpected argument '" + arguments[0] + "'");

  // Stop requests arrive as readable data, so the loop ends between two steps, never inside one.
  // The signals are blocked before any thread exists; every thread started later inherits that.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr) != 0) return fail(kFailed, "run: cannot block signals");
  struct sigaction stopping {};
  stopping.sa_handler = stop_now;
  sigemptyset(&stopping.sa_mask);
  if (sigaction(SIGINT, &stopping, nullptr) != 0 || sigaction(SIGTERM, &stopping, nullptr) != 0)
    return fail(kFailed, "run: cannot handle signals");
  Descriptor signals(signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK));
  if (signals.get() < 0) return fail(kFailed, "run: cannot wait for signals");
  // Every change of the store or of the device clock is a file replaced in state/.
  Descriptor changes(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (changes.get() < 0 || inotify_add_watch(changes.get(), platform::device::state_dir().c_str(),
                                             IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE) < 0)
    return fail(kFailed, "run: cannot watch " + platform::device::state_dir().string());
  Descriptor timer(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
  if (timer.get() < 0) return fail(kFailed, "run: cannot make a timer");

  // Nothing here wakes up by itself: the loop sleeps until the next registered moment, a change
  // in state/, the end of a started program or a stop request.
  // Two services of one device take turns, so that one never starts what the other has just
  // started and not yet taken out; programs that register do not wait for the turn. The lock file
  // stays open, read-only: taking and leaving the turn changes nothing the loop watches for.
  Descriptor turns(
      ::open((platform::device::state_dir() / kServiceLockName).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
  if (turns.get() < 0)
    return fail(kFailed, "run: cannot open " + (platform::device::state_dir() / kServiceLockName).string());
  std::vector<Child> children;
  Fired fired;
  bool unreadable = false;
  for (;;) {
    const std::uint64_t utc = platform::clock::utc_now();
    const std::uint64_t now =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(utc) + platform::clock::local_offset(utc));
    platform::notify::Registrations registrations;
    bool readable = false;
    bool retry = false;
    {
      const Turn turn(turns.get(), stop_signals);
      readable = read_store(registrations, stop_signals);
      // Said once, not on every look, until the store can be read again.
      if (!readable && !unreadable) fail(kFailed, "run: cannot read " + platform::notify::store_file().string());
      unreadable = !readable;
      retry = !readable || !fire_due(registrations, now, fired, children);
    }
    std::optional<std::uint64_t> next = readable ? earliest(registrations, fired) : std::nullopt;
    // Fired and taken out: the store is read again for what is left.
    if (next && *next <= now) continue;
    if (!arm(timer.get(), retry ? std::nullopt : next, utc, now)) return fail(kFailed, "run: cannot set the timer");

    std::vector<pollfd> waits = {{signals.get(), POLLIN, 0}, {changes.get(), POLLIN, 0}, {timer.get(), POLLIN, 0}};
    for (const Child& child : children)
      if (child.ended.get() >= 0) waits.push_back({child.ended.get(), POLLIN, 0});
    int ready = ::poll(waits.data(), waits.size(), retry ? kRetryMs : -1);
    if (ready < 0 && errno != EINTR) return fail(kFailed, "run: cannot wait");
    if (ready < 0) continue;
    if (waits[0].revents & POLLIN) break;
    if (waits[1].revents & POLLIN) drain(changes.get());
    if (waits[2].revents & POLLIN) drain(timer.get());
    forget_ended(children, waits, 3);
  }
  // The programs started keep running; only their handles go.
  for (const Child& child : children) CloseHandle(child.process);
  return 0;
}

int wake_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device wake\n"
                 "Simulates a wake-up of the device: every program registered for the wake-up event starts\n"
                 "with \"AppRunAfterWakeup\". The registrations stay. One line per start on stdout.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "wake: unexpected argument '" + arguments[0] + "'");
  platform::notify::Registrations registrations;
  if (!platform::notify::read(registrations))
    return fail(kFailed, "wake: cannot read " + platform::notify::store_file().string());
  int status = 0;
  bool any = false;
  for (const platform::notify::EventRegistration& entry : registrations.events) {
    if (entry.event != NOTIFICATION_EVENT_WAKEUP) continue;
    any = true;
    PROCESS_INFORMATION started{};
    if (start("wake", entry.program, u"AppRunAfterWakeup", std::nullopt, started))
      CloseHandle(started.hProcess);
    else
      status = kFailed;
  }
  if (!any) std::cout << "no program is registered for the wake-up event" << std::endl;
  return status;
}

}  // namespace device_tool
