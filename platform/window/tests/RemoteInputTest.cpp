/*
 * Drives a separate painter program through send_input and checks, line by line from the program's
 * output, what its window received. start_painter launches the program, waits for its "ready" line
 * and looks up its window in the shared window table by title. The tests then check three things:
 * a batch with any malformed event is refused whole, a long batch arrives complete and in order,
 * and a window whose process has ended fails as an invalid handle.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/WindowTable.h"
#include "win32/win32.h"

namespace {

using platform::testing::ChildProcess;
using platform::window::WindowRecord;
using platform::window::input::Pen;
using platform::window::remote::InputEvent;
using platform::window::remote::send_input;

// character and key build the two event kinds the tests use most; key always marks the key as
// pressed.
InputEvent character(char16_t code) { return InputEvent{.kind = InputEvent::Kind::character, .character = code}; }
InputEvent key(UINT virtual_key) {
  return InputEvent{.kind = InputEvent::Kind::key, .virtual_key = virtual_key, .down = true};
}

class RemoteInputTest : public ::testing::Test {
 protected:
  // The painter (win_painter) started, and the entry of its window.
  WindowRecord start_painter() {
    // emplace starts the child process; the fixture holds it, so the process lives until the test
    // ends.
    painter_.emplace(std::vector<std::string>{platform::testing::test_program("win_painter"), "RemoteInputTest"});
    EXPECT_EQ(painter_->read_line(), "ready");
    for (const WindowRecord& window : platform::window::table::list())
      if (window.title == u"RemoteInputTest") return window;
    // On a miss the test is marked failed but goes on with an empty record, which later calls
    // receive as is.
    ADD_FAILURE() << "the painter's window is not in the table";
    return {};
  }

  platform::testing::TempDevice device_;
  std::optional<ChildProcess> painter_;
};

TEST_F(RemoteInputTest, a_request_with_a_malformed_event_queues_none_of_its_events) {
  WindowRecord painter = start_painter();
  // Each batch puts a well-formed event beside one out of range: virtual key 0 or 0x100, a pen
  // value the enum does not name, or a kind value outside the enum.
  const std::vector<InputEvent> malformed[] = {
      {key('A'), key(0)},
      {key('A'), key(0x100)},
      {character(u'a'), InputEvent{.kind = InputEvent::Kind::pen, .pen = static_cast<Pen>(3)}},
      {key('A'), InputEvent{.kind = static_cast<InputEvent::Kind>(7)}},
  };
  for (const std::vector<InputEvent>& events : malformed) {
    // Cleared first, so the check below sees the error set by this call and not by an earlier one.
    SetLastError(0);
    EXPECT_FALSE(send_input(painter, events));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The next thing the painter reports is what came after.
  ASSERT_TRUE(send_input(painter, {character(u'x'), InputEvent{.kind = InputEvent::Kind::pen, .point = {30, 40}}}));
  // 120 is the code of 'x', so nothing from the refused batches reached the painter before it; the
  // pen point sent as 30, 40 is reported in the painter's own terms.
  EXPECT_EQ(painter_->read_line(), "char 120");
  EXPECT_EQ(painter_->read_line(), "main down 10 10");
}

TEST_F(RemoteInputTest, a_long_batch_arrives_whole_and_in_order) {
  WindowRecord painter = start_painter();
  std::vector<InputEvent> events;
  for (int i = 0; i < 2500; ++i) events.push_back(character(static_cast<char16_t>(u'a' + i % 26)));
  // 2500 characters cycle through 'a' to 'z', so character i is reported as the decimal code of
  // 'a' + i % 26.
  ASSERT_TRUE(send_input(painter, events));
  for (int i = 0; i < 2500; ++i)
    ASSERT_EQ(painter_->read_line(), "char " + std::to_string('a' + i % 26)) << "character " << i;
}

TEST_F(RemoteInputTest, input_for_an_ended_process_fails_as_an_invalid_window) {
  WindowRecord painter = start_painter();
  painter_->kill();
  ASSERT_TRUE(painter_->wait_exit());
  SetLastError(0);
  EXPECT_FALSE(send_input(painter, {}));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
