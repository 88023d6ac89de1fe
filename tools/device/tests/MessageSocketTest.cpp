// A program's message socket takes whatever another process of the device sends it: a message
// whose parameters would be addresses in the program is refused with an error, a frame that
// breaks the format is hung up on, and the clock and the settings program live on and answer
// the next proper request.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/RemoteWire.h"
#include "platform/window/WindowTable.h"
#include "tools/device/tests/DevicePrograms.h"
#include "win32/win32.h"

namespace {

using platform::window::WindowRecord;
using namespace device_programs;
namespace wire = platform::window::remote::wire;

// A number that is no address the program has.
constexpr std::int64_t kWild = 0x10;

// One frame as a hostile process writes it, and what the program is to answer: the error of its
// refusal, or nothing, hanging up.
struct Frame {
  std::string name;
  wire::RequestHeader header;
  std::string bytes;   // what follows the header
  std::size_t cut_at;  // the frame is cut off after this many bytes (header included)
  std::optional<DWORD> error;
};

wire::RequestHeader message(wire::Kind kind, HWND window, UINT number, WPARAM wParam, std::int64_t lParam) {
  wire::RequestHeader header = wire::request(kind, window);
  header.message = number;
  header.wParam = wParam;
  header.lParam = lParam;
  return header;
}

std::vector<Frame> hostile_frames(HWND main, HWND bar) {
  const std::size_t whole = static_cast<std::size_t>(-1);
  wire::RequestHeader posted_copy = message(wire::kind_post, main, WM_COPYDATA, 0, 0);
  posted_copy.parameters = wire::parameters_copy_data;
  posted_copy.byte_count = 4;
  wire::RequestHeader copy_cut_short = message(wire::kind_send, main, WM_COPYDATA, 0, 0);
  copy_cut_short.parameters = wire::parameters_copy_data;
  copy_cut_short.byte_count = 1000;
  wire::RequestHeader oversize = copy_cut_short;
  oversize.byte_count = 0xFFFFFFFF;
  wire::RequestHeader numbers_with_bytes = message(wire::kind_post, main, WM_USER + 5, 0, 0);
  numbers_with_bytes.byte_count = 8;
  wire::RequestHeader unknown_kind = message(wire::kind_post, main, WM_NULL, 0, 0);
  unknown_kind.kind = 99;
  wire::RequestHeader wrong_magic = message(wire::kind_post, main, WM_NULL, 0, 0);
  wrong_magic.magic = 0x12345678;
  wire::RequestHeader bad_input = wire::request(wire::kind_input, main);
  bad_input.byte_count = sizeof(wire::WireInputEvent);
  const wire::WireInputEvent no_event{7, 0, 0, 0, 0};
  const std::string bad_event(reinterpret_cast<const char*>(&no_event), sizeof(no_event));
  return {
      {"WM_COPYDATA sent without its data", message(wire::kind_send, main, WM_COPYDATA, 0, kWild), "", whole,
       ERROR_INVALID_PARAMETER},
      {"WM_COPYDATA posted with its data", posted_copy, "abcd", whole, ERROR_MESSAGE_SYNC_ONLY},
      {"WM_SETTEXT posted with a number for its text", message(wire::kind_post, main, WM_SETTEXT, 0, kWild), "", whole,
       ERROR_INVALID_PARAMETER},
      {"WM_SETTEXT sent with a number for its text", message(wire::kind_send, main, WM_SETTEXT, 0, kWild), "", whole,
       ERROR_INVALID_PARAMETER},
      {"WM_GETTEXT sent with a number for its buffer", message(wire::kind_send, main, WM_GETTEXT, 260, kWild), "",
       whole, ERROR_INVALID_PARAMETER},
      {"WM_GETTEXT posted with a number for its buffer", message(wire::kind_post, main, WM_GETTEXT, 260, kWild), "",
       whole, ERROR_INVALID_PARAMETER},
      {"WM_TIMER posted with a number for its callback", message(wire::kind_post, main, WM_TIMER, 1, kWild), "", whole,
       ERROR_INVALID_PARAMETER},
      {"WM_SETTINGCHANGE naming its section by a number", message(wire::kind_post, main, WM_SETTINGCHANGE, 0, kWild),
       "", whole, ERROR_INVALID_PARAMETER},
      {"a system message of no known meaning", message(wire::kind_send, main, 0x0081, 0, kWild), "", whole,
       ERROR_INVALID_PARAMETER},
      {"the menu bar's TB_INSERTBUTTON with a number for its button",
       message(wire::kind_send, bar, TB_INSERTBUTTON, 0, kWild), "", whole, ERROR_INVALID_PARAMETER},
      {"a message for a window the program does not have",
       message(wire::kind_post, reinterpret_cast<HWND>(std::uintptr_t{0x7FFF0}), WM_CLOSE, 0, 0), "", whole,
       ERROR_INVALID_WINDOW_HANDLE},
      {"input with an event of no known kind", bad_input, bad_event, whole, ERROR_INVALID_PARAMETER},
      {"a header cut short", message(wire::kind_send, main, WM_COPYDATA, 0, kWild), "", 10, std::nullopt},
      {"data announced and cut short", copy_cut_short, std::string(10, 'x'), whole, std::nullopt},
      {"more data announced than any request may hold", oversize, "", whole, std::nullopt},
      {"numbers announced with data", numbers_with_bytes, "12345678", whole, std::nullopt},
      {"a request of no known kind", unknown_kind, "", whole, std::nullopt},
      {"a frame of another format", wrong_magic, "", whole, std::nullopt},
  };
}

// What the program answers a frame: the reply's error, or nullopt when it hung up without one.
std::optional<DWORD> answer_to(const WindowRecord& program, const Frame& frame) {
  int fd = wire::connect_to(program);
  if (fd < 0) {
    ADD_FAILURE() << "the program cannot be reached";
    return std::nullopt;
  }
  std::string bytes(reinterpret_cast<const char*>(&frame.header), sizeof(frame.header));
  bytes += frame.bytes;
  bytes.resize(std::min(bytes.size(), frame.cut_at));
  wire::write_all(fd, bytes.data(), bytes.size());
  ::shutdown(fd, SHUT_WR);
  wire::set_timeouts(fd, 10, 10);
  wire::Reply reply{};
  const bool replied = wire::read_all(fd, &reply, sizeof(reply));
  ::close(fd);
  if (!replied) return std::nullopt;
  EXPECT_EQ(reply.magic, wire::reply_magic);
  return reply.error;
}

// The program lives and answers proper requests: its screen, and two sends in a row, the second
// served only after what was posted before the first was handled.
bool answers_properly(pid_t pid, const WindowRecord& main) {
  if (!platform::testing::process_alive(pid)) return false;
  if (!platform::window::remote::fetch_program_screen(main)) return false;
  for (int round = 0; round < 2; ++round) {
    SetLastError(ERROR_INVALID_HANDLE);
    SendMessageW(main.handle, WM_NULL, 0, 0);
    if (GetLastError() != ERROR_SUCCESS) return false;
  }
  return platform::testing::process_alive(pid);
}

class MessageSocketTest : public ::testing::Test {
 protected:
  ~MessageSocketTest() override {
    for (pid_t pid : started_)
      if (pid > 0 && platform::testing::process_alive(pid)) kill(pid, SIGKILL);
  }

  // Starts the program and returns its process, once its window of the class is in the table.
  pid_t start(const char* program, const char16_t* window_class) {
    const pid_t pid = start_program({"start", program}, started_);
    if (pid == 0) return 0;
    EXPECT_TRUE(platform::testing::wait_until([&] { return window_of(pid, window_class).has_value(); }))
        << "no window of the program";
    return pid;
  }

  static std::optional<WindowRecord> window_of(pid_t pid, const char16_t* window_class) {
    for (const WindowRecord& window : platform::window::table::list())
      if (window.process.pid == pid && window.class_name == window_class) return window;
    return std::nullopt;
  }

  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "null"};
  platform::testing::TempDevice device_{"pocketpc-240x320"};
  std::vector<pid_t> started_;
};

TEST_F(MessageSocketTest, the_clock_and_the_settings_refuse_hostile_frames_and_answer_proper_requests_after) {
  ASSERT_TRUE(tool({"install"}));
  struct Program {
    const char* path;
    const char16_t* window_class;
  };
  for (const Program& program : {Program{kClockProgram, kClockClass}, Program{kSettingsProgram, kSettingsClass}}) {
    SCOPED_TRACE(program.path);
    const pid_t pid = start(program.path, program.window_class);
    ASSERT_GT(pid, 0);
    const std::optional<WindowRecord> main = window_of(pid, program.window_class);
    ASSERT_TRUE(main);
    const std::optional<WindowRecord> bar = window_of(pid, u"menu_worker");
    for (const Frame& frame : hostile_frames(main->handle, bar ? bar->handle : main->handle)) {
      SCOPED_TRACE(frame.name);
      EXPECT_EQ(answer_to(*main, frame), frame.error);
      ASSERT_TRUE(answers_properly(pid, *main)) << "the program did not live through it";
    }
    // A proper hand-over still reaches it.
    const std::u16string line = u"%CommandLineEmpty%";
    COPYDATASTRUCT copy{111, static_cast<DWORD>(line.size() * 2), const_cast<char16_t*>(line.data())};
    SetLastError(ERROR_INVALID_HANDLE);
    SendMessageW(main->handle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(answers_properly(pid, *main));
    kill(pid, SIGKILL);
  }
}

}  // namespace
