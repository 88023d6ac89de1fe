// The road of an alarm through the settings program as the device runs it: installed by
// bellwick-device install, started as the shell starts it and driven only from outside, by
// keys on a Smartphone and by the pen on a Pocket PC, with typed text and the recording
// device's input file; looked at through screen shots, the sounds the device played and the
// files the program leaves: alarms.ini, local.ini, settings.ini and the memo recordings.
// The alarm is made, one day of a series changed and deleted, the talking clock, the
// attention sound and the language set, and at last the alarm rings through the clock
// program the settings started. The device clock is set, never waited for.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/StorageTestHooks.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/WavFile.h"
#include "settings_app/tests/SettingsProgramSupport.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using settings_program::alive;
using settings_program::form_windows;
using settings_program::kWindowClass;
using settings_program::wait_until;
using shot_support::Shot;

constexpr char kProgram[] = "\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe";

bool popup_shown() {
  const HWND popup = FindWindowW(u"#32768", nullptr);
  return popup != nullptr && IsWindowVisible(popup);
}

// A drop-down's list of choices, in front.
bool drop_list_shown() {
  const HWND front = GetForegroundWindow();
  char16_t name[64] = {};
  if (front == nullptr || GetClassNameW(front, name, 64) == 0) return false;
  return std::u16string_view(name) == u"Static" && IsWindowVisible(front);
}

void tool(const std::vector<std::string>& arguments) {
  const tool_process::Outcome outcome = tool_process::run_tool(arguments);
  ASSERT_EQ(outcome.status, 0) << arguments[0] << ": " << outcome.err;
}

// The keys that reach the schedule's "Menu" soft key's entries and pages.
const std::vector<std::string> kNewAlarm{"key", "softright", "right", "enter"};
const std::vector<std::string> kEditAlarm{"key", "softright", "right", "down", "enter"};
const std::vector<std::string> kDeleteAlarm{"key", "softright", "right", "down", "down", "enter"};
const std::vector<std::string> kPages[] = {
    {"key", "softright", "down", "right", "enter"},
    {"key", "softright", "down", "right", "down", "enter"},
    {"key", "softright", "down", "right", "down", "down", "enter"},
};
// The alarm editor's fields in the order the down key visits them from the date field,
// which has the focus first.
enum EditorField { kDate, kHour, kMinute, kKind, kName, kSignal, kSayTime, kPlayMemo, kMemo };

// The alarm records of an alarms.ini, in order.
std::vector<std::string> alarm_elements(const std::string& file) {
  std::vector<std::string> elements;
  for (std::size_t at = file.find("<Alarm>"); at != std::string::npos; at = file.find("<Alarm>", at + 1)) {
    const std::size_t end = file.find("</Alarm>", at);
    if (end == std::string::npos) break;
    elements.push_back(file.substr(at, end + 8 - at));
  }
  return elements;
}

// The down key pressed from one field to another, and the keys after.
std::vector<std::string> move(EditorField from, EditorField to, const std::vector<std::string>& then = {}) {
  std::vector<std::string> keys{"key"};
  for (int i = from; i < to; ++i) keys.push_back("down");
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

constexpr char kClock[] = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
constexpr char16_t kClockClass[] = u"SkinnerClass_Bellwick";

DWORD clock_pid() {
  DWORD pid = 0;
  if (HWND window = FindWindowW(kClockClass, nullptr)) GetWindowThreadProcessId(window, &pid);
  return pid;
}

// A device of a profile with the programs installed, recording from a tone, its clock on a
// Thursday morning; the settings program is started on it and ended with it.
class SettingsRoad : public ::testing::Test {
 protected:
  explicit SettingsRoad(const std::string& profile = "smartphone-176x220", bool with_clock = false) : device_(profile) {
    tool({"install"});
    // The settings start the clock program, when the build made it, after each save, and
    // its window takes the keys: it stays only where an alarm rings through it.
    if (!with_clock) fs::remove(folder() / "Bellwick.exe");
    const std::vector<std::uint8_t> input =
        platform::testing::wav_bytes(1, 16, 8000, platform::testing::tone_samples(8000));
    std::ofstream(device_.state() / "audio-in.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    tool({"clock", "set", "2030-12-12 06:00:00"});
  }
  ~SettingsRoad() override {
    if (pid_ > 0 && alive(pid_)) {
      for (HWND window : form_windows()) PostMessageW(window, WM_CLOSE, 0, 0);
      if (!wait_until([&] { return !alive(pid_); }, 10s)) kill(pid_, SIGKILL);
    }
    if (const DWORD pid = clock_pid(); pid != 0) {
      tool_process::run_tool({"start", kClock, "close"});
      if (!wait_until([&] { return !alive(static_cast<pid_t>(pid)); }, 10s)) kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }

  fs::path folder() const { return device_.fs() / "Program Files" / "Marn" / "Bellwick"; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(folder() / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(folder() / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The memos recorded in the program folder: named by the moment they began.
  std::vector<std::string> recordings() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
      if (entry.path().filename().string().starts_with("2030 ")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Starts the program as the shell does and waits for its menu.
  void start() {
    tool_process::ToolProcess started({"start", kProgram});
    ASSERT_EQ(started.wait(), 0) << started.err();
    pid_ = std::stoi(started.out());
    ASSERT_TRUE(wait_until([] { return form_windows().size() == 1; })) << "no menu";
  }
  // Sends the input and waits until `forms` form windows show, the top one in front and
  // drawn.
  void input(const std::vector<std::string>& arguments, std::size_t forms) {
    tool(arguments);
    ASSERT_TRUE(wait_until([&] {
      const std::vector<HWND> shown = form_windows();
      if (shown.size() != forms || popup_shown()) return false;
      return forms == 0 || GetForegroundWindow() == shown.front();
    })) << "expected "
        << forms << " forms, " << form_windows().size() << " show";
    if (forms > 0) settled_shot();
  }

  // On a drop-down with the focus: opens its list, moves the choice by `rows` (up when
  // negative) and takes it.
  void choose(int rows) {
    tool({"key", "enter"});
    ASSERT_TRUE(wait_until(drop_list_shown)) << "no list opened";
    std::vector<std::string> keys{"key"};
    for (int i = 0; i < std::abs(rows); ++i) keys.push_back(rows < 0 ? "up" : "down");
    keys.push_back("enter");
    tool(keys);
    ASSERT_TRUE(wait_until([] { return !drop_list_shown(); })) << "the list did not close";
  }

  Shot shot() {
    const fs::path file = device_.root() / "shot.png";
    fs::remove(file);
    if (tool_process::run_tool({"shot", "--pid", std::to_string(pid_), file.string()}).status != 0) return {};
    return shot_support::read_shot(file);
  }
  static RECT work_area() { return platform::device::profile().work_area(); }
  // Whether the program's part of two screens differs: below the title bar, whose clock turns
  // the minute when it will.
  static bool program_differs(const Shot& one, const Shot& other) {
    if (one.width == 0 || one.width != other.width || one.height != other.height) return true;
    return one.differs(other, 0, work_area().top, one.width, one.height);
  }
  // The screen once the program has drawn it and two shots in a row are alike.
  Shot settled_shot() {
    Shot last = shot();
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      Shot next = shot();
      if ((shot_support::drawn(next, work_area().top, work_area().bottom) && !program_differs(next, last)) ||
          std::chrono::steady_clock::now() >= give_up)
        return next;
      last = std::move(next);
    }
  }
  // The screen once it changed from `before` and then settled.
  Shot changed_shot(const Shot& before) {
    wait_until([&] {
      const Shot now = shot();
      return now.width > 0 && program_differs(now, before);
    });
    return settled_shot();
  }
  // Whether the work area (below the title bar, above the soft keys) of two screens differs.
  static bool work_area_differs(const Shot& one, const Shot& other) {
    if (one.width == 0 || one.width != other.width || one.height != other.height) return true;
    return one.differs(other, 0, work_area().top, one.width, work_area().bottom);
  }

  // The three pages of the schedule as they look, the day page shown again after.
  std::vector<Shot> pages() {
    std::vector<Shot> shots;
    for (const std::vector<std::string>& page : kPages) {
      input(page, 2);
      shots.push_back(settled_shot());
    }
    input(kPages[0], 2);
    return shots;
  }

  // In the alarm editor with the memo panel focused: records until the recording holds
  // sound, then stops.
  void record_memo() {
    const std::vector<std::string> before = recordings();
    tool({"key", "enter"});
    std::string recording;
    ASSERT_TRUE(wait_until([&] {
      for (const std::string& name : recordings())
        if (std::find(before.begin(), before.end(), name) == before.end() && fs::file_size(folder() / name) > 2000) {
          recording = name;
          return true;
        }
      return false;
    })) << "nothing was recorded";
    tool({"key", "enter"});
    // Stopped: the file no longer grows.
    EXPECT_TRUE(wait_until([&] {
      const std::uintmax_t size = fs::file_size(folder() / recording);
      std::this_thread::sleep_for(300ms);
      return fs::file_size(folder() / recording) == size;
    })) << "the recording did not stop";
  }

  platform::testing::TempDevice device_;
  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "file"};
  pid_t pid_ = -1;
};

TEST_F(SettingsRoad, a_daily_alarm_made_by_keys_with_a_subject_and_a_memo_is_stored_and_shows_on_every_page) {
  start();
  input({"key", "enter"}, 2);
  const std::vector<Shot> empty = pages();

  input(kNewAlarm, 3);
  tool(move(kDate, kMinute, {"1", "5"}));
  // The skin's name goes first.
  tool(move(kMinute, kName, std::vector<std::string>(8, "backspace")));
  tool({"type", "Gym"});
  tool(move(kName, kMemo));
  record_memo();
  const std::vector<std::string> memos = recordings();
  ASSERT_EQ(memos.size(), 1u);
  input({"key", "softleft"}, 2);

  EXPECT_EQ(alarm_elements(read("alarms.ini")),
            std::vector<std::string>{"<Alarm><AlarmType type=\"everyday\"/><Properties time=\"6 15\" subject=\"Gym\" "
                                     "note=\"%app_path%/" +
                                     memos[0] +
                                     "\"/><Events attention=\"true\" time=\"true\" pause=\"true\"/><Exeptions/>"
                                     "</Alarm>"});
  const std::vector<Shot> with_alarm = pages();
  const char* names[] = {"day", "week", "month"};
  for (int page = 0; page < 3; ++page)
    EXPECT_TRUE(work_area_differs(empty[page], with_alarm[page])) << "the " << names[page] << " page does not show it";

  // On the day page the action key plays the selected alarm's memo: the recorded samples.
  tool({"key", "enter"});
  const fs::path played = device_.state() / "audio-out" / "0001.wav";
  EXPECT_TRUE(wait_until([&] { return fs::exists(played) && fs::file_size(played) > 8000; }))
      << "the memo was not played";
}

TEST_F(SettingsRoad, in_the_memo_panel_left_and_right_reach_the_record_and_play_buttons) {
  start();
  input({"key", "enter"}, 2);
  input(kNewAlarm, 3);
  tool(move(kDate, kMemo));
  record_memo();
  const std::vector<std::string> memos = recordings();
  ASSERT_EQ(memos.size(), 1u);
  const fs::path memo = folder() / memos[0];
  const fs::path played = device_.state() / "audio-out" / "0001.wav";

  // Stopped, the focus is on play; left reaches record, which records over the memo.
  const fs::file_time_type recorded = fs::last_write_time(memo);
  tool({"key", "left", "enter"});
  EXPECT_TRUE(wait_until([&] { return fs::last_write_time(memo) != recorded; })) << "left did not reach record";
  EXPECT_FALSE(fs::exists(played)) << "the memo was played instead";
  tool({"key", "enter"});
  fs::file_time_type stopped;
  EXPECT_TRUE(wait_until([&] {
    stopped = fs::last_write_time(memo);
    std::this_thread::sleep_for(300ms);
    return fs::last_write_time(memo) == stopped;
  })) << "the recording did not stop";

  // Right from record reaches play.
  tool({"key", "left", "right", "enter"});
  EXPECT_TRUE(wait_until([&] { return fs::exists(played); })) << "right did not reach play";
  EXPECT_EQ(recordings(), memos);
  EXPECT_EQ(fs::last_write_time(memo), stopped) << "recorded again instead of playing";
}

// The box the program shows, by its caption, once it is in front.
bool box_shown(const char16_t* caption) {
  const HWND box = FindWindowW(u"#32770", caption);
  return box != nullptr && IsWindowVisible(box) && GetForegroundWindow() == box;
}

TEST_F(SettingsRoad, a_preference_the_full_device_cannot_save_is_reported_and_no_start_shows_it_as_stored) {
  start();
  const std::vector<std::string> preferences{"key", "down", "down", "down", "down", "enter"};
  input(preferences, 2);
  const Shot as_stored = settled_shot();
  const std::string file = read("settings.ini");
  // "Show the alarm pop-up", the first choice, has the focus.
  tool({"key", "enter"});
  changed_shot(as_stored);

  ASSERT_TRUE(platform::kernel::testing::set_storage_full(true));
  tool({"key", "softleft"});
  const bool reported = wait_until([] { return box_shown(u"Settings not saved"); });
  ASSERT_TRUE(platform::kernel::testing::set_storage_full(false));
  ASSERT_TRUE(reported) << "no box said the settings were not saved";
  input({"key", "enter"}, 2);
  EXPECT_FALSE(program_differs(settled_shot(), as_stored)) << "the form does not show the stored settings";
  EXPECT_EQ(read("settings.ini"), file);

  // Cancel, then Close: the next start shows the preferences as they were.
  input({"key", "softright"}, 1);
  input({"key", "softleft"}, 0);
  ASSERT_TRUE(wait_until([&] { return !alive(pid_); })) << "the program did not end";
  start();
  input(preferences, 2);
  EXPECT_FALSE(program_differs(settled_shot(), as_stored));
}

// A daily run at 6:00 with a memo that is no sound (so the memo panel offers to record),
// shown on Thursday 12 December.
constexpr char kSeries[] =
    "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"6 0\" subject=\"Run\" note=\"%app_path%/old "
    "memo\"/><Events attention=\"true\" time=\"false\" pause=\"true\"/><Exeptions/></Alarm>";
// The series without that Thursday.
constexpr char kSeriesButThursday[] =
    "<Alarm><AlarmType type=\"everyday\"/><Properties time=\"6 0\" subject=\"Run\" note=\"%app_path%/old "
    "memo\"/><Events attention=\"true\" time=\"false\" pause=\"true\"/><Exeptions><Exeption type=\"once\" "
    "additional=\"2030 12 12\"/></Exeptions></Alarm>";

class SeriesRoad : public SettingsRoad {
 protected:
  explicit SeriesRoad(const std::string& profile = "smartphone-176x220") : SettingsRoad(profile) {
    write("alarms.ini", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Alarms>") + kSeries + "</Alarms>\n");
    write("old memo", "not a sound");
  }
  bool old_memo_kept() const { return fs::exists(folder() / "old memo"); }
  // The question closes before the model writes its answer: the records and the series'
  // memo as they settle.
  void expect_left(const std::vector<std::string>& alarms, bool memo_kept) const {
    wait_until([&] { return alarm_elements(read("alarms.ini")) == alarms && old_memo_kept() == memo_kept; });
    EXPECT_EQ(alarm_elements(read("alarms.ini")), alarms) << read("alarms.ini");
    EXPECT_EQ(old_memo_kept(), memo_kept);
  }
};

// How a question about one day of a series is answered on a Smartphone: the right soft key
// opens "Yes" and "No", the left one cancels; the alarm records the answer leaves, with
// "@memo" for the name of the memo just recorded, and whether the series' memo stays.
struct Answer {
  const char* name;
  std::vector<std::string> keys;
  std::vector<std::string> alarms;
  bool old_memo_kept;
};

std::string with_memo(std::string record, const std::string& memo) {
  if (const std::size_t at = record.find("@memo"); at != std::string::npos) record.replace(at, 5, memo);
  return record;
}

std::string answer_name(const ::testing::TestParamInfo<Answer>& info) { return info.param.name; }
void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

const std::vector<std::string> kYes{"key", "softright", "enter"};
const std::vector<std::string> kNo{"key", "softright", "down", "enter"};
const std::vector<std::string> kCancel{"key", "softleft"};

// The series edited on that Thursday: one hour later, with a new memo.
const Answer kChangeAnswers[] = {
    {"yes_replaces_the_series_and_its_memo",
     kYes,
     {"<Alarm><AlarmType type=\"everyday\"/><Properties time=\"7 0\" subject=\"Run\" note=\"%app_path%/@memo\"/>"
      "<Events attention=\"true\" time=\"false\" pause=\"true\"/><Exeptions/></Alarm>"},
     false},
    {"no_splits_the_day_off_the_series",
     kNo,
     {kSeriesButThursday,
      "<Alarm><AlarmType type=\"once\" additional=\"2030 12 12\"/><Properties time=\"7 0\" subject=\"Run\" "
      "note=\"%app_path%/@memo\"/><Events attention=\"true\" time=\"false\" pause=\"true\"/><Exeptions/></Alarm>"},
     true},
    {"cancel_changes_no_alarm", kCancel, {kSeries}, true},
};

class ChangeRoad : public SeriesRoad, public ::testing::WithParamInterface<Answer> {};

TEST_P(ChangeRoad, the_answer_to_the_change_of_one_day_leaves_its_alarms_and_never_loses_a_memo) {
  const Answer& answer = GetParam();
  start();
  input({"key", "enter"}, 2);
  input(kEditAlarm, 3);
  tool(move(kDate, kHour, {"right"}));
  tool(move(kHour, kMemo));
  record_memo();
  const std::vector<std::string> memos = recordings();
  ASSERT_EQ(memos.size(), 1u);
  input({"key", "softleft"}, 4);
  input(answer.keys, 2);

  std::vector<std::string> expected;
  for (const std::string& record : answer.alarms) expected.push_back(with_memo(record, memos[0]));
  EXPECT_EQ(alarm_elements(read("alarms.ini")), expected) << read("alarms.ini");
  EXPECT_EQ(old_memo_kept(), answer.old_memo_kept);
  EXPECT_TRUE(fs::exists(folder() / memos[0])) << "the recording was lost";
  // Whatever the answer, the edit's kind and flags are the next new alarm's.
  EXPECT_NE(read("local.ini").find("type=\"0\" attention=\"true\" time=\"false\" pause=\"true\""), std::string::npos)
      << read("local.ini");
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangeRoad, ::testing::ValuesIn(kChangeAnswers), answer_name);

const Answer kDeleteAnswers[] = {
    {"yes_deletes_the_series_and_its_memo", kYes, {}, false},
    {"no_takes_the_day_off_the_series", kNo, {kSeriesButThursday}, true},
    {"cancel_deletes_nothing", kCancel, {kSeries}, true},
};

class DeleteRoad : public SeriesRoad, public ::testing::WithParamInterface<Answer> {};

TEST_P(DeleteRoad, the_answer_to_deleting_one_day_of_a_series_leaves_its_alarms) {
  const Answer& answer = GetParam();
  start();
  input({"key", "enter"}, 2);
  input(kDeleteAlarm, 3);
  input(answer.keys, 2);
  expect_left(answer.alarms, answer.old_memo_kept);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeleteRoad, ::testing::ValuesIn(kDeleteAnswers), answer_name);

class PenRoad : public SeriesRoad {
 protected:
  PenRoad() : SeriesRoad("pocketpc-240x320") {}

  void tap(int x, int y) { tool({"tap", std::to_string(x), std::to_string(y)}); }
  // Taps an entry of a pop-up menu once the menu shows.
  void tap_entry(int x, int y) {
    ASSERT_TRUE(wait_until(popup_shown)) << "no menu";
    tap(x, y);
  }
};

TEST_F(PenRoad, on_a_pocket_pc_the_pen_turns_the_pages_toggles_the_flags_and_takes_a_day_off_the_series) {
  start();
  input({"tap", "120", "45"}, 2);
  const Shot day = settled_shot();
  // The tabs: week and month each look otherwise, and the day page comes back as it was.
  tap(74, 36);
  const Shot week = changed_shot(day);
  tap(134, 36);
  const Shot month = changed_shot(week);
  EXPECT_TRUE(work_area_differs(month, day));
  tap(28, 36);
  EXPECT_FALSE(work_area_differs(changed_shot(month), day)) << "the day page did not come back";

  // The flags of the selected alarm, under its subject.
  struct Flag {
    int x;
    const char* events;
  };
  const Flag flags[] = {
      {122, "<Events attention=\"true\" time=\"true\" pause=\"true\"/>"},
      {96, "<Events attention=\"false\" time=\"true\" pause=\"true\"/>"},
  };
  for (const Flag& flag : flags) {
    tap(flag.x, 182);
    EXPECT_TRUE(wait_until([&] { return read("alarms.ini").find(flag.events) != std::string::npos; }))
        << flag.events << " in " << read("alarms.ini");
  }

  // Held on the row, the pen opens its menu; "Delete alarm", then "No" under "Answer".
  tool({"tap", "--hold", "1200", "40", "90"});
  tap_entry(98, 124);
  ASSERT_TRUE(wait_until([] { return form_windows().size() == 3; })) << "no question";
  settled_shot();
  tap(50, 306);
  tap_entry(30, 280);
  ASSERT_TRUE(wait_until([] { return form_windows().size() == 2; })) << "the question did not close";
  expect_left({"<Alarm><AlarmType type=\"everyday\"/><Properties time=\"6 0\" subject=\"Run\" note=\"%app_path%/old "
               "memo\"/>" +
               std::string(flags[1].events) +
               "<Exeptions><Exeption type=\"once\" additional=\"2030 12 12\"/></Exeptions></Alarm>"},
              true);
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A chunk of a WAV file ("fmt " or "data"), empty when there is none.
std::string wav_chunk(const std::string& wav, const char* name) {
  for (std::size_t chunk = 12; chunk + 8 <= wav.size(); chunk += 8 + little_endian(wav, chunk + 4))
    if (wav.compare(chunk, 4, name) == 0) return wav.substr(chunk + 8, little_endian(wav, chunk + 4));
  return {};
}

// The rate of a WAV file: the rate tells the test's sounds apart.
std::uint32_t sample_rate(const std::string& wav) {
  const std::string format = wav_chunk(wav, "fmt ");
  return format.size() >= 8 ? little_endian(format, 4) : 0;
}

std::string tone(std::uint32_t rate, std::size_t frames) {
  const std::vector<std::uint8_t> wav =
      platform::testing::wav_bytes(1, 16, static_cast<int>(rate), platform::testing::tone_samples(frames));
  return std::string(wav.begin(), wav.end());
}

// The settings file's attribute, empty when it is not there.
std::string attribute(const std::string& file, const std::string& element, const std::string& name) {
  const std::size_t at = file.find("<" + element + " ");
  if (at == std::string::npos) return {};
  const std::size_t end = file.find('>', at);
  const std::size_t value = file.find(" " + name + "=\"", at);
  if (value == std::string::npos || value > end) return {};
  const std::size_t start = value + name.size() + 3;
  return file.substr(start, file.find('"', start) - start);
}

class PlayingRoad : public SettingsRoad {
 protected:
  explicit PlayingRoad(bool with_clock = false) : SettingsRoad("smartphone-176x220", with_clock) {}

  std::string read_state(const std::string& name) const {
    std::ifstream in(device_.state() / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The sounds played to their end, in order, once there are `count`.
  std::vector<std::string> played(std::size_t count) const {
    const auto closes = [&] {
      std::istringstream in(read_state("audio-log.txt"));
      std::size_t found = 0;
      for (std::string line; std::getline(in, line);) found += line.starts_with("close ") ? 1 : 0;
      return found;
    };
    EXPECT_TRUE(wait_until([&] { return closes() >= count; })) << read_state("audio-log.txt");
    std::vector<fs::path> files;
    if (fs::exists(device_.state() / "audio-out"))
      for (const fs::directory_entry& entry : fs::directory_iterator(device_.state() / "audio-out"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> sounds;
    for (const fs::path& file : files) sounds.push_back(read_state("audio-out/" + file.filename().string()));
    return sounds;
  }
};

// "It's six o'clock", each word a tone of its own rate.
constexpr std::uint32_t kIts = 8000;
constexpr std::uint32_t kSix = 11025;
constexpr std::uint32_t kOclock = 22050;

TEST_F(PlayingRoad, the_talking_clock_is_set_by_keys_and_its_test_says_the_devices_time) {
  write("data/en/its.mp3", tone(kIts, 800));
  write("data/en/six.mp3", tone(kSix, 1100));
  write("data/en/oclock.mp3", tone(kOclock, 2205));
  start();
  input({"key", "down", "down", "enter"}, 2);
  // The test button, under the voice.
  tool({"key", "down", "enter"});
  std::vector<std::uint32_t> rates;
  for (const std::string& sound : played(3)) rates.push_back(sample_rate(sound));
  EXPECT_EQ(rates, (std::vector<std::uint32_t>{kIts, kSix, kOclock}));

  // On, every half hour, from 07:00 to 09:00.
  tool({"key", "down", "enter", "down"});
  choose(-1);
  tool({"key", "down"});
  choose(7);
  tool({"key", "down"});
  choose(9);
  input({"key", "softleft"}, 1);
  const std::string settings = read("settings.ini");
  EXPECT_EQ(attribute(settings, "Announce", "enabled"), "true") << settings;
  EXPECT_EQ(attribute(settings, "Announce", "periodicity"), "30") << settings;
  EXPECT_EQ(attribute(settings, "Announce", "range_start"), "420") << settings;
  EXPECT_EQ(attribute(settings, "Announce", "range_stop"), "540") << settings;
}

TEST_F(PlayingRoad, the_attention_sound_is_picked_by_keys_in_the_file_browser_and_heard_on_the_way) {
  start();
  input({"key", "down", "down", "down", "enter"}, 2);
  // From the device's root to the program folder, whose sound file follows its three
  // folders; the action key on a sound plays it.
  tool({"key", "down", "enter", "down", "enter", "down", "enter"});
  tool({"key", "down", "down", "down", "down", "enter"});
  const std::vector<std::string> sounds = played(1);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(wav_chunk(sounds[0], "data"), wav_chunk(read("beep.wav"), "data")) << "not the file's samples";
  input({"key", "softleft"}, 1);
  const std::string chosen = attribute(read("settings.ini"), "Preference", "attention");
  EXPECT_TRUE(chosen == "%app_path%/beep.wav" || chosen == "\\Program Files\\Marn\\Bellwick\\beep.wav") << chosen;
}

class LanguageRoad : public SettingsRoad {
 protected:
  LanguageRoad() : SettingsRoad("smartphone-240x320") {}
};

TEST_F(LanguageRoad, the_second_language_chosen_by_keys_translates_the_open_menu_and_the_forms_opened_after) {
  start();
  const Shot english_menu = settled_shot();
  input({"key", "down", "enter"}, 2);
  tool({"key", "down"});
  choose(1);
  input({"key", "softleft"}, 1);
  const std::string language = attribute(read("settings.ini"), "Appearance", "language");
  EXPECT_TRUE(language.starts_with("%app_path%/languages") && language.ends_with("German.lng")) << language;
  // Back on the first row, as the menu starts.
  const Shot on_skin_row = settled_shot();
  tool({"key", "up"});
  const Shot menu = changed_shot(on_skin_row);
  const int soft_keys = work_area().bottom;
  EXPECT_TRUE(menu.differs(english_menu, 0, work_area().top, menu.width, soft_keys)) << "the rows are not translated";
  EXPECT_TRUE(menu.differs(english_menu, 0, soft_keys, menu.width, menu.height)) << "the soft key is not translated";
  input({"key", "enter"}, 2);
  const Shot schedule = settled_shot();
  input({"key", "softleft"}, 1);
  input({"key", "softleft"}, 0);
  ASSERT_TRUE(wait_until([&] { return !alive(pid_); })) << "the program did not end";

  // Started in German, the program looks as the one that changed its language.
  start();
  const Shot german_menu = settled_shot();
  EXPECT_FALSE(program_differs(german_menu, menu));
  input({"key", "enter"}, 2);
  const Shot german_schedule = settled_shot();
  EXPECT_FALSE(program_differs(german_schedule, schedule));
}

// With the clock program installed beside the settings, when the build made it.
class ClockRoad : public PlayingRoad {
 protected:
  ClockRoad() : PlayingRoad(true) {}
  bool clock_installed() const { return fs::exists(folder() / "Bellwick.exe"); }
};

// Loud enough that the memo played back is no silence.
bool sounds(const std::string& samples) {
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(samples[i]) |
                                                  (static_cast<unsigned char>(samples[i + 1]) << 8));
    if (sample > 1000 || sample < -1000) return true;
  }
  return false;
}

TEST_F(ClockRoad, the_alarm_made_in_the_settings_rings_through_the_clock_at_its_minute_with_the_recorded_memo) {
  if (!clock_installed()) GTEST_SKIP() << "the build has not made the clock program, so install left it out";
  constexpr std::uint32_t kAttention = 16000;
  write("attention.wav", tone(kAttention, 1600));
  write("settings.ini",
        "<Settings><Appearance/><Preference volume=\"1.000000\" attention=\"%app_path%/attention.wav\"/>"
        "<Announce/></Settings>");
  start();
  input({"key", "enter"}, 2);
  input(kNewAlarm, 3);
  // At 06:01, without the spoken time.
  tool(move(kDate, kMinute, {"0", "1"}));
  tool(move(kMinute, kSayTime, {"enter"}));
  tool(move(kSayTime, kMemo));
  record_memo();
  tool({"key", "softleft"});
  // The settings start the clock with the new alarm list; it registers its start at the
  // alarm's minute.
  ASSERT_TRUE(wait_until([] { return clock_pid() != 0; })) << "the settings did not start the clock";
  ASSERT_TRUE(wait_until([] {
    return tool_process::run_tool({"notifications"}).out.find("time    2030-12-12 06:01:00") != std::string::npos;
  })) << tool_process::run_tool({"notifications"}).out;
  EXPECT_NE(read("alarms.ini").find("time=\"6 1\""), std::string::npos) << read("alarms.ini");

  tool({"clock", "set", "2030-12-12 06:00:58"});
  platform::testing::ChildProcess service({BELLWICK_DEVICE_TOOL, "run"});
  ASSERT_TRUE(service.started());
  const std::vector<std::string> rung = played(2);
  service.kill();
  ASSERT_EQ(rung.size(), 2u);
  EXPECT_EQ(sample_rate(rung[0]), kAttention);
  EXPECT_EQ(wav_chunk(rung[0], "data"), wav_chunk(read("attention.wav"), "data"));
  // The memo: a second of the tone recorded, and what followed until it stopped.
  const std::string memo = wav_chunk(rung[1], "data");
  EXPECT_GE(memo.size(), 2u * sample_rate(rung[1])) << "shorter than the tone recorded";
  EXPECT_TRUE(sounds(memo.substr(0, memo.size() / 2))) << "the memo's tone is not heard";
}

}  // namespace
