// stop: ends the programs running on the device, whoever started them. A program of the device
// is a process whose environment names the device in BELLWICK_DEVICE and that either was
// started as the device's shell starts programs (BELLWICK_MODULE names its device path) or has
// a window in the device's window table. A process is watched through a pidfd taken before its
// environment is read, so a pid that passes to another process meanwhile is never signalled.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/DeviceFiles.h"
#include "platform/window/WindowTable.h"
#include "tools/device/ProcessEnvironment.h"
#include "tools/device/Tool.h"

namespace device_tool {
namespace {

namespace fs = std::filesystem;
using platform::kernel::Descriptor;
using Clock = std::chrono::steady_clock;

// How long the programs get to end after SIGTERM, and then after SIGKILL.
constexpr auto kEndWait = std::chrono::seconds(5);
// A program may start another while the programs are being ended (a settings program asking
// for the clock): the device is looked over again, a bounded number of times.
constexpr int kRounds = 5;

struct Program {
  int pid = 0;
  std::string name;  // its device path, else its host command line
  Descriptor pidfd;
};

// The folder's identity, when it can be looked at.
std::optional<std::pair<dev_t, ino_t>> identity(const fs::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

// The device this tool drives, as a folder identity and as a path.
struct Device {
  std::optional<std::pair<dev_t, ino_t>> folder;
  fs::path path;
};

// Whether the device folder a process was given is this device: the same folder, or, when the
// folder is gone, the same path. A relative path is the process's own, from its working folder.
bool names_device(int pid, const std::string& given, const Device& device) {
  if (given.empty()) return false;
  fs::path folder = given;
  if (folder.is_relative()) {
    std::error_code failure;
    const fs::path working = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", failure);
    if (failure) return false;
    folder = working / folder;
  }
  if (device.folder) return identity(folder) == device.folder;
  return folder.lexically_normal() == device.path;
}

// The text on one line: control characters become blanks.
std::string one_line(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

// How the process was started: its program's file name and its arguments.
std::string command_of(int pid) {
  Descriptor file(::open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC));
  char buffer[512];
  const ssize_t got = file.get() < 0 ? -1 : ::read(file.get(), buffer, sizeof buffer);
  if (got <= 0) return "?";
  std::string command(buffer, static_cast<std::size_t>(got));
  while (command.ends_with('\0')) command.pop_back();
  const std::size_t first_end = command.find('\0');
  const std::size_t name_start = command.substr(0, first_end).rfind('/');
  if (name_start != std::string::npos) command.erase(0, name_start + 1);
  return command;
}

// The device's programs running now, this process aside.
std::vector<Program> find_programs(const Device& device) {
  std::set<int> with_windows;
  for (const platform::window::WindowRecord& window : platform::window::table::list())
    with_windows.insert(window.process.pid);
  std::vector<Program> programs;
  std::error_code failure;
  for (fs::directory_iterator entry("/proc", failure), end; !failure && entry != end; entry.increment(failure)) {
    const std::string name = entry->path().filename().string();
    int pid = 0;
    const auto [rest, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || rest != name.data() + name.size() || pid <= 0 || pid == ::getpid()) continue;
    // Taken first: what is read below is then this process's, or the pidfd's process has
    // ended and no signal reaches anyone.
    Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) continue;
    const std::optional<std::string> environment = environment_of(pid);
    if (!environment) continue;
    const std::optional<std::string> folder = variable(*environment, "BELLWICK_DEVICE");
    if (!folder || !names_device(pid, *folder, device)) continue;
    std::optional<std::string> module = variable(*environment, "BELLWICK_MODULE");
    if (!module && !with_windows.contains(pid)) continue;
    programs.push_back({pid, one_line(module && !module->empty() ? *module : command_of(pid)), std::move(pidfd)});
  }
  return programs;
}

void signal_all(const std::vector<Program>& programs, int signal) {
  for (const Program& program : programs)
    static_cast<void>(::syscall(SYS_pidfd_send_signal, program.pidfd.get(), signal, nullptr, 0));
}

// Drops the programs that end before the deadline; those left still run.
void wait_for_ends(std::vector<Program>& programs, Clock::time_point deadline) {
  while (!programs.empty()) {
    std::vector<pollfd> waits;
    for (const Program& program : programs) waits.push_back({program.pidfd.get(), POLLIN, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int ready = ::poll(waits.data(), waits.size(), static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    std::vector<Program> running;
    for (std::size_t i = 0; i < programs.size(); ++i)
      if (!(waits[i].revents & POLLIN)) running.push_back(std::move(programs[i]));
    programs = std::move(running);
  }
}

}  // namespace

int stop_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device stop\n"
                 "Ends every program running on the device, whoever started it: each program started as\n"
                 "the device's shell starts them (by bellwick-device start, the device's service, the\n"
                 "home screen or another program) and each process of the device with a window on it\n"
                 "(the home screen). Processes of other devices, and the device's service and screen,\n"
                 "are not touched. Each program gets SIGTERM, and SIGKILL when it has not ended within\n"
                 "5 s. Prints \"stopped PID PROGRAM\" for each, then \"no program of the device runs\".\n"
                 "Exit status 1 when a program could not be ended.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "stop: unexpected argument '" + arguments[0] + "'");
  Device device;
  std::error_code failure;
  device.path = fs::absolute(platform::device::root(), failure).lexically_normal();
  if (failure) device.path = platform::device::root().lexically_normal();
  device.folder = identity(device.path);
  for (int round = 0; round <= kRounds; ++round) {
    std::vector<Program> programs = find_programs(device);
    if (programs.empty()) {
      std::cout << "no program of the device runs" << std::endl;
      return 0;
    }
    std::vector<std::pair<int, std::string>> found;
    for (const Program& program : programs) found.emplace_back(program.pid, program.name);
    if (round < kRounds) {
      signal_all(programs, SIGTERM);
      wait_for_ends(programs, Clock::now() + kEndWait);
      signal_all(programs, SIGKILL);
      wait_for_ends(programs, Clock::now() + kEndWait);
    }
    std::set<int> left;
    for (const Program& program : programs) left.insert(program.pid);
    for (const auto& [pid, name] : found)
      if (!left.contains(pid)) std::cout << "stopped " << pid << " " << name << "\n";
    std::cout.flush();
    if (!left.empty()) {
      std::string pids;
      for (int pid : left) pids += " " + std::to_string(pid);
      return fail(kFailed, std::string("stop: programs of the device ") +
                               (round < kRounds ? "still run:" : "keep starting:") + pids);
    }
  }
  return 0;
}

}  // namespace device_tool
