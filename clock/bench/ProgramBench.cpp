// The clock program as a whole, on a temporary headless device at 240x320:
//   clock_program_bench latency [ALARMS [face]]
//                                          minute of an alarm to the first sample of its
//                                          attention sound, resident and cold; with the
//                                          default skin when "face" is given
//   clock_program_bench startup [RUNS]     a start to the first frame of the face, beside /bin/true
//   clock_program_bench idle [SECONDS]     CPU of a shown face and wake-ups of a hidden one
// Whole-process figures: the processes are the built ones, started as the device starts them.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/AlarmList.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ProgramFigures.h"
#include "platform/testing/support/WavFile.h"
#include "platform/window/MessageServer.h"
#include "platform/window/WindowTable.h"
#include "scheduling/tests/SchedulingTestSupport.h"
#include "win32/kernel.h"
#include "win32/notify.h"
#include "win32/window.h"


namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::testing::median;
using platform::testing::print_series;
using platform::testing::true_run_ms;
using platform::testing::visible_screen;
using scheduling_test::at;

constexpr char16_t kClock[] = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
constexpr char16_t kClockClass[] = u"SkinnerClass_Bellwick";
constexpr std::uint64_t kTicksPerMs = 10000;
constexpr std::size_t kWavHeader = 44;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  // Finely, so that the figures measure the program rather than the polling.
  return platform::testing::wait_until(done, limit, 1ms);
}

bool alive(pid_t pid) { return platform::testing::process_alive(static_cast<pid_t>(pid)); }

void end_process(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  wait_until([&] { return !alive(pid); }, 5s);
  waitpid(pid, nullptr, WNOHANG);
}

HWND resident_window() { return FindWindowW(kClockClass, nullptr); }

pid_t resident_pid() {
  DWORD pid = 0;
  if (HWND window = resident_window()) GetWindowThreadProcessId(window, &pid);
  return static_cast<pid_t>(pid);
}

std::string tone(int rate, std::size_t samples) {
  const std::vector<std::uint8_t> wav =
      platform::testing::wav_bytes(1, 16, rate, platform::testing::tone_samples(samples));
  return std::string(wav.begin(), wav.end());
}

// The program folder with the built clock as Bellwick.exe, a short attention sound and,
// when asked, the build's default skin (the face); else a skin that cannot be read.
class Device final {
 public:
  explicit Device(bool face) {
    fs::create_symlink(BELLWICK_CLOCK_PROGRAM, app_.host("Bellwick.exe"));
    app_.write("attention.wav", tone(8000, 800));
    std::string skin = "%app_path%/skins/broken/broken.skin";
    app_.write("skins/broken/broken.skin", "not a skin");
    if (face) {
      const fs::path folder = app_.host("skins/summer 1");
      fs::create_directories(folder);
      fs::copy(fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path(), folder, fs::copy_options::recursive);
      skin = "%app_path%/skins/summer 1/summer 1.skin";
    }
    app_.write("settings.ini", "<Settings><Appearance skin=\"" + skin +
                                   "\"/><Preference volume=\"1.000000\" attention=\"%app_path%/attention.wav\"/>"
                                   "<Announce/></Settings>");
    fs::create_directories(audio_out());
  }
  ~Device() { end_process(resident_pid()); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  fs::path audio_out() const { return app_.device().state() / "audio-out"; }

  std::size_t closed_sounds() const {
    std::istringstream in(platform::testing::read_host(app_.device().state() / "audio-log.txt"));
    std::size_t found = 0;
    for (std::string line; std::getline(in, line);) found += line.starts_with("close ") ? 1 : 0;
    return found;
  }

 private:
  model_test::AppFolder app_;
};

// The moments (device ticks) a sound starts in state/audio-out: the wave-out stand-in creates
// its file at the open, writes the header, and then the samples as its pacing clock reports
// them played; it looks at that clock at least every 20 ms after a write. The open is thus a
// little before the first sample is written, the samples' arrival a little after.
struct SoundStart {
  std::uint64_t opened = 0;
  std::uint64_t first_samples = 0;
};

class SoundWatch final {
 public:
  explicit SoundWatch(const fs::path& folder) : folder_(folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY);
  }
  ~SoundWatch() { close(fd_); }
  SoundWatch(const SoundWatch&) = delete;
  SoundWatch& operator=(const SoundWatch&) = delete;

  std::optional<SoundStart> next(std::chrono::milliseconds limit = 10s) {
    const auto deadline = Clock::now() + limit;
    alignas(inotify_event) char buffer[4096];
    while (Clock::now() < deadline) {
      pollfd watch{fd_, POLLIN, 0};
      if (poll(&watch, 1, 100) <= 0) continue;
      const ssize_t size = read(fd_, buffer, sizeof buffer);
      const std::uint64_t now = platform::clock::local_now();
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0) continue;
        const std::string name = event->name;
        if (done_.contains(name)) continue;
        if (event->mask & IN_CREATE) opened_.emplace(name, now);
        struct stat file {};
        if (::stat((folder_ / name).c_str(), &file) != 0 || static_cast<std::size_t>(file.st_size) <= kWavHeader)
          continue;
        done_.insert(name);
        const auto open = opened_.find(name);
        return SoundStart{open != opened_.end() ? open->second : now, now};
      }
    }
    return std::nullopt;
  }

 private:
  fs::path folder_;
  int fd_ = -1;
  std::map<std::string, std::uint64_t> opened_;
  std::set<std::string> done_;
};

pid_t start_clock(const char16_t* word) {
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(kClock, word, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) return 0;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<pid_t>(info.dwProcessId);
}

bool set_clock(const os::DateTime& local) { return platform::clock::set_local_now(local.ticks()); }

std::optional<std::uint64_t> registered_ticks() {
  const std::optional<os::DateTime> start = scheduling_test::registered_start();
  return start ? std::optional<std::uint64_t>(start->ticks()) : std::nullopt;
}

// Alarms at 07:00 on successive days; the device's run-at-time service starts the program at
// each. Resident: one instance stays and every start hands over to it. Cold: the program is
// ended after each alarm, so the service's start loads it.
struct Latencies {
  std::vector<double> opened;
  std::vector<double> first_samples;
  std::set<pid_t> ringers;
};

Latencies alarm_latencies(bool resident, int alarms, bool face) {
  Device device(face);
  Latencies latencies;
  if (!save_alarms(kAlarmListPath, {scheduling_test::make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 7, 0, u"Wake up",
                                                                AlarmEvents{true, false, false})}))
    return latencies;
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  set_clock(at(2030, 1, 1, 6, 0));
  if (resident) {
    if (start_clock(u"") == 0) return latencies;
  } else {
    SYSTEMTIME first = at(2030, 1, 1, 7, 0).system_time();
    CeRunAppAtTime(kClock, &first);
  }
  const std::uint64_t day0 = at(2030, 1, 1, 7, 0).ticks();
  if (!wait_until([&] { return registered_ticks() == day0; })) {
    std::fprintf(stderr, "no start registered for the first alarm\n");
    return latencies;
  }
  std::this_thread::sleep_for(500ms);
  SoundWatch sounds(device.audio_out());
  constexpr std::uint64_t kDay = 24ull * 3600 * 1000 * kTicksPerMs;
  for (int i = 0; i < alarms; ++i) {
    const std::uint64_t minute = day0 + static_cast<std::uint64_t>(i) * kDay;
    os::DateTime before;
    before.set_ticks(minute - 1000 * kTicksPerMs);
    set_clock(before);
    const std::optional<SoundStart> sound = sounds.next();
    if (!sound) {
      std::fprintf(stderr, "alarm %d: no sound\n", i);
      break;
    }
    const auto since_minute = [&](std::uint64_t moment) {
      return static_cast<double>(static_cast<std::int64_t>(moment - minute)) / kTicksPerMs;
    };
    latencies.opened.push_back(since_minute(sound->opened));
    latencies.first_samples.push_back(since_minute(sound->first_samples));
    latencies.ringers.insert(resident_pid());
    if (!wait_until([&] { return device.closed_sounds() >= static_cast<std::size_t>(i + 1); }) ||
        !wait_until([&] { return registered_ticks() == minute + kDay; })) {
      std::fprintf(stderr, "alarm %d: the sound did not end or the next start was not registered\n", i);
      break;
    }
    if (!resident) {
      end_process(resident_pid());
      wait_until([] { return resident_window() == nullptr; }, 2s);
    }
    std::this_thread::sleep_for(100ms);
  }
  service.kill();
  service.wait_exit();
  return latencies;
}

using platform::window::screen::ScreenImage;

// The same picture as the settled face: the screen starts black, and the clock face differs
// from one minute to the next only in a few digits.
bool matches(const std::optional<ScreenImage>& image, const ScreenImage& face) {
  if (!image || image->pixels.size() != face.pixels.size() || face.pixels.empty()) return false;
  std::size_t same = 0;
  for (std::size_t i = 0; i < face.pixels.size(); ++i) same += image->pixels[i] == face.pixels[i] ? 1 : 0;
  return same >= face.pixels.size() * 95 / 100;
}

// The face drawn: less than three quarters of the screen left white or black.
bool face_drawn(pid_t pid) {
  const std::optional<ScreenImage> image = visible_screen(pid);
  if (!image || image->pixels.empty()) return false;
  const auto white = std::count(image->pixels.begin(), image->pixels.end(), 0xFFFFFFu);
  const auto black = std::count(image->pixels.begin(), image->pixels.end(), 0u);
  return std::max(white, black) < static_cast<std::ptrdiff_t>(image->pixels.size() * 3 / 4);
}

int startup(int runs) {
  Device device(true);
  set_clock(at(2030, 1, 1, 6, 0));
  // The settled face of a first start, two seconds after it drew.
  ScreenImage face;
  {
    const pid_t pid = start_clock(u"");
    if (pid == 0 || !wait_until([&] { return face_drawn(pid); })) {
      std::fprintf(stderr, "no face\n");
      end_process(pid);
      return 1;
    }
    std::this_thread::sleep_for(2s);
    face = visible_screen(pid).value_or(ScreenImage{});
    end_process(pid);
    wait_until([] { return resident_window() == nullptr; }, 2s);
  }
  std::vector<double> clock_ms;
  std::vector<double> true_ms;
  for (int i = 0; i < runs; ++i) {
    true_ms.push_back(true_run_ms());
    const auto begin = Clock::now();
    const pid_t pid = start_clock(u"");
    if (pid == 0 || !wait_until([&] { return matches(visible_screen(pid), face); })) {
      std::fprintf(stderr, "start %d: no face\n", i);
      end_process(pid);
      return 1;
    }
    clock_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    end_process(pid);
    wait_until([] { return resident_window() == nullptr; }, 2s);
  }
  print_series("Bellwick to first frame", clock_ms, "ms");
  print_series("/bin/true", true_ms, "ms");
  std::printf("ratio of medians            %.1f\n", median(clock_ms) / median(true_ms));
  return 0;
}

// utime + stime of the process, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

// Context switches of each thread of the process by its id and name: each one is a wake-up
// after a block or a turn taken away.
std::map<std::string, long> switches_by_thread(pid_t pid) {
  std::map<std::string, long> counts;
  std::error_code failure;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", failure)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    long& count = counts[task.path().filename().string() + " " + name];
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
        count += std::stol(line.substr(line.find(':') + 1));
  }
  return counts;
}

// CPU and wake-ups of the process over the time, scaled to a minute.
void measure(const char* what, pid_t pid, int seconds) {
  const double scale = 60.0 / seconds;
  const long hz = sysconf(_SC_CLK_TCK);
  const long cpu = cpu_ticks(pid);
  const std::map<std::string, long> before = switches_by_thread(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double used = static_cast<double>(cpu_ticks(pid) - cpu) / static_cast<double>(hz);
  long total = 0;
  std::string threads;
  for (const auto& [thread, count] : switches_by_thread(pid)) {
    const auto earlier = before.find(thread);
    const long woken = count - (earlier != before.end() ? earlier->second : 0);
    total += woken;
    threads += "    thread " + thread + ": " + std::to_string(static_cast<long>(woken * scale)) + "/min\n";
  }
  std::printf("%s: %d s wall: CPU %.3f s/min (%.2f%% of a core), wake-ups %.0f/min\n%s", what, seconds, used * scale,
              100.0 * used / seconds, total * scale, threads.c_str());
}

int idle(int seconds) {
  Device device(true);
  set_clock(at(2030, 1, 1, 6, 0));
  const pid_t pid = start_clock(u"");
  if (pid == 0 || !wait_until([&] { return face_drawn(pid); })) {
    std::fprintf(stderr, "no face\n");
    return 1;
  }
  std::this_thread::sleep_for(1s);
  measure("shown face", pid, seconds);

  platform::testing::ChildProcess key({BELLWICK_DEVICE_TOOL, "key", "softleft"});
  key.wait_exit();
  HWND window = resident_window();
  if (!wait_until([&] { return window && !IsWindowVisible(window); })) {
    std::fprintf(stderr, "the soft key did not hide the face\n");
    return 1;
  }
  std::this_thread::sleep_for(1s);
  measure("hidden face", pid, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  const bool face = argc > 3 && std::string(argv[3]) == "face";
  setenv("BELLWICK_AUDIO", "file", 1);
  if (mode == "latency") {
    const int alarms = count > 0 ? count : 20;
    for (const bool resident : {true, false}) {
      const Latencies figures = alarm_latencies(resident, alarms, face);
      std::printf("%s, %s, %zu process(es) rang\n", resident ? "resident" : "cold start by the service",
                  face ? "with the face" : "without a face", figures.ringers.size());
      print_series("  minute to open", figures.opened, "ms");
      print_series("  minute to first samples", figures.first_samples, "ms");
    }
    return 0;
  }
  if (mode == "startup") return startup(count > 0 ? count : 20);
  if (mode == "idle") return idle(count > 0 ? count : 30);
  std::fprintf(stderr, "usage: clock_program_bench latency [ALARMS [face]] | startup [RUNS] | idle [SECONDS]\n");
  return 2;
}
