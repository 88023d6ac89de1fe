// The clock program as a whole, on a temporary headless device at 240x320 with its default skin:
//   clock_program_bench latency [ALARMS]   minute of an alarm to its pop-up on screen and to the
//                                          first samples of its attention sound, with the face
//                                          shown, with it hidden, and started cold by the service;
//                                          each pop-up is dismissed before the next alarm
//   clock_program_bench startup [RUNS]     a start to the first frame of the face, and a second
//                                          start handing its word to the shown and to the hidden
//                                          clock, beside /bin/true: the time and the processor
//                                          time (user and system) of each
//   clock_program_bench idle [SECONDS]     CPU and wake-ups of a shown face and of a hidden one,
//                                          each over a span (60 s) in whose middle the minute turns
// Whole-process figures: the processes are the built ones, started as the device starts them.
// Run it pinned (taskset -c N) so that the yardstick and the programs share one processor. The
// processor times hold on a busy machine too; the times and their ratios need a quiet one.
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
#include "platform/window/WindowTable.h"
#include "scheduling/tests/SchedulingTestSupport.h"
#include "win32/kernel.h"
#include "win32/notify.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::testing::CostSeries;
using platform::testing::median;
using platform::testing::print_series;
using platform::testing::process_cpu_ms;
using platform::testing::RunCost;
using platform::testing::screen_fetch_cpu_ms;
using platform::testing::switches_by_thread;
using platform::testing::true_run;
using platform::testing::visible_screen;
using platform::testing::wait_for_screen;
using platform::testing::waited_children_cpu_ms;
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

// The program folder with the built clock as Bellwick.exe, a short attention sound and the
// build's default skin (the face).
class Device final {
 public:
  Device() {
    fs::create_symlink(BELLWICK_CLOCK_PROGRAM, app_.host("Bellwick.exe"));
    app_.write("attention.wav", tone(8000, 800));
    const fs::path folder = app_.host("skins/summer 1");
    fs::create_directories(folder);
    fs::copy(fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path(), folder, fs::copy_options::recursive);
    app_.write("settings.ini",
               "<Settings><Appearance skin=\"%app_path%/skins/summer 1/summer 1.skin\"/>"
               "<Preference volume=\"1.000000\" attention=\"%app_path%/attention.wav\"/><Announce/></Settings>");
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

// When the next sound starts in state/audio-out (device ticks): the wave-out stand-in creates
// its file at the open, writes the header, and then the samples as its pacing clock reports
// them played; it looks at that clock at least every 20 ms after a write. The first samples
// are seen when the file grows past its header.
class SoundWatch final {
 public:
  explicit SoundWatch(const fs::path& folder) : folder_(folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY);
  }
  ~SoundWatch() { close(fd_); }
  SoundWatch(const SoundWatch&) = delete;
  SoundWatch& operator=(const SoundWatch&) = delete;

  // The next file made is the one watched.
  void arm() {
    look(std::chrono::milliseconds(0));
    current_.clear();
    opened_.reset();
    first_samples_.reset();
  }
  // Takes the changes that came, waiting up to `limit` for the first.
  void look(std::chrono::milliseconds limit) {
    pollfd watch{fd_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(limit.count())) <= 0) return;
    alignas(inotify_event) char buffer[4096];
    const ssize_t size = read(fd_, buffer, sizeof buffer);
    const std::uint64_t now = platform::clock::local_now();
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0) continue;
      const std::string name = event->name;
      if (current_.empty() && (event->mask & IN_CREATE)) {
        current_ = name;
        opened_ = now;
      }
      if (name != current_ || first_samples_) continue;
      struct stat file {};
      if (::stat((folder_ / name).c_str(), &file) == 0 && static_cast<std::size_t>(file.st_size) > kWavHeader)
        first_samples_ = now;
    }
  }
  std::optional<std::uint64_t> opened() const { return opened_; }
  std::optional<std::uint64_t> first_samples() const { return first_samples_; }

 private:
  fs::path folder_;
  int fd_ = -1;
  std::string current_;
  std::optional<std::uint64_t> opened_;
  std::optional<std::uint64_t> first_samples_;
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

using platform::window::screen::ScreenImage;

// The same picture as the settled face: the face differs from one minute to the next only in a
// few digits.
bool matches(const std::optional<ScreenImage>& image, const ScreenImage& face) {
  if (!image || image->pixels.size() != face.pixels.size() || face.pixels.empty()) return false;
  std::size_t same = 0;
  for (std::size_t i = 0; i < face.pixels.size(); ++i) same += image->pixels[i] == face.pixels[i] ? 1 : 0;
  return same >= face.pixels.size() * 95 / 100;
}

// The alarm's pop-up over the face: it covers the screen, so much of it differs from the face.
bool popup_shown(const std::optional<ScreenImage>& image, const ScreenImage& face) {
  if (!image || image->pixels.size() != face.pixels.size() || face.pixels.empty()) return false;
  std::size_t different = 0;
  for (std::size_t i = 0; i < face.pixels.size(); ++i) different += image->pixels[i] != face.pixels[i] ? 1 : 0;
  return different >= face.pixels.size() / 4;
}

// The face drawn: less than three quarters of the screen left white or black.
bool face_drawn(pid_t pid) {
  const std::optional<ScreenImage> image = visible_screen(pid);
  if (!image || image->pixels.empty()) return false;
  const auto white = std::count(image->pixels.begin(), image->pixels.end(), 0xFFFFFFu);
  const auto black = std::count(image->pixels.begin(), image->pixels.end(), 0u);
  return std::max(white, black) < static_cast<std::ptrdiff_t>(image->pixels.size() * 3 / 4);
}

// A key pressed and released in the device's foreground program, as the device tool does it.
void press(const char* key) {
  platform::testing::ChildProcess tool({BELLWICK_DEVICE_TOOL, "key", key});
  tool.wait_exit();
}

bool hidden(HWND window) { return window && !IsWindowVisible(window); }

// A first start on the device; its settled face once it drew, two seconds later.
std::optional<ScreenImage> settled_face(pid_t& pid) {
  pid = start_clock(u"");
  if (pid == 0 || !wait_until([&] { return face_drawn(pid); })) {
    std::fprintf(stderr, "no face\n");
    return std::nullopt;
  }
  std::this_thread::sleep_for(2s);
  return visible_screen(pid);
}

// Alarms at 07:00 on successive days; the device's run-at-time service starts the program at
// each. The face shown or hidden: one instance stays and every start hands over to it. Cold: the
// program is ended after each alarm, so the service's start loads it. Each pop-up is dismissed
// by its soft key, and a hidden face hidden again, before the next alarm comes.
enum class Scenario { shown, hidden, cold };

struct Latencies {
  std::vector<double> on_screen;
  std::vector<double> first_samples;
  std::set<pid_t> ringers;
};

Latencies alarm_latencies(Scenario scenario, int alarms) {
  Device device;
  Latencies latencies;
  if (!save_alarms(kAlarmListPath, {scheduling_test::make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 7, 0, u"Wake up",
                                                                AlarmEvents{true, false, false})}))
    return latencies;
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  set_clock(at(2030, 1, 1, 6, 0));
  const std::uint64_t day0 = at(2030, 1, 1, 7, 0).ticks();
  pid_t pid = 0;
  const std::optional<ScreenImage> face = settled_face(pid);
  if (!face) return latencies;
  if (!wait_until([&] { return registered_ticks() == day0; })) {
    std::fprintf(stderr, "no start registered for the first alarm\n");
    return latencies;
  }
  if (scenario == Scenario::cold) {
    end_process(pid);
    wait_until([] { return resident_window() == nullptr; }, 2s);
    SYSTEMTIME first = at(2030, 1, 1, 7, 0).system_time();
    CeRunAppAtTime(kClock, &first);
  } else if (scenario == Scenario::hidden) {
    press("softleft");
    if (!wait_until([] { return hidden(resident_window()); })) {
      std::fprintf(stderr, "the soft key did not hide the face\n");
      return latencies;
    }
  }
  std::this_thread::sleep_for(500ms);
  SoundWatch sounds(device.audio_out());
  constexpr std::uint64_t kDay = 24ull * 3600 * 1000 * kTicksPerMs;
  for (int i = 0; i < alarms; ++i) {
    const std::uint64_t minute = day0 + static_cast<std::uint64_t>(i) * kDay;
    const auto since_minute = [&](std::uint64_t moment) {
      return static_cast<double>(static_cast<std::int64_t>(moment - minute)) / kTicksPerMs;
    };
    sounds.arm();
    os::DateTime before;
    before.set_ticks(minute - 1000 * kTicksPerMs);
    set_clock(before);
    // The sound opens as the pop-up is made, which shows with the next frame: the screen is
    // looked at from then on, so that looking costs the program nothing before.
    const auto limit = Clock::now() + 10s;
    while (!sounds.opened() && Clock::now() < limit) sounds.look(100ms);
    std::optional<std::uint64_t> on_screen;
    while ((!on_screen || !sounds.first_samples()) && sounds.opened() && Clock::now() < limit) {
      sounds.look(0ms);
      if (!on_screen && popup_shown(visible_screen(resident_pid()), *face)) on_screen = platform::clock::local_now();
      std::this_thread::sleep_for(1ms);
    }
    if (!on_screen || !sounds.first_samples()) {
      std::fprintf(stderr, "alarm %d: %s\n", i,
                   !sounds.opened() ? "no sound"
                   : !on_screen     ? "no pop-up"
                                    : "no samples");
      break;
    }
    latencies.on_screen.push_back(since_minute(*on_screen));
    latencies.first_samples.push_back(since_minute(*sounds.first_samples()));
    latencies.ringers.insert(resident_pid());
    if (!wait_until([&] { return device.closed_sounds() >= static_cast<std::size_t>(i + 1); }) ||
        !wait_until([&] { return registered_ticks() == minute + kDay; })) {
      std::fprintf(stderr, "alarm %d: the sound did not end or the next start was not registered\n", i);
      break;
    }
    press("softleft");
    if (!wait_until([&] { return matches(visible_screen(resident_pid()), *face); })) {
      std::fprintf(stderr, "alarm %d: the soft key did not dismiss the pop-up\n", i);
      break;
    }
    if (scenario == Scenario::hidden) {
      press("softleft");
      if (!wait_until([] { return hidden(resident_window()); })) {
        std::fprintf(stderr, "alarm %d: the soft key did not hide the face again\n", i);
        break;
      }
    } else if (scenario == Scenario::cold) {
      end_process(resident_pid());
      wait_until([] { return resident_window() == nullptr; }, 2s);
    }
    std::this_thread::sleep_for(100ms);
  }
  service.kill();
  service.wait_exit();
  return latencies;
}

// From the start of a second instance to its end: it hands its word to the resident one. Its
// processor time is what this process's waited children took meanwhile: the instance is the
// only one of them to end then.
RunCost hand_over(const char16_t* word) {
  const double cpu_before = waited_children_cpu_ms();
  const auto begin = Clock::now();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(kClock, word, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) return {};
  CloseHandle(info.hThread);
  const bool ended = WaitForSingleObject(info.hProcess, 10'000) == WAIT_OBJECT_0;
  CloseHandle(info.hProcess);
  if (!ended) return {};
  return {std::chrono::duration<double, std::milli>(Clock::now() - begin).count(),
          waited_children_cpu_ms() - cpu_before};
}

int startup(int runs) {
  Device device;
  set_clock(at(2030, 1, 1, 6, 0));
  ScreenImage face;
  {
    pid_t pid = 0;
    const std::optional<ScreenImage> settled = settled_face(pid);
    end_process(pid);
    wait_until([] { return resident_window() == nullptr; }, 2s);
    if (!settled) return 1;
    face = *settled;
  }
  CostSeries first;
  CostSeries bare;
  std::vector<double> fetches;
  for (int i = 0; i < runs; ++i) {
    bare.add(true_run());
    const auto begin = Clock::now();
    const pid_t pid = start_clock(u"");
    int fetched = 0;
    if (pid == 0 || !wait_for_screen(pid, fetched, [&](const auto& image) { return matches(image, face); })) {
      std::fprintf(stderr, "start %d: no face\n", i);
      end_process(pid);
      return 1;
    }
    first.add({std::chrono::duration<double, std::milli>(Clock::now() - begin).count(), process_cpu_ms(pid)});
    fetches.push_back(fetched);
    end_process(pid);
    wait_until([] { return resident_window() == nullptr; }, 2s);
  }

  // Second starts handing "alarms" over, with the face on screen and with it hidden; the
  // resident's work for each word is done before the next start.
  CostSeries shown_starts;
  CostSeries hidden_starts;
  const pid_t pid = start_clock(u"");
  if (pid == 0 || !wait_until([&] { return matches(visible_screen(pid), face); })) {
    std::fprintf(stderr, "no resident face\n");
    return 1;
  }
  std::this_thread::sleep_for(500ms);
  const double fetch_cpu_ms = screen_fetch_cpu_ms(pid);
  for (CostSeries* series : {&shown_starts, &hidden_starts}) {
    if (series == &hidden_starts) {
      press("softleft");
      if (!wait_until([] { return hidden(resident_window()); })) {
        std::fprintf(stderr, "the soft key did not hide the face\n");
        return 1;
      }
    }
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < runs; ++i) {
      bare.add(true_run());
      series->add(hand_over(u"alarms"));
      std::this_thread::sleep_for(100ms);
    }
  }
  end_process(pid);

  first.print("Bellwick to first frame");
  shown_starts.print("second start, face shown");
  hidden_starts.print("second start, face hidden");
  bare.print("/bin/true");
  const auto ratios = [&](const char* what, const std::vector<double> CostSeries::*figures) {
    std::printf("ratios of %s medians to /bin/true: first frame %.1f, hand-over shown %.1f, hidden %.1f\n", what,
                median(first.*figures) / median(bare.*figures), median(shown_starts.*figures) / median(bare.*figures),
                median(hidden_starts.*figures) / median(bare.*figures));
  };
  ratios("time", &CostSeries::wall_ms);
  ratios("CPU", &CostSeries::cpu_ms);
  std::printf("screens fetched from a first start: median %.0f, each %.3f ms of its CPU (counted above)\n",
              median(fetches), fetch_cpu_ms);
  return 0;
}

// CPU and wake-ups of the process over the time, scaled to a minute.
void measure(const char* what, pid_t pid, int seconds) {
  const double scale = 60.0 / seconds;
  const double cpu = process_cpu_ms(pid);
  const std::map<std::string, long> before = switches_by_thread(pid);
  os::DateTime from;
  from.set_ticks(platform::clock::local_now());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  os::DateTime to;
  to.set_ticks(platform::clock::local_now());
  const double used_ms = process_cpu_ms(pid) - cpu;
  long total = 0;
  std::string threads;
  for (const auto& [thread, count] : switches_by_thread(pid)) {
    const auto earlier = before.find(thread);
    const long woken = count - (earlier != before.end() ? earlier->second : 0);
    total += woken;
    threads += "    thread " + thread + ": " + std::to_string(woken) + " in " + std::to_string(seconds) + " s\n";
  }
  const auto time_of = [](const os::DateTime& moment) {
    const SYSTEMTIME fields = moment.system_time();
    char text[24];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{fields.wHour}, unsigned{fields.wMinute},
                  unsigned{fields.wSecond});
    return std::string(text);
  };
  std::printf(
      "%s: %d s wall, device clock %s to %s: CPU %.3f ms (%.3f ms/min, %.4f%% of a core), wake-ups %ld "
      "(%.1f/min)\n%s",
      what, seconds, time_of(from).c_str(), time_of(to).c_str(), used_ms, used_ms * scale, used_ms / (10.0 * seconds),
      total, total * scale, threads.c_str());
}

// Measures over `seconds` in whose middle the device's minute turns to `minute`. The clock is
// set a second before the span starts: a setting wakes the face, and that frame is not counted.
// A shown face is looked at just before and just after the span (looking costs it a fetch),
// to tell whether it drew the new minute.
void measure_across(const char* what, pid_t pid, int seconds, const os::DateTime& minute, bool shown) {
  os::DateTime start;
  start.set_ticks(minute.ticks() - static_cast<std::uint64_t>(seconds / 2 + 1) * 1000 * kTicksPerMs);
  set_clock(start);
  std::this_thread::sleep_for(1s);
  const std::optional<ScreenImage> before = shown ? visible_screen(pid) : std::nullopt;
  measure(what, pid, seconds);
  if (!shown) return;
  const std::optional<ScreenImage> after = visible_screen(pid);
  std::printf("  the face drew the new minute: %s\n",
              before && after && before->pixels != after->pixels && matches(after, *before) ? "yes" : "no");
}

int idle(int seconds) {
  Device device;
  set_clock(at(2030, 1, 1, 6, 0));
  const pid_t pid = start_clock(u"");
  if (pid == 0 || !wait_until([&] { return face_drawn(pid); })) {
    std::fprintf(stderr, "no face\n");
    return 1;
  }
  std::this_thread::sleep_for(1s);
  measure_across("shown face", pid, seconds, at(2030, 1, 1, 6, 10), true);

  press("softleft");
  if (!wait_until([] { return hidden(resident_window()); })) {
    std::fprintf(stderr, "the soft key did not hide the face\n");
    return 1;
  }
  std::this_thread::sleep_for(1s);
  measure_across("hidden face", pid, seconds, at(2030, 1, 1, 6, 20), false);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  setenv("BELLWICK_AUDIO", "file", 1);
  if (mode == "latency") {
    const int alarms = count > 0 ? count : 20;
    const std::pair<Scenario, const char*> scenarios[] = {{Scenario::shown, "face shown"},
                                                          {Scenario::hidden, "face hidden"},
                                                          {Scenario::cold, "cold start by the service"}};
    for (const auto& [scenario, name] : scenarios) {
      const Latencies figures = alarm_latencies(scenario, alarms);
      std::printf("%s, %zu process(es) rang\n", name, figures.ringers.size());
      print_series("  minute to pop-up on screen", figures.on_screen, "ms");
      print_series("  minute to first samples", figures.first_samples, "ms");
    }
    return 0;
  }
  if (mode == "startup") return startup(count > 0 ? count : 20);
  // A minute by default: the span then holds as many turns of the minute as a minute does.
  if (mode == "idle") return idle(count > 0 ? count : 60);
  std::fprintf(stderr, "usage: clock_program_bench latency [ALARMS] | startup [RUNS] | idle [SECONDS]\n");
  return 2;
}
