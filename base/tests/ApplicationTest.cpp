/*
 * Runs the single-instance start-up of the application against real child processes and against
 * windows made on this thread. Each child runs the app_instance test program with a name, an
 * output file and a command line. It reports its progress on stdout: first "checking", then
 * "ready" when it became the running instance, "holding" in hold mode, or "handed over" after it
 * passed its command line on and exited with code 5. The running instance writes each received
 * hand-over to the output file as a byte count and the text, and the tests read that file only
 * after closing the instance with WM_CLOSE. Later tests drive os::Application directly and check
 * the scheduler, mutex ownership, fatal exits, log lines and the wait cursor.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Application.h"
#include "base/Log.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostDiskFull.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/win32.h"
#include "base/tests/LogTestSupport.h"

namespace {

using log_test::set_log_switch;
using log_test::log_text;

using namespace std::chrono_literals;

// Bounds every polling loop here, so a hang shows up as a failed expectation instead of a stuck
// test run.
constexpr auto wait_limit = 10s;

using Child = platform::testing::ChildProcess;

// Exit code of a start that passed its command line on to the running instance; every second start
// is checked against it.
constexpr int handed_over = 5;

// Carries the wanted class into the EnumWindows callback through its LPARAM, and the first
// matching window back out; found stays nullptr when nothing matches.
struct Search {
  std::u16string class_name;
  HWND found = nullptr;
};

HWND window_of_class(const std::u16string& class_name) {
  Search search{class_name};
  // The callback returns FALSE on the first match, which stops the enumeration, so when several
  // windows share the class the first one enumerated wins. The 64-character buffer covers the
  // longest allowed class name of 38 characters.
  EnumWindows(
      [](HWND window, LPARAM lParam) {
        auto* search = reinterpret_cast<Search*>(lParam);
        WCHAR name[64] = {};
        GetClassNameW(window, name, 64);
        if (search->class_name != name) return TRUE;
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A file that cannot be opened gives an empty list, since the first getline already fails.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the first instance records for a handed-over text: "<cbData> <text>".
std::string received(const std::string& text) {
  // cbData counts bytes of UTF-16 without a terminator: "second start" is 12 code units, so the
  // recorded line is "24 second start".
  return std::to_string(platform::utf8_to_utf16(text).size() * 2) + " " + text;
}

// True once another process waits for the lock on the file; gives up after the limit.
bool someone_waits_for_lock(const std::filesystem::path& file) {
  struct stat info {};
  // A file that cannot be stat'ed gives false at once instead of polling.
  if (::stat(file.c_str(), &info) != 0) return false;
  // In /proc/locks the file shows up as major:minor:inode followed by a space, so the leading
  // colon and trailing space match this inode exactly and not a longer number that begins with the
  // same digits. Lines of processes blocked on a lock carry "->".
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
      if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
    // Polling is needed because the waiter may not have reached its lock call yet when this
    // starts.
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

class ApplicationTest : public ::testing::Test {
 protected:
  // Every start in a test shares this one file inside the temporary device, so a test that runs
  // several names removes it between them.
  std::filesystem::path output() const { return device_.root() / "received.txt"; }

  std::vector<std::string> start(const std::string& name, const std::string& command_line,
                                 const std::string& mode = "") const {
    // Arguments go to app_instance as name, output file, command line and an optional mode such as
    // "hold" or "repeat=N". An empty mode adds no argument at all.
    std::vector<std::string> arguments{platform::testing::test_program("app_instance"), name, output().string(),
                                       command_line};
    if (!mode.empty()) arguments.push_back(mode);
    return arguments;
  }

  // Starts the first instance of `name` and waits until its window exists.
  std::unique_ptr<Child> start_first(const std::string& name) {
    auto first = std::make_unique<Child>(start(name, "first start"));
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; a wrong line still fails the test, and the child is returned anyway.
    EXPECT_EQ(first->read_line(), "checking");
    EXPECT_EQ(first->read_line(), "ready");
    return first;
  }

  // Ends the first instance the way the device would close it.
  void close_first(Child& first, const std::string& name) {
    // The window is looked up by SkinnerClass_ followed by the name and must be hidden. WM_CLOSE
    // is posted, not sent, so this thread does not wait inside the child's window procedure; the
    // child must then exit with 0.
    HWND window = window_of_class(u"SkinnerClass_" + platform::utf8_to_utf16(name));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.exit_code(), 0);
  }

  // The lock file of the named mutex, wherever the device keeps it.
  std::filesystem::path mutex_file(const std::string& mutex_name) const {
    // rfind at position 0 is a prefix test, so any lock file whose name starts with the mutex name
    // matches. The first such file found wins, and an empty path means none exists yet.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device_.state()))
      if (entry.is_regular_file() && entry.path().filename().string().rfind(mutex_name, 0) == 0) return entry.path();
    return {};
  }

  platform::testing::TempDevice device_;
};

TEST_F(ApplicationTest, second_starts_hand_their_command_lines_to_the_first_instance_in_order) {
  // 25 characters make the longest class name that is allowed, 38 characters.
  for (const std::string name : {"Bellwick", "BellwickSettings", "TwentyFiveCharactersLong_"}) {
    SCOPED_TRACE(name);
    // All names share one output file, so removing it gives each name an empty record.
    std::filesystem::remove(output());
    std::unique_ptr<Child> first = start_first(name);
    const std::vector<std::string> lines = {"alarms", "", "settings", "AppRunAtTime", "two words \xC3\xA4\xE2\x82\xAC"};
    for (const std::string& line : lines) {
      // Each second start runs to its end before the next one begins, which is what lets the
      // output order be compared as a list.
      Child second(start(name, line));
      EXPECT_EQ(second.read_line(), "checking");
      EXPECT_EQ(second.read_line(), "handed over");
      EXPECT_EQ(second.exit_code(), handed_over);
    }
    close_first(*first, name);
    // An empty command line reaches the instance as %CommandLineEmpty%, 18 characters or 36 bytes.
    // The other lines take 2 bytes per character, as 6 characters give "12 alarms".
    EXPECT_EQ(lines_of(output()), (std::vector<std::string>{"12 alarms", "36 %CommandLineEmpty%", "16 settings",
                                                            "24 AppRunAtTime", received(lines[4])}));
  }
}

TEST_F(ApplicationTest, a_start_the_full_disk_leaves_without_a_findable_window_ends_and_one_instance_runs_after_it) {
  // Its window could go into no table: another start would not find it and run beside it.
  Child unfindable(platform::testing::host_disk_full_command(start("Full", "first start")));
  // The command wraps this start so that it runs with the host disk full. read_to_end gives no
  // value when the child does not end, which the next assertion reports.
  std::optional<std::string> said = unfindable.read_to_end();
  ASSERT_TRUE(said.has_value()) << "the start without a window did not end";
  EXPECT_NE(said->find("window cannot be created"), std::string::npos) << *said;
  EXPECT_EQ(said->find("ready"), std::string::npos) << *said;
  EXPECT_EQ(unfindable.exit_code(), 3);
  // The failed start must leave nothing behind: the normal start below has to become the instance
  // and take the hand-over.
  EXPECT_EQ(window_of_class(u"SkinnerClass_Full"), nullptr);

  std::unique_ptr<Child> first = start_first("Full");
  Child second(start("Full", "second start"));
  EXPECT_EQ(second.read_line(), "checking");
  EXPECT_EQ(second.read_line(), "handed over");
  EXPECT_EQ(second.exit_code(), handed_over);
  close_first(*first, "Full");
  EXPECT_EQ(lines_of(output()), std::vector<std::string>{received("second start")});
}

TEST_F(ApplicationTest, a_second_start_waits_while_the_first_instance_is_still_starting) {
  Child first(start("Bellwick", "", "hold"));
  ASSERT_EQ(first.read_line(), "checking");
  ASSERT_EQ(first.read_line(), "holding");  // the mutex is held, the window does not exist yet

  Child second(start("Bellwick", "alarms"));
  ASSERT_EQ(second.read_line(), "checking");
  // The named mutex is kept as a lock file under the device state, and a second start blocked on
  // it shows up as a waiter in /proc/locks.
  std::filesystem::path lock = mutex_file("SkinnerClass_Bellwick");
  ASSERT_FALSE(lock.empty());
  EXPECT_TRUE(someone_waits_for_lock(lock));
  // A zero wait only polls: the second start must still be running, having neither handed over nor
  // given up.
  EXPECT_FALSE(second.wait_exit(nullptr, 0ms));

  // The line on stdin lets the held first instance go on and create its window. Only after that
  // can the waiting second start hand over.
  ASSERT_TRUE(first.write_input("go on\n"));
  EXPECT_EQ(first.read_line(), "ready");
  EXPECT_EQ(second.read_line(), "handed over");
  EXPECT_EQ(second.exit_code(), handed_over);
  close_first(first, "Bellwick");
  // Only hand-overs are recorded; the first instance's own empty command line adds no line.
  EXPECT_EQ(lines_of(output()), std::vector<std::string>{"12 alarms"});
}

TEST_F(ApplicationTest, a_first_instance_that_dies_while_starting_does_not_lock_out_later_starts) {
  Child first(start("Bellwick", "", "hold"));
  ASSERT_EQ(first.read_line(), "checking");
  ASSERT_EQ(first.read_line(), "holding");
  // Killing it while it holds the mutex checks that the lock does not outlive the process.
  first.kill();
  ASSERT_TRUE(first.wait_exit());

  std::unique_ptr<Child> second = std::make_unique<Child>(start("Bellwick", "alarms"));
  EXPECT_EQ(second->read_line(), "checking");
  // With the holder dead, this start finds no instance and becomes the instance itself, so it
  // prints ready rather than handed over.
  EXPECT_EQ(second->read_line(), "ready");
  close_first(*second, "Bellwick");
}

TEST_F(ApplicationTest, a_start_whose_receiver_dies_during_the_hand_over_runs_as_the_instance_instead_of_hanging) {
  std::unique_ptr<Child> first = start_first("Bellwick");
  // The %die% command line makes the receiving instance die during the hand-over. The sender then
  // finds no one to answer it and takes over as the running instance.
  Child second(start("Bellwick", "%die%"));
  EXPECT_EQ(second.read_line(), "checking");
  EXPECT_EQ(second.read_line(), "ready");
  EXPECT_TRUE(first->wait_exit(nullptr, wait_limit));
  // No exit code means the process was ended by a signal rather than exiting on its own.
  EXPECT_EQ(first->exit_code(), std::nullopt) << "killed, not ended";
  close_first(second, "Bellwick");
}

TEST_F(ApplicationTest, a_thousand_hand_overs_from_four_concurrent_senders_all_arrive_once_and_in_order) {
  // 4 senders × 250 repeats give the thousand hand-overs; each child repeats its hand-over through
  // the repeat mode.
  constexpr int senders = 4;
  constexpr int per_sender = 250;
  std::unique_ptr<Child> first = start_first("Bellwick");
  // All senders are started before any is awaited, so their hand-overs race each other to the one
  // instance.
  std::vector<std::unique_ptr<Child>> children;
  for (int s = 0; s < senders; ++s)
    children.push_back(
        std::make_unique<Child>(start("Bellwick", "S" + std::to_string(s), "repeat=" + std::to_string(per_sender))));
  // The longer limit allows for each child's 250 hand-overs.
  for (auto& sender : children) EXPECT_EQ(sender->exit_code(90s), handed_over);
  close_first(*first, "Bellwick");

  // operator[] starts a missing key at 0, so each sender's first number must be 0.
  std::map<int, int> next;  // sender -> number expected next from it
  std::set<std::string> seen;
  for (const std::string& line : lines_of(output())) {
    EXPECT_TRUE(seen.insert(line).second) << "duplicate " << line;
    std::istringstream fields(line);
    std::string size, text;
    fields >> size >> text;
    // The texts are ASCII, so the byte count is twice the character count: "S2:7" is recorded as
    // "8 S2:7".
    ASSERT_EQ(size, std::to_string(text.size() * 2));
    ASSERT_EQ(text[0], 'S');
    // The sender index sits between the S and the colon, and the running number follows the colon.
    // "S2:7" is sender 2, number 7, which must be the next number expected from sender 2.
    const int sender = std::stoi(text.substr(1, text.find(':') - 1));
    EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[sender]++) << line;
  }
  // No duplicates plus this total of 1000 means each hand-over arrived exactly once.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(senders * per_sender));
  for (int s = 0; s < senders; ++s) EXPECT_EQ(next[s], per_sender);
}

// One received WM_COPYDATA: the receiving window, its dwData tag and its text.
struct Delivery {
  HWND window;
  ULONG_PTR tag;
  std::u16string text;
};

// These are globals because a window procedure is a plain function and cannot capture; the dialog
// test clears them for each case.
std::vector<Delivery> deliveries;
std::vector<std::pair<HWND, UINT>> messages_seen;

LRESULT recording_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message is recorded before it is handled, so the test can check that a found dialog got
  // nothing but activation messages.
  messages_seen.emplace_back(window, message);
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    deliveries.push_back({window, data->dwData,
                          std::u16string(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t))});
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Serves this thread's messages (a hand-over is sent to its windows) until the child ends.
std::optional<int> exit_status_while_serving(Child& child) {
  // A hand-over sent to a window of this thread is dispatched only while this thread processes
  // messages. Waiting for the child without pumping would leave the child stuck in its send until
  // the limit runs out.
  const auto deadline = std::chrono::steady_clock::now() + wait_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    // Each round waits 1 ms for the exit. No value is returned if the child has not ended by the
    // limit.
    if (child.wait_exit(nullptr, 1ms)) return child.exit_code();
  }
  return std::nullopt;
}

TEST_F(ApplicationTest, a_dialog_titled_with_the_name_is_brought_to_the_front_and_owned_windows_are_passed_over) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = recording_procedure;
  window_class.lpszClassName = u"SkinnerClass_Bellwick";
  // A class already registered by an earlier pass or run is accepted.
  ASSERT_TRUE(RegisterClassW(&window_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  window_class.lpszClassName = u"Unrelated";
  ASSERT_TRUE(RegisterClassW(&window_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);

  struct Case {
    const char16_t* dialog_title;
    bool dialog_found;
  } cases[] = {
      {u"Bellwick", true},
      {u"Bellwick Clock", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.dialog_title));
    deliveries.clear();
    messages_seen.clear();
    // The main window stays hidden, like the instance window that close_first expects.
    HWND main = CreateWindowExW(0, u"SkinnerClass_Bellwick", u"Bellwick", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
    // #32770 is the system dialog class. Only a dialog titled exactly with the name counts, so
    // "Bellwick Clock" is not found.
    HWND dialog = CreateWindowExW(0, u"#32770", c.dialog_title, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
    // This window has the right title but another class, so it must be ignored.
    HWND other = CreateWindowExW(0, u"Unrelated", u"Bellwick", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    // A form owned by the main window has the class too, but is no main window.
    HWND form = CreateWindowExW(0, u"SkinnerClass_Bellwick", u"Bellwick", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, main,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(main && dialog && other && form);
    // Subclassing the dialog with the recording procedure lets the test see every message it gets.
    SetWindowLongW(dialog, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&recording_procedure));
    // Top to bottom: the owned form, the unrelated window, the dialog, the main window.
    SetForegroundWindow(main);
    SetForegroundWindow(dialog);
    SetForegroundWindow(other);
    SetForegroundWindow(form);

    Child second(start("Bellwick", "alarms"));
    EXPECT_EQ(exit_status_while_serving(second), handed_over);
    if (c.dialog_found) {
      // Bringing the dialog to the front activates it; nothing else reaches any window.
      for (const auto& [window, message] : messages_seen)
        EXPECT_TRUE(message == WM_ACTIVATE || message == WM_SETFOCUS || message == WM_KILLFOCUS)
            << "message " << message;
      EXPECT_EQ(GetForegroundWindow(), dialog);
    } else {
      // With no dialog found, the text goes by WM_COPYDATA to the unowned window of the class,
      // tagged 111, and the owned form keeps the foreground.
      ASSERT_EQ(deliveries.size(), 1u);
      EXPECT_EQ(deliveries[0].window, main);
      EXPECT_EQ(deliveries[0].tag, 111u);
      EXPECT_EQ(deliveries[0].text, u"alarms");
      EXPECT_EQ(GetForegroundWindow(), form);
    }
    // Destroying all four windows leaves the next case with only its own windows of the class.
    DestroyWindow(form);
    DestroyWindow(other);
    DestroyWindow(dialog);
    DestroyWindow(main);
  }
}

// While a hand-over waits for its answer, the sending thread serves messages sent to it; one of
// them failing leaves an error behind that has nothing to do with the hand-over, which arrived.
TEST_F(ApplicationTest, an_error_left_by_a_message_served_during_the_hand_over_does_not_make_it_fail) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_USER) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  };
  window_class.lpszClassName = u"StaleErrorNeighbour";
  ASSERT_TRUE(RegisterClassW(&window_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  // Static, so the capture-free window procedures, which convert to plain function pointers, can
  // reach it.
  static HWND neighbour = nullptr;
  // Created on this thread, so its procedure runs only while this thread processes messages or
  // waits inside a send.
  neighbour = CreateWindowExW(0, u"StaleErrorNeighbour", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(neighbour);

  // The running instance answers 0, as a form window does, after asking this thread something.
  window_class.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_COPYDATA) {
      // This send reaches the neighbour on the test thread while that thread waits inside the
      // hand-over for the answer. It leaves ERROR_FILE_NOT_FOUND as the test thread's last error.
      SendMessageW(neighbour, WM_USER, 0, 0);
      // Posting quit ends this thread's message loop after the answer, so the thread can be
      // joined.
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  };
  window_class.lpszClassName = u"SkinnerClass_Stale";
  ASSERT_TRUE(RegisterClassW(&window_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  // Manual-reset and unsignalled; it is set once the instance window exists, so the hand-over
  // below has a window to find.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread instance([&] {
    HWND window =
        CreateWindowExW(0, u"SkinnerClass_Stale", u"Stale", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EventModify(ready, EVENT_SET);
    MSG message;
    while (window && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(window);
  });
  ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);

  {
    // Scoped so the application object is destroyed before the instance thread is joined.
    os::Application application(nullptr);
    // True means a running instance was found and took the command line, even though its procedure
    // answered 0 and a last error was left set.
    EXPECT_TRUE(application.show_running_instance_open_bracket(u"alarms", u"Stale"));
  }
  instance.join();
  CloseHandle(ready);
  DestroyWindow(neighbour);
}

TEST_F(ApplicationTest, the_application_object_is_the_one_instance_and_owns_the_installed_scheduler) {
  EXPECT_EQ(os::Application::get_instance(), nullptr);
  {
    os::Application application(nullptr);
    EXPECT_EQ(os::Application::get_instance(), &application);
    EXPECT_EQ(&CActiveScheduler::get(), &application.scheduler());
    EXPECT_TRUE(IsWindow(application.scheduler().window()));
    // Before any name is given, the class name is just the prefix.
    EXPECT_EQ(application.class_name(), u"SkinnerClass_");
  }
  EXPECT_EQ(os::Application::get_instance(), nullptr);
}

// Whether another thread of this process could take the named mutex now.
bool mutex_free(const std::u16string& name) {
  bool free = false;
  // A thread that owns a mutex can take it again, so the check runs on a fresh thread to see
  // whether another thread really holds it.
  std::thread other([&] {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return;
    // A zero timeout makes this a try, and a mutex taken here is released again so the check
    // changes nothing.
    free = WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
    if (free) ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  other.join();
  return free;
}

TEST_F(ApplicationTest, a_start_that_finds_no_instance_holds_the_mutex_until_released_or_destroyed) {
  // Each pass drops the mutex one way: released explicitly, or only by destroying the object.
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release ? "released" : "destroyed");
    {
      os::Application application(nullptr);
      // False means no instance runs under the name, so this object becomes the instance and holds
      // the mutex named after its class.
      EXPECT_FALSE(application.show_running_instance_open_bracket(u"alarms", u"Solo"));
      EXPECT_EQ(application.application_name(), u"Solo");
      EXPECT_EQ(application.class_name(), u"SkinnerClass_Solo");
      EXPECT_FALSE(mutex_free(u"SkinnerClass_Solo"));
      if (release) {
        application.release_instance_mutex();
        EXPECT_TRUE(mutex_free(u"SkinnerClass_Solo"));
      }
    }
    EXPECT_TRUE(mutex_free(u"SkinnerClass_Solo"));
  }
}

TEST_F(ApplicationTest, a_second_application_object_or_a_name_of_26_characters_ends_the_process) {
  const std::string previous_style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style re-runs the test binary for each death statement, which suits a process
  // that already runs other threads. The previous style is put back at the end.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Constructing a second object while the first still lives ends the process with code 3 and this
  // message on stderr.
  EXPECT_EXIT(
      {
        os::Application first(nullptr);
        os::Application second(nullptr);
      },
      ::testing::ExitedWithCode(3), "Vadav: Application::Application @ instance != 0\n");
  // 26 characters plus the 13 of SkinnerClass_ make 39, one more than the longest allowed class
  // name, so this ends the process. The dot is escaped because the expected message is a regular
  // expression.
  EXPECT_EXIT(
      {
        os::Application application(nullptr);
        application.show_running_instance_open_bracket(u"alarms", u"TwentySixCharactersLong___");
      },
      ::testing::ExitedWithCode(3), "Vadav: Application::Application @ Application name is too long\\. Sorry\\.\n");
  GTEST_FLAG_SET(death_test_style, previous_style);
}



TEST_F(ApplicationTest, the_check_and_the_destruction_write_their_log_lines_in_order) {
  // The number given to the clock appears as the prefix of the destructor's log lines below.
  platform::testing::VirtualClock clock(SYSTEMTIME{2026, 3, 2, 10, 12, 0, 0, 0}, 4242);
  // The log file is written next to the module, so its folder must exist on the host before the
  // module path points there.
  std::filesystem::create_directories(device_.host("\\Program Files\\Marn\\Bellwick"));
  platform::kernel::set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  // Logging is switched on only around the application's life, so just its lines land in the file.
  set_log_switch(1);
  {
    os::Application application(nullptr);
    application.show_running_instance_open_bracket(u"AppRunAtTime", u"Bellwick");
  }
  // The scope has already destroyed the object, so all four destructor lines are written before
  // logging is switched off.
  set_log_switch(0);
  os::Log::get();
  // Resets the module path override so later tests do not use this folder.
  platform::kernel::set_module_path_for_testing(std::nullopt);
  EXPECT_EQ(log_text(device_.host("\\Program Files\\Marn\\Bellwick\\Bellwick.exe.txt")),
            u"Application::show_running_instance_open_bracket cmd_line=AppRunAtTime\n"
            u"4242 Application::~Application 1\n"
            u"4242 Application::~Application 2\n"
            u"4242 Application::~Application 3\n"
            u"4242 Application::~Application 4\n");
}

TEST_F(ApplicationTest, a_wait_cursor_shows_for_its_scope_and_restores_the_cursor_before_it) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  // The two cursors must differ, or the checks below could not tell them apart.
  ASSERT_NE(arrow, wait);
  SetCursor(arrow);
  {
    os::WaitCursor outer;
    EXPECT_EQ(GetCursor(), wait);
    {
      os::WaitCursor inner;
      EXPECT_EQ(GetCursor(), wait);
    }
    // The inner scope's end leaves the wait cursor in place because the outer one is still in
    // force. Only the outermost end restores the arrow that was set before it.
    EXPECT_EQ(GetCursor(), wait);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
