/*
 * Tests OpenProcess against processes on the device. A window program started as a plain host
 * child is found with FindWindowW, and its id comes from GetWindowThreadProcessId. Its opened
 * handle can be waited on and queried, but it cannot be used to terminate the program. After the
 * program ends, the handle reads a fixed exit code rather than the real one. Other tests cover
 * timed waits, refused ids, and a child started through CreateProcessW whose opened handle keeps
 * terminate rights and the real exit code. The last test opens the current process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"
#include "win32/shell.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::test_program;

constexpr DWORD ended_elsewhere = 0xFFFFFFFF;  // the exit code only a parent learns

class OpenProcessTest : public ::testing::Test {
 protected:
  // A program of the device that this test did not start through the platform: it shows a
  // window of `class_name` and runs until that window is closed.
  HWND start_window_program(ChildProcess& program, const char16_t* class_name) {
    // The child's "ready" line is awaited before searching, so FindWindowW does not race the
    // window's creation. The result is null if no window of that class exists.
    EXPECT_EQ(program.read_line(), "ready");
    return FindWindowW(class_name, nullptr);
  }

  std::vector<std::string> window_program(const std::string& class_name) const {
    // The receiver gets its window class name and a file under the device root on its command
    // line.
    return {test_program("win_receiver"), class_name, (device.root() / "received.txt").string(), "get"};
  }

  platform::testing::TempDevice device;
};

TEST_F(OpenProcessTest, a_process_with_a_window_is_opened_by_its_id_and_signalled_when_it_ends) {
  ChildProcess program(window_program("OpenProcessTarget"));
  HWND window = start_window_program(program, u"OpenProcessTarget");
  ASSERT_NE(window, nullptr);
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  // The window's owning process id must equal the child's host pid, so device process ids are host
  // pids.
  ASSERT_EQ(id, static_cast<DWORD>(program.pid()));

  HANDLE process = OpenProcess(0, FALSE, id);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_FALSE(TerminateProcess(process, 1));  // only its parent may end it
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // Posting WM_CLOSE makes the program end by itself, with no terminate call involved.
  ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  // This process did not start the program through the platform, so it reads ended_elsewhere. The
  // ChildProcess wrapper, as the real parent, still sees exit code 0.
  EXPECT_EQ(code, ended_elsewhere);
  EXPECT_TRUE(CloseHandle(process));
  // Closing the same handle a second time fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(process));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(program.exit_code(), 0);
}

TEST_F(OpenProcessTest, a_timed_wait_on_a_process_that_goes_on_returns_after_its_time) {
  ChildProcess program(window_program("OpenProcessStays"));
  ASSERT_NE(start_window_program(program, u"OpenProcessStays"), nullptr);
  HANDLE process = OpenProcess(0, FALSE, static_cast<DWORD>(program.pid()));
  ASSERT_NE(process, nullptr);
  // The timed wait must last at least its 150 ms and must return well before 5 s.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(process, 150), WAIT_TIMEOUT);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(5));
  // A second handle on the same process is independent of the first.
  HANDLE again = OpenProcess(0, FALSE, static_cast<DWORD>(program.pid()));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(CloseHandle(process));
  program.kill();
  // The first handle is already closed, yet killing the program must still signal the second
  // handle.
  EXPECT_EQ(WaitForSingleObject(again, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(again));
}

TEST_F(OpenProcessTest, ids_that_are_no_live_process_of_the_device_are_refused) {
  // "/bin/true" has already exited, so its pid is not a live process. "/bin/sleep" is alive but
  // has no window on the device.
  ChildProcess ended({"/bin/true"});
  ASSERT_TRUE(ended.wait_exit());
  ChildProcess outside({"/bin/sleep", "30"});  // runs, but has no window on the device
  ASSERT_TRUE(outside.started());
  struct Case {
    const char* what;
    DWORD id;
  };
  // All four ids, from 0 up to 0x7FFFFFFF, must fail with ERROR_INVALID_PARAMETER.
  const Case cases[] = {
      {"zero", 0},
      {"no process", static_cast<DWORD>(ended.pid())},
      {"a host process off the device", static_cast<DWORD>(outside.pid())},
      {"beyond every id", 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(OpenProcess(0, FALSE, c.id), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(OpenProcessTest, a_child_opened_by_its_id_is_the_same_process_with_its_exit_code) {
  fs::path file = device.host("\\Program Files\\Test\\Report.exe");
  fs::create_directories(file.parent_path());
  fs::create_symlink(test_program("proc_report"), file);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(u"\\Program Files\\Test\\Report.exe", u"hang", nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, nullptr, &started));
  // The handle opened by id outlives the two handles from CreateProcessW, which are closed right
  // away.
  HANDLE opened = OpenProcess(0, FALSE, started.dwProcessId);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(CloseHandle(started.hProcess));
  EXPECT_TRUE(CloseHandle(started.hThread));
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);
  // Unlike the unrelated window program, a child of this process can be terminated through an
  // opened handle, and its exit code 9 reads back unchanged.
  EXPECT_TRUE(TerminateProcess(opened, 9));
  EXPECT_EQ(WaitForSingleObject(opened, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(opened, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_TRUE(CloseHandle(opened));
}

TEST_F(OpenProcessTest, this_process_can_be_opened_and_is_still_running) {
  HANDLE self = OpenProcess(0, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(self));
}

}  // namespace
