/*
 * Tests CreateThread and the calls on thread handles. A handle becomes signalled when its body
 * returns and keeps the exit code. Ids are distinct and nonzero, bad arguments and suspended
 * creation are refused, priorities are range-checked, and unknown handles are rejected. Gate holds
 * a thread in wait_for_gate until the test sets its manual-reset event, and it records the id the
 * thread saw itself run under.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <limits>
#include <set>

#include "win32/kernel.h"

namespace {

struct Gate {
  // Manual reset, so once set it releases the thread whenever that thread waits.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD seen_id = 0;
  ~Gate() { CloseHandle(go); }
};

DWORD wait_for_gate(LPVOID parameter) {
  auto* gate = static_cast<Gate*>(parameter);
  gate->seen_id = GetCurrentThreadId();
  // 42 shows a release by the gate, and 1 a five-second timeout.
  return WaitForSingleObject(gate->go, 5000) == WAIT_OBJECT_0 ? 42 : 1;
}

DWORD return_at_once(LPVOID) { return 0; }

TEST(Thread, handle_is_signalled_when_the_body_returns_and_keeps_its_exit_code) {
  Gate gate;
  HANDLE thread = CreateThread(nullptr, 0, wait_for_gate, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  // Before the gate opens the thread is still running, which is reported as STILL_ACTIVE.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

  EventModify(gate.go, EVENT_SET);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, each_thread_runs_under_the_nonzero_id_its_creator_was_given) {
  Gate first, second;
  DWORD first_id = 0, second_id = 0;
  HANDLE a = CreateThread(nullptr, 0, wait_for_gate, &first, 0, &first_id);
  HANDLE b = CreateThread(nullptr, 0, wait_for_gate, &second, 0, &second_id);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EventModify(first.go, EVENT_SET);
  EventModify(second.go, EVENT_SET);
  ASSERT_EQ(WaitForSingleObject(a, 5000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(b, 5000), WAIT_OBJECT_0);

  // A set keeps duplicates once, so size 3 means the two new ids differ from each other and from
  // the test thread's id.
  std::set<DWORD> ids = {first_id, second_id, GetCurrentThreadId()};
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count(0), 0u);
  EXPECT_EQ(first.seen_id, first_id);
  EXPECT_EQ(second.seen_id, second_id);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Thread, creation_is_refused_without_a_routine_or_when_suspended) {
  struct Case {
    LPTHREAD_START_ROUTINE start;
    DWORD flags;
    DWORD error;
  };
  const Case cases[] = {
      {nullptr, 0, ERROR_INVALID_PARAMETER},
      {return_at_once, CREATE_SUSPENDED, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SetLastError(ERROR_SUCCESS);
    DWORD id = 12345;
    EXPECT_EQ(CreateThread(nullptr, 0, c.start, nullptr, c.flags, &id), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    // On failure the id output is left as it was.
    EXPECT_EQ(id, 12345u);
  }
}

TEST(Thread, closing_the_handle_of_a_running_thread_lets_it_finish) {
  // Static because the body is a captureless lambda used as a thread routine, so it can reach
  // these only this way.
  static Gate gate;
  static HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto body = [](LPVOID) -> DWORD {
    WaitForSingleObject(gate.go, 5000);
    EventModify(finished, EVENT_SET);
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, 0, body, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Closing the handle while the body waits must not stop it, and finished shows that it ran on.
  EXPECT_TRUE(CloseHandle(thread));
  EventModify(gate.go, EVENT_SET);
  EXPECT_EQ(WaitForSingleObject(finished, 5000), WAIT_OBJECT_0);
}

TEST(Thread, priorities_0_to_7_are_accepted_and_others_refused) {
  Gate gate;
  HANDLE thread = CreateThread(nullptr, 0, wait_for_gate, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  struct Case {
    int priority;
    bool accepted;
  };
  // The five named constants fall within 0 to 7. The values -1 and 8 just outside, and the int
  // extremes, are refused with ERROR_INVALID_PARAMETER.
  const Case cases[] = {{THREAD_PRIORITY_TIME_CRITICAL, true},
                        {THREAD_PRIORITY_HIGHEST, true},
                        {THREAD_PRIORITY_NORMAL, true},
                        {THREAD_PRIORITY_LOWEST, true},
                        {THREAD_PRIORITY_IDLE, true},
                        {-1, false},
                        {8, false},
                        {std::numeric_limits<int>::min(), false},
                        {std::numeric_limits<int>::max(), false}};
  for (const Case& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SetThreadPriority(thread, c.priority), c.accepted ? TRUE : FALSE) << c.priority;
    EXPECT_EQ(GetLastError(), c.accepted ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER) << c.priority;
  }
  EventModify(gate.go, EVENT_SET);
  WaitForSingleObject(thread, 5000);
  // A thread that has ended keeps its handle until it is closed.
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
  CloseHandle(thread);
}

TEST(Thread, unknown_handles_are_refused) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Once closed, a thread handle is unknown even though it was valid before.
  HANDLE closed = CreateThread(nullptr, 0, return_at_once, nullptr, 0, nullptr);
  ASSERT_NE(closed, nullptr);
  CloseHandle(closed);
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(0x7777), event, closed}) {
    DWORD code = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetExitCodeThread(bad, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetThreadPriority(bad, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  CloseHandle(event);
}

TEST(Thread, the_current_process_has_its_pseudo_handle_and_the_host_id) {
  // The process pseudo handle equals INVALID_HANDLE_VALUE, and the process id is the host pid.
  EXPECT_EQ(GetCurrentProcess(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

}  // namespace
