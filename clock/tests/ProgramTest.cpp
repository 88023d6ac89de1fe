// The clock program as the device runs it: the built program installed as Bellwick.exe on a
// temporary headless device, started as the shell and the run-at-time service start it. The
// settings name a skin that cannot be read; without the default skin beside it the program
// runs without a face, and what is seen here (hand-over, closing, ringing) must hold whatever
// the skin. With the build's default skin installed, the face shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/File.h"
#include "clock_ui/tests/ClockFormFixture.h"
#include "model/AlarmList.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Utf.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/WavFile.h"
#include "platform/testing/support/WindowTableDamage.h"
#include "scheduling/AlarmQueue.h"
#include "scheduling/tests/SchedulingTestSupport.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/kernel.h"
#include "win32/notify.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using scheduling_test::at;
using scheduling_test::make_alarm;
using scheduling_test::registered_start;

constexpr char16_t kClock[] = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
constexpr char16_t kClockClass[] = u"SkinnerClass_Bellwick";

std::string text(const std::optional<os::DateTime>& moment) { return moment ? log_text(*moment) : "none"; }

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 8s) {
  return platform::testing::wait_until(done, limit);
}

bool alive(DWORD pid) { return platform::testing::process_alive(static_cast<pid_t>(pid)); }

// A start of the program by the device, with the handle to wait for its end.
class Started final {
 public:
  explicit Started(const std::u16string& word) {
    if (!CreateProcessW(kClock, word.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info_))
      info_ = {};
    if (info_.hThread) CloseHandle(info_.hThread);
  }
  ~Started() {
    if (info_.hProcess) CloseHandle(info_.hProcess);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  DWORD pid() const { return info_.dwProcessId; }
  // The exit code once it ended within the time; none while it runs.
  std::optional<DWORD> exit_code(DWORD wait_ms = 5000) const {
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, wait_ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(info_.hProcess, &code)) return std::nullopt;
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
};

// The resident's window in the device's window table, or null.
HWND resident_window() { return FindWindowW(kClockClass, nullptr); }

DWORD resident_pid() {
  DWORD pid = 0;
  if (HWND window = resident_window()) GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The rate of the "fmt " chunk of a WAV file, 0 without one: the rate tells the sounds apart.
std::uint32_t sample_rate(const std::string& wav) {
  for (std::size_t chunk = 12; chunk + 16 <= wav.size(); chunk += 8 + little_endian(wav, chunk + 4))
    if (wav.compare(chunk, 4, "fmt ") == 0) return little_endian(wav, chunk + 12);
  return 0;
}

std::string tone(std::uint32_t rate, std::uint32_t samples) {
  std::vector<std::uint8_t> wav =
      platform::testing::wav_bytes(1, 16, static_cast<int>(rate), platform::testing::tone_samples(samples));
  return std::string(wav.begin(), wav.end());
}

// Files made and removed in a host folder since the watch began, as the kernel reports them:
// a write beside a file that ends without renaming the new file into place shows as a name
// made and then removed.
class FolderNotices final {
 public:
  explicit FolderNotices(const fs::path& folder) : notices_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (notices_ >= 0) watch_ = inotify_add_watch(notices_, folder.c_str(), IN_CREATE | IN_DELETE);
  }
  ~FolderNotices() {
    if (notices_ >= 0) close(notices_);
  }
  FolderNotices(const FolderNotices&) = delete;
  FolderNotices& operator=(const FolderNotices&) = delete;

  bool watching() const { return notices_ >= 0 && watch_ >= 0; }

  // Whether a file was made and then removed, reading the notices that came meanwhile.
  bool saw_a_file_made_and_removed() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t size; (size = read(notices_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = event->len > 0 ? event->name : "";
        if (event->mask & IN_CREATE) made_.insert(name);
        if ((event->mask & IN_DELETE) && made_.count(name) > 0) removed_ = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return removed_;
  }

 private:
  int notices_;
  int watch_ = -1;
  std::set<std::string> made_;
  bool removed_ = false;
};

// A program folder whose settings name a skin that cannot be read, with no default skin
// beside it; a daily alarm at 07:00 with its attention sound, the spoken time and a memo.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    if (const char* audio = std::getenv("BELLWICK_AUDIO")) audio_ = audio;
    setenv("BELLWICK_AUDIO", "file", 1);
    fs::create_symlink(BELLWICK_CLOCK_PROGRAM, app_.host("Bellwick.exe"));
    app_.write("skins/broken/broken.skin", "not a skin");
    app_.write("attention.wav", tone(8000, 800));
    app_.write("memo.wav", tone(16000, 1600));
    app_.write("data/en/seven.mp3", tone(11025, 1100));
    app_.write("data/en/oclock.mp3", tone(22050, 2205));
    app_.write("data/en/en.xml", "<Dictionary><h7 value=\"seven\"/><m0 value=\"oclock\"/></Dictionary>");
    app_.write("data/en/roughly.script", "en.xml\nout(h%H% m%M%)\n");
    app_.write("settings.ini",
               "<Settings><Appearance skin=\"%app_path%/skins/broken/broken.skin\"/><Preference volume=\"1.000000\" "
               "attention=\"%app_path%/attention.wav\"/><Announce/></Settings>");
    Alarm alarm = make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 7, 0, u"Wake up", AlarmEvents{true, true, true});
    alarm.set_note(u"%app_path%/memo.wav");
    EXPECT_TRUE(save_alarms(kAlarmListPath, {alarm}));
  }

  // A resident left by a failed test is closed, or ended when it does not listen.
  ~ProgramTest() override {
    if (const DWORD pid = resident_pid(); pid != 0 && alive(pid)) {
      Started close(u"close");
      if (!wait_until([&] { return !alive(pid); }, 5s)) kill(static_cast<pid_t>(pid), SIGKILL);
    }
    if (audio_)
      setenv("BELLWICK_AUDIO", audio_->c_str(), 1);
    else
      unsetenv("BELLWICK_AUDIO");
  }

  // The build's default skin where the clock falls back to it.
  void install_default_skin() const {
    const fs::path folder = app_.host("skins/summer 1");
    fs::create_directories(folder);
    fs::copy(fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  static void set_clock(const os::DateTime& local) { ASSERT_TRUE(platform::clock::set_local_now(local.ticks())); }

  // The resident has loaded: without a face it has hidden its window.
  static bool loaded() {
    HWND window = resident_window();
    return window && !IsWindowVisible(window);
  }

  // The sample rates of the sounds played to their end, in order, once there are `count`.
  std::vector<std::uint32_t> played_rates(std::size_t count) const {
    const fs::path log = app_.device().state() / "audio-log.txt";
    const auto closes = [&] {
      std::istringstream in(platform::testing::read_host(log));
      std::size_t found = 0;
      for (std::string line; std::getline(in, line);) found += line.starts_with("close ") ? 1 : 0;
      return found;
    };
    EXPECT_TRUE(wait_until([&] { return closes() >= count; })) << platform::testing::read_host(log);
    std::vector<fs::path> files;
    if (fs::exists(app_.device().state() / "audio-out"))
      for (const fs::directory_entry& entry : fs::directory_iterator(app_.device().state() / "audio-out"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::uint32_t> rates;
    for (const fs::path& file : files) rates.push_back(sample_rate(platform::testing::read_host(file)));
    return rates;
  }

  model_test::AppFolder app_;
  std::optional<std::string> audio_;
};

const std::vector<std::uint32_t> kRing = {8000, 11025, 22050, 16000};

TEST_F(ProgramTest, the_shell_start_prints_the_resident_and_a_second_start_hands_over_its_word_and_ends) {
  set_clock(at(2030, 12, 12, 6, 0));
  const tool_process::Outcome shell =
      tool_process::run_tool({"start", "\\Program Files\\Marn\\Bellwick\\Bellwick.exe"});
  ASSERT_EQ(shell.status, 0) << shell.err;
  const DWORD pid = static_cast<DWORD>(std::stoul(shell.out));
  ASSERT_TRUE(wait_until([] { return loaded(); }));
  EXPECT_EQ(resident_pid(), pid);
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 0)));

  ASSERT_TRUE(save_alarms(kAlarmListPath, {make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 6, 30)}));
  Started second(u"alarms");
  EXPECT_EQ(second.exit_code(), 0u);
  EXPECT_TRUE(wait_until([] { return registered_start() && registered_start()->hour() == 6; }))
      << "the resident did not reload the alarms: " << text(registered_start());
  EXPECT_TRUE(alive(pid));
  EXPECT_EQ(resident_pid(), pid);
}

// A program that reads the status file without taking the home screen's mutex holds it open,
// sharing reading only, while the resident reloads the alarms: the new status cannot replace
// the file then. Once the file is let go, the status names the new next alarm.
TEST_F(ProgramTest, a_status_file_held_open_by_a_reader_during_a_reload_names_the_new_alarm_once_let_go) {
  set_clock(at(2030, 12, 12, 6, 0));
  Started resident(u"");
  ASSERT_TRUE(wait_until([] { return loaded(); }));
  ASSERT_TRUE(wait_until([] { return scheduling_test::status_attribute(u"Next", u"name") == u"Wake up"; }));

  FolderNotices windows(app_.device().host("\\Windows"));
  ASSERT_TRUE(windows.watching());
  auto reader = std::make_unique<os::File>(u"\\Windows\\marnbellwick.ini", 0);
  ASSERT_FALSE(reader->has_error());
  ASSERT_TRUE(save_alarms(kAlarmListPath, {make_alarm(AlarmType::kEveryday, at(2030, 1, 1), 6, 30, u"Dentist")}));
  Started reload(u"alarms");
  EXPECT_EQ(reload.exit_code(), 0u);
  ASSERT_TRUE(wait_until([] { return registered_start() && registered_start()->hour() == 6; }))
      << text(registered_start());
  // The new status was written beside the file and, refused its place, removed again.
  ASSERT_TRUE(wait_until([&] { return windows.saw_a_file_made_and_removed(); }));
  EXPECT_EQ(scheduling_test::status_attribute(u"Next", u"name"), u"Wake up");

  reader.reset();
  EXPECT_TRUE(wait_until([] { return scheduling_test::status_attribute(u"Next", u"name") == u"Dentist"; }))
      << "the status still names " << platform::utf16_to_utf8(scheduling_test::status_attribute(u"Next", u"name"));
  EXPECT_TRUE(alive(resident.pid()));
}

TEST_F(ProgramTest, of_two_starts_at_once_one_stays_resident_and_the_other_hands_over_and_ends) {
  set_clock(at(2030, 12, 12, 6, 0));
  ASSERT_TRUE(save_alarms(kAlarmListPath, {}));
  Started first(u"");
  Started second(u"alarms");
  ASSERT_NE(first.pid(), 0u);
  ASSERT_NE(second.pid(), 0u);
  ASSERT_TRUE(wait_until([] { return loaded(); }));
  const DWORD resident = resident_pid();
  const Started& other = resident == first.pid() ? second : first;
  ASSERT_TRUE(resident == first.pid() || resident == second.pid());
  EXPECT_EQ(other.exit_code(), 0u);
  EXPECT_TRUE(alive(resident));
}

TEST_F(ProgramTest, after_damage_to_the_window_table_ps_lists_the_clock_again_and_a_second_start_hands_over) {
  set_clock(at(2030, 12, 12, 6, 0));
  Started first(u"");
  ASSERT_TRUE(wait_until([] { return loaded(); }));
  const DWORD pid = first.pid();
  ASSERT_EQ(resident_pid(), pid);
  const fs::path table = app_.device().state() / "windows" / "table";
  for (const platform::testing::TableDamage& damage : platform::testing::file_damages) {
    SCOPED_TRACE(damage.what);
    platform::testing::damage_in_place(table, damage);
    tool_process::Outcome ps;
    EXPECT_TRUE(wait_until([&] {
      ps = tool_process::run_tool({"ps"});
      return ps.status == 0 && ps.out.find(" " + std::to_string(pid) + " ") != std::string::npos &&
             ps.out.find("SkinnerClass_Bellwick") != std::string::npos;
    })) << ps.out
        << ps.err;

    platform::testing::damage_in_place(table, damage);
    Started second(u"alarms");
    EXPECT_EQ(second.exit_code(), 0u) << "a second clock runs beside the first";
    if (!second.exit_code(0)) kill(static_cast<pid_t>(second.pid()), SIGKILL);
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(resident_pid(), pid);
  }
}

TEST_F(ProgramTest, close_ends_a_hidden_resident_and_clears_its_registrations) {
  set_clock(at(2030, 12, 12, 6, 0));
  Started resident(u"");
  ASSERT_TRUE(wait_until([] { return loaded(); }));
  ASSERT_TRUE(registered_start().has_value());

  Started close(u"close");
  EXPECT_EQ(close.exit_code(), 0u);
  EXPECT_EQ(resident.exit_code(), 0u) << "the hidden resident did not end";
  EXPECT_EQ(resident_window(), nullptr);
  EXPECT_EQ(text(registered_start()), "none");
  platform::notify::Registrations registrations;
  ASSERT_TRUE(platform::notify::read(registrations));
  EXPECT_TRUE(registrations.events.empty());
}

TEST_F(ProgramTest, close_with_none_running_ends_at_once_and_touches_no_registration) {
  SYSTEMTIME moment = at(2030, 12, 12, 7, 0).system_time();
  ASSERT_TRUE(CeRunAppAtTime(kClock, &moment));
  ASSERT_TRUE(CeRunAppAtEvent(kClock, 11));
  platform::notify::Registrations before;
  ASSERT_TRUE(platform::notify::read(before));

  Started close(u"close");
  EXPECT_EQ(close.exit_code(), 0u);
  EXPECT_EQ(resident_window(), nullptr);
  platform::notify::Registrations after;
  ASSERT_TRUE(platform::notify::read(after));
  EXPECT_EQ(after, before);
}

TEST_F(ProgramTest, with_a_broken_skin_an_alarm_rings_when_the_device_starts_the_program_at_its_minute) {
  set_clock(at(2030, 12, 12, 7, 0));
  Started cold(u"AppRunAtTime");
  EXPECT_EQ(played_rates(4), kRing);
  EXPECT_TRUE(alive(cold.pid()));
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 13, 7, 0)));
}

TEST_F(ProgramTest, with_a_skin_lacking_the_clocks_forms_an_alarm_still_rings) {
  // Readable, and a skin of clock forms, but none of the clock's own.
  clock_form_fixture::write_skin(app_.host("fixture-art"), app_.host("skins/broken/broken.skin"));
  set_clock(at(2030, 12, 12, 7, 0));
  Started cold(u"AppRunAtTime");
  EXPECT_EQ(played_rates(4), kRing);
  EXPECT_TRUE(alive(cold.pid())) << "the program ended on the skin";
}

TEST_F(ProgramTest, with_a_broken_skin_an_alarm_rings_when_handed_to_the_resident_at_its_minute) {
  set_clock(at(2030, 12, 12, 6, 59, 30));
  Started resident(u"");
  ASSERT_TRUE(wait_until([] { return loaded(); }));
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 12, 7, 0)));

  set_clock(at(2030, 12, 12, 7, 0, 1));
  Started run_at_time(u"AppRunAtTime");
  EXPECT_EQ(run_at_time.exit_code(), 0u);
  EXPECT_EQ(played_rates(4), kRing);
  EXPECT_TRUE(wait_until([] { return registered_start() && registered_start()->day() == 13; }))
      << text(registered_start());
}

TEST_F(ProgramTest, a_broken_skin_gives_way_to_the_default_face_and_close_ends_the_face_hidden_by_its_soft_key) {
  install_default_skin();
  set_clock(at(2030, 12, 12, 6, 0));
  Started resident(u"");
  ASSERT_TRUE(wait_until([] { return resident_window() != nullptr; }));
  // Handed over only once the resident has loaded and released its instance lock.
  Started loaded(u"");
  ASSERT_EQ(loaded.exit_code(), 0u);
  HWND window = resident_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window)) << "the face is not shown";
  // Nothing but the forms on the stack is drawn, over white: a face not pushed leaves it white.
  const fs::path shot_file = app_.device().root() / "face.png";
  const auto face_drawn = [&] {
    if (tool_process::run_tool({"shot", shot_file.string()}).status != 0) return false;
    const shot_support::Shot shot = shot_support::read_shot(shot_file);
    const int white = shot.count(0, 0, shot.width, shot.height, [](const std::array<int, 3>& pixel) {
      return pixel == std::array<int, 3>{255, 255, 255};
    });
    return shot.width > 0 && white < shot.width * shot.height * 3 / 4;
  };
  EXPECT_TRUE(wait_until(face_drawn)) << "the face is not drawn";

  const tool_process::Outcome key = tool_process::run_tool({"key", "softleft"});
  ASSERT_EQ(key.status, 0) << key.err;
  ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(window); })) << "the soft key did not hide the face";

  Started close(u"close");
  EXPECT_EQ(close.exit_code(), 0u);
  EXPECT_EQ(resident.exit_code(), 0u) << "the hidden face did not end";
  EXPECT_EQ(text(registered_start()), "none");
}

TEST_F(ProgramTest, with_the_face_an_alarm_rings_when_the_device_starts_the_program_at_its_minute) {
  install_default_skin();
  set_clock(at(2030, 12, 12, 7, 0));
  Started cold(u"AppRunAtTime");
  EXPECT_EQ(played_rates(4), kRing);
  EXPECT_TRUE(alive(cold.pid()));
  // Shown and unanswered: it still rings tomorrow.
  EXPECT_EQ(text(registered_start()), text(at(2030, 12, 13, 7, 0)));
  EXPECT_EQ(scheduling_test::status_attribute(u"Unviewed", u"quantity"), u"1");
  // Its closing transition is not at issue here.
  kill(static_cast<pid_t>(cold.pid()), SIGKILL);
  EXPECT_TRUE(cold.exit_code().has_value());
}

}  // namespace
