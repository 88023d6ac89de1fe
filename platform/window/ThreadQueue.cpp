/*
 * Keeps one thread's queue behind a single mutex: other threads post, send and queue input, and
 * each change bumps the counter and wakes waiters. The owning thread takes from each source
 * through the take_ methods and turns due timers into WM_TIMER. close() empties every source under
 * the lock, then completes waiting senders and passes dropped input to input::taken outside it.
 */
#include "platform/window/ThreadQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/window/Input.h"

namespace platform::window {
namespace {

// Tick counts wrap after 49.7 days; a deadline is reached when the signed distance to it
// is not positive any more.
bool reached(DWORD now, DWORD deadline) { return static_cast<std::int32_t>(now - deadline) >= 0; }

bool is_key_message(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

}  // namespace

bool MessageFilter::matches(HWND target, UINT message) const {
  // No window or range can hide WM_QUIT.
  if (message == WM_QUIT) return true;
  if (window == reinterpret_cast<HWND>(-1)) {
    if (target) return false;
  } else if (window && target != window) {
    return false;
  }
  // The range is inclusive: (WM_KEYDOWN, WM_KEYUP) passes both ends, and (0, 0) passes every
  // message.
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

ThreadQueue::~ThreadQueue() {
  if (sent_signal_ >= 0) ::close(sent_signal_);
}

void ThreadQueue::changed() {
  // Callers hold mutex_; because the counter only grows, a change made between changes() and
  // wait() still makes wait() return at once, so no wake-up is lost.
  ++changes_;
  condition_.notify_all();
}

bool ThreadQueue::post(const MSG& message) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  posted_.push_back(message);
  changed();
  return true;
}

bool ThreadQueue::post_input(const MSG& message) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  input_.push_back(Input{message, next_input_++, false});
  changed();
  return true;
}

bool ThreadQueue::send(std::shared_ptr<SentMessage> message) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  sent_.push_back(std::move(message));
  changed();
  // Each sent message adds one to the eventfd; the descriptor is nonblocking, so a full counter
  // makes the write fail instead of blocking, and the result is ignored.
  if (sent_signal_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(sent_signal_, &one, sizeof one);
  }
  return true;
}

void ThreadQueue::post_quit(int exit_code) {
  std::lock_guard lock(mutex_);
  quit_code_ = exit_code;
  changed();
}

std::shared_ptr<SentMessage> ThreadQueue::take_sent() {
  std::lock_guard lock(mutex_);
  if (sent_.empty()) return nullptr;
  std::shared_ptr<SentMessage> message = std::move(sent_.front());
  sent_.pop_front();
  return message;
}

namespace {

bool take_from(std::deque<MSG>& messages, const MessageFilter& filter, bool remove, MSG& out) {
  // The first match in arrival order wins; with remove false the message is only copied out.
  auto found =
      std::find_if(messages.begin(), messages.end(), [&](const MSG& m) { return filter.matches(m.hwnd, m.message); });
  if (found == messages.end()) return false;
  out = *found;
  if (remove) messages.erase(found);
  return true;
}

}  // namespace

bool ThreadQueue::take_posted(const MessageFilter& filter, bool remove, MSG& out) {
  std::lock_guard lock(mutex_);
  return take_from(posted_, filter, remove, out);
}

ThreadQueue::Taken ThreadQueue::take_input(const MessageFilter& filter, bool remove, MSG& out, KeyScreen screen) {
  for (;;) {
    MSG key;
    std::uint64_t number;
    {
      std::lock_guard lock(mutex_);
      auto unscreened = [&](const Input& entry) {
        return screen && !entry.screened && is_key_message(entry.message.message);
      };
      // The key next in turn is screened whatever the caller looks for: the shell takes its
      // keys whenever the thread looks at its queue.
      auto found = !input_.empty() && unscreened(input_.front())
                       ? input_.begin()
                       : std::find_if(input_.begin(), input_.end(), [&](const Input& entry) {
                           // A character typed without a key stands where its key would.
                           if (entry.message.message == WM_CHAR && &entry != &input_.front()) return false;
                           // Only the front entry may be a WM_CHAR that is taken, so a narrow
                           // filter cannot pull a character ahead of the input before it.
                           return filter.matches(entry.message.hwnd, entry.message.message);
                         });
      if (found == input_.end()) return Taken::nothing;
      // An entry that is no unscreened key goes out at once; an unscreened key is marked screened
      // and offered to the screen only after the lock is released.
      if (!unscreened(*found)) {
        out = found->message;
        if (remove) input_.erase(found);
        return Taken::message;
      }
      found->screened = true;
      key = found->message;
      number = found->number;
    }
    // The screen runs without the lock, since what it posts goes to this queue; when it declines,
    // the loop looks again and finds the key already screened.
    if (!screen(key)) continue;
    std::lock_guard lock(mutex_);
    // The entry is found again by its number, because the deque may have changed while the lock
    // was free.
    std::erase_if(input_, [&](const Input& entry) { return entry.number == number; });
    return Taken::consumed;
  }
}

bool ThreadQueue::take_quit(bool remove, MSG& out) {
  std::lock_guard lock(mutex_);
  if (!quit_code_) return false;
  out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(*quit_code_), 0, 0, {0, 0}};
  if (remove) quit_code_.reset();
  return true;
}

bool ThreadQueue::take_due_timer(const MessageFilter& filter, bool remove, DWORD now, MSG& out) {
  std::lock_guard lock(mutex_);
  Timer* chosen = nullptr;
  for (Timer& timer : timers_) {
    if (!reached(now, timer.deadline) || !filter.matches(timer.window, WM_TIMER)) continue;
    // The signed difference orders deadlines across the wrap: 0xFFFFFFF0 comes before 0x10,
    // because 0xFFFFFFF0 - 0x10 is negative as int32.
    if (!chosen || static_cast<std::int32_t>(timer.deadline - chosen->deadline) < 0) chosen = &timer;
  }
  if (!chosen) return false;
  out = MSG{chosen->window, WM_TIMER, chosen->id, reinterpret_cast<LPARAM>(chosen->callback), now, {0, 0}};
  // Re-arming from now rather than from the old deadline merges every missed expiry into this
  // single message.
  if (remove) chosen->deadline = now + chosen->elapse;
  return true;
}

UINT_PTR ThreadQueue::set_timer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback, DWORD now) {
  std::lock_guard lock(mutex_);
  auto same = [&](UINT_PTR wanted) {
    return std::find_if(timers_.begin(), timers_.end(),
                        [&](const Timer& t) { return t.window == window && t.id == wanted; });
  };
  auto found = timers_.end();
  // A thread timer with id 0, or with an id that matches none, gets a fresh id; a window timer
  // keeps the given id, even a new one.
  if (window || id != 0) found = same(id);
  if (!window && found == timers_.end()) {
    while (same(next_thread_timer_) != timers_.end() || next_thread_timer_ == 0) ++next_thread_timer_;
    id = next_thread_timer_++;
  }
  if (found == timers_.end()) found = timers_.insert(timers_.end(), Timer{window, id, 0, nullptr, 0});
  found->elapse = elapse;
  found->callback = callback;
  found->deadline = now + elapse;
  changed();
  return id;
}

bool ThreadQueue::kill_timer(HWND window, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  return std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

void ThreadQueue::kill_timers(HWND window) {
  std::lock_guard lock(mutex_);
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

std::optional<DWORD> ThreadQueue::next_deadline(const MessageFilter& filter) const {
  std::lock_guard lock(mutex_);
  std::optional<DWORD> earliest;
  for (const Timer& timer : timers_) {
    if (!filter.matches(timer.window, WM_TIMER)) continue;
    if (!earliest || static_cast<std::int32_t>(timer.deadline - *earliest) < 0) earliest = timer.deadline;
  }
  return earliest;
}

TIMERPROC ThreadQueue::timer_callback(HWND window, UINT_PTR id) const {
  std::lock_guard lock(mutex_);
  for (const Timer& timer : timers_)
    if (timer.window == window && timer.id == id) return timer.callback;
  return nullptr;
}

std::uint64_t ThreadQueue::changes() const {
  std::lock_guard lock(mutex_);
  return changes_;
}

void ThreadQueue::wake() {
  std::lock_guard lock(mutex_);
  changed();
}

void ThreadQueue::wait(std::uint64_t seen, std::optional<std::chrono::milliseconds> limit) {
  std::unique_lock lock(mutex_);
  // The predicate absorbs spurious wake-ups, and a change made after seen was read ends the wait
  // at once.
  auto moved = [&] { return changes_ != seen; };
  if (limit)
    condition_.wait_for(lock, *limit, moved);
  else
    condition_.wait(lock, moved);
}

int ThreadQueue::sent_signal() {
  std::lock_guard lock(mutex_);
  // Made under the lock, so one eventfd serves every caller; when eventfd fails, -1 is returned
  // and the next call tries again.
  if (sent_signal_ < 0) sent_signal_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return sent_signal_;
}

void ThreadQueue::close() {
  std::deque<std::shared_ptr<SentMessage>> waiting;
  std::deque<Input> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    waiting.swap(sent_);
    posted_.clear();
    dropped.swap(input_);
    timers_.clear();
    changed();
  }
  // No procedure will serve these messages now, so each one is completed with
  // ERROR_INVALID_WINDOW_HANDLE instead.
  for (auto& message : waiting) message->complete(0, ERROR_INVALID_WINDOW_HANDLE);
  // Keys released in messages nobody will take must not stay down.
  for (const Input& entry : dropped) input::taken(entry.message);
}

}  // namespace platform::window
