// Serves: GetMessageW, PeekMessageW, TranslateMessage, DispatchMessageW, PostMessageW
// (HWND_BROADCAST included), PostThreadMessageW, SendMessageW, PostQuitMessage, SetTimer,
// KillTimer. Retrieval order: messages sent from other threads and processes are served
// first, then posted messages, input (Input.cpp), the quit request, WM_PAINT for an invalid
// window (Painting.cpp), and last the timers, whose WM_TIMER is made only when nothing else
// waits. Timers follow GetTickCount, so a test's virtual clock drives them. A waiting
// GetMessageW sleeps until a message comes, the nearest timer it waits for is due, or the
// clock jumps (the device clock set, a test clock moved): an idle program costs no wake-ups.
// After a SendMessageW to another thread or process the last error tells only whether the
// message was delivered (ERROR_SUCCESS) or why not. TranslateMessage posts WM_CHAR for the
// keys that type (win32/window.h), Shift and Ctrl as the program's key state has them (Input.cpp).
// Not supported: WM_SYSCHAR and dead keys, and SendMessageW to HWND_BROADCAST.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/kernel/Clock.h"
#include "platform/window/Activation.h"
#include "platform/window/Input.h"
#include "platform/window/RemoteMessages.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/WindowTable.h"
#include "win32/kernel.h"

namespace platform::window {
namespace {

// Shorter timers would keep a loop from ever waiting; the device rounds them up alike.
constexpr UINT minimum_timer_elapse = 10;
constexpr UINT maximum_timer_elapse = 0x7FFFFFFF;

HWND const thread_messages_only = reinterpret_cast<HWND>(-1);

bool valid_filter(HWND window) {
  if (!window || window == thread_messages_only || WindowSystem::get().find_window(window)) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

// A jump of the clock may have made timers due (a test clock moved on) or changed what the code
// behind them reads: every waiting thread looks at its timers again.
void wake_every_queue() { WindowSystem::get().wake_all_queues(); }

// How long a wait may last until the timer deadline; 0 once it has come. Deadlines lie less
// than 2^31 ms ahead, so the signed difference survives the wrap of the tick count.
std::chrono::milliseconds until(DWORD deadline, DWORD now) {
  return std::chrono::milliseconds(std::max<std::int32_t>(static_cast<std::int32_t>(deadline - now), 0));
}

// Keys go to the window that has the focus when the program takes them, as on the device: a
// tap that moves the focus is handled before the key injected after it, and the key follows
// the focus there. Only within the thread, and not for a caller that asked for one window.
void follow_focus(const ThreadQueue& queue, const MessageFilter& filter, MSG& message) {
  const bool keyboard = message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                        message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP || message.message == WM_CHAR;
  if (!keyboard || filter.window) return;
  HWND focus = activation::key_window();
  if (focus && focus != message.hwnd && GetWindowThreadProcessId(focus, nullptr) == queue.thread_id())
    message.hwnd = focus;
}

bool take_one(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG& out) {
  for (;;) {
    serve_all_sent(queue);
    if (queue.take_posted(filter, remove, out)) return true;
    switch (queue.take_input(filter, remove, out, &input::screened_out)) {
      case ThreadQueue::Taken::message:
        follow_focus(queue, filter, out);
        if (remove) input::taken(out);
        return true;
      case ThreadQueue::Taken::consumed:
        // What the shell made of the key (a soft key's press) comes before the next input.
        continue;
      case ThreadQueue::Taken::nothing:
        break;
    }
    return queue.take_quit(remove, out) || take_paint(queue.thread_id(), filter, out) ||
           queue.take_due_timer(filter, remove, GetTickCount(), out);
  }
}

BOOL post_local(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (DWORD error = deliver_post(MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}})) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL post_to(const WindowRecord& target, UINT message, WPARAM wParam, LPARAM lParam) {
  if (target.process == this_process()) return post_local(target.handle, message, wParam, lParam);
  return remote::post(target, message, wParam, lParam) ? TRUE : FALSE;
}

// Sends to a window of another thread of this process and serves messages sent to the
// calling thread until the answer is there.
LRESULT send_to_thread(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
  struct Answer {
    std::atomic<bool> done{false};
    LRESULT result = 0;
    DWORD error = 0;
  };
  auto answer = std::make_shared<Answer>();
  std::shared_ptr<ThreadQueue> self = WindowSystem::get().current_queue();
  auto sent = std::make_shared<SentMessage>();
  sent->window = window->handle;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->complete = [answer, self](LRESULT result, DWORD error) {
    answer->result = result;
    answer->error = error;
    answer->done.store(true, std::memory_order_release);
    self->wake();
  };
  if (!window->queue->send(sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  for (;;) {
    std::uint64_t seen = self->changes();
    if (answer->done.load(std::memory_order_acquire)) break;
    serve_all_sent(*self);
    self->wait(seen, std::nullopt);
  }
  // The send's own outcome: whatever the messages served meanwhile left behind is not it.
  SetLastError(answer->error);
  return answer->result;
}

}  // namespace
}  // namespace platform::window

using namespace platform::window;

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  if (!message) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!valid_filter(window)) return -1;
  std::shared_ptr<ThreadQueue> queue = WindowSystem::get().current_queue();
  MessageFilter filter{window, filterMin, filterMax};
  for (;;) {
    std::uint64_t seen = queue->changes();
    if (take_one(*queue, filter, true, *message)) return message->message == WM_QUIT ? FALSE : TRUE;
    platform::clock::watch_jumps(wake_every_queue);
    std::optional<std::chrono::milliseconds> limit;
    if (std::optional<DWORD> deadline = queue->next_deadline(filter)) limit = until(*deadline, GetTickCount());
    queue->wait(seen, limit);
  }
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!message) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!valid_filter(window)) return FALSE;
  std::shared_ptr<ThreadQueue> queue = WindowSystem::get().current_queue();
  MessageFilter filter{window, filterMin, filterMax};
  return take_one(*queue, filter, (removeFlags & PM_REMOVE) != 0, *message) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message) {
  if (!message) return FALSE;
  if (message->message == WM_KEYUP || message->message == WM_SYSKEYDOWN || message->message == WM_SYSKEYUP) return TRUE;
  if (message->message != WM_KEYDOWN) return FALSE;
  WPARAM key = message->wParam;
  WPARAM character = 0;
  if (key >= 'A' && key <= 'Z' && input::key_state(VK_CONTROL))
    character = key - 'A' + 1;  // Ctrl+A .. Ctrl+Z type the control characters 1 .. 26
  else if (key >= 'A' && key <= 'Z')
    character = input::key_state(VK_SHIFT) ? key : key - 'A' + 'a';
  else if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_RETURN || key == VK_BACK || key == VK_TAB ||
           key == VK_ESCAPE)
    character = key;  // these keys type their own code
  if (character) PostMessageW(message->hwnd, WM_CHAR, character, message->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
  if (!message) return 0;
  WindowSystem& system = WindowSystem::get();
  if (message->message == WM_TIMER && message->lParam) {
    // Only the callback of a live timer of this thread is called, never an address that
    // came with a posted message.
    TIMERPROC callback = system.current_queue()->timer_callback(message->hwnd, message->wParam);
    if (callback && reinterpret_cast<LPARAM>(callback) == message->lParam)
      callback(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  if (!message->hwnd) return 0;
  std::shared_ptr<Window> window = system.find_window(message->hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (window->queue != system.current_queue()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return call_procedure(window, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  if (!window) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
  if (window == HWND_BROADCAST) {
    for (const WindowRecord& target : table::list()) post_to(target, message, wParam, lParam);
    return TRUE;
  }
  if (WindowSystem::get().find_window(window)) return post_local(window, message, wParam, lParam);
  if (auto target = table::find(window)) return post_to(*target, message, wParam, lParam);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  std::shared_ptr<ThreadQueue> queue = WindowSystem::get().find_queue(threadId);
  if (!queue || !queue->post(MSG{nullptr, message, wParam, lParam, GetTickCount(), {0, 0}})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem& system = WindowSystem::get();
  if (std::shared_ptr<Window> local = system.find_window(window)) {
    if (local->queue == system.current_queue()) return call_procedure(local, message, wParam, lParam);
    return send_to_thread(local, message, wParam, lParam);
  }
  if (window && window != HWND_BROADCAST) {
    if (auto target = table::find(window)) {
      if (target->process != this_process()) return remote::send(*target, message, wParam, lParam).value_or(0);
    }
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

void PostQuitMessage(int exitCode) { WindowSystem::get().current_queue()->post_quit(exitCode); }

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
  std::shared_ptr<ThreadQueue> queue;
  if (window) {
    std::shared_ptr<Window> owner = WindowSystem::get().find_window(window);
    if (!owner) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    queue = owner->queue;
  } else {
    queue = WindowSystem::get().current_queue();
  }
  elapse = std::clamp(elapse, minimum_timer_elapse, maximum_timer_elapse);
  UINT_PTR result = queue->set_timer(window, id, elapse, callback, GetTickCount());
  return result != 0 ? result : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> queue;
  if (window) {
    std::shared_ptr<Window> owner = WindowSystem::get().find_window(window);
    if (!owner) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = owner->queue;
  } else {
    queue = WindowSystem::get().current_queue();
  }
  if (!queue->kill_timer(window, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
