/*
 * Checks message queue behaviour: SendMessageW ordering and cross-thread serving, GetMessageW
 * filters, WM_QUIT, PeekMessageW, thread queues, delivery errors, and procedures that destroy or
 * replace themselves during dispatch. The fixture's windows are watched through the Recorder; the
 * expectations show their procedure answers twice the message's offset above WM_USER, so WM_USER +
 * 3 gives 6 and WM_USER + 7 gives 14. pump_all drains the queue, dispatching each message and
 * returning their ids in order. Waits that could hang are wrapped in within_seconds, so a deadlock
 * fails the test instead of stalling it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/window/tests/WindowTestSupport.h"

namespace {

using window_test::Recorder;
using window_test::within_seconds;

class MessageQueueTest : public window_test::WindowFixture {};

// With nullptr every message is taken; it stops as soon as PeekMessageW finds nothing.
std::vector<UINT> pump_all(HWND window = nullptr) {
  std::vector<UINT> seen;
  MSG message;
  while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
    seen.push_back(message.message);
    DispatchMessageW(&message);
  }
  return seen;
}

TEST_F(MessageQueueTest, same_thread_send_is_a_direct_call_and_posts_keep_their_order) {
  HWND target = window();
  ASSERT_TRUE(PostMessageW(target, WM_USER + 1, 10, 0));
  ASSERT_TRUE(PostMessageW(target, WM_USER + 2, 20, 0));
  // A send on the window's own thread runs at once, ahead of both queued posts.
  EXPECT_EQ(SendMessageW(target, WM_USER + 3, 30, 0), 6);
  // Only the sent message has reached the procedure; the posts are still waiting.
  EXPECT_EQ(Recorder::get().messages(target), (std::vector<UINT>{WM_USER + 3}));

  EXPECT_EQ(pump_all(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(Recorder::get().messages(target), (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessageQueueTest, a_message_sent_from_another_thread_is_served_inside_a_filtered_get_message) {
  HWND target = window();
  DWORD main_thread = GetCurrentThreadId();
  // The sender posts first, then sends, then posts back the answer it got.
  std::thread sender([&] {
    PostMessageW(target, WM_USER + 1, 0, 0);
    LRESULT answer = SendMessageW(target, WM_USER + 7, 0, 0);
    // The answer comes back as the posted message that ends the receiver's wait.
    PostMessageW(target, WM_USER + 9, static_cast<WPARAM>(answer), 0);
  });
  MSG message;
  // The filter admits only WM_USER + 9, yet the cross-thread send must be served while GetMessageW
  // waits, or the answer would never be posted.
  BOOL got = within_seconds(5, [&] { return GetMessageW(&message, target, WM_USER + 9, WM_USER + 9); });
  sender.join();
  ASSERT_EQ(got, TRUE);
  // The sent WM_USER + 7 was answered with 14.
  EXPECT_EQ(message.wParam, 14u);

  // The sent message ran on the window's thread; the earlier post waits, untouched by the filter.
  std::vector<window_test::Call> calls = Recorder::get().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, WM_USER + 7);
  EXPECT_EQ(calls[0].thread, main_thread);
  EXPECT_EQ(pump_all(), (std::vector<UINT>{WM_USER + 1}));
}

// Set before the echo window exists, so the echo procedure always has a target.
HWND echo_target = nullptr;  // the window the echo procedure sends back to

LRESULT echo_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_USER + 2 sent back to the main window answers 4, so this returns 104.
  if (message == WM_USER + 50) return SendMessageW(echo_target, WM_USER + 2, 0, 0) + 100;
  // Ends the other thread's GetMessageW loop.
  if (message == WM_USER + 51) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(MessageQueueTest, sends_crossing_between_two_threads_do_not_deadlock) {
  window_test::register_class(u"WindowTestEcho", echo_procedure);
  echo_target = window();
  // The echo window is made on the other thread, so sends to it cross threads; the promise hands
  // its handle back.
  std::promise<HWND> made;
  std::thread other([&] {
    HWND echo = window_test::make_window(u"WindowTestEcho");
    made.set_value(echo);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(echo);
  });
  HWND echo = made.get_future().get();
  // The echo procedure sends back to this thread while this thread waits for its answer.
  EXPECT_EQ(within_seconds(5, [&] { return SendMessageW(echo, WM_USER + 50, 0, 0); }), 104);
  // Quits the other thread's loop so join can return.
  SendMessageW(echo, WM_USER + 51, 0, 0);
  other.join();
}

struct FilterCase {
  const char* name;
  int window;  // 0 none, 1 first, 2 second, -1 thread messages only
  UINT first;
  UINT last;
  UINT expected;
};

TEST_F(MessageQueueTest, get_message_takes_the_first_message_that_passes_its_window_and_range) {
  const FilterCase cases[] = {
      {"everything", 0, 0, 0, WM_USER + 1},
      {"one window", 2, 0, 0, WM_USER + 2},
      {"one message", 0, WM_USER + 3, WM_USER + 3, WM_USER + 3},
      {"a range", 0, WM_USER + 2, WM_USER + 9, WM_USER + 2},
      {"window and range", 1, WM_USER + 3, WM_USER + 9, WM_USER + 4},
      {"thread messages only", -1, 0, 0, WM_USER + 3},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New windows each case, and drain_queue at the end removes what the case left.
    HWND first = window();
    HWND second = window();
    PostMessageW(first, WM_USER + 1, 0, 0);
    PostMessageW(second, WM_USER + 2, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    PostMessageW(first, WM_USER + 4, 0, 0);
    // A handle of -1 selects only messages posted with no window.
    HWND filter = c.window == 1    ? first
                  : c.window == 2  ? second
                  : c.window == -1 ? reinterpret_cast<HWND>(-1)
                                   : nullptr;
    MSG message{};
    ASSERT_EQ(GetMessageW(&message, filter, c.first, c.last), TRUE);
    EXPECT_EQ(message.message, c.expected);
    window_test::drain_queue();
  }
}

TEST_F(MessageQueueTest, quit_passes_every_filter_and_makes_get_message_return_zero) {
  HWND target = window();
  PostMessageW(target, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  MSG message{};
  // The filter would exclude everything queued, but WM_QUIT passes any filter and makes
  // GetMessageW return FALSE, with the exit code 7 in wParam and no window.
  EXPECT_EQ(GetMessageW(&message, target, WM_USER + 20, WM_USER + 20), FALSE);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(message.hwnd, nullptr);
  // The quit request is taken once; the posted message is still there.
  EXPECT_EQ(pump_all(), (std::vector<UINT>{WM_USER + 1}));
}

TEST_F(MessageQueueTest, posted_messages_come_before_the_quit_request) {
  PostQuitMessage(0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 0, 0);
  // The quit request was made first yet comes out after the posted message; pump_all sees it
  // because PeekMessageW returns WM_QUIT like any other message.
  EXPECT_EQ(pump_all(), (std::vector<UINT>{WM_USER + 1, WM_QUIT}));
}

TEST_F(MessageQueueTest, peek_without_remove_leaves_the_message_for_the_next_peek) {
  HWND target = window();
  PostMessageW(target, WM_USER + 1, 5, 6);
  MSG message{};
  // Peeking without removing twice sees the same message; only PM_REMOVE takes it.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, target);
  EXPECT_EQ(message.message, WM_USER + 1);
  EXPECT_EQ(message.wParam, 5u);
  EXPECT_EQ(message.lParam, 6);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  // Peeking never dispatches, so the procedure saw nothing.
  EXPECT_TRUE(Recorder::get().calls().empty());
}

TEST_F(MessageQueueTest, a_thread_without_windows_gets_thread_messages_once_its_queue_exists) {
  std::promise<DWORD> started;
  std::thread worker([&] {
    MSG message;
    // The queue exists before the id is published, so the posts below cannot arrive before it.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    // The worker records each message with a null window; WM_QUIT ends its loop unrecorded.
    started.set_value(GetCurrentThreadId());
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Recorder::get().add({message.hwnd, message.message, 0, 0, 0});
  });
  DWORD id = started.get_future().get();
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER, 1, 2));
  EXPECT_TRUE(PostThreadMessageW(id, WM_QUIT, 0, 0));
  within_seconds(5, [&] { worker.join(); });
  // messages(nullptr) collects the worker's records, which carry no window.
  EXPECT_EQ(Recorder::get().messages(nullptr), (std::vector<UINT>{WM_USER}));

  // The ended thread's queue is gone.
  SetLastError(0);
  // Once the thread has ended its id no longer takes posts.
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(MessageQueueTest, a_thread_made_by_create_thread_has_its_queue_before_its_creator_gets_its_id) {
  std::atomic<bool> go{false};
  DWORD id = 0;
  // The new thread spins until go is set without touching any message call, so the posts below
  // succeed only if CreateThread gave it a queue already. Its exit code is the last message it got
  // before WM_QUIT.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID flag) -> DWORD {
        // Touches no message call until the creator has posted.
        while (!static_cast<std::atomic<bool>*>(flag)->load()) std::this_thread::yield();
        MSG message;
        DWORD received = 0;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) received = message.message;
        return received;
      },
      &go, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 7, 0, 0));
  EXPECT_TRUE(PostThreadMessageW(id, WM_QUIT, 0, 0));
  go = true;
  // Waits up to 5 seconds for the thread to end.
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD received = 0;
  GetExitCodeThread(thread, &received);
  EXPECT_EQ(received, static_cast<DWORD>(WM_USER + 7));
  CloseHandle(thread);
}

TEST_F(MessageQueueTest, messages_that_cannot_be_delivered_fail_with_an_error) {
  HWND target = window();
  HWND nowhere = reinterpret_cast<HWND>(0x7000);
  COPYDATASTRUCT data{1, 0, nullptr};
  struct Case {
    const char* name;
    std::function<LRESULT()> call;
    DWORD error;
  };
  // WM_COPYDATA can only be sent, never posted; HWND_BROADCAST is refused for SendMessageW; 0x7000
  // and 0x7FFFFFFF name no window and no thread, as the expected errors show.
  const Case cases[] = {
      {"WM_COPYDATA posted", [&] { return PostMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)); },
       ERROR_MESSAGE_SYNC_ONLY},
      {"WM_COPYDATA posted to a thread",
       [&] { return PostThreadMessageW(GetCurrentThreadId(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)); },
       ERROR_MESSAGE_SYNC_ONLY},
      {"post to no window", [&] { return PostMessageW(nowhere, WM_USER, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
      {"send to no window", [&] { return SendMessageW(nowhere, WM_USER + 1, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
      {"send to every window", [&] { return SendMessageW(HWND_BROADCAST, WM_USER + 1, 0, 0); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"post to an unknown thread", [&] { return PostThreadMessageW(0x7FFFFFFF, WM_USER, 0, 0); },
       ERROR_INVALID_THREAD_ID},
      {"get for no window",
       [&] {
         MSG m;
         // GetMessageW fails with -1, mapped to 0 so it goes through the same check as the other
         // calls.
         return GetMessageW(&m, nowhere, 0, 0) == -1 ? 0 : 1;
       },
       ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so the error read afterwards comes from this case's call.
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // No failed call reached a window procedure.
  EXPECT_TRUE(Recorder::get().calls().empty());
}

LRESULT self_destroying_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message is recorded, including WM_DESTROY sent from within DestroyWindow.
  Recorder::get().add({window, message, wParam, lParam, 0});
  if (message == WM_USER + 1) {
    DestroyWindow(window);
    // The window is gone but this call goes on: nothing it touches may crash.
    WCHAR text[16];
    // Records IsWindow's answer in the message field and GetWindowTextW's result in lParam, both
    // taken after the window is gone.
    Recorder::get().add({window, static_cast<UINT>(IsWindow(window)), 0, GetWindowTextW(window, text, 16), 0});
    return 42;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(MessageQueueTest, a_procedure_that_destroys_its_window_during_dispatch_is_safe) {
  window_test::register_class(u"WindowTestSelfDestroying", self_destroying_procedure);
  HWND target = window(WS_POPUP, nullptr, u"test", u"WindowTestSelfDestroying");
  PostMessageW(target, WM_USER + 1, 0, 0);
  PostMessageW(target, WM_USER + 2, 0, 0);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  // The dispatch that destroyed the window still returns the procedure's 42.
  EXPECT_EQ(DispatchMessageW(&message), 42);
  // Still queued for the destroyed window: dispatching it reaches nothing.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  // The second posted message was left for the destroyed window; dispatching it returns 0.
  EXPECT_EQ(DispatchMessageW(&message), 0);
  // WM_USER + 1, then WM_DESTROY from DestroyWindow, then FALSE from IsWindow; WM_USER + 2 reached
  // no procedure.
  EXPECT_EQ(Recorder::get().messages(target), (std::vector<UINT>{WM_USER + 1, WM_DESTROY, FALSE}));
  EXPECT_FALSE(IsWindow(target));
  SetLastError(0);
  // Sending to the destroyed handle fails with an invalid-handle error.
  EXPECT_EQ(SendMessageW(target, WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The procedure SetWindowLongW replaced, kept so second_procedure can pass messages on.
WNDPROC replaced_procedure = nullptr;

LRESULT second_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder::get().add({window, message, 2, 0, 0});
  // Adds 1000 to the old procedure's answer, so 5 becomes 1005.
  return CallWindowProcW(replaced_procedure, window, message, wParam, lParam) + 1000;
}

LRESULT replacing_procedure(HWND window, UINT message, WPARAM wParam, LPARAM) {
  Recorder::get().add({window, message, 1, 0, 0});
  // Swaps the procedure only for WM_USER + 1 with wParam 1, and answers 5 either way.
  if (message == WM_USER + 1 && wParam == 1) {
    replaced_procedure =
        reinterpret_cast<WNDPROC>(SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(second_procedure)));
  }
  return 5;
}

TEST_F(MessageQueueTest, a_procedure_replaced_during_dispatch_finishes_and_the_next_message_goes_to_the_new_one) {
  window_test::register_class(u"WindowTestReplacing", replacing_procedure);
  HWND target = window(WS_POPUP, nullptr, u"test", u"WindowTestReplacing");
  // The send that swaps the procedures still finishes in the old one and returns its 5.
  EXPECT_EQ(SendMessageW(target, WM_USER + 1, 1, 0), 5);
  // SetWindowLongW returned the class's own procedure.
  EXPECT_EQ(replaced_procedure, replacing_procedure);
  EXPECT_EQ(GetWindowLongW(target, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(second_procedure));
  EXPECT_EQ(SendMessageW(target, WM_USER + 1, 0, 0), 1005);
  std::vector<window_test::Call> calls = Recorder::get().calls();
  ASSERT_EQ(calls.size(), 3u);
  // The recorded wParam tags which procedure saw each call: 1 for the old, 2 for the new.
  EXPECT_EQ(calls[0].wParam, 1u);  // the first procedure
  EXPECT_EQ(calls[1].wParam, 2u);  // the new one, which passes on
  EXPECT_EQ(calls[2].wParam, 1u);  // to the old one
}

TEST_F(MessageQueueTest, a_send_to_a_window_whose_thread_ended_fails_instead_of_waiting) {
  HWND orphan = nullptr;
  // The window's thread has already ended when the send is made.
  std::thread([&] { orphan = window_test::make_window(); }).join();
  ASSERT_NE(orphan, nullptr);
  SetLastError(0);
  // Returns 0 at once instead of waiting for a thread that will never answer.
  EXPECT_EQ(within_seconds(5, [&] { return SendMessageW(orphan, WM_USER + 1, 0, 0); }), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(IsWindow(orphan));
}

TEST_F(MessageQueueTest, a_send_waiting_for_a_thread_fails_when_that_thread_ends) {
  std::promise<HWND> made;
  std::promise<void> release;
  std::thread owner([&] {
    made.set_value(window_test::make_window());
    // Holds the thread alive without ever serving its queue, so the send below can only end when
    // the thread does.
    release.get_future().wait();  // never serves its queue
  });
  HWND target = made.get_future().get();
  auto answer = std::async(std::launch::async, [&] {
    SetLastError(0);
    LRESULT result = SendMessageW(target, WM_USER + 1, 0, 0);
    return std::make_pair(result, GetLastError());
  });
  release.set_value();
  owner.join();
  // The blocked send must end with a failure once the owner thread ends, within 5 seconds.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto [result, error] = answer.get();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueueTest, many_threads_sending_to_one_window_are_all_served_once) {
  HWND target = window();
  // Four senders each send 200 messages and then post WM_USER + 99.
  constexpr int senders = 4;
  constexpr int per_sender = 200;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < per_sender; ++i)
        if (SendMessageW(target, WM_USER + 1, static_cast<WPARAM>(s * 1000 + i), 0) != 2) ++wrong;
      PostMessageW(target, WM_USER + 99, 0, 0);
    });
  }
  within_seconds(20, [&] {
    MSG message;
    // This thread serves the sends while it waits for the four WM_USER + 99 posts; GetMessageW's
    // return value is not checked.
    for (int done = 0; done < senders;) {
      GetMessageW(&message, target, WM_USER + 99, WM_USER + 99);
      ++done;
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  std::vector<window_test::Call> calls = Recorder::get().calls();
  // 800 calls: every send served exactly once, and the WM_USER + 99 posts were taken without being
  // dispatched.
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(senders * per_sender));
  std::vector<int> next(senders, 0);
  for (const window_test::Call& call : calls) {
    int sender = static_cast<int>(call.wParam / 1000);
    // Each sender's indexes must arrive as 0, 1, 2 and so on, so sends from one thread keep their
    // order.
    EXPECT_EQ(static_cast<int>(call.wParam % 1000), next[sender]++);  // each sender's order kept
  }
}

}  // namespace
