/*
 * Tests starting device programs through ShellExecuteEx and CreateProcessW, using the proc_report
 * test program. That program writes key=value lines into proc-report.txt under the device root,
 * and the tests expect it to exit with 7 when it runs. The Process fixture installs the program at
 * device paths as a link or a copy, reads its report back into a map, and builds an "open"
 * SHELLEXECUTEINFO that keeps the process handle. It also waits for exit codes through finish. The
 * tests cover argument passing, case-insensitive lookup, refused files and linked folders, verbs,
 * termination, reaping with and without a handle, the LaunchRecorder, and ending the own process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kernel/Utf.h"
#include "platform/testing/LaunchRecorder.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/Threads.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace {

namespace fs = std::filesystem;

// Host path of the built report program, which install links or copies into the device.
const fs::path report_program = fs::path(BELLWICK_TEST_PROGRAMS) / "proc_report";

class Process : public ::testing::Test {
 protected:
  // Installs the report program at a device path, as a link or as a copy.
  void install(const std::string& device_path, bool as_link = true) {
    // device.host maps a device path such as \Windows\good.exe to its file on the host.
    fs::path file = device.host(device_path);
    fs::create_directories(file.parent_path());
    if (as_link)
      fs::create_symlink(report_program, file);
    else
      fs::copy_file(report_program, file);
  }

  fs::path report_file() const { return device.root() / "proc-report.txt"; }

  // The report of the last program run, key by key.
  std::map<std::string, std::string> report() const {
    // Lines without '=' are skipped, and a repeated key keeps its last value. A missing file gives
    // an empty map, so any lookup yields "".
    std::map<std::string, std::string> values;
    std::ifstream in(report_file());
    std::string line;
    while (std::getline(in, line)) {
      auto equals = line.find('=');
      if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
  }

  static SHELLEXECUTEINFO open_info(LPCWSTR file, LPCWSTR parameters) {
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof(info);
    // SEE_MASK_NOCLOSEPROCESS makes ShellExecuteEx fill hProcess, which finish then waits on and
    // closes.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return info;
  }

  // Waits for the process, returns its exit code and closes the handle.
  static DWORD finish(HANDLE process) { return platform::testing::finish(process, GetExitCodeProcess); }

  platform::testing::TempDevice device;
};

TEST_F(Process, a_started_program_gets_the_parameters_as_its_only_argument) {
  install("\\Program Files\\Test\\Report.exe");
  // Parameters include an empty string, repeated spaces with quotes, and non-ASCII text. Each must
  // arrive unsplit as arg1, so argc stays 2.
  const std::u16string parameters[] = {u"alarms", u"", u"two words  and a \"quote\"", u"settings \u00e9\u6642"};
  for (const auto& text : parameters) {
    fs::remove(report_file());
    // The file is named in a different case from the installed path and must still be found.
    SHELLEXECUTEINFO info = open_info(u"\\program files\\TEST\\report.EXE", text.c_str());
    ASSERT_TRUE(ShellExecuteEx(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(finish(info.hProcess), 7u);
    auto values = report();
    EXPECT_EQ(values["argc"], "2");
    EXPECT_EQ(values["arg1"], platform::utf16_to_utf8(text));
    EXPECT_EQ(values["device"], device.root().string());
    // The module path keeps the case the device stores.
    EXPECT_EQ(values["module"], "\\Program Files\\Test\\Report.exe");
  }
}

TEST_F(Process, create_process_starts_a_plain_executable_file_and_reports_its_ids) {
  install("\\Windows\\plain.exe", false);
  PROCESS_INFORMATION info = {};
  // Forward slashes work as separators, and a null command line reaches the program as one empty
  // argument.
  ASSERT_TRUE(
      CreateProcessW(u"/Windows/plain.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  // The thread handle is signalled too once the program has ended.
  EXPECT_EQ(WaitForSingleObject(info.hThread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(finish(info.hProcess), 7u);
  CloseHandle(info.hThread);
  auto values = report();
  EXPECT_EQ(values["argc"], "2");
  EXPECT_EQ(values["arg1"], "");
  EXPECT_EQ(values["module"], "\\Windows\\plain.exe");
  // dwProcessId must equal the host pid the program reported about itself.
  EXPECT_EQ(values["pid"], std::to_string(info.dwProcessId));
}

TEST_F(Process, a_program_that_cannot_run_fails_with_file_not_found_and_starts_nothing) {
  // Six paths are tried: a missing file, a missing folder, a directory, a text file, a dangling
  // link, and a path that climbs out with ... Each must give ERROR_FILE_NOT_FOUND from both calls.
  install("\\Windows\\good.exe");
  fs::create_directories(device.host("\\Windows\\folder.exe"));
  std::ofstream(device.host("\\Windows\\text.exe")) << "not a program";
  fs::create_symlink(device.root() / "nowhere", device.host("\\Windows\\dangling.exe"));
  // The recorder lists every launch, so its empty list afterwards shows that no refused path got
  // as far as a launch.
  platform::testing::LaunchRecorder recorder(true);
  for (LPCWSTR file : {u"\\Windows\\missing.exe", u"\\Missing\\good.exe", u"\\Windows\\folder.exe",
                       u"\\Windows\\text.exe", u"\\Windows\\dangling.exe", u"\\Windows\\..\\..\\good.exe"}) {
    SHELLEXECUTEINFO info = open_info(file, u"alarms");
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ShellExecuteEx(&info)) << platform::utf16_to_utf8(file);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << platform::utf16_to_utf8(file);
    // On failure hProcess stays null.
    EXPECT_EQ(info.hProcess, nullptr);

    PROCESS_INFORMATION process = {};
    EXPECT_FALSE(CreateProcessW(file, u"alarms", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
  EXPECT_TRUE(recorder.launches().empty());
  EXPECT_FALSE(fs::exists(report_file()));
}

TEST_F(Process, a_program_link_starts_but_a_program_in_a_linked_folder_does_not) {
  // The program reached through the folder link \Linked is itself a link in a host folder outside
  // the device's own paths.
  fs::path outside = device.root() / "outside";
  fs::create_directories(outside);
  fs::create_symlink(report_program, outside / "good.exe");
  fs::create_directory_symlink(outside, device.host("\\Linked"));
  install("\\Windows\\good.exe");
  platform::testing::LaunchRecorder recorder(true);
  SHELLEXECUTEINFO linked = open_info(u"\\Linked\\good.exe", u"x");
  EXPECT_FALSE(ShellExecuteEx(&linked));
  // Going through a linked folder is refused with ERROR_ACCESS_DENIED and launches nothing. A link
  // used as the program file itself still starts.
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(recorder.launches().empty());
  SHELLEXECUTEINFO link = open_info(u"\\Windows\\good.exe", u"x");
  ASSERT_TRUE(ShellExecuteEx(&link));
  EXPECT_EQ(finish(link.hProcess), 7u);
}

TEST_F(Process, only_the_open_verb_is_served) {
  install("\\Windows\\good.exe");
  // A null verb and "open" in either case are all served as open.
  for (LPCWSTR verb : {static_cast<LPCWSTR>(nullptr), u"open", u"Open"}) {
    SHELLEXECUTEINFO info = open_info(u"\\Windows\\good.exe", u"x");
    info.lpVerb = verb;
    EXPECT_TRUE(ShellExecuteEx(&info));
    EXPECT_EQ(finish(info.hProcess), 7u);
  }
  SHELLEXECUTEINFO info = open_info(u"\\Windows\\good.exe", u"x");
  info.lpVerb = u"print";
  EXPECT_FALSE(ShellExecuteEx(&info));
  // Any other verb fails with ERROR_NOT_SUPPORTED.
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(Process, terminate_kills_a_running_child_with_the_given_exit_code) {
  install("\\Windows\\good.exe");
  // With "hang" the program keeps running, so the exit code reads STILL_ACTIVE and a 20 ms wait
  // times out.
  SHELLEXECUTEINFO info = open_info(u"\\Windows\\good.exe", u"hang");
  ASSERT_TRUE(ShellExecuteEx(&info));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);

  EXPECT_TRUE(TerminateProcess(info.hProcess, 9));
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 9u);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(TerminateProcess(info.hProcess, 1));  // it has ended
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(info.hProcess);
}

TEST_F(Process, children_are_reaped_whether_or_not_their_handle_is_kept) {
  install("\\Windows\\good.exe");
  SHELLEXECUTEINFO kept = open_info(u"\\Windows\\good.exe", u"kept");
  ASSERT_TRUE(ShellExecuteEx(&kept));
  ASSERT_EQ(WaitForSingleObject(kept.hProcess, 5000), WAIT_OBJECT_0);
  // The pid comes from the report, so waitpid is asked about the actual host child.
  pid_t pid = static_cast<pid_t>(std::stol(report()["pid"]));
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped
  CloseHandle(kept.hProcess);

  fs::remove(report_file());
  SHELLEXECUTEINFO dropped = open_info(u"\\Windows\\good.exe", u"dropped");
  // Without SEE_MASK_NOCLOSEPROCESS no handle comes back.
  dropped.fMask = 0;
  ASSERT_TRUE(ShellExecuteEx(&dropped));
  EXPECT_EQ(dropped.hProcess, nullptr);
  // No handle to wait on: watch the child's entry in /proc until it is gone.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // One 5 s deadline covers both loops: first the report appearing, which shows the child ran,
  // then its /proc entry vanishing, which happens only once it has been reaped.
  while (!fs::exists(report_file()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(fs::exists(report_file()));
  pid = static_cast<pid_t>(std::stol(report()["pid"]));
  fs::path entry = "/proc/" + std::to_string(pid);
  while (fs::exists(entry) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(fs::exists(entry)) << "child " << pid << " left behind";
}

TEST_F(Process, the_launch_recorder_records_starts_and_can_keep_them_from_running) {
  install("\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  {
    // With false, launches are recorded but not run: the exit code reads 0 and no report file
    // appears.
    platform::testing::LaunchRecorder recorder(false);
    SHELLEXECUTEINFO info = open_info(u"\\Program Files\\marn\\bellwick\\bellwick.exe", u"alarms");
    ASSERT_TRUE(ShellExecuteEx(&info));
    EXPECT_EQ(finish(info.hProcess), 0u);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", u"settings", nullptr, nullptr, FALSE,
                               0, nullptr, nullptr, nullptr, &process));
    EXPECT_EQ(finish(process.hProcess), 0u);
    CloseHandle(process.hThread);
    auto launches = recorder.launches();
    ASSERT_EQ(launches.size(), 2u);
    // The recorded program keeps the stored case even though it was asked for in lower case, and
    // the command line is recorded as given.
    EXPECT_EQ(launches[0].program, u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
    EXPECT_EQ(launches[0].command_line, u"alarms");
    EXPECT_EQ(launches[1].command_line, u"settings");
    EXPECT_FALSE(fs::exists(report_file()));
  }
  // With true, the launch is both recorded and run, so the exit code is 7 and the report shows the
  // argument.
  platform::testing::LaunchRecorder recorder(true);
  SHELLEXECUTEINFO info = open_info(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", u"alarms");
  ASSERT_TRUE(ShellExecuteEx(&info));
  EXPECT_EQ(finish(info.hProcess), 7u);
  EXPECT_EQ(recorder.launches().size(), 1u);
  EXPECT_EQ(report()["arg1"], "alarms");
}

TEST(ProcessDeathTest, ending_the_own_process_exits_with_the_code_and_runs_no_exit_handlers) {
  // The threadsafe style runs each death statement in a freshly started copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto exit_handler = [] { std::fputs("exit handler ran", stderr); };
  // The "^$" pattern requires empty stderr, so the registered exit handler must not run when
  // TerminateProcess ends the own process with code 3.
  EXPECT_EXIT(
      {
        std::atexit(exit_handler);
        TerminateProcess(GetCurrentProcess(), 3);
      },
      ::testing::ExitedWithCode(3), "^$");
  // ExitProcess must likewise end with its code, 4 here, without running atexit handlers.
  EXPECT_EXIT(
      {
        std::atexit(exit_handler);
        ExitProcess(4);
      },
      ::testing::ExitedWithCode(4), "^$");
}

}  // namespace
