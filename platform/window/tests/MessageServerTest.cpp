// A program's message server serves its clients side by side: clients that connect and say
// nothing, send their request a trickle at a time or never read their answers hold up no
// other's request, each is let go once it has held the server past its time, and of more
// clients than the server keeps the one held longest makes room.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/RemoteWire.h"
#include "platform/window/WindowTable.h"
#include "platform/window/tests/PainterPicture.h"
#include "win32/win32.h"

namespace {

using namespace std::chrono_literals;
using platform::testing::ChildProcess;
using platform::window::WindowRecord;
using platform::window::remote::InputEvent;
namespace wire = platform::window::remote::wire;

class MessageServerTest : public ::testing::Test {
 protected:
  ~MessageServerTest() override {
    for (int fd : connections_) ::close(fd);
  }

  // The painter (win_painter) started, and the entry of its window.
  WindowRecord start_painter() {
    painter_.emplace(std::vector<std::string>{platform::testing::test_program("win_painter"), "MessageServerTest"});
    EXPECT_EQ(painter_->read_line(), "ready");
    for (const WindowRecord& window : platform::window::table::list())
      if (window.title == u"MessageServerTest") return window;
    ADD_FAILURE() << "the painter's window is not in the table";
    return {};
  }

  // A connection to the program's socket, as any process of the device can make one.
  int connection(const WindowRecord& program) {
    int fd = wire::connect_to(program);
    EXPECT_GE(fd, 0);
    connections_.push_back(fd);
    return fd;
  }

  void screen_request(int fd, const WindowRecord& program) {
    const wire::RequestHeader header = wire::request(wire::kind_screen, program.handle);
    EXPECT_TRUE(wire::write_all(fd, &header, sizeof(header)));
  }

  // The painter answers a screen fetch with its picture and takes a key.
  void answers(const WindowRecord& program) {
    std::optional<platform::window::screen::ScreenImage> image = platform::window::remote::fetch_screen(program);
    ASSERT_TRUE(image) << "the screen was not served";
    ASSERT_EQ(image->width, 240);
    EXPECT_EQ(image->pixels[100 * 240 + 40], painter::pixel(40, 100));
    ASSERT_TRUE(platform::window::remote::send_input(
        program, {InputEvent{.kind = InputEvent::Kind::key, .virtual_key = 'A', .down = true}}))
        << "the key was not taken";
    EXPECT_EQ(painter_->read_line(), "key 65");
  }

  platform::testing::TempDevice device_;
  std::optional<ChildProcess> painter_;
  std::vector<int> connections_;
};

// The server let the connection go: it reached its end (what it had been sent aside).
bool let_go(int fd) {
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) return false;
    char bytes[4096];
    ssize_t got = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got <= 0) return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

TEST_F(MessageServerTest, clients_that_say_nothing_trickle_or_never_read_hold_up_no_screen_fetch_and_no_key) {
  const WindowRecord painter = start_painter();
  std::vector<int> silent;
  for (int i = 0; i < 10; ++i) silent.push_back(connection(painter));
  const int trickling = connection(painter);
  ASSERT_EQ(::send(trickling, "B", 1, MSG_NOSIGNAL), 1);
  for (int i = 0; i < 20; ++i) screen_request(connection(painter), painter);

  answers(painter);
  // Answered while the silent clients still held their connections: none of them was waited for.
  for (int fd : silent) EXPECT_FALSE(let_go(fd));
}

TEST_F(MessageServerTest, a_client_that_holds_its_request_past_its_time_is_let_go_however_it_trickles) {
  const WindowRecord painter = start_painter();
  // A hand-over announcing a megabyte, which comes a byte at a time.
  wire::RequestHeader header = wire::request(wire::kind_send, painter.handle);
  header.message = WM_COPYDATA;
  header.parameters = wire::parameters_copy_data;
  header.byte_count = 1u << 20;
  const int trickling = connection(painter);
  ASSERT_TRUE(wire::write_all(trickling, &header, sizeof(header)));
  EXPECT_TRUE(platform::testing::wait_until(
      [&] { return ::send(trickling, "x", 1, MSG_NOSIGNAL) != 1 || let_go(trickling); }, 30s, 100ms))
      << "the server still takes the trickle";
  answers(painter);
}

TEST_F(MessageServerTest, of_more_clients_than_the_server_keeps_the_one_held_longest_makes_room) {
  const WindowRecord painter = start_painter();
  std::vector<int> silent;
  for (int i = 0; i < 100; ++i) silent.push_back(connection(painter));
  answers(painter);
  EXPECT_TRUE(platform::testing::wait_until([&] { return let_go(silent.front()); }))
      << "the client held longest keeps its place";
  EXPECT_FALSE(let_go(silent.back())) << "the newest client was let go first";
}

}  // namespace
