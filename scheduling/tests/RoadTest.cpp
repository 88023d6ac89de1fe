// The road of one alarm across real processes: the settings program's model saves an alarm
// and starts the clock program with "alarms"; the resident clock registers its next start;
// the device's service starts the program at the alarm minute with "AppRunAtTime", which is
// handed over to the resident; the missed alarm plays its attention sound, the time and the
// memo one after another; snooze and dismissal move the registration. The clock here is the
// headless stand-in "road_clock" (tests/programs).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/FileSystem.h"
#include "model/AppModel.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/WavFile.h"
#include "scheduling/AlarmQueue.h"
#include "scheduling/tests/SchedulingTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using scheduling_test::at;
using scheduling_test::registered_start;
using scheduling_test::status_attribute;

std::string text(const std::optional<os::DateTime>& moment) { return moment ? log_text(*moment) : "none"; }

// A mono 16-bit WAV file of a tone: the rate tells the sounds apart in what was played.
std::string tone(std::uint32_t rate, std::uint32_t samples) {
  std::vector<std::uint8_t> wav =
      platform::testing::wav_bytes(1, 16, static_cast<int>(rate), platform::testing::tone_samples(samples));
  return std::string(wav.begin(), wav.end());
}

struct Played {
  std::uint32_t rate = 0;
  std::uint32_t bytes = 0;
  bool operator==(const Played&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Played& sound) {
  return out << sound.rate << " Hz " << sound.bytes << " bytes";
}

std::uint32_t get_le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The rate and the length of the samples of one file the device played.
Played played(const fs::path& file) {
  const std::string wav = platform::testing::read_host(file);
  Played result;
  for (std::size_t chunk = 12; chunk + 8 <= wav.size(); chunk += 8 + get_le(wav, chunk + 4, 4)) {
    const std::string name = wav.substr(chunk, 4);
    if (name == "fmt ") result.rate = get_le(wav, chunk + 12, 4);
    if (name == "data") result.bytes = get_le(wav, chunk + 4, 4);
  }
  return result;
}

// The sounds of a ring at 07:00 and at 07:05: the attention sound, the words of the time
// and the memo.
const std::vector<Played> kRingAt0700 = {{8000, 4000}, {11025, 2200}, {22050, 4400}, {16000, 8000}};
const std::vector<Played> kRingAt0705 = {{8000, 4000}, {11025, 2200}, {44100, 4410}, {16000, 8000}};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 8s) {
  return platform::testing::wait_until(done, limit);
}

class RoadTest : public ::testing::Test {
 protected:
  RoadTest() {
    if (const char* audio = std::getenv("BELLWICK_AUDIO")) audio_ = audio;
    setenv("BELLWICK_AUDIO", "file", 1);
    fs::create_symlink(fs::path(BELLWICK_TEST_PROGRAMS) / "road_clock", app_.host("Bellwick.exe"));
    app_.write("attention.wav", tone(8000, 2000));
    app_.write("memo.wav", tone(16000, 4000));
    // Phrases are WAV data under the names the dictionary gives them: the reader goes by
    // what a file holds.
    app_.write("data/en/seven.mp3", tone(11025, 1100));
    app_.write("data/en/oclock.mp3", tone(22050, 2200));
    app_.write("data/en/five.mp3", tone(44100, 2205));
    app_.write("data/en/en.xml",
               "<Dictionary><h7 value=\"seven\"/><m0 value=\"oclock\"/><m5 value=\"five\"/></Dictionary>");
    app_.write("data/en/roughly.script", "en.xml\nout(h%H% m%M%)\n");
    app_.write("settings.ini",
               "<Settings><Appearance/><Preference volume=\"1.000000\" attention=\"%app_path%/attention.wav\"/>"
               "<Announce/></Settings>");
  }

  // A resident left by a failed test is closed, or ended when it does not listen.
  ~RoadTest() override {
    const std::optional<pid_t> pid = resident();
    if (pid && running(*pid)) {
      os::execute_file(u"%app_path%/Bellwick.exe", u"close");
      if (!wait_until([&] { return !running(*pid); }, 5s)) kill(*pid, SIGKILL);
    }
    if (audio_)
      setenv("BELLWICK_AUDIO", audio_->c_str(), 1);
    else
      unsetenv("BELLWICK_AUDIO");
  }

  static bool running(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

  static void set_clock(const os::DateTime& local) { ASSERT_TRUE(platform::clock::set_local_now(local.ticks())); }

  // What the resident reported: its pid, then every word it served.
  std::vector<std::string> reports() const {
    std::vector<std::string> lines;
    std::istringstream in(platform::testing::read_host(app_.device().root() / "road-clock.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::optional<pid_t> resident() const {
    const std::vector<std::string> lines = reports();
    if (lines.empty()) return std::nullopt;
    return static_cast<pid_t>(std::stol(lines[0]));
  }
  // Waits until the resident served the word `count` times in all.
  bool served(const std::string& word, int count = 1) const {
    return wait_until([&] {
      int found = 0;
      for (const std::string& line : reports()) found += line == word ? 1 : 0;
      return found >= count;
    });
  }

  // Every sound played so far, once the device has played `count` of them to their end.
  std::vector<Played> played_sounds(std::size_t count) const {
    const fs::path log = app_.device().state() / "audio-log.txt";
    const bool ended = wait_until([&] {
      std::istringstream in(platform::testing::read_host(log));
      std::size_t closes = 0;
      for (std::string line; std::getline(in, line);) closes += line.starts_with("close ") ? 1 : 0;
      return closes >= count;
    });
    EXPECT_TRUE(ended) << platform::testing::read_host(log);
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(app_.device().state() / "audio-out"))
      files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Played> sounds;
    for (const fs::path& file : files) sounds.push_back(played(file));
    return sounds;
  }

  model_test::AppFolder app_;
  std::optional<std::string> audio_;
};

TEST_F(RoadTest, an_alarm_saved_in_the_settings_program_rings_at_its_minute_and_snoozes_and_dismisses) {
  const fs::path tool = BELLWICK_DEVICE_TOOL;
  set_clock(at(2030, 12, 12, 6, 0));

  // (1, 2) The settings program saves the alarm and starts the clock program with "alarms".
  {
    AppModel model;
    Alarm alarm;
    alarm.set_type(AlarmType::kEveryday, at(2030, 12, 12));
    alarm.set_time(7, 0);
    alarm.set_subject(u"Road");
    alarm.set_note(u"%app_path%/memo.wav");
    alarm.set_events(true, true, true);
    model.add_alarm(alarm);
  }
  // (3) The resident clock built its queue and registered its start at the alarm.
  ASSERT_TRUE(served("ready")) << "the clock program did not start";
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 0)));
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Road");
  EXPECT_EQ(status_attribute(u"Next", u"time"), u"07:00 12 December");
  EXPECT_EQ(status_attribute(u"Next", u"action"), u"7");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"0");

  // (4) A few seconds before the alarm the device's service runs; at the minute it starts the
  // program, which hands "AppRunAtTime" to the resident.
  set_clock(at(2030, 12, 12, 6, 59, 58));
  platform::testing::ChildProcess service({tool.string(), "run"});
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(served("AppRunAtTime")) << "the alarm did not start the program";
  EXPECT_EQ(played_sounds(4), kRingAt0700);
  // The alarm on show is the one missed; unanswered, it still rings tomorrow.
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Road");
  EXPECT_EQ(status_attribute(u"Next", u"time"), u"07:00 13 December");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"1");
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 13, 7, 0)));

  // (5) Snooze for 5 minutes: the alarm comes back then, through the service again.
  const os::DateTime snoozed_at = os::DateTime::now();
  os::execute_file(u"%app_path%/Bellwick.exe", u"snooze 5");
  ASSERT_TRUE(served("snooze 5"));
  const std::optional<os::DateTime> again = registered_start();
  ASSERT_TRUE(again.has_value());
  const double delay = again->seconds_between(snoozed_at);
  EXPECT_GE(delay, 299.0);
  EXPECT_LT(delay, 305.0);
  EXPECT_EQ(status_attribute(u"Next", u"name"), u"Road");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"0");

  ASSERT_TRUE(platform::clock::set_local_now(again->ticks() - 2 * 10'000'000ull));
  ASSERT_TRUE(served("AppRunAtTime", 2)) << "the snoozed alarm did not start the program";
  std::vector<Played> both = kRingAt0700;
  both.insert(both.end(), kRingAt0705.begin(), kRingAt0705.end());
  EXPECT_EQ(played_sounds(8), both);

  // Dismissal: the alarm rings next tomorrow.
  os::execute_file(u"%app_path%/Bellwick.exe", u"dismiss");
  ASSERT_TRUE(served("dismiss"));
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 13, 7, 0)));
  EXPECT_EQ(status_attribute(u"Next", u"time"), u"07:00 13 December");
  EXPECT_EQ(status_attribute(u"Unviewed", u"quantity"), u"0");

  // "close" clears the registration and ends the resident.
  const std::optional<pid_t> pid = resident();
  ASSERT_TRUE(pid.has_value());
  os::execute_file(u"%app_path%/Bellwick.exe", u"close");
  EXPECT_TRUE(wait_until([&] { return !running(*pid); }, 5s));
  EXPECT_EQ(text(registered_start()), "none");
  service.kill();
}

}  // namespace
