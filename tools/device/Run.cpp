// run: the device's service loop for run-at-time registrations; wake: a simulated wake-up.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Utf.h"
#include "platform/notify/NotifyStore.h"
#include "tools/device/Tool.h"
#include "win32/kernel.h"
#include "win32/notify.h"

namespace device_tool {
namespace {

constexpr std::uint64_t kTicksPerMillisecond = 10'000;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// The loop looks again at least this often, so a jump of the host clock or a time-zone change
// is noticed even though no file of the device changed.
constexpr int kLongestWaitMs = 1000;

std::string device_text(std::u16string_view text) { return platform::utf16_to_utf8(text); }

std::string start_error(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND) return "no program file at that path";
  return "error " + std::to_string(error);
}

// Starts the program with the command word; the process handle, or null with a line on stderr.
HANDLE start(const std::string& command, const std::u16string& program, const std::u16string& word,
             const std::string& reason) {
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), word.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &started)) {
    fail(kFailed, command + ": cannot start " + device_text(program) + reason + ": " + start_error(GetLastError()));
    return nullptr;
  }
  CloseHandle(started.hThread);
  const std::uint64_t now = platform::clock::local_now();
  std::cout << platform::clock::moment_text(now - now % kTicksPerSecond) << " started " << device_text(program) << " "
            << device_text(word) << reason << std::endl;
  return started.hProcess;
}

// Closes the handles of the programs that have ended; their processes are reaped by the platform.
void forget_ended(std::vector<HANDLE>& processes) {
  std::erase_if(processes, [](HANDLE process) {
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(process);
    return true;
  });
}

// Milliseconds until the earliest registered moment, at most kLongestWaitMs.
int wait_ms(const platform::notify::Registrations& registrations, std::uint64_t now) {
  int wait = kLongestWaitMs;
  for (const platform::notify::TimeRegistration& entry : registrations.times) {
    if (entry.moment <= now) return 0;
    std::uint64_t until = (entry.moment - now + kTicksPerMillisecond - 1) / kTicksPerMillisecond;
    wait = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wait), until));
  }
  return wait;
}

void drain(int descriptor) {
  char buffer[4096];
  while (::read(descriptor, buffer, sizeof buffer) > 0) {
  }
}

class Descriptor final {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace

int run_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device run\n"
                 "Serves the device's run-at-time registrations until stopped (Ctrl-C or SIGTERM): each\n"
                 "registered program starts with \"AppRunAtTime\" at its moment on the device clock, at once\n"
                 "when the moment has passed, and its registration is removed. Registrations and clock\n"
                 "changes made meanwhile are followed. One line per start on stdout.\n";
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
  Descriptor signals(signalfd(-1, &stop_signals, SFD_CLOEXEC | SFD_NONBLOCK));
  if (signals.get() < 0) return fail(kFailed, "run: cannot wait for signals");
  // Every change of the store or of the device clock is a file replaced in state/.
  Descriptor changes(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (changes.get() < 0 || inotify_add_watch(changes.get(), platform::device::state_dir().c_str(),
                                             IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE) < 0)
    return fail(kFailed, "run: cannot watch " + platform::device::state_dir().string());

  std::vector<HANDLE> processes;
  bool unreadable = false;
  for (;;) {
    forget_ended(processes);
    std::uint64_t now = platform::clock::local_now();
    platform::notify::Registrations registrations;
    bool readable = platform::notify::read(registrations);
    // Said once, not on every look, until the store can be read again.
    if (!readable && !unreadable) fail(kFailed, "run: cannot read " + platform::notify::store_file().string());
    unreadable = !readable;
    int wait = readable ? wait_ms(registrations, now) : kLongestWaitMs;
    if (wait == 0) {
      // Taken out under the store's lock, so a registration made meanwhile is never lost and a
      // second service on the same device cannot start the same one again.
      std::vector<platform::notify::TimeRegistration> due;
      if (platform::notify::modify([&](platform::notify::Registrations& current) {
            due = platform::notify::take_due(current, now);
            return !due.empty();
          })) {
        for (const platform::notify::TimeRegistration& entry : due)
          if (HANDLE process = start("run", entry.program, u"AppRunAtTime",
                                     " (registered for " + platform::clock::moment_text(entry.moment) + ")"))
            processes.push_back(process);
        continue;
      }
      fail(kFailed, "run: cannot change the registrations in " + platform::notify::store_file().string());
      wait = kLongestWaitMs;
    }
    pollfd waits[2] = {{signals.get(), POLLIN, 0}, {changes.get(), POLLIN, 0}};
    if (::poll(waits, 2, wait) < 0 && errno != EINTR) return fail(kFailed, "run: cannot wait");
    if (waits[0].revents & POLLIN) break;
    if (waits[1].revents & POLLIN) drain(changes.get());
  }
  // The programs started keep running; only their handles go.
  for (HANDLE process : processes) CloseHandle(process);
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
    HANDLE process = start("wake", entry.program, u"AppRunAfterWakeup", "");
    if (process)
      CloseHandle(process);
    else
      status = kFailed;
  }
  if (!any) std::cout << "no program is registered for the wake-up event" << std::endl;
  return status;
}

}  // namespace device_tool
