/*
 * Checks that waiting message loops block instead of spinning: an idle GetMessageW loop with a
 * long timer, a loop woken by device clock changes, and a thread blocked in a SendMessageW to
 * another process. Idleness is measured by the watched thread's voluntary context switches, with
 * start_up_switches as the allowance over idle_span. IdleLoop runs the loop on its own thread and
 * hands out the thread id through a promise only after its timer is set. woke polls the switch
 * count until it changes and then checks that the thread has gone back to sleep.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/kernel/Clock.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/window/tests/WindowTestSupport.h"

namespace {

using namespace std::chrono_literals;
using window_test::asleep;
using window_test::voluntary_switches;

// How long an idle thread is watched, and the switches allowed meanwhile: blocking once to
// start waiting, and a spare.
constexpr auto idle_span = 3s;
// At most three voluntary switches are allowed during the idle span.
constexpr long start_up_switches = 3;

// 86,400 seconds at ten million ticks per second, so adding it moves the clock a whole day.
constexpr std::uint64_t ticks_per_day = 864'000'000'000;

// A thread with a one-hour timer in a GetMessageW loop, until WM_QUIT.
class IdleLoop final {
 public:
  // Blocks on the future, so thread_id_ is set and the timer exists before the caller can use the
  // loop. thread_ is declared last, so started_ and messages_ are built before run() starts on the
  // new thread.
  IdleLoop() : thread_([this] { run(); }) { thread_id_ = started_.get_future().get(); }
  ~IdleLoop() {
    // WM_QUIT makes GetMessageW return 0, which ends run() so that join returns.
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  IdleLoop(const IdleLoop&) = delete;
  IdleLoop& operator=(const IdleLoop&) = delete;

  DWORD thread_id() const { return thread_id_; }
  int messages() const { return messages_.load(); }

 private:
  void run() {
    // A thread timer with no window and a period of 3,600,000 ms (one hour) never fires during a
    // test, so the loop has nothing to do and must sleep.
    SetTimer(nullptr, 0, 3'600'000, nullptr);
    started_.set_value(GetCurrentThreadId());
    // messages_ counts every retrieved message other than WM_QUIT, which ends the loop with 0; a
    // -1 from GetMessageW also ends it.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) ++messages_;
  }

  std::promise<DWORD> started_;
  std::atomic<int> messages_{0};
  DWORD thread_id_ = 0;
  std::thread thread_;
};

// Waits (a few seconds at most) until the thread has blocked again after `before`.
bool woke(DWORD thread_id, long before) {
  // Gives up after 5 seconds if the thread never switches.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (voluntary_switches(thread_id) == before) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  // The changed count shows the thread woke; asleep then confirms it is waiting again.
  return asleep(thread_id);
}

// EnumWindows callback: lParam points to the pair of the class name sought and the handle found.
// Returning FALSE stops the walk at the first window of that class; class names are read into 64
// characters.
BOOL find_class(HWND window, LPARAM lParam) {
  auto* found = reinterpret_cast<std::pair<std::u16string, HWND>*>(lParam);
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  if (found->first != name) return TRUE;
  found->second = window;
  return FALSE;
}

class IdleWaitTest : public window_test::WindowFixture {};

TEST_F(IdleWaitTest, an_idle_loop_with_a_one_hour_timer_sleeps_until_something_happens) {
  IdleLoop loop;
  ASSERT_TRUE(asleep(loop.thread_id()));
  long before = voluntary_switches(loop.thread_id());
  std::this_thread::sleep_for(idle_span);
  // Over the 3-second idle span the thread may switch only for the start-up allowance.
  EXPECT_LE(voluntary_switches(loop.thread_id()) - before, start_up_switches);

  PostThreadMessageW(loop.thread_id(), WM_USER, 0, 0);
  EXPECT_TRUE(woke(loop.thread_id(), before));
  // One posted message woke the loop and exactly one was counted, so the one-hour timer never
  // delivered anything.
  EXPECT_EQ(loop.messages(), 1);
}

TEST_F(IdleWaitTest, every_change_of_the_device_clock_wakes_a_waiting_loop) {
  // Three ways to change the device clock: moving local time a day ahead, writing to the device's
  // clock state file, and resetting the device offset.
  const std::function<bool()> changes[] = {
      [] { return platform::clock::set_local_now(platform::clock::local_now() + ticks_per_day); },
      [this] { return static_cast<bool>(std::ofstream(device_.state() / "clock") << "-60000\n"); },
      [] { return platform::clock::reset_device_offset(); },
  };
  IdleLoop loop;
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    // Checked before each change, so the following wake can be put down to that change alone.
    ASSERT_TRUE(asleep(loop.thread_id()));
    long before = voluntary_switches(loop.thread_id());
    ASSERT_TRUE(changes[i]());
    EXPECT_TRUE(woke(loop.thread_id(), before));
  }
  // Clock changes wake the loop without handing it any message.
  EXPECT_EQ(loop.messages(), 0);
}

TEST_F(IdleWaitTest, a_waiting_loop_follows_the_clock_of_the_device_it_was_moved_to) {
  IdleLoop loop;
  ASSERT_TRUE(asleep(loop.thread_id()));
  // A second device made while the loop is already blocked.
  platform::testing::TempDevice other;
  // The loop looks at the device again when it wakes for anything.
  long before = voluntary_switches(loop.thread_id());
  PostThreadMessageW(loop.thread_id(), WM_USER, 0, 0);
  ASSERT_TRUE(woke(loop.thread_id(), before));

  before = voluntary_switches(loop.thread_id());
  ASSERT_TRUE(platform::clock::set_local_now(platform::clock::local_now() + ticks_per_day));
  // The clock change landed in the new device's state, and the loop must still wake for it.
  EXPECT_TRUE(std::filesystem::exists(other.state() / "clock"));
  EXPECT_TRUE(woke(loop.thread_id(), before));
}

TEST_F(IdleWaitTest, a_sender_waiting_for_another_process_sleeps_until_the_answer) {
  platform::testing::ChildProcess receiver({platform::testing::test_program("win_receiver"), "IdleWaitReceiver",
                                            (device_.root() / "received.txt").string(), "get"});
  // Waits for the receiver's "ready" line before looking for its window.
  ASSERT_EQ(receiver.read_line(), "ready");
  std::pair<std::u16string, HWND> found{u"IdleWaitReceiver", nullptr};
  EnumWindows(find_class, reinterpret_cast<LPARAM>(&found));
  ASSERT_NE(found.second, nullptr);

  // RUSAGE_THREAD counts the calling thread's voluntary switches around the one SendMessageW.
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  COPYDATASTRUCT slow_answer{333, 0, nullptr};
  // wParam carries idle_span in milliseconds, 3000.
  LRESULT answer = SendMessageW(found.second, WM_COPYDATA, std::chrono::milliseconds(idle_span).count(),
                                reinterpret_cast<LPARAM>(&slow_answer));
  getrusage(RUSAGE_THREAD, &after);
  EXPECT_EQ(answer, 1);
  // The sender was blocked for the whole answer, yet switched no more than the allowance, so it
  // slept instead of polling.
  EXPECT_LE(after.ru_nvcsw - before.ru_nvcsw, start_up_switches);

  // WM_CLOSE ends the receiver, and wait_exit confirms it exited.
  PostMessageW(found.second, WM_CLOSE, 0, 0);
  EXPECT_TRUE(receiver.wait_exit());
}

}  // namespace
