// One thread's message queue: posted messages, input (pen and keys, waiting apart from the
// posted messages and taken after them, so that the WM_CHAR TranslateMessage posts comes
// before the next key), messages sent to it by other threads or processes (served inside
// its GetMessageW/PeekMessageW), its quit request and the timers of its windows. Every
// change moves a counter that waiting threads watch; a waiting thread sleeps until that
// counter moves or the nearest timer deadline it waits for comes.
// Input is typed ahead: a key is screened (the shell's soft keys and Back) only when the
// thread comes to take it, against the windows as they are then, and a character typed
// without a key is taken in its turn, never ahead of the input that came before it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "win32/window.h"

namespace platform::window {

// GetMessageW/PeekMessageW's choice: a window (null: every window of the thread and the
// thread's own messages; HWND(-1): the thread's own messages only) and a message range
// (0, 0: every message). WM_QUIT passes every filter.
struct MessageFilter {
  HWND window = nullptr;
  UINT first = 0;
  UINT last = 0;

  bool matches(HWND target, UINT message) const;
};

// A message sent from another thread or process.
struct SentMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // WM_COPYDATA from another process: the procedure gets a COPYDATASTRUCT over these bytes.
  bool carries_copy_data = false;
  ULONG_PTR copy_data_tag = 0;
  std::vector<std::uint8_t> bytes;
  // Called exactly once: with the procedure's result and error 0, or with the error that
  // kept the message from being served.
  std::function<void(LRESULT result, DWORD error)> complete;
  // When set, served by running it on the receiving thread in place of a window procedure.
  std::function<void()> work;
};

class ThreadQueue final {
 public:
  explicit ThreadQueue(DWORD thread_id) : thread_id_(thread_id) {}
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  DWORD thread_id() const { return thread_id_; }

  // These refuse (false) once the thread has ended.
  bool post(const MSG& message);
  bool post_input(const MSG& message);
  bool send(std::shared_ptr<SentMessage> message);
  void post_quit(int exit_code);

  // Offered each key message once, on the taking thread and with no lock held; true when it
  // consumed the key, which then leaves the queue.
  using KeyScreen = bool (*)(const MSG& key);

  std::shared_ptr<SentMessage> take_sent();
  bool take_posted(const MessageFilter& filter, bool remove, MSG& out);
  // What take_input found: a message for `out`, nothing, or a key the screen consumed (what
  // it posted comes before the next input).
  enum class Taken { nothing, message, consumed };
  Taken take_input(const MessageFilter& filter, bool remove, MSG& out, KeyScreen screen = nullptr);
  bool take_quit(bool remove, MSG& out);
  // A due timer becomes one WM_TIMER however often it expired; taking it re-arms it.
  bool take_due_timer(const MessageFilter& filter, bool remove, DWORD now, MSG& out);

  // Returns the timer's id: `id` for a window's timer, a fresh one for a thread timer
  // (window null) unless `id` names one of this thread's timers already.
  UINT_PTR set_timer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback, DWORD now);
  bool kill_timer(HWND window, UINT_PTR id);
  void kill_timers(HWND window);
  // The earliest deadline of the timers the filter lets through, if any.
  std::optional<DWORD> next_deadline(const MessageFilter& filter) const;
  // The callback of a live timer, null when there is none.
  TIMERPROC timer_callback(HWND window, UINT_PTR id) const;

  std::uint64_t changes() const;
  void wake();
  // Returns when the change counter differs from `seen`, or after `limit` when given.
  void wait(std::uint64_t seen, std::optional<std::chrono::milliseconds> limit);
  // For a thread that waits on descriptors instead (for the answer of another process) but
  // must still serve what is sent to it: readable once a message was sent to this queue,
  // until read. Made on first use; -1 when it cannot be made.
  int sent_signal();

  // The thread ended: waiting senders are told so, and nothing more is accepted.
  void close();

 private:
  struct Input {
    MSG message;
    std::uint64_t number;  // tells the entry apart while it is screened
    bool screened;
  };
  struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC callback;
    DWORD deadline;
  };

  void changed();  // with mutex_ held

  const DWORD thread_id_;
  mutable std::mutex mutex_;
  std::condition_variable condition_;
  std::uint64_t changes_ = 0;
  bool closed_ = false;
  std::deque<MSG> posted_;
  std::deque<Input> input_;
  std::uint64_t next_input_ = 0;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::optional<int> quit_code_;
  std::list<Timer> timers_;
  UINT_PTR next_thread_timer_ = 1;
  int sent_signal_ = -1;  // an eventfd
};

}  // namespace platform::window
