/*
 * Each test runs the built bellwick-device as a child process and checks its exit status, stdout
 * and stderr, then reads the device's state from inside the test: registry values through the
 * Win32 registry calls, the clock offset, files and windows. The DeviceTool fixture gives every
 * test a fresh TempDevice, whose folder the tool also finds through the inherited environment.
 * run_tool is the one way the tool is started: it collects both streams under a shared five-second
 * limit and reports -1 when the tool is killed or cannot be started. Cases cover help, where,
 * init, clock, reg and the --device option, then refusals: each must print one line to stderr and
 * leave the device unchanged.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/kernel/Clock.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/registry.h"
#include "win32/window.h"

extern char** environ;

namespace {

// What one run of the tool gave back; out and err keep whatever was read even when status stays
// -1.
struct Outcome {
  // Also left at -1 when a pipe cannot be made, posix_spawn fails, or the tool dies on a signal.
  int status = -1;  // -1: did not end within five seconds, or was killed
  std::string out;
  std::string err;
};

// Runs the tool with the arguments and the test's environment (BELLWICK_DEVICE included).
Outcome run_tool(const std::vector<std::string>& arguments) {
  Outcome outcome;
  // BELLWICK_DEVICE_TOOL is a macro giving the path of the built tool.
  std::string tool = BELLWICK_DEVICE_TOOL;
  // posix_spawn wants non-const char* arguments, so the arguments are copied into strings this
  // function owns, and they live until the spawn is done.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv{tool.data()};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) return outcome;
  // If the second pipe fails, the first one's two ends are closed so that no descriptors leak.
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the write ends become fds 1 and 2, so the tool's stdout and stderr go to the two
  // pipes.
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // The four original descriptors are then closed in the child, so the tool holds the pipes only
  // as its fds 1 and 2.
  for (int end : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) posix_spawn_file_actions_addclose(&actions, end);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write ends, or read would never see end of file and the loop
  // would run on to the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);

  // One deadline covers both reading the output and waiting for the exit, so a tool that hangs
  // costs at most about five seconds in all.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Milliseconds left, clamped at 0: a passed deadline gives 0, which makes poll return at once
  // and ends both loops.
  auto left_ms = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
  };
  pollfd ends[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&outcome.out, &outcome.err};
  // If the spawn failed there is nothing to read, so the loop is skipped.
  int open_ends = spawned == 0 ? 2 : 0;
  while (open_ends > 0 && left_ms() > 0) {
    // A timeout or a poll error stops reading; the text gathered so far is kept.
    if (poll(ends, 2, left_ms()) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is read too, because the last bytes can come with the hangup; a closed end has fd
      // -1, which poll skips.
      if (ends[i].fd < 0 || !(ends[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ends[i].fd = -1;
        --open_ends;
      }
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  if (spawned != 0) return outcome;

  int status = 0;
  // Both pipes are closed, so the tool is usually exiting; this polls with WNOHANG every 2 ms and
  // kills and reaps it once the shared deadline has passed.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (left_ms() == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the pipes closed: it is exiting
  }
  // Only a normal exit gives a status; death by a signal leaves -1.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// The whole file as text; a file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The raw bytes of a registry value as the programs see them, read into a buffer of at most 256
// bytes; a missing key or value, or any other error from RegQueryValueExW, gives nullopt. The
// buffer is cut to the size actually returned.
std::optional<std::vector<BYTE>> query(HKEY root, const std::u16string& path, const std::u16string& name,
                                       DWORD* type = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> data(256);
  DWORD size = static_cast<DWORD>(data.size());
  LONG result = RegQueryValueExW(key, name.c_str(), nullptr, type, data.data(), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return std::nullopt;
  data.resize(size);
  return data;
}

// Path spelled the way the tool takes it on its command line, with the root's full name.
constexpr const char* kMarn = "HKEY_CURRENT_USER\\Software\\Marn";

class DeviceTool : public ::testing::Test {
 protected:
  platform::testing::TempDevice device;
};

TEST_F(DeviceTool, help_lists_every_subcommand_and_each_has_its_own) {
  Outcome help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  // Only these four subcommands are checked; the search text matches the help table's two-space
  // indent followed by the padded name.
  for (const char* command : {"where", "init", "clock", "reg"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << help.out;
    Outcome own = run_tool({command, "--help"});
    EXPECT_EQ(own.status, 0);
    EXPECT_NE(own.out.find(std::string("usage: bellwick-device ") + command), std::string::npos) << own.out;
    EXPECT_EQ(own.err, "");
  }
  // A --help after an action word is honoured too, with status 0.
  EXPECT_EQ(run_tool({"reg", "set", "--help"}).status, 0);
  EXPECT_EQ(run_tool({"clock", "set", "--help"}).status, 0);
}

TEST_F(DeviceTool, where_prints_the_device_folder) {
  // Creating `other` moves the device in the environment, so a bare where follows it, while
  // --device in either form points back to the first device.
  EXPECT_EQ(run_tool({"where"}).out, device.root().string() + "\n");
  platform::testing::TempDevice other;
  EXPECT_EQ(run_tool({"where"}).out, other.root().string() + "\n");
  EXPECT_EQ(run_tool({"--device", device.root().string(), "where"}).out, device.root().string() + "\n");
  EXPECT_EQ(run_tool({"--device=" + device.root().string(), "where"}).out, device.root().string() + "\n");
}

TEST_F(DeviceTool, init_lays_out_a_device_with_the_chosen_profile) {
  std::filesystem::path fresh = device.root() / "fresh";
  // init creates the device folder when it does not exist yet.
  Outcome made = run_tool({"--device", fresh.string(), "init", "--profile", "pocketpc-480x640"});
  EXPECT_EQ(made.status, 0) << made.err;
  for (const char* folder : {"fs/Windows", "fs/My Documents", "fs/Program Files", "fs/Storage Card", "state"})
    EXPECT_TRUE(std::filesystem::is_directory(fresh / folder)) << folder;
  std::optional<platform::device::Profile> profile = platform::device::parse_profile(read_file(fresh / "profile.ini"));
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->name, "pocketpc-480x640");
  EXPECT_EQ(profile->screen_dpi, 192);

  // Running init again on the same folder without --profile rewrites profile.ini with the default
  // profile.
  EXPECT_EQ(run_tool({"--device", fresh.string(), "init"}).status, 0);
  profile = platform::device::parse_profile(read_file(fresh / "profile.ini"));
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->name, "pocketpc-240x320");

  Outcome list = run_tool({"init", "--list-profiles"});
  EXPECT_EQ(list.status, 0);
  for (const platform::device::Profile& preset : platform::device::presets())
    EXPECT_NE(list.out.find(preset.name + "  "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("pocketpc-240x320  PocketPC 240x320, 96 dpi (default)\n"), std::string::npos) << list.out;
}

TEST_F(DeviceTool, clock_set_moves_the_device_time_and_reset_returns_to_host_time) {
  // No seconds are given; only 18 characters are compared, because the device clock keeps running
  // after the set, while the total length of 20 (19 characters and a newline) pins the format.
  Outcome set = run_tool({"clock", "set", "2026-03-14 07:30"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out.substr(0, 18), "2026-03-14 07:30:0");
  // device_offset_ms is read in this process, and the process finds the same device that the tool
  // changed.
  EXPECT_NE(platform::clock::device_offset_ms(), 0);
  Outcome shown = run_tool({"clock"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out.substr(0, 18), "2026-03-14 07:30:0");
  EXPECT_EQ(shown.out.size(), 20u);

  // 29 February is accepted in a leap year.
  EXPECT_EQ(run_tool({"clock", "set", "2024-02-29 23:59:50"}).out.substr(0, 18), "2024-02-29 23:59:5");

  Outcome reset = run_tool({"clock", "reset"});
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(platform::clock::device_offset_ms(), 0);
}

// Every program of the device hears of a new time, as programs that keep moments of their
// own must plan them again: a window of this process stands for them.
int time_changes = 0;
// Counts WM_TIMECHANGE and passes every message on to DefWindowProcW.
LRESULT count_time_changes(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMECHANGE) ++time_changes;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(DeviceTool, setting_or_resetting_the_clock_tells_every_window_of_the_device) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = count_time_changes;
  window_class.lpszClassName = u"TimeChangeListener";
  ASSERT_TRUE(RegisterClassW(&window_class));
  // A zero-size popup that is never shown; it only gives the device a window of this process to
  // tell.
  HWND window =
      CreateWindowExW(0, u"TimeChangeListener", u"listener", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  time_changes = 0;
  // Pumps this thread's queue on each poll so that the notice is dispatched to count_time_changes;
  // the count adds up, so the reset must bring it to 2.
  const auto heard = [](int count) {
    return platform::testing::wait_until([count] {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      return time_changes >= count;
    });
  };

  ASSERT_EQ(run_tool({"clock", "set", "2026-03-14 07:30"}).status, 0);
  EXPECT_TRUE(heard(1)) << "clock set";
  ASSERT_EQ(run_tool({"clock", "reset"}).status, 0);
  EXPECT_TRUE(heard(2)) << "clock reset";

  DestroyWindow(window);
  UnregisterClassW(u"TimeChangeListener", nullptr);
}

TEST_F(DeviceTool, malformed_times_are_refused_and_leave_the_clock_alone) {
  ASSERT_EQ(run_tool({"clock", "set", "2026-03-14 07:30"}).status, 0);
  std::int64_t offset = platform::clock::device_offset_ms();
  for (const char* time :
       {"2026-02-30 07:00", "7:00", "2026-3-14 07:00", "2026-03-14 7:00", "2026-03-14 24:00", "2026-03-14 07:60",
        "2026-03-14 07:00:60", "2026-03-14", "2026-03-14T07:00", "2026-03-14 07:00 ", "1600-12-31 23:59", ""}) {
    SCOPED_TRACE(time);
    Outcome refused = run_tool({"clock", "set", time});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("invalid time"), std::string::npos) << refused.err;
  }
  // The offset made by the first, valid set must survive all the refusals.
  EXPECT_EQ(platform::clock::device_offset_ms(), offset);
}

TEST_F(DeviceTool, reg_sets_gets_and_deletes_values_and_keys) {
  // The UTF-8 bytes of ç are followed by a separate literal because a hex escape would otherwise
  // swallow the "a" of "ais".
  EXPECT_EQ(run_tool({"reg", "set", "HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", "Language",
                      "Languages\\Fran\xC3\xA7"
                      "ais.xml"})
                .status,
            0);
  EXPECT_EQ(run_tool({"reg", "set", kMarn, "Log", "1", "--dword"}).status, 0);
  // --dword may come before the name, and 0x2A is read as hexadecimal; reg get prints it back as
  // 42.
  EXPECT_EQ(run_tool({"reg", "set", kMarn, "--dword", "Flicker", "0x2A"}).status, 0);

  // What the tool stored is what the programs read.
  DWORD type = 0;
  EXPECT_EQ(query(HKEY_CURRENT_USER, u"Software\\Marn\\Bellwick", u"Language", &type), ([] {
              std::u16string text = u"Languages\\Fran\u00e7ais.xml";
              // A REG_SZ value is stored as the string's UTF-16 units followed by a zero unit:
              // (length + 1) * 2 bytes, already zeroed.
              std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
              std::memcpy(bytes.data(), text.data(), text.size() * 2);
              return bytes;
            }()));
  EXPECT_EQ(type, REG_SZ);
  // DWORD 1 is stored as four bytes, low byte first.
  EXPECT_EQ(query(HKEY_CURRENT_USER, u"Software\\Marn", u"Log", &type), (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(type, REG_DWORD);

  struct Case {
    const char* key;
    const char* name;
    const char* printed;
  };
  // Root, key path and value name are matched whatever their case, and a DWORD is printed in
  // decimal.
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Marn\\Bellwick", "Language",
       "Languages\\Fran\xC3\xA7"
       "ais.xml\n"},
      {"hkey_current_user\\SOFTWARE\\marn", "LOG", "1\n"},
      {kMarn, "flicker", "42\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome got = run_tool({"reg", "get", c.key, c.name});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, c.printed);
  }
  HKEY key = nullptr;
  // The binary value is written straight through the registry API, since reg set makes only
  // strings and DWORDs; the tool prints REG_BINARY as "hex:" followed by comma-separated lowercase
  // bytes.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, 0, &key), ERROR_SUCCESS);
  const BYTE blob[] = {1, 0xAB};
  ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, 2), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(run_tool({"reg", "get", kMarn, "Blob"}).out, "hex:01,ab\n");

  // Deleting one value, named in another case, removes only that value: Flicker stays.
  EXPECT_EQ(run_tool({"reg", "delete", kMarn, "LOG"}).status, 0);
  EXPECT_EQ(query(HKEY_CURRENT_USER, u"Software\\Marn", u"Log"), std::nullopt);
  EXPECT_TRUE(query(HKEY_CURRENT_USER, u"Software\\Marn", u"Flicker"));
  // Deleting a key also removes its subkeys, here Bellwick with its Language, while the parent
  // Software key stays.
  EXPECT_EQ(run_tool({"reg", "delete", kMarn}).status, 0);
  EXPECT_EQ(query(HKEY_CURRENT_USER, u"Software\\Marn\\Bellwick", u"Language"), std::nullopt);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, 0, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, 0, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(DeviceTool, the_device_option_wins_over_the_environment) {
  // This in-process registry and a bare run of the tool both follow the environment, so they see
  // `other`; only runs given --device reach `device`.
  platform::testing::TempDevice other;  // now BELLWICK_DEVICE
  EXPECT_EQ(run_tool({"--device", device.root().string(), "reg", "set", kMarn, "Log", "7", "--dword"}).status, 0);
  EXPECT_EQ(query(HKEY_CURRENT_USER, u"Software\\Marn", u"Log"), std::nullopt);
  EXPECT_EQ(run_tool({"reg", "get", kMarn, "Log"}).status, 1);
  EXPECT_EQ(run_tool({"--device", device.root().string(), "reg", "get", kMarn, "Log"}).out, "7\n");
}

// The window table, its lock and the screen's lock as links, folders or FIFOs: the tools say
// what is wrong and fail, and nothing a link leads to is made or changed.
TEST_F(DeviceTool, a_window_table_or_lock_that_is_no_regular_file_is_an_error_and_no_link_is_followed) {
  // The window table and the locks live under state/windows; `outside` lies beside the device
  // folder, outside it, so that links can point there.
  const std::filesystem::path windows = device.state() / "windows";
  const std::filesystem::path outside = device.root().parent_path() / "outside";
  std::filesystem::create_directories(windows);
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "file") << "someone's file\n";
  const platform::testing::ScopedVariable display("BELLWICK_DISPLAY", "headless");
  struct Case {
    const char* what;
    const char* name;
    void (*make)(const std::filesystem::path& entry, const std::filesystem::path& outside);
    std::vector<std::string> command;
    std::string said;
  };
  const std::string table = (windows / "table").string();
  // Each case turns one entry into a folder, a FIFO or a symbolic link, runs a subcommand, and
  // expects status 1 with one stderr line beginning with the given message.
  const Case cases[] = {
      {"the table a folder",
       "table",
       [](const std::filesystem::path& entry, const std::filesystem::path&) {
         std::filesystem::create_directory(entry);
       },
       {"ps"},
       "ps: the device's window table cannot be read: " + table + " is a folder, not a regular file"},
      {"the table a FIFO",
       "table",
       [](const std::filesystem::path& entry, const std::filesystem::path&) {
         ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
       },
       {"ps"},
       "ps: the device's window table cannot be read: " + table + " is a FIFO, not a regular file"},
      {"the table a link",
       "table",
       [](const std::filesystem::path& entry, const std::filesystem::path& outside) {
         std::filesystem::create_symlink(outside / "file", entry);
       },
       {"ps"},
       "ps: the device's window table cannot be read: " + table + " is a symbolic link, not a regular file"},
      {"the table a link, for a shot",
       "table",
       [](const std::filesystem::path& entry, const std::filesystem::path& outside) {
         std::filesystem::create_symlink(outside / "file", entry);
       },
       {"shot", (device.root() / "shot.png").string()},
       "shot: the device's window table cannot be read: " + table + " is a symbolic link, not a regular file"},
      {"the table's lock a link",
       "table.lock",
       [](const std::filesystem::path& entry, const std::filesystem::path& outside) {
         // The lock links point at outside/made, which does not exist, so a tool that followed the
         // link and created its lock would leave that file behind.
         std::filesystem::create_symlink(outside / "made", entry);
       },
       {"ps"},
       "ps: the device's window table cannot be read: " + table + ".lock is a symbolic link, not a regular file"},
      {"the screen's lock a link",
       "screen.lock",
       [](const std::filesystem::path& entry, const std::filesystem::path& outside) {
         std::filesystem::create_symlink(outside / "made", entry);
       },
       {"screen"},
       "screen: cannot open " + (windows / "screen.lock").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path entry = windows / c.name;
    // An earlier case's tool run may have left a real lock file at this place.
    std::filesystem::remove(entry);  // a lock a tool made before
    c.make(entry, outside);
    const Outcome outcome = run_tool(c.command);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("bellwick-device: " + c.said, 0), 0u) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    std::filesystem::remove(entry);
  }
  std::vector<std::string> beyond;
  // Afterwards outside must still hold only its one file, with its text unchanged, and the shot
  // case must have written no PNG.
  for (const auto& found : std::filesystem::directory_iterator(outside)) beyond.push_back(found.path().filename());
  EXPECT_EQ(beyond, std::vector<std::string>{"file"});
  EXPECT_EQ(read_file(outside / "file"), "someone's file\n");
  EXPECT_FALSE(std::filesystem::exists(device.root() / "shot.png"));
  std::filesystem::remove_all(outside);
}

TEST_F(DeviceTool, bad_input_gives_one_line_on_stderr_and_a_non_zero_status) {
  // Log is stored first so that the end of the test can show that no refused command changed it.
  ASSERT_EQ(run_tool({"reg", "set", kMarn, "Log", "1", "--dword"}).status, 0);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  };
  // Status 2 marks a bad command line and 1 a failure against the device; 4294967296 is 2^32, one
  // past the largest DWORD, and the short root name HKCU is not accepted.
  const Case cases[] = {
      {{}, 2, "no subcommand"},
      {{"frobnicate"}, 2, "unknown subcommand 'frobnicate'"},
      {{"--verbose", "where"}, 2, "unknown option '--verbose'"},
      {{"--device"}, 2, "--device needs a folder"},
      {{"where", "now"}, 2, "unexpected argument 'now'"},
      {{"init", "--profile", "tablet-800x600"}, 2, "unknown profile 'tablet-800x600'"},
      {{"init", "--profile"}, 2, "--profile needs a profile name"},
      {{"init", "--fast"}, 2, "unexpected argument '--fast'"},
      {{"clock", "set"}, 2, "missing the time"},
      {{"clock", "set", "2026-03-14", "07:00"}, 2, "unexpected argument '07:00'"},
      {{"clock", "stop"}, 2, "unknown action 'stop'"},
      {{"reg"}, 2, "missing the action"},
      {{"reg", "list", kMarn}, 2, "unknown action 'list'"},
      {{"reg", "get", kMarn}, 2, "missing arguments"},
      {{"reg", "set", kMarn, "Log"}, 2, "missing arguments"},
      {{"reg", "set", kMarn, "Log", "1", "2"}, 2, "unexpected argument '2'"},
      {{"reg", "set", kMarn, "Log", "abc", "--dword"}, 2, "--dword needs a whole number"},
      {{"reg", "set", kMarn, "Log", "-1", "--dword"}, 2, "--dword needs a whole number"},
      {{"reg", "set", kMarn, "Log", "4294967296", "--dword"}, 2, "--dword needs a whole number"},
      {{"reg", "get", kMarn, "Log", "--dword"}, 2, "unknown option '--dword'"},
      {{"reg", "get", "HKEY_NOWHERE\\Software", "Log"}, 2, "unknown root in 'HKEY_NOWHERE\\Software'"},
      {{"reg", "get", "HKCU\\Software\\Marn", "Log"}, 2, "unknown root"},
      {{"reg", "delete", "HKEY_CURRENT_USER"}, 2, "root key cannot be deleted"},
      {{"reg", "set", "HKEY_CURRENT_USER\\Bad\x01Key", "Log", "1"}, 1, "cannot create"},
      {{"reg", "get", kMarn, "Missing"}, 1, "no value 'Missing' under HKEY_CURRENT_USER\\Software\\Marn"},
      {{"reg", "get", "HKEY_CURRENT_USER\\Software\\Nowhere", "Log"}, 1, "no key"},
      {{"reg", "delete", kMarn, "Missing"}, 1, "no value 'Missing'"},
      {{"reg", "delete", "HKEY_CURRENT_USER\\Software\\Nowhere"}, 1, "no key"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The trace joins the arguments, each followed by a space, so a failing case can be told
    // apart.
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    Outcome outcome = run_tool(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    // A refusal prints nothing to stdout; exactly one newline-ended line, with the tool's prefix,
    // goes to stderr.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("bellwick-device: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("\n")) << outcome.err;
  }
  // None of it touched the value that was there.
  EXPECT_EQ(run_tool({"reg", "get", kMarn, "Log"}).out, "1\n");
}

}  // namespace
