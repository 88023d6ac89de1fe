/*
 * Runs helper programs in separate processes and checks that windows and messages cross between
 * them: copy data, posted and broadcast messages, refused messages that carry addresses,
 * foreground and z-order, dead receivers, a damaged window table, nested sends, four concurrent
 * senders and a long socket path. Child spawns each helper with its standard output on a pipe. A
 * helper prints "ready" once its window exists, and start_receiver reads that line before it looks
 * the window up. Receivers log each message to received.txt on the fixture's device, and tests
 * compare that file only after the child has exited.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/WindowTableDamage.h"
#include "platform/window/WindowTable.h"
#include "platform/window/tests/WindowTestSupport.h"

// Passed to posix_spawn so each child inherits this process's environment, including the TMPDIR
// that the long-path test sets.
extern char** environ;

namespace {

// The bound for every wait on a child; poll receives it converted to milliseconds.
constexpr int wait_seconds = 10;

// A test program started as a child, its standard output readable line by line. Every
// wait is bounded; a child still running at the end is killed.
class Child final {
 public:
  // If pipe2 fails, the constructor returns with pid_ and output_ still at -1, and read_line and
  // wait then report nullopt. The read end is close-on-exec and stays with the parent. The write
  // end is duplicated onto the child's standard output, and the dup2 copy carries no close-on-exec
  // flag, so that copy is the only end that survives into the child.
  explicit Child(const std::vector<std::string>& arguments) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    // arguments[0] is the program's file name inside the build's test program directory, so
    // arguments must not be empty.
    std::string program = std::string(BELLWICK_TEST_PROGRAMS) + "/" + arguments[0];
    std::vector<char*> argv;
    argv.push_back(program.data());
    // argv needs mutable char pointers, and these copies keep them alive until posix_spawn
    // returns.
    std::vector<std::string> copies(arguments.begin() + 1, arguments.end());
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A failed spawn leaves pid_ at -1, which the destructor skips and wait turns into nullopt.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    // After the spawn the parent closes its write end, so a read on output_ sees end of file once
    // the child is gone instead of waiting on the parent's own copy.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    output_ = pipe_fds[0];
  }
  // Kills and reaps only a child that neither wait nor kill_now has reaped, so a test that stops
  // early leaves no process or zombie behind.
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  int pid() const { return pid_; }

  // The next line the child prints, or nullopt when it printed none in time.
  std::optional<std::string> read_line() {
    std::string line;
    char c;
    while (true) {
      // poll bounds each byte separately. End of file or a read error gives nullopt, and a
      // returned line has its newline stripped.
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, wait_seconds * 1000) <= 0) return std::nullopt;
      if (::read(output_, &c, 1) != 1) return std::nullopt;
      if (c == '\n') return line;
      line += c;
    }
  }

  // The exit code, or nullopt when the child did not end normally in time.
  std::optional<int> wait() {
    if (!status_) {
      // A pidfd becomes readable when the process ends, which lets poll bound the wait, and the
      // waitpid after it reaps without blocking. The status is cached, so repeated calls give the
      // same answer and the destructor leaves the child alone.
      int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
      if (pidfd < 0) return std::nullopt;
      pollfd ended{pidfd, POLLIN, 0};
      int ready = ::poll(&ended, 1, wait_seconds * 1000);
      ::close(pidfd);
      int status = 0;
      if (ready <= 0 || ::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
      status_ = status;
    }
    // A child ended by a signal, such as one killed by kill_now, yields nullopt rather than an
    // exit code.
    if (!WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  // Kills and reaps at once, and records the status so the destructor does not signal a reaped pid
  // again.
  void kill_now() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = status;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::optional<int> status_;
};

// Collects every top-level window whose class name equals class_name; search_class receives it
// through lParam.
struct Search {
  std::u16string class_name;
  std::vector<HWND> found;
};

// Class names are read into 64 characters, so a longer name is cut short and cannot match.
// Returning TRUE keeps the enumeration going over every window.
BOOL search_class(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  if (search->class_name == name) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> windows_of_class(const std::u16string& class_name) {
  Search search{class_name, {}};
  EnumWindows(search_class, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Lowercase, two digits per byte in order: for example, bytes 0x00 and 0xff give "00ff". A size of
// 0 gives an empty string and never reads data, so a null pointer is fine there.
std::string hex(const void* data, std::size_t size) {
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    out += digits;
  }
  return out;
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The COPYDATASTRUCT lives on this stack frame, which outlasts the synchronous SendMessageW. The
// const_cast is needed only because the structure's data field is non-const.
LRESULT send_copy_data(HWND window, ULONG_PTR tag, const void* data, DWORD size, WPARAM wParam = 0) {
  COPYDATASTRUCT copy{tag, size, const_cast<void*>(data)};
  return SendMessageW(window, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&copy));
}

class CrossProcessTest : public ::testing::Test {
 protected:
  // The log file the receiver writes, placed on the fixture's device.
  std::filesystem::path output() const { return device_.root() / "received.txt"; }

  // Starts a receiver and returns its window once it is ready.
  HWND start_receiver(Child& child, const std::u16string& class_name) {
    // A child that never prints "ready" fails this expectation after wait_seconds, and the lookup
    // that follows then finds no window.
    EXPECT_EQ(child.read_line(), "ready");
    std::vector<HWND> found = windows_of_class(class_name);
    // Exactly one window of the class must exist, which is why class names differ between tests.
    // If none is found, the null return lets the caller's ASSERT stop the test.
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nullptr : found.front();
  }

  // Arguments for win_receiver: its window class, the log path and the kind of message loop
  // ("get", "filtered" or "peek" in these tests).
  std::vector<std::string> arguments(const std::string& class_name, const std::string& loop) const {
    return {"win_receiver", class_name, output().string(), loop};
  }

  platform::testing::TempDevice device_;
};

// The payloads are 12 bytes for the six UTF-16 units of "alarms", 36 bytes for the eighteen units
// of the command-line string, all 256 byte values, and an empty payload with a null pointer.
TEST_F(CrossProcessTest, copy_data_reaches_a_hidden_window_of_another_process_exactly_in_every_kind_of_loop) {
  std::u16string alarms = u"alarms";
  std::u16string empty_line = u"%CommandLineEmpty%";
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
  struct Payload {
    ULONG_PTR tag;
    const void* data;
    DWORD size;
  } payloads[] = {
      {111, alarms.data(), 12},
      {111, empty_line.data(), 36},
      {111, every_byte.data(), 256},
      {0, nullptr, 0},
  };
  // Each loop kind gets a fresh receiver, and the previous log is removed first so the file holds
  // only this run's lines.
  for (const char* loop : {"get", "filtered", "peek"}) {
    SCOPED_TRACE(loop);
    std::filesystem::remove(output());
    Child child(arguments("SkinnerClass_Test", loop));
    HWND receiver = start_receiver(child, u"SkinnerClass_Test");
    ASSERT_NE(receiver, nullptr);
    EXPECT_FALSE(IsWindowVisible(receiver));
    EXPECT_EQ(GetParent(receiver), nullptr);
    std::vector<std::string> expected;
    for (const Payload& p : payloads) {
      SetLastError(0);
      // The receiver answers with the size plus one, such as 13 for the 12-byte payload, which
      // shows it saw the whole block. The empty payload is answered with 1.
      EXPECT_EQ(send_copy_data(receiver, p.tag, p.data, p.size), static_cast<LRESULT>(p.size) + 1);
      EXPECT_EQ(GetLastError(), 0u);
      // The expected line for the empty payload ends in "copydata 0 " with a trailing blank, which
      // is trimmed below on both sides.
      expected.push_back("copydata " + std::to_string(p.tag) + " " + hex(p.data, p.size));
    }
    // WM_CLOSE is posted only after every send has returned, so the receiver closes after it has
    // handled all payloads.
    ASSERT_TRUE(PostMessageW(receiver, WM_CLOSE, 0, 0));
    EXPECT_EQ(child.wait(), 0);
    // The sends are answered after the procedure returned, so the file is complete.
    std::vector<std::string> lines = lines_of(output());
    for (std::string& line : lines)  // a trailing blank after an empty payload's hex
      while (!line.empty() && line.back() == ' ') line.pop_back();
    for (std::string& line : expected)
      while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(lines, expected);
    // Once the child has exited, its window no longer appears in the enumeration.
    EXPECT_TRUE(windows_of_class(u"SkinnerClass_Test").empty());
  }
}

// The twenty posts carry wParam i and lParam -i, so the log shows both values and their order.
TEST_F(CrossProcessTest, posted_and_broadcast_messages_reach_another_process_in_order) {
  Child child(arguments("SkinnerClass_Post", "get"));
  HWND receiver = start_receiver(child, u"SkinnerClass_Post");
  ASSERT_NE(receiver, nullptr);
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(PostMessageW(receiver, WM_USER + 5, static_cast<WPARAM>(i), -i));
    expected.push_back("post " + std::to_string(WM_USER + 5) + " " + std::to_string(i) + " " + std::to_string(-i));
  }
  // The broadcast reaches this receiver like a post. WM_WININICHANGE is 26 and 0xF2 is 242, which
  // gives "post 26 242 0".
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_WININICHANGE, 0xF2, 0));
  expected.push_back("post 26 242 0");
  COPYDATASTRUCT copy{111, 0, nullptr};
  SetLastError(0);
  // Posting WM_COPYDATA fails with ERROR_MESSAGE_SYNC_ONLY and adds no line to the log, as the
  // final comparison shows.
  EXPECT_FALSE(PostMessageW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
  EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
  ASSERT_TRUE(PostMessageW(receiver, WM_CLOSE, 0, 0));
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(lines_of(output()), expected);
}

// Its address is what the refused WM_TIMER post carries as lParam.
void timer_callback(HWND, UINT, UINT_PTR, DWORD) {}

TEST_F(CrossProcessTest, a_message_that_would_hand_another_process_an_address_is_refused_to_its_sender) {
  Child child(arguments("SkinnerClass_Refuse", "get"));
  HWND receiver = start_receiver(child, u"SkinnerClass_Refuse");
  ASSERT_NE(receiver, nullptr);
  WCHAR text[64] = {};
  RECT rect{};
  // Each case passes a pointer into this process as lParam. Every case must return 0 and set
  // ERROR_INVALID_PARAMETER.
  struct Case {
    const char* name;
    std::function<LRESULT()> call;
  } cases[] = {
      {"WM_GETTEXT sent", [&] { return SendMessageW(receiver, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text)); }},
      {"WM_SETTEXT posted", [&] { return PostMessageW(receiver, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x")); }},
      {"WM_TIMER posted with its callback",
       [&] { return PostMessageW(receiver, WM_TIMER, 1, reinterpret_cast<LPARAM>(&timer_callback)); }},
      {"WM_SETTINGCHANGE naming its section",
       [&] { return PostMessageW(receiver, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"intl")); }},
      {"the calendar's MCM_GETMINREQRECT",
       [&] { return SendMessageW(receiver, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&rect)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Numbers still cross, a program's own messages among them.
  ASSERT_TRUE(PostMessageW(receiver, WM_USER + 7, 1, 2));
  ASSERT_TRUE(PostMessageW(receiver, WM_CLOSE, 0, 0));
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(lines_of(output()), std::vector<std::string>{"post " + std::to_string(WM_USER + 7) + " 1 2"});
}

TEST_F(CrossProcessTest, a_dialog_of_another_process_is_found_by_its_title_and_brought_to_the_front) {
  // The extra argument makes the receiver also open a dialog with this title.
  Child child({"win_receiver", "SkinnerClass_Other", output().string(), "get", "BellwickSettings"});
  ASSERT_EQ(child.read_line(), "ready");
  // "#32770" is the dialog class, and exactly one such window must exist.
  std::vector<HWND> dialogs = windows_of_class(u"#32770");
  ASSERT_EQ(dialogs.size(), 1u);
  WCHAR title[260] = {};
  // GetWindowTextW returns the length in characters without the terminator, here 16.
  EXPECT_EQ(GetWindowTextW(dialogs[0], title, 260), 16);
  EXPECT_EQ(std::u16string(title), u"BellwickSettings");
  EXPECT_TRUE(IsWindow(dialogs[0]));
  EXPECT_EQ(GetParent(dialogs[0]), nullptr);

  HWND other = windows_of_class(u"SkinnerClass_Other").at(0);
  ASSERT_TRUE(SetForegroundWindow(other));
  // The dialog is raised right after the receiver's own window was brought forward, so it must end
  // up above that window.
  ASSERT_TRUE(SetForegroundWindow(dialogs[0]));
  EXPECT_EQ(GetForegroundWindow(), dialogs[0]);
  std::vector<HWND> order;
  // EnumWindows lists top-level windows from top to bottom, so the dialog must come before the
  // receiver's main window.
  EnumWindows(
      [](HWND window, LPARAM lParam) {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&order));
  EXPECT_EQ(order, (std::vector<HWND>{dialogs[0], other}));

  // Windows of another process are read-only here.
  SetLastError(0);
  EXPECT_FALSE(SetWindowTextW(other, u"x"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // SetLastError(0) ran only once, so this check relies on DestroyWindow setting
  // ERROR_ACCESS_DENIED itself.
  EXPECT_FALSE(DestroyWindow(other));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Posting to another process's window still works, and the close lets the child exit with 0.
  PostMessageW(other, WM_CLOSE, 0, 0);
  EXPECT_EQ(child.wait(), 0);
}

TEST_F(CrossProcessTest, windows_of_a_dead_process_are_skipped_cleaned_and_refuse_messages) {
  Child child(arguments("SkinnerClass_Dead", "get"));
  HWND receiver = start_receiver(child, u"SkinnerClass_Dead");
  ASSERT_NE(receiver, nullptr);
  // Each process publishes a socket in windows_dir named after its pid.
  std::filesystem::path socket = platform::window::windows_dir() / (std::to_string(child.pid()) + ".sock");
  ASSERT_TRUE(std::filesystem::exists(socket));
  // The socket must allow only owner read and write, and the directory must allow only the owner.
  EXPECT_EQ(std::filesystem::status(socket).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(platform::window::windows_dir()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // Killed but not yet reaped, and then reaped: either way the window is gone.
  ::kill(child.pid(), SIGKILL);
  siginfo_t info{};
  // WNOWAIT waits for the death but leaves the child unreaped, so the checks below run against a
  // zombie. kill_now then reaps it before the second check.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
  EXPECT_TRUE(windows_of_class(u"SkinnerClass_Dead").empty());
  EXPECT_FALSE(IsWindow(receiver));
  child.kill_now();
  EXPECT_TRUE(windows_of_class(u"SkinnerClass_Dead").empty());

  std::u16string text = u"alarms";
  struct Case {
    const char* name;
    std::function<LRESULT()> call;
  } cases[] = {
      {"send", [&] { return send_copy_data(receiver, 111, text.data(), 12); }},
      {"post", [&] { return PostMessageW(receiver, WM_USER, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    // within_seconds bounds each call so a send to the dead receiver cannot block. Both calls must
    // return 0 and set ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(window_test::within_seconds(wait_seconds, c.call), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }

  // The next change of the table drops the entry and its socket.
  HWND mine = window_test::make_window(u"#32770");
  ASSERT_NE(mine, nullptr);
  // The table's text no longer names the dead class, and the dead process's socket file is gone.
  EXPECT_EQ(platform::window::table::text().find("SkinnerClass_Dead"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(socket));
  DestroyWindow(mine);
}

TEST_F(CrossProcessTest, a_sleeping_program_publishes_its_window_again_when_the_table_is_damaged) {
  Child child(arguments("SkinnerClass_Again", "get"));
  HWND receiver = start_receiver(child, u"SkinnerClass_Again");
  ASSERT_NE(receiver, nullptr);
  // The shared table file sits beside the sockets in windows_dir.
  const std::filesystem::path table = platform::window::windows_dir() / "table";
  for (const platform::testing::TableDamage& damage : platform::testing::file_damages) {
    SCOPED_TRACE(damage.what);
    // Each damage from file_damages is applied to the table in place, and this process does not
    // touch the table afterwards.
    platform::testing::damage_in_place(table, damage);
    // Nobody here looks at the table: the program notices by itself and writes its window back.
    EXPECT_TRUE(platform::testing::wait_until([&] {
      const std::string contents = platform::testing::read_host(table);
      // The table counts as restored only once it is under 64 KiB and names the receiver's class
      // again.
      return contents.size() < 64 * 1024 && contents.find("SkinnerClass_Again") != std::string::npos;
    }));
    // The same handle comes back, so the rewritten entry is the receiver's existing window, not a
    // new one.
    EXPECT_EQ(windows_of_class(u"SkinnerClass_Again"), std::vector<HWND>{receiver});
  }
  // Found at once by a look right after the damage: the look waits for the program.
  for (const platform::testing::TableDamage& damage : platform::testing::file_damages) {
    SCOPED_TRACE(damage.what);
    platform::testing::damage_in_place(table, damage);
    // There is no wait here: the enumeration right after the damage must already find the single
    // receiver.
    EXPECT_EQ(windows_of_class(u"SkinnerClass_Again"), std::vector<HWND>{receiver});
  }
  std::u16string text = u"alarms";
  // A send after all the damage still gets the size-plus-one answer, 13 for 12 bytes.
  EXPECT_EQ(send_copy_data(receiver, 111, text.data(), 12), 13);
  ASSERT_TRUE(PostMessageW(receiver, WM_CLOSE, 0, 0));
  EXPECT_EQ(child.wait(), 0);
}

TEST_F(CrossProcessTest, a_send_to_a_receiver_that_dies_during_the_call_fails_without_hanging) {
  Child child(arguments("SkinnerClass_Dies", "get"));
  HWND receiver = start_receiver(child, u"SkinnerClass_Dies");
  ASSERT_NE(receiver, nullptr);
  SetLastError(0);
  // The receiver dies during this one-byte send with tag 666. The send must return within
  // wait_seconds with 0 and ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_EQ(window_test::within_seconds(wait_seconds, [&] { return send_copy_data(receiver, 666, "x", 1); }), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(CrossProcessTest, a_receiver_may_send_back_to_the_sender_while_it_waits) {
  // The local window uses the recording class so the message the receiver sends back can be
  // checked.
  window_test::register_class(window_test::recording_class, window_test::recording_procedure);
  window_test::Recorder::get().clear();
  HWND mine = window_test::make_window();
  ASSERT_NE(mine, nullptr);
  Child child(arguments("SkinnerClass_Echo", "get"));
  HWND receiver = start_receiver(child, u"SkinnerClass_Echo");
  ASSERT_NE(receiver, nullptr);
  LRESULT answer = window_test::within_seconds(
      wait_seconds, [&] { return send_copy_data(receiver, 222, nullptr, 0, reinterpret_cast<WPARAM>(mine)); });
  EXPECT_EQ(answer, 6);  // the recording procedure's answer to WM_USER + 3
  std::vector<window_test::Call> calls = window_test::Recorder::get().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, WM_USER + 3);
  // The nested message is handled on this sending thread while it waits.
  EXPECT_EQ(calls[0].thread, GetCurrentThreadId());
  PostMessageW(receiver, WM_CLOSE, 0, 0);
  EXPECT_EQ(child.wait(), 0);
  DestroyWindow(mine);
}

TEST_F(CrossProcessTest, a_thousand_sends_from_four_processes_all_arrive_exactly_once) {
  Child receiver_process(arguments("SkinnerClass_Stress", "get"));
  HWND receiver = start_receiver(receiver_process, u"SkinnerClass_Stress");
  ASSERT_NE(receiver, nullptr);
  constexpr int senders = 4;
  constexpr int per_sender = 250;
  // The senders run at the same time. Each one gets the receiver's class, its own index and its
  // count.
  std::vector<std::unique_ptr<Child>> children;
  for (int s = 0; s < senders; ++s)
    children.push_back(std::make_unique<Child>(
        std::vector<std::string>{"win_sender", "SkinnerClass_Stress", std::to_string(s), std::to_string(per_sender)}));
  // All senders must finish before WM_CLOSE is posted, so the close comes after all of their
  // messages.
  for (auto& sender : children) EXPECT_EQ(sender->wait(), 0);
  ASSERT_TRUE(PostMessageW(receiver, WM_CLOSE, 0, 0));
  EXPECT_EQ(receiver_process.wait(), 0);

  // The map's default makes next[s] start at 0, so each sender's numbers must arrive as 0, 1, 2
  // and so on.
  std::map<int, int> next;  // sender -> next number expected from it
  std::set<std::string> seen;
  for (const std::string& line : lines_of(output())) {
    std::istringstream fields(line);
    std::string kind, tag, bytes;
    fields >> kind >> tag >> bytes;
    ASSERT_EQ(kind, "copydata");
    ASSERT_EQ(tag, "111");
    EXPECT_TRUE(seen.insert(bytes).second) << "duplicate " << bytes;
    std::string text;
    // Each four hex digits hold one ASCII character in UTF-16LE, low byte first. For example,
    // "31003a003500" gives "1:5", which is sender 1, number 5. The loop bound skips a trailing
    // group shorter than four digits.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
      text += static_cast<char>(std::stoi(bytes.substr(i, 2), nullptr, 16));  // ASCII in UTF-16LE
    int sender = std::stoi(text.substr(0, text.find(':')));
    EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[sender]++);
  }
  // 4 senders times 250 gives 1000 distinct payloads, and each sender's counter must reach 250.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(senders * per_sender));
  for (int s = 0; s < senders; ++s) EXPECT_EQ(next[s], per_sender);
}

// A device deep in the file system has socket paths longer than a Unix socket address holds.
TEST(CrossProcessLongPathTest, copy_data_reaches_a_process_of_a_device_with_a_long_path) {
  // Two 60-character components make the device's socket paths longer than sun_path can hold. The
  // top directory carries this process's pid.
  std::filesystem::path deep = std::filesystem::temp_directory_path() /
                               ("bellwick-window-" + std::to_string(::getpid())) / std::string(60, 'd') /
                               std::string(60, 'e');
  std::filesystem::create_directories(deep);
  // TMPDIR is saved and restored afterwards so later tests do not inherit the deep directory.
  const char* previous = std::getenv("TMPDIR");
  std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("TMPDIR", deep.c_str(), 1);
  {
    // The inner scope ends the device and the child before TMPDIR is restored and the directory
    // removed.
    platform::testing::TempDevice device;
    // The socket name for a six-digit pid already overflows sun_path, so the long-path case really
    // arises.
    ASSERT_GT((platform::window::windows_dir() / "123456.sock").string().size(), sizeof(sockaddr_un::sun_path));
    std::filesystem::path output = device.root() / "received.txt";
    Child child({"win_receiver", "SkinnerClass_Deep", output.string(), "get"});
    ASSERT_EQ(child.read_line(), "ready");
    std::vector<HWND> found = windows_of_class(u"SkinnerClass_Deep");
    ASSERT_EQ(found.size(), 1u);
    std::u16string text = u"settings";
    // 16 bytes for the eight UTF-16 units of "settings", answered with 17, the size plus one.
    EXPECT_EQ(send_copy_data(found[0], 111, text.data(), 16), 17);
    ASSERT_TRUE(PostMessageW(found[0], WM_CLOSE, 0, 0));
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(lines_of(output), (std::vector<std::string>{"copydata 111 " + hex(text.data(), 16)}));
  }
  if (saved)
    ::setenv("TMPDIR", saved->c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  // Removes everything from the pid-named directory down, including the device tree under it.
  std::filesystem::remove_all(deep.parent_path().parent_path());
}

}  // namespace
