// The installer's hooks called in this process on a temporary device, as an installer calls them
// around copying and removing the files: what they leave in the registry and the run-at-time
// store, which windows they tell, and how they close a running clock program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "base/Log.h"
#include "base/tests/LogTestSupport.h"
#include "platform/device/Device.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Utf.h"
#include "platform/notify/NotifyStore.h"
#include "platform/testing/LaunchRecorder.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "setup/InstallerHooks.h"
#include "setup/RunningClock.h"
#include "setup/SetupExports.h"
#include "win32/kernel.h"
#include "win32/notify.h"
#include "win32/registry.h"
#include "win32/window.h"
#include "platform/testing/support/Times.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The clock's path as clock_program gives it on the device.
constexpr char16_t kClock[] = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
// The two paths clear_event_registrations builds for a card named "Storage Card".
constexpr char16_t kCardClock[] = u"\\Storage Card\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
constexpr char16_t kCardRootClock[] = u"\\Storage Card\\Marn\\Bellwick\\Bellwick.exe";
// Another program's registration, which every hook must leave in place.
constexpr char16_t kOther[] = u"\\Program Files\\Other\\Other.exe";
constexpr char16_t kItemKey[] = u"Software\\Microsoft\\Today\\Items\\MarnBellwick";
// Short, so a clock that will not end does not hold a test up for the installer's 10 s.
constexpr RunningClock::Waits kShortWaits{100, 300};

SYSTEMTIME local(int year, int month, int day, int hour, int minute, int second) {
  return platform::testing::system_time(year, month, day, hour, minute, second);
}

std::string narrow(std::u16string_view text) { return platform::utf16_to_utf8(text); }

// The item key's values as "name:type:value", in the order asked; "(no key)" without the key.
std::vector<std::string> item_values() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kItemKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {"(no key)"};
  std::vector<std::string> values;
  for (const char16_t* name : {u"DLL", u"Enabled", u"Selectability", u"Type"}) {
    // size is reset for each value, because RegQueryValueExW writes back the length it read.
    BYTE data[256] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof(data);
    std::string value = narrow(name) + ":";
    if (RegQueryValueExW(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS)
      value += "missing";
    else if (type == REG_SZ)
      value += "sz:" + narrow(reinterpret_cast<const char16_t*>(data));
    else if (type == REG_DWORD)
      value += "dword:" + std::to_string(*reinterpret_cast<const DWORD*>(data));
    else
      value += "type " + std::to_string(type);
    values.push_back(value);
  }
  RegCloseKey(key);
  return values;
}

// What write_today_item leaves, in the order item_values asks.
const std::vector<std::string> kItem = {"DLL:sz:MarnBellwickToday.dll", "Enabled:dword:1", "Selectability:dword:1",
                                        "Type:dword:4"};

platform::notify::Registrations registrations() {
  platform::notify::Registrations stored;
  // EXPECT rather than ASSERT: a failed read fails the test but gives empty registrations, so the
  // caller still compares.
  EXPECT_TRUE(platform::notify::read(stored));
  return stored;
}

std::vector<std::string> wakeups() {
  std::vector<std::string> programs;
  for (const platform::notify::EventRegistration& entry : registrations().events)
    programs.push_back(narrow(entry.program));
  return programs;
}

// Each time registration as "HH:MM:SS program"; the date is not shown and is checked on its own in
// the test that needs it.
std::vector<std::string> starts() {
  std::vector<std::string> lines;
  for (const platform::notify::TimeRegistration& entry : registrations().times) {
    os::DateTime moment;
    moment.set_ticks(entry.moment);
    const SYSTEMTIME& at = moment.system_time();
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d ", at.wHour, at.wMinute, at.wSecond);
    lines.push_back(text + narrow(entry.program));
  }
  return lines;
}

// The pidfds this process holds: a process handle kept open shows as one more.
int open_process_handles() {
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code failure;
    // The error_code keeps a descriptor closed between listing and reading from throwing; it then
    // reads as an empty path and is not counted.
    if (fs::read_symlink(entry.path(), failure).string().find("pidfd") != std::string::npos) ++count;
  }
  return count;
}

// The log of this process, the installer, as a fresh file on the current device for one test.
class InstallerLog final {
 public:
  explicit InstallerLog(const platform::testing::TempDevice& device)
      : file_(device.host("\\Windows\\installer.exe.txt")) {
    // The log is named after the module, so this makes the hooks log to installer.exe.txt on the
    // device.
    platform::kernel::set_module_path_for_testing(u"\\Windows\\installer.exe");
    restart(1);
  }
  ~InstallerLog() {
    // Switching off closes the file, so the next test's log starts fresh.
    restart(0);
    platform::kernel::set_module_path_for_testing(std::nullopt);
  }
  InstallerLog(const InstallerLog&) = delete;
  InstallerLog& operator=(const InstallerLog&) = delete;

  std::u16string text() const { return log_test::log_text(file_); }

 private:
  // The log keeps its file while the switch stays as it is: switching it off closes it.
  static void restart(DWORD on) {
    log_test::set_log_switch(0);
    // Asked while the switch is off, so the log lets its earlier file go before it is switched on
    // again.
    os::Log::get();
    if (on) log_test::set_log_switch(on);
  }

  fs::path file_;
};

// A top-level window of this process that notes the WM_WININICHANGE it gets.
class Listener final {
 public:
  Listener() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.lpszClassName = u"SetupTestListener";
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(0, u"SetupTestListener", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // received() is shared by every Listener, so a new one starts with no changes from an earlier
    // test.
    received().clear();
  }
  ~Listener() {
    DestroyWindow(window_);
    UnregisterClassW(u"SetupTestListener", nullptr);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // The wParam of every WM_WININICHANGE posted before now, in order: a marker posted behind
  // them tells when all have come.
  std::vector<WPARAM> settings_changes() const {
    constexpr UINT kMarker = WM_USER + 77;
    // Posted to this window after the hooks' broadcasts, so it is dispatched after them from the
    // same queue.
    EXPECT_TRUE(PostMessageW(window_, kMarker, 0, 0));
    // Reset after posting and before pumping; the marker is only handled inside the wait below.
    marker_seen() = false;
    platform::testing::wait_until(
        [] {
          MSG message;
          while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
          return marker_seen();
        },
        5s, 1ms);
    return received();
  }

 private:
  // Static, because procedure is a plain function with no Listener to reach.
  static std::vector<WPARAM>& received() {
    static std::vector<WPARAM> changes;
    return changes;
  }
  static bool& marker_seen() {
    static bool seen = false;
    return seen;
  }
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WININICHANGE) received().push_back(wParam);
    if (message == WM_USER + 77) marker_seen() = true;
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};

class InstallerHooksTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Each test runs on a fresh device of the profile named by the parameter.
  platform::testing::TempDevice device_{GetParam()};
};

struct Profile {
  const char* name;
  bool item;  // the home-screen item is used there
  std::vector<std::string> wakeups_left;
};

// The Pocket PC profile has a storage card, so every clock registration goes and only the other
// program's stays.
const Profile kPocketPc{"pocketpc-240x320", true, {narrow(kOther)}};
// No storage card: the card's paths are left as they are.
const Profile kSmartphone{"smartphone-176x220", false, {narrow(kCardClock), narrow(kCardRootClock), narrow(kOther)}};

// Any name but the Pocket PC's gives the Smartphone profile.
const Profile& profile(const std::string& name) { return name == kPocketPc.name ? kPocketPc : kSmartphone; }

TEST_P(InstallerHooksTest, installing_clears_the_clocks_wakeups_in_program_files_and_on_a_storage_card) {
  for (const char16_t* program : {kClock, kCardClock, kCardRootClock, kOther})
    ASSERT_TRUE(CeRunAppAtEvent(program, NOTIFICATION_EVENT_WAKEUP));
  // A time registration of the clock itself, which clearing events must not touch.
  const SYSTEMTIME later = local(2030, 1, 1, 7, 0, 0);
  ASSERT_TRUE(CeRunAppAtTime(kClock, &later));

  InstallerHooks().install_init();

  EXPECT_EQ(wakeups(), profile(GetParam()).wakeups_left);
  EXPECT_EQ(starts(), std::vector<std::string>{"07:00:00 " + narrow(kClock)}) << "only event registrations go";
}

TEST_P(InstallerHooksTest, installing_registers_the_first_start_a_minute_ahead_and_the_item_except_on_a_smartphone) {
  // Half a minute before midnight on the last day of the year, so the start a minute later falls
  // in the next day and year.
  platform::testing::VirtualClock clock(local(2030, 12, 31, 23, 59, 30));
  Listener listener;

  InstallerHooks().install_exit();

  const bool item = profile(GetParam()).item;
  EXPECT_EQ(item_values(), item ? kItem : std::vector<std::string>{"(no key)"});
  EXPECT_EQ(starts(), std::vector<std::string>{"00:00:30 " + narrow(kClock)});
  // The full moment, date included, which starts() leaves out.
  EXPECT_EQ(registrations().times.at(0).moment, os::DateTime(local(2031, 1, 1, 0, 0, 30)).ticks());
  EXPECT_EQ(listener.settings_changes(), item ? std::vector<WPARAM>{0xF2} : std::vector<WPARAM>{});
}

TEST_P(InstallerHooksTest, removing_with_no_clock_running_starts_nothing_and_removes_the_item_and_every_registration) {
  // Writes the item, so uninstall_init has a key to delete.
  InstallerHooks().install_exit();
  ASSERT_TRUE(CeRunAppAtEvent(kClock, NOTIFICATION_EVENT_WAKEUP));
  ASSERT_TRUE(CeRunAppAtEvent(kOther, NOTIFICATION_EVENT_WAKEUP));
  const SYSTEMTIME later = local(2030, 1, 1, 7, 0, 0);
  ASSERT_TRUE(CeRunAppAtTime(kOther, &later));
  // Made after install_exit, so its broadcast is missed and only the removal's 0xF2 is counted.
  Listener listener;
  platform::testing::LaunchRecorder recorder(false);

  InstallerHooks hooks;
  hooks.uninstall_init();
  // No window of the clock's class exists, so close returns before starting anything.
  EXPECT_TRUE(recorder.launches().empty());
  EXPECT_EQ(item_values(), std::vector<std::string>{"(no key)"});
  hooks.uninstall_exit();

  // The clock's own wake-up goes, the other program's stays.
  EXPECT_EQ(wakeups(), std::vector<std::string>{narrow(kOther)});
  EXPECT_EQ(starts(), std::vector<std::string>{"07:00:00 " + narrow(kOther)});
  const bool item = profile(GetParam()).item;
  EXPECT_EQ(listener.settings_changes(), item ? std::vector<WPARAM>{0xF2} : std::vector<WPARAM>{});
}

INSTANTIATE_TEST_SUITE_P(Profiles, InstallerHooksTest, ::testing::Values(kPocketPc.name, kSmartphone.name),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Short names for the test labels in place of the profile strings.
                           return info.param == kPocketPc.name ? std::string("pocketpc") : std::string("smartphone");
                         });

// "My Documents" may be listed among the folders marked as cards; it is the device's own
// memory, so the card whose registrations go is the next one.
TEST(InstallerHooksCardTest, my_documents_is_never_taken_for_the_storage_card) {
  struct Case {
    const char* cards;
    std::vector<std::string> cleared_on;
  };
  const Case cases[] = {
      {"My Documents, Storage Card", {"Storage Card"}},
      {"Storage Card, My Documents", {"Storage Card"}},
      {"My Documents", {}},
  };
  for (const Case& c : cases) {
    platform::testing::TempDevice device("pocketpc-240x320");
    // Lists the folders the device marks as cards, in the case's order.
    std::ofstream(device.root() / "profile.ini", std::ios::app) << "storage_cards = " << c.cards << "\n";
    platform::device::set_root(device.root());
    std::vector<std::string> kept;
    for (const std::string card : {"My Documents", "Storage Card"}) {
      for (const std::string& program : {"\\" + card + "\\Program Files\\Marn\\Bellwick\\Bellwick.exe",
                                         "\\" + card + "\\Marn\\Bellwick\\Bellwick.exe"}) {
        ASSERT_TRUE(CeRunAppAtEvent(platform::utf8_to_utf16(program).c_str(), NOTIFICATION_EVENT_WAKEUP));
        // Only the programs on folders not expected to be cleared are kept; with "My Documents"
        // alone no card is found and all four stay.
        if (std::find(c.cleared_on.begin(), c.cleared_on.end(), card) == c.cleared_on.end()) kept.push_back(program);
      }
    }
    // Always cleared, card or not, so it is not in kept.
    ASSERT_TRUE(CeRunAppAtEvent(kClock, NOTIFICATION_EVENT_WAKEUP));

    InstallerHooks().install_init();

    std::vector<std::string> left = wakeups();
    // Sorted on both sides, since the store's order is not what is tested.
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept) << c.cards;
  }
}

// Windows of this process standing in for other programs' windows.
class WindowOfClass final {
 public:
  WindowOfClass(const char16_t* class_name, HWND owner = nullptr) : class_name_(class_name) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = class_name;
    RegisterClassW(&window_class);
    // With an owner the window is a WS_POPUP, for which GetParent returns the owner, so
    // match_clock skips it.
    window_ = CreateWindowExW(0, class_name, u"", owner ? WS_POPUP : 0, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  }
  ~WindowOfClass() {
    DestroyWindow(window_);
    UnregisterClassW(class_name_, nullptr);
  }
  WindowOfClass(const WindowOfClass&) = delete;
  WindowOfClass& operator=(const WindowOfClass&) = delete;
  HWND get() const { return window_; }

 private:
  const char16_t* class_name_;
  HWND window_ = nullptr;
};

TEST(RunningClockTest, only_a_top_level_window_of_the_clocks_exact_class_is_the_clock) {
  platform::testing::TempDevice device;
  struct Case {
    const char* what;
    const char16_t* class_name;
    bool owned;
    bool clock;
  };
  const Case cases[] = {
      {"the clock's window", u"SkinnerClass_Bellwick", false, true},
      {"another letter case", u"skinnerclass_bellwick", false, false},
      {"the settings program's window", u"SkinnerClass_BellwickSettings", false, false},
      {"a window of the class that has an owner", u"SkinnerClass_Bellwick", true, false},
  };
  for (const Case& c : cases) {
    // A top-level window of another class in every case, which must never be taken for the clock.
    WindowOfClass owner(u"SetupTestOwner");
    WindowOfClass window(c.class_name, c.owned ? owner.get() : nullptr);
    ASSERT_NE(window.get(), nullptr) << c.what;
    EXPECT_EQ(RunningClock::find_window(), c.clock ? window.get() : nullptr) << c.what;
  }
}

TEST(RunningClockTest, a_clock_window_is_asked_to_close_through_the_clock_program_with_close) {
  platform::testing::TempDevice device;
  fs::create_directories(device.host("\\Program Files\\Marn\\Bellwick"));
  // The started "clock" ends at once, but the window below belongs to this process.
  fs::create_symlink("/bin/true", device.host(narrow(kClock)));
  WindowOfClass clock(u"SkinnerClass_Bellwick");
  platform::testing::LaunchRecorder recorder(false);
  // Counted before, so a process handle close left open would show as one more.
  const int handles = open_process_handles();

  // This process keeps its window, so the wait runs out.
  InstallerHooks(kShortWaits).uninstall_init();

  const std::vector<platform::testing::LaunchRecorder::Launch> launches = recorder.launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(narrow(launches[0].program), narrow(kClock));
  EXPECT_EQ(narrow(launches[0].command_line), "close");
  // The wait on this process timed out after 300 ms and its handle was closed again.
  EXPECT_EQ(open_process_handles(), handles);
}

TEST(RunningClockTest, a_clock_program_that_cannot_be_started_is_logged) {
  platform::testing::TempDevice device;
  const InstallerLog log(device);
  // No file exists at the clock's path, so starting it fails while its window is found.
  WindowOfClass clock(u"SkinnerClass_Bellwick");

  RunningClock::close(kClock, u"close", kShortWaits);

  // The text close builds: "starting " + program + " " + word, then " failed" from log_failure.
  EXPECT_NE(log.text().find(u"starting \\Program Files\\Marn\\Bellwick\\Bellwick.exe close failed"),
            std::u16string::npos)
      << narrow(log.text());
}

// The clock program's file on the device, linked to a host program.
class ClockOnDevice : public ::testing::Test {
 protected:
  void install(const std::string& host_program) const {
    fs::create_directories(device_.host("\\Program Files\\Marn\\Bellwick"));
    fs::create_symlink(host_program, device_.host(narrow(kClock)));
  }
  // Started as the shell starts it; the handles are not kept.
  static DWORD start() {
    PROCESS_INFORMATION started{};
    // Both handles are closed at once, so the test holds no pidfd of the clock and
    // open_process_handles counts only those the hooks take.
    if (!CreateProcessW(kClock, u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &started)) return 0;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return started.dwProcessId;
  }
  static bool alive(DWORD pid) { return platform::testing::process_alive(static_cast<pid_t>(pid)); }

  platform::testing::TempDevice device_;
};

#ifdef BELLWICK_CLOCK_PROGRAM
TEST_F(ClockOnDevice, removal_closes_the_running_clock_program_and_keeps_no_process_handle) {
  install(BELLWICK_CLOCK_PROGRAM);
  InstallerHooks().install_exit();
  const DWORD pid = start();
  ASSERT_NE(pid, 0u);
  // Without a skin the clock hides its window once it has loaded and registered itself.
  ASSERT_TRUE(platform::testing::wait_until([] {
    HWND window = RunningClock::find_window();
    return window && !IsWindowVisible(window);
  }));
  // The running clock registered its own wake-ups, which the removal must clear.
  ASSERT_FALSE(wakeups().empty());
  const int handles = open_process_handles();

  InstallerHooks hooks;
  hooks.uninstall_init();
  // Already gone, as uninstall_init waits for the clock before it returns.
  EXPECT_EQ(RunningClock::find_window(), nullptr);
  EXPECT_TRUE(platform::testing::wait_until([&] { return !alive(pid); }, 5s)) << "the clock still runs";
  EXPECT_EQ(item_values(), std::vector<std::string>{"(no key)"});
  hooks.uninstall_exit();

  EXPECT_TRUE(wakeups().empty());
  EXPECT_TRUE(starts().empty());
  // The starter of "close" ends by itself; its handle and the clock's are closed.
  EXPECT_TRUE(platform::testing::wait_until([&] { return open_process_handles() <= handles; }, 5s))
      << open_process_handles() << " process handles, " << handles << " before";
}
#endif

// The clock here is no child of the installer, as on the device: it is waited for through a
// handle opened on its process id.
TEST_F(ClockOnDevice, removal_waits_for_a_clock_that_ends_late_and_leaves_one_that_never_ends_after_the_wait) {
  install(platform::testing::test_program("stubborn_clock"));
  struct Case {
    const char* what;
    std::optional<std::chrono::milliseconds> ends_after;
    RunningClock::Waits waits;
    bool left_running;
  };
  const Case cases[] = {
      {"ends while waited for", 400ms, {100, 10000}, false},
      {"never ends", std::nullopt, {100, 300}, true},
  };
  for (const Case& c : cases) {
    const InstallerLog log(device_);
    PROCESS_INFORMATION spawner{};
    // The spawner ends by itself and leaves a clock window in a process that is not this one's
    // child.
    ASSERT_TRUE(CreateProcessW(kClock, u"spawn", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &spawner));
    EXPECT_EQ(WaitForSingleObject(spawner.hProcess, 5000), WAIT_OBJECT_0) << c.what;
    CloseHandle(spawner.hThread);
    CloseHandle(spawner.hProcess);
    ASSERT_TRUE(platform::testing::wait_until([] { return RunningClock::find_window() != nullptr; })) << c.what;
    DWORD pid = 0;
    GetWindowThreadProcessId(RunningClock::find_window(), &pid);
    // Counted after the spawner's handles are closed, so only handles close takes show.
    const int handles = open_process_handles();
    // Stands for a clock that takes its time to save and end.
    std::thread ending;
    if (c.ends_after)
      ending = std::thread([&] {
        std::this_thread::sleep_for(*c.ends_after);
        // SIGKILL stands for the clock ending after its delay; it is sent to the process id the
        // window reported.
        kill(static_cast<pid_t>(pid), SIGKILL);
      });

    const auto began = std::chrono::steady_clock::now();
    InstallerHooks(c.waits).uninstall_init();
    const auto took = std::chrono::steady_clock::now() - began;
    if (ending.joinable()) ending.join();

    // The first case ends at 400 ms, after a pause of 100 ms, so the hook took at least 400 ms;
    // the second waits its full 300 ms end_ms.
    EXPECT_GE(took, c.ends_after.value_or(std::chrono::milliseconds(c.waits.end_ms))) << c.what;
    // An upper bound, so a wait that ignores end_ms fails here.
    EXPECT_LT(took, 5s) << c.what;
    // Only the case whose clock never ends logs the timeout line.
    EXPECT_EQ(log.text().find(u"did not end") != std::u16string::npos, c.left_running) << c.what << narrow(log.text());
    EXPECT_EQ(item_values(), std::vector<std::string>{"(no key)"}) << c.what << ": the removal goes on";
    EXPECT_TRUE(platform::testing::wait_until([&] { return open_process_handles() <= handles; }, 5s)) << c.what;
    EXPECT_EQ(alive(pid), c.left_running) << c.what;
    // Sent in both cases, so no clock outlives its case.
    kill(static_cast<pid_t>(pid), SIGKILL);
    // The next case must not find this case's window.
    EXPECT_TRUE(platform::testing::wait_until([&] { return RunningClock::find_window() == nullptr; })) << c.what;
  }
}

// Every hook answers 0 and the installer goes on, however the device refuses; each refusal
// is in the log.
TEST(SetupExportsTest, every_hook_answers_0_when_the_device_refuses_and_logs_each_failure) {
  platform::testing::TempDevice device;
  const InstallerLog log(device);
  // A folder where the run-at-time store's file belongs: every registration fails.
  fs::create_directories(platform::notify::store_file());

  EXPECT_EQ(Install_Init(nullptr, TRUE, FALSE, u"\\Program Files\\Marn\\Bellwick"), 0);
  EXPECT_EQ(Install_Exit(nullptr, u"\\Program Files\\Marn\\Bellwick", 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Uninstall_Init(nullptr, u"\\Program Files\\Marn\\Bellwick"), 0);
  EXPECT_EQ(Uninstall_Exit(nullptr), 0);

  // The failures expected in the log, one per registration call; the card paths show that the
  // default device has a storage card.
  for (const char16_t* failure :
       {u"clear_event_registrations: clearing the events of \\Storage Card\\Program "
        u"Files\\Marn\\Bellwick\\Bellwick.exe",
        u"clear_event_registrations: clearing the events of \\Storage Card\\Marn\\Bellwick\\Bellwick.exe",
        u"clear_event_registrations: clearing the events of \\Program Files\\Marn\\Bellwick\\Bellwick.exe",
        u"set_start_time: registering failed",
        u"uninstall_exit: clearing the events of \\Program Files\\Marn\\Bellwick\\Bellwick.exe",
        u"set_start_time: clearing failed"})
    EXPECT_NE(log.text().find(failure), std::u16string::npos) << narrow(failure) << "\n" << narrow(log.text());
  // The item is gone even though every registration failed.
  EXPECT_EQ(item_values(), std::vector<std::string>{"(no key)"});
}

}  // namespace
