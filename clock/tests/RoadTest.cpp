// The road of one alarm through the real clock program, across processes on a headless
// device: the settings model saves the alarm and starts the clock with "alarms"; the device's
// service starts the program at the minute with "AppRunAtTime" (handed to the resident, or a
// cold start when none is resident); the pop-up shows and plays the attention sound, the time
// and the memo; it is snoozed by keys on a Smartphone and by taps on a Pocket PC, rings again,
// and is dismissed. The status file and the run-at-time store are checked at each step. The
// time announcements take the same road.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/FileSystem.h"
#include "base/Text.h"
#include "model/AppModel.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/WavFile.h"
#include "scheduling/AlarmQueue.h"
#include "scheduling/tests/SchedulingTestSupport.h"
#include "skin/core/tests/DamagedSkin.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

using platform::testing::wait_until;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using scheduling_test::at;
using scheduling_test::registered_start;
using scheduling_test::status_attribute;

constexpr char16_t kClockClass[] = u"SkinnerClass_Bellwick";

std::string text(const std::optional<os::DateTime>& moment) { return moment ? log_text(*moment) : "none"; }

bool alive(DWORD pid) { return platform::testing::process_alive(static_cast<pid_t>(pid)); }

HWND resident_window() { return FindWindowW(kClockClass, nullptr); }

DWORD resident_pid() {
  DWORD pid = 0;
  if (HWND window = resident_window()) GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::string tone(std::uint32_t rate, std::uint32_t samples) {
  std::vector<std::uint8_t> wav =
      platform::testing::wav_bytes(1, 16, static_cast<int>(rate), platform::testing::tone_samples(samples));
  return std::string(wav.begin(), wav.end());
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The rate of a played WAV file: the rate tells the sounds apart.
std::uint32_t sample_rate(const std::string& wav) {
  for (std::size_t chunk = 12; chunk + 16 <= wav.size(); chunk += 8 + little_endian(wav, chunk + 4))
    if (wav.compare(chunk, 4, "fmt ") == 0) return little_endian(wav, chunk + 12);
  return 0;
}

constexpr std::uint32_t kAttention = 8000;
constexpr std::uint32_t kMemo = 16000;
constexpr std::uint32_t kSeven = 11025;
constexpr std::uint32_t kEight = 24000;
// The minute words, by the minute of the ring.
std::uint32_t minute_word(int minute) {
  switch (minute) {
    case 0:
      return 22050;
    case 5:
      return 44100;
    case 10:
      return 32000;
    case 30:
      return 48000;
    default:
      return 0;
  }
}
std::vector<std::uint32_t> ring_at_seven(int minute) { return {kAttention, kSeven, minute_word(minute), kMemo}; }

// Two rings of the alarm, the second at 07:mm.
std::vector<std::uint32_t> two_rings_at_seven(int second_minute) {
  std::vector<std::uint32_t> both = ring_at_seven(0);
  const std::vector<std::uint32_t> second = ring_at_seven(second_minute);
  both.insert(both.end(), second.begin(), second.end());
  return both;
}

void tool(const std::vector<std::string>& arguments) {
  const tool_process::Outcome outcome = tool_process::run_tool(arguments);
  ASSERT_EQ(outcome.status, 0) << arguments[0] << ": " << outcome.err;
}

void set_clock(const os::DateTime& local) {
  char moment[64];
  std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d:%02d", local.year(), local.month(), local.day(),
                local.hour(), local.minute(), static_cast<int>(local.seconds()));
  tool({"clock", "set", moment});
}

// How an alarm on show is answered on a device: the snooze panel opened and a duration
// picked by keys or by taps, or the alarm dismissed.
struct Answer {
  const char* name;
  const char* profile;
  // The keys, or the skin's points (240x320 form coordinates) to tap, for each answer.
  std::vector<std::string> open_snooze;
  std::vector<std::string> pick;
  int minutes;
  std::vector<std::string> dismiss;
  bool resident;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

// Form points of the default skin's 240x320 pop-up: btnRepeat, btnClose, and the duration
// buttons of its snooze panel (pnlSnooze at 24,124 holds 192x40 buttons 48 apart).
constexpr char kTapRepeat[] = "tap 178 299";
constexpr char kTapClose[] = "tap 62 299";
constexpr char kTapFive[] = "tap 120 144";
constexpr char kTapTen[] = "tap 120 192";

const Answer kAnswers[] = {
    {"smartphone_key_1_resident", "smartphone-176x220", {"key softright"}, {"key 1"}, 5, {"key softleft"}, true},
    {"smartphone_enter_cold", "smartphone-240x320", {"key softright"}, {"key enter"}, 5, {"key softleft"}, false},
    {"smartphone_key_2_cold", "smartphone-176x220", {"key softright"}, {"key 2"}, 10, {"key softleft"}, false},
    {"pocketpc_tap_10_resident", "pocketpc-480x640", {kTapRepeat}, {kTapTen}, 10, {kTapClose}, true},
    {"pocketpc_tap_5_cold", "pocketpc-480x640", {kTapRepeat}, {kTapFive}, 5, {kTapClose}, false},
};

// The program folder on a fresh device of the profile, with the built program, the default
// skin, an attention sound, a memo and the words of the times the tests ring at.
class ClockDevice {
 public:
  explicit ClockDevice(const std::string& profile) : device_(profile) {
    platform::kernel::set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
    if (const char* audio = std::getenv("BELLWICK_AUDIO")) audio_ = audio;
    setenv("BELLWICK_AUDIO", "file", 1);
    fs::create_directories(folder());
    fs::create_symlink(BELLWICK_CLOCK_PROGRAM, folder() / "Bellwick.exe");
    fs::create_directories(folder() / "skins" / "summer 1");
    fs::copy(fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path(), folder() / "skins" / "summer 1",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    write("attention.wav", tone(kAttention, 800));
    write("memo.wav", tone(kMemo, 1600));
    write("data/en/seven.mp3", tone(kSeven, 1100));
    write("data/en/oclock.mp3", tone(minute_word(0), 2205));
    write("data/en/five.mp3", tone(minute_word(5), 4410));
    write("data/en/ten.mp3", tone(minute_word(10), 3200));
    write("data/en/thirty.mp3", tone(minute_word(30), 4800));
    write("data/en/eight.mp3", tone(kEight, 2400));
    write("data/en/en.xml",
          "<Dictionary><h7 value=\"seven\"/><h8 value=\"eight\"/><m0 value=\"oclock\"/><m5 value=\"five\"/>"
          "<m10 value=\"ten\"/><m30 value=\"thirty\"/></Dictionary>");
    write("data/en/roughly.script", "en.xml\nout(h%H% m%M%)\n");
    write("settings.ini",
          "<Settings><Appearance/><Preference volume=\"1.000000\" attention=\"%app_path%/attention.wav\"/>"
          "<Announce/></Settings>");
    // The clock's log, shown when a test fails.
    tool({"reg", "set", "HKEY_CURRENT_USER\\Software\\Marn", "Log", "1", "--dword"});
  }

  // A resident left by a failed test is closed, or ended when it does not listen.
  ~ClockDevice() {
    if (::testing::Test::HasFailure()) {
      const std::string log = platform::testing::read_host(folder() / "Bellwick.exe.txt");
      std::string narrow;
      for (std::size_t i = 2; i + 1 < log.size(); i += 2) narrow += log[i + 1] == 0 ? log[i] : '?';
      std::cout << "The clock's log:\n" << narrow;
    }
    if (const DWORD pid = resident_pid(); pid != 0 && alive(pid)) {
      os::execute_file(u"%app_path%/Bellwick.exe", u"close");
      if (!wait_until([&] { return !alive(pid); }, 10s)) kill(static_cast<pid_t>(pid), SIGKILL);
    }
    platform::kernel::set_module_path_for_testing(std::nullopt);
    if (audio_)
      setenv("BELLWICK_AUDIO", audio_->c_str(), 1);
    else
      unsetenv("BELLWICK_AUDIO");
  }
  ClockDevice(const ClockDevice&) = delete;
  ClockDevice& operator=(const ClockDevice&) = delete;

  fs::path folder() const { return device_.fs() / "Program Files" / "Marn" / "Bellwick"; }
  fs::path state() const { return device_.state(); }
  void write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((folder() / relative).parent_path());
    std::ofstream(folder() / relative, std::ios::binary) << bytes;
  }

  // The sample rates of the sounds played to their end, in order, once there are `count`.
  std::vector<std::uint32_t> played(std::size_t count) const {
    const fs::path log = device_.state() / "audio-log.txt";
    const auto closes = [&] {
      std::istringstream in(platform::testing::read_host(log));
      std::size_t found = 0;
      for (std::string line; std::getline(in, line);) found += line.starts_with("close ") ? 1 : 0;
      return found;
    };
    EXPECT_TRUE(wait_until([&] { return closes() >= count; }, 10s)) << platform::testing::read_host(log);
    std::vector<fs::path> files;
    if (fs::exists(device_.state() / "audio-out"))
      for (const fs::directory_entry& entry : fs::directory_iterator(device_.state() / "audio-out"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::uint32_t> rates;
    for (const fs::path& file : files) rates.push_back(sample_rate(platform::testing::read_host(file)));
    return rates;
  }

  shot_support::Shot shot() const {
    const fs::path file = device_.root() / "shot.png";
    fs::remove(file);
    if (tool_process::run_tool({"shot", file.string()}).status != 0) return {};
    return shot_support::read_shot(file);
  }

  // Waits for a screen whose share of pixels unlike the reference's passes the test; the
  // last screen seen.
  shot_support::Shot wait_for_screen(const shot_support::Shot& reference, const std::function<bool(double)>& unlike,
                                     bool* found) const {
    shot_support::Shot last;
    *found = wait_until([&] {
      last = shot();
      return last.width == reference.width && last.height == reference.height && unlike(share_unlike(last, reference));
    });
    return last;
  }

  static double share_unlike(const shot_support::Shot& one, const shot_support::Shot& other) {
    if (one.width == 0 || one.width != other.width || one.height != other.height) return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < one.rgb.size(); i += 3)
      differing +=
          (one.rgb[i] != other.rgb[i] || one.rgb[i + 1] != other.rgb[i + 1] || one.rgb[i + 2] != other.rgb[i + 2]) ? 1
                                                                                                                   : 0;
    return static_cast<double>(differing) / static_cast<double>(one.rgb.size() / 3);
  }

  // A key ("key NAME") or a tap at a point of the 240x320 form ("tap X Y"), scaled to the
  // resident's window.
  void input(const std::string& action) const {
    std::istringstream words(action);
    std::string verb;
    words >> verb;
    if (verb == "key") {
      std::string key;
      words >> key;
      tool({"key", key});
      return;
    }
    int x = 0;
    int y = 0;
    words >> x >> y;
    // The clock is full-screen.
    const shot_support::Shot screen = shot();
    ASSERT_GT(screen.width, 0);
    const int screen_x = x * screen.width / 240;
    const int screen_y = y * screen.height / 320;
    tool({"tap", std::to_string(screen_x), std::to_string(screen_y)});
  }

 private:
  platform::testing::TempDevice device_;
  std::optional<std::string> audio_;
};

// The face shown and drawn: the window starts as one colour, white or black; the face is
// many, and it holds still between two looks (only its labels change, and not that fast).
bool face_drawn(const ClockDevice& device, shot_support::Shot* face) {
  const shot_support::Shot first = device.shot();
  if (first.width == 0) return false;
  const std::array<int, 3> corner = first.at(first.width - 1, first.height - 1);
  const int plain =
      first.count(0, 0, first.width, first.height, [&](const std::array<int, 3>& pixel) { return pixel == corner; });
  if (plain > first.width * first.height / 2) return false;
  std::this_thread::sleep_for(200ms);
  *face = device.shot();
  return ClockDevice::share_unlike(first, *face) < 0.02;
}

// The pop-up's art covers most of the face; the face back again differs only in its labels.
constexpr double kPopupShare = 0.5;
constexpr double kSameFaceShare = 0.1;
constexpr double kSnoozePanelShare = 0.25;

// The settings program's model saves a daily alarm at 07:00 with its attention sound, the
// spoken time and a memo; the model starts the clock with "alarms".
void save_alarm_in_settings() {
  AppModel model;
  Alarm alarm;
  alarm.set_type(AlarmType::kEveryday, at(2030, 12, 12));
  alarm.set_time(7, 0);
  alarm.set_subject(u"Road");
  alarm.set_note(u"%app_path%/memo.wav");
  alarm.set_events(true, true, true);
  model.add_alarm(alarm);
}

// The clock registers its next start before it writes the status file: a step has settled
// when both say what it should have left.
std::string settled_state() {
  std::string next;
  std::string unviewed;
  liba::wide_to_narrow(status_attribute(u"Next", u"time"), next);
  liba::wide_to_narrow(status_attribute(u"Unviewed", u"quantity"), unviewed);
  return text(registered_start()) + " | " + next + " | unviewed " + unviewed;
}

void expect_settled(const std::optional<os::DateTime>& start, const char* next_time, int unviewed) {
  const std::string expected = text(start) + " | " + next_time + " | unviewed " + std::to_string(unviewed);
  wait_until([&] { return settled_state() == expected; });
  EXPECT_EQ(settled_state(), expected);
}

// The 07:00 alarm rings with its four sounds; the pop-up's screen, once it covers the face.
std::optional<shot_support::Shot> ring_at_seven_shown(const ClockDevice& device, const shot_support::Shot& face) {
  EXPECT_EQ(device.played(4), ring_at_seven(0));
  bool shown = false;
  const shot_support::Shot popup = device.wait_for_screen(
      face, [](double unlike) { return unlike > kPopupShare; }, &shown);
  if (!shown) return std::nullopt;
  return popup;
}

// A snooze chosen on the pop-up's panel: when it was chosen, and the start it registered.
struct Snooze {
  os::DateTime chosen;
  os::DateTime again;
};

std::optional<Snooze> snooze_from_panel(ClockDevice& device, const shot_support::Shot& popup,
                                        const std::vector<std::string>& open_panel,
                                        const std::vector<std::string>& pick) {
  for (const std::string& action : open_panel) device.input(action);
  bool panel = false;
  device.wait_for_screen(
      popup, [](double unlike) { return unlike > kSnoozePanelShare; }, &panel);
  EXPECT_TRUE(panel) << "the snooze panel did not open";
  const os::DateTime chosen = os::DateTime::now();
  for (const std::string& action : pick) device.input(action);
  const bool registered = wait_until([&] {
    const std::optional<os::DateTime> start = registered_start();
    return start && start->seconds_between(chosen) < 3600 && status_attribute(u"Unviewed", u"quantity") == u"0";
  });
  if (!registered) {
    ADD_FAILURE() << "the snooze did not register the start: " << settled_state();
    return std::nullopt;
  }
  return Snooze{chosen, *registered_start()};
}

class RoadTest : public ::testing::TestWithParam<Answer> {};

TEST_P(RoadTest, an_alarm_saved_in_the_settings_rings_at_its_minute_snoozes_rings_again_and_is_dismissed) {
  const Answer& answer = GetParam();
  ClockDevice device(answer.profile);
  set_clock(at(2030, 12, 12, 6, 0));

  save_alarm_in_settings();
  expect_settled(at(2030, 12, 12, 7, 0), "07:00 12 December", 0);
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Road");
  ASSERT_TRUE(wait_until([] { return resident_window() != nullptr; }));
  shot_support::Shot face;
  ASSERT_TRUE(wait_until([&] { return face_drawn(device, &face); })) << "the face is not drawn";

  if (!answer.resident) {
    // The system ended the clock after it registered: the registration stays and the
    // service starts the program afresh.
    const DWORD pid = resident_pid();
    ASSERT_NE(pid, 0u);
    kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(wait_until([&] { return !alive(pid) && resident_window() == nullptr; }))
        << "the killed clock still holds its window";
    EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 0)));
  }

  set_clock(at(2030, 12, 12, 6, 59, 58));
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());
  const std::optional<shot_support::Shot> popup = ring_at_seven_shown(device, face);
  ASSERT_TRUE(popup) << "the pop-up is not shown";
  ASSERT_TRUE(wait_until([] { return resident_pid() != 0; }));
  const DWORD ringing = resident_pid();
  // Unanswered, it still rings tomorrow.
  expect_settled(at(2030, 12, 13, 7, 0), "07:00 13 December", 1);

  const std::optional<Snooze> snooze = snooze_from_panel(device, *popup, answer.open_snooze, answer.pick);
  ASSERT_TRUE(snooze);
  const os::DateTime again = snooze->again;
  const double delay = again.seconds_between(snooze->chosen);
  EXPECT_GE(delay, answer.minutes * 60.0 - 1);
  EXPECT_LT(delay, answer.minutes * 60.0 + 10);
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Road");
  bool hidden = false;
  device.wait_for_screen(
      face, [](double unlike) { return unlike < kSameFaceShare; }, &hidden);
  EXPECT_TRUE(hidden) << "the snoozed pop-up still covers the face: " << ClockDevice::share_unlike(device.shot(), face);

  os::DateTime before_again;
  before_again.set_ticks(again.ticks() - 2 * 10'000'000ull);
  set_clock(before_again);
  EXPECT_EQ(device.played(8), two_rings_at_seven(again.minute()));
  bool shown = false;
  device.wait_for_screen(
      face, [](double unlike) { return unlike > kPopupShare; }, &shown);
  EXPECT_TRUE(shown) << "the pop-up is not shown again";

  for (const std::string& action : answer.dismiss) device.input(action);
  expect_settled(at(2030, 12, 13, 7, 0), "07:00 13 December", 0);
  device.wait_for_screen(
      face, [](double unlike) { return unlike < kSameFaceShare; }, &hidden);
  EXPECT_TRUE(hidden) << "the dismissed pop-up still covers the face";

  const DWORD pid = resident_pid();
  EXPECT_EQ(pid, ringing) << "the clock did not stay resident through the road";
  ASSERT_NE(pid, 0u);
  os::execute_file(u"%app_path%/Bellwick.exe", u"close");
  EXPECT_TRUE(wait_until([&] { return !alive(pid); }));
  EXPECT_EQ(text(registered_start()), "none");
  service.kill();
}

INSTANTIATE_TEST_SUITE_P(Answers, RoadTest, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

TEST(RoadNextDayTest, an_alarm_left_unanswered_rings_again_the_next_day) {
  ClockDevice device("smartphone-176x220");
  set_clock(at(2030, 12, 12, 6, 0));
  save_alarm_in_settings();
  ASSERT_TRUE(wait_until([] { return registered_start().has_value(); }));

  set_clock(at(2030, 12, 12, 6, 59, 58));
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());
  EXPECT_EQ(device.played(4), ring_at_seven(0));
  expect_settled(at(2030, 12, 13, 7, 0), "07:00 13 December", 1);

  set_clock(at(2030, 12, 13, 6, 59, 58));
  EXPECT_EQ(device.played(8), two_rings_at_seven(0));
  // Both passed moments wait for an answer.
  expect_settled(at(2030, 12, 14, 7, 0), "07:00 14 December", 2);
  service.kill();
}

// Every save in the settings program makes the clock load the whole list again; the alarm
// snoozed before rings at its minute all the same. The alarm saved is silent and comes before
// the snoozed moment, so that the status file tells when the clock has loaded it.
TEST(RoadReloadTest, a_snoozed_alarm_rings_at_its_minute_after_the_settings_program_saves_another) {
  ClockDevice device("smartphone-240x320");
  set_clock(at(2030, 12, 12, 6, 0));
  save_alarm_in_settings();
  expect_settled(at(2030, 12, 12, 7, 0), "07:00 12 December", 0);
  shot_support::Shot face;
  ASSERT_TRUE(wait_until([&] { return face_drawn(device, &face); })) << "the face is not drawn";

  set_clock(at(2030, 12, 12, 6, 59, 58));
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());
  const std::optional<shot_support::Shot> popup = ring_at_seven_shown(device, face);
  ASSERT_TRUE(popup) << "the pop-up is not shown";
  const std::optional<Snooze> snooze = snooze_from_panel(device, *popup, {"key softright"}, {"key enter"});
  ASSERT_TRUE(snooze);
  const os::DateTime again = snooze->again;

  {
    AppModel model;
    Alarm silent;
    silent.set_type(AlarmType::kEveryday, at(2030, 12, 12));
    silent.set_time(7, 3);
    silent.set_subject(u"Later");
    model.add_alarm(silent);
  }
  ASSERT_TRUE(wait_until([] { return status_attribute(u"Next", u"name") == u"Later"; }))
      << "the clock did not load the saved list: " << settled_state();
  EXPECT_EQ(status_attribute(u"Next", u"time"), u"07:03 12 December");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"0");

  // Past the silent alarm, to just before the snoozed moment.
  os::DateTime before_again;
  before_again.set_ticks(again.ticks() - 2 * 10'000'000ull);
  set_clock(before_again);
  EXPECT_EQ(device.played(8), two_rings_at_seven(again.minute()))
      << "the snoozed alarm did not ring: " << settled_state();
  // Both rang and wait for an answer; tomorrow's 07:00 is next.
  expect_settled(at(2030, 12, 13, 7, 0), "07:00 13 December", 2);
  service.kill();
}

// The device clock set back by days and then forward: the clock program hears of it and
// plans its alarms from the new time, so the alarm of every day in between rings.
TEST(RoadClockSetTest, after_the_device_clock_is_set_back_by_days_the_alarms_in_between_ring) {
  ClockDevice device("smartphone-176x220");
  set_clock(at(2030, 12, 15, 8, 0));
  save_alarm_in_settings();
  expect_settled(at(2030, 12, 16, 7, 0), "07:00 16 December", 0);
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());

  set_clock(at(2030, 12, 12, 6, 0));
  expect_settled(at(2030, 12, 12, 7, 0), "07:00 12 December", 0);
  set_clock(at(2030, 12, 12, 6, 59, 58));
  EXPECT_EQ(device.played(4), ring_at_seven(0));
  expect_settled(at(2030, 12, 13, 7, 0), "07:00 13 December", 1);

  // Forward over the next morning's alarm: it rings at once.
  set_clock(at(2030, 12, 14, 7, 0, 30));
  EXPECT_EQ(device.played(8), two_rings_at_seven(0));
  expect_settled(at(2030, 12, 15, 7, 0), "07:00 15 December", 2);
  service.kill();
}

// An alarm at 06:01 with its attention sound and its memo, the time not said: what rings
// does not depend on the minute the clock is started in.
void save_late_alarm_in_settings(int kind) {
  AppModel model;
  Alarm alarm;
  alarm.set_type(kind, at(2030, 12, 12));
  alarm.set_time(6, 1);
  alarm.set_subject(u"Late");
  alarm.set_note(u"%app_path%/memo.wav");
  alarm.set_events(true, false, true);
  model.add_alarm(alarm);
}

const std::vector<std::uint32_t> kLateRing = {kAttention, kMemo};

// The clock ended by the system, its registration left in the store.
void kill_resident() {
  const DWORD pid = resident_pid();
  ASSERT_NE(pid, 0u);
  kill(static_cast<pid_t>(pid), SIGKILL);
  ASSERT_TRUE(wait_until([&] { return !alive(pid) && resident_window() == nullptr; }))
      << "the killed clock still holds its window";
}

// The clock saved its alarm, drew its face and was ended; its registration stays.
std::optional<shot_support::Shot> face_then_killed(ClockDevice& device, int kind) {
  set_clock(at(2030, 12, 12, 6, 0));
  save_late_alarm_in_settings(kind);
  expect_settled(at(2030, 12, 12, 6, 1), "06:01 12 December", 0);
  shot_support::Shot face;
  if (!wait_until([&] { return face_drawn(device, &face); })) return std::nullopt;
  kill_resident();
  if (::testing::Test::HasFatalFailure()) return std::nullopt;
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 6, 1)));
  return face;
}

// The device's service down over the alarm's minute (on a phone: the phone off) and started
// again a minute later: it starts the clock for the passed registration, and the alarm rings
// with its pop-up and sound and waits for an answer.
TEST(RoadLateStartTest, an_alarm_due_while_the_clock_and_the_service_were_down_rings_when_the_service_starts) {
  struct Case {
    const char* name;
    int kind;
    std::optional<os::DateTime> next;
    const char* next_time;
  };
  const Case cases[] = {
      {"once", AlarmType::kOnce, std::nullopt, "(missing)"},
      {"every day", AlarmType::kEveryday, at(2030, 12, 13, 6, 1), "06:01 13 December"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockDevice device("smartphone-240x320");
    const std::optional<shot_support::Shot> face = face_then_killed(device, c.kind);
    ASSERT_TRUE(face) << "the face is not drawn";

    set_clock(at(2030, 12, 12, 6, 2, 5));
    platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
    ASSERT_TRUE(service.started());
    EXPECT_EQ(device.played(kLateRing.size()), kLateRing);
    bool shown = false;
    device.wait_for_screen(
        *face, [](double unlike) { return unlike > kPopupShare; }, &shown);
    EXPECT_TRUE(shown) << "the pop-up is not shown";
    expect_settled(c.next, c.next_time, 1);
    service.kill();
  }
}

// The clock ended and the device clock then set forward by days past its alarm: the service
// starts it for the passed registration, the latest morning rings, and every morning in
// between waits for an answer.
TEST(RoadLateStartTest, a_killed_clock_rings_the_alarms_the_device_clock_was_set_forward_past) {
  ClockDevice device("smartphone-240x320");
  const std::optional<shot_support::Shot> face = face_then_killed(device, AlarmType::kEveryday);
  ASSERT_TRUE(face) << "the face is not drawn";
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());

  set_clock(at(2030, 12, 14, 9, 0));
  EXPECT_EQ(device.played(kLateRing.size()), kLateRing);
  bool shown = false;
  device.wait_for_screen(
      *face, [](double unlike) { return unlike > kPopupShare; }, &shown);
  EXPECT_TRUE(shown) << "the pop-up is not shown";
  expect_settled(at(2030, 12, 15, 6, 1), "06:01 15 December", 3);
  service.kill();
}

// The word typed by hand has no registration behind it: an alarm of an earlier minute does
// not ring, as at any first start.
TEST(RoadLateStartTest, a_start_by_hand_with_the_word_rings_no_alarm_of_an_earlier_minute) {
  ClockDevice device("smartphone-240x320");
  ASSERT_TRUE(face_then_killed(device, AlarmType::kEveryday)) << "the face is not drawn";

  set_clock(at(2030, 12, 12, 6, 2, 5));
  tool({"start", "\\Program Files\\Marn\\Bellwick\\Bellwick.exe", "AppRunAtTime"});
  ASSERT_TRUE(wait_until([] { return resident_window() != nullptr; }));
  // A second start hands its word over and ends once the resident has served it, and with it
  // the first start's own word.
  PROCESS_INFORMATION second{};
  ASSERT_TRUE(CreateProcessW(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", u"AppRunAtTime", nullptr, nullptr, FALSE,
                             0, nullptr, nullptr, nullptr, &second));
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(second.hProcess);
  CloseHandle(second.hThread);
  expect_settled(at(2030, 12, 13, 6, 1), "06:01 13 December", 0);
  EXPECT_FALSE(fs::exists(device.state() / "audio-out") && !fs::is_empty(device.state() / "audio-out"))
      << "a sound was played";
}

// The time said every half hour from 07:00 to 08:00, by the program the device starts at
// each announcement; after the last one the next is tomorrow's first.
TEST(RoadAnnounceTest, the_time_is_said_at_each_period_inside_the_range_and_then_waits_for_tomorrow) {
  ClockDevice device("smartphone-240x320");
  device.write("settings.ini",
               "<Settings><Appearance/><Preference volume=\"1.000000\"/>"
               "<Announce range_start=\"420\" range_stop=\"480\" periodicity=\"30\" enabled=\"true\"/></Settings>");
  set_clock(at(2030, 12, 12, 6, 40));
  // Before the range nothing is said; the program waits for its start.
  ASSERT_TRUE(os::execute_file(u"%app_path%/Bellwick.exe", u"settings"));
  ASSERT_TRUE(wait_until([] { return text(registered_start()) == text(at(2030, 12, 12, 7, 0)); }))
      << text(registered_start());
  // The first start registers before it handles its own word; handed the word once more and
  // done with it, the program has handled both, and no late planning at the clock's next
  // setting (in the minute before the range) can take the 07:00 announcement away.
  PROCESS_INFORMATION second{};
  ASSERT_TRUE(CreateProcessW(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", u"settings", nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, nullptr, &second));
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(second.hProcess);
  CloseHandle(second.hThread);
  ASSERT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 0)));

  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());
  struct Step {
    os::DateTime before;
    std::vector<std::uint32_t> said;
    os::DateTime next;
  };
  const Step steps[] = {
      {at(2030, 12, 12, 6, 59, 58), {kSeven, minute_word(0)}, at(2030, 12, 12, 7, 30)},
      {at(2030, 12, 12, 7, 29, 58), {kSeven, minute_word(30)}, at(2030, 12, 12, 8, 0)},
      {at(2030, 12, 12, 7, 59, 58), {kEight, minute_word(0)}, at(2030, 12, 13, 7, 0)},
  };
  std::vector<std::uint32_t> said;
  for (const Step& step : steps) {
    set_clock(step.before);
    said.insert(said.end(), step.said.begin(), step.said.end());
    EXPECT_EQ(device.played(said.size()), said) << log_text(step.before);
    EXPECT_TRUE(wait_until([&] { return text(registered_start()) == text(step.next); }))
        << log_text(step.before) << ": " << text(registered_start());
  }
  service.kill();
}

// A damaged copy of the default skin chosen in the settings: the snooze panel's form has lost
// its name and the face's settings button its record. The clock takes the default skin at
// load, stays resident, and the alarm rings with its pop-up and is snoozed from its panel.
TEST(RoadDamagedSkinTest, a_damaged_skin_gives_way_to_the_default_and_the_alarm_rings_and_snoozes) {
  ClockDevice device("smartphone-240x320");
  const fs::path damaged = device.folder() / "skins" / "damaged";
  fs::create_directories(damaged);
  fs::copy(fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path(), damaged,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  damaged_skin::Block block(damaged / "summer 1.skin");
  block.lose_text(u"PopupSnooze");
  for (std::uint32_t face : block.forms(u"FormMain"))
    for (std::uint32_t control : block.controls(face))
      if (block.name(control) == u"btnSettings") block.lose_name(control);
  block.save(damaged / "damaged.skin");
  fs::remove(damaged / "summer 1.skin");
  device.write("settings.ini",
               "<Settings><Appearance skin=\"%app_path%/skins/damaged/damaged.skin\"/><Preference volume=\"1.000000\" "
               "attention=\"%app_path%/attention.wav\"/><Announce/></Settings>");
  set_clock(at(2030, 12, 12, 6, 0));

  save_alarm_in_settings();
  expect_settled(at(2030, 12, 12, 7, 0), "07:00 12 December", 0);
  ASSERT_TRUE(wait_until([] { return resident_window() != nullptr; })) << "the clock did not stay";
  const DWORD pid = resident_pid();
  shot_support::Shot face;
  ASSERT_TRUE(wait_until([&] { return face_drawn(device, &face); })) << "the face is not drawn";

  set_clock(at(2030, 12, 12, 6, 59, 58));
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());
  const std::optional<shot_support::Shot> popup = ring_at_seven_shown(device, face);
  ASSERT_TRUE(popup) << "the pop-up is not shown";
  const std::optional<Snooze> snooze = snooze_from_panel(device, *popup, {"key softright"}, {"key 1"});
  ASSERT_TRUE(snooze);
  const double delay = snooze->again.seconds_between(snooze->chosen);
  EXPECT_GE(delay, 5 * 60.0 - 1);
  EXPECT_LT(delay, 5 * 60.0 + 10);

  EXPECT_EQ(resident_pid(), pid) << "the clock did not stay resident";
  EXPECT_TRUE(alive(pid));
  service.kill();
}

}  // namespace
