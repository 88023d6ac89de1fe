/*
 * Keeps the process's registry of window classes, windows and per-thread queues behind one mutex,
 * and routes sent and posted messages to the thread that owns each window. A thread gets its queue
 * on its first call to current_queue; a thread-local holder closes that queue and forgets the
 * thread's windows when the thread exits. Class names are matched case-insensitively through an
 * upper-cased key. The *_locked members expect the caller to hold mutex(); the others take it
 * themselves. forget_window takes a window out of the registry, input, activation and, when it was
 * published in the current device generation, the device's window table.
 */
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <unordered_map>

#include "platform/controls/Controls.h"
#include "platform/device/Device.h"
#include "platform/window/Activation.h"
#include "platform/window/Input.h"
#include "platform/window/WindowTable.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace platform::window {
namespace {

// Upper-cases the whole name, so "edit" and "EDIT" map to one entry and a second registration
// differing only in case is refused.
std::u16string class_key(std::u16string_view name) {
  std::u16string key(name);
  CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

// Closes the thread's queue when the thread ends: its windows go with it.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) WindowSystem::get().thread_ended(queue);
  }
};
// Its destructor runs on the exiting thread, so thread_ended sees that thread's own queue.
thread_local QueueHolder current;

}  // namespace

struct WindowSystem::State {
  std::unordered_map<std::u16string, std::shared_ptr<const WindowClass>> classes;  // by upper-cased name
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  // Weak entries: the thread-local holder owns each queue, so find_queue returns null once the
  // thread has gone.
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
  // Highest handle ever added, passed to table::allocate_handle; removing a window never lowers
  // it.
  std::uintptr_t last_handle = 0;
};

// Registers the dialog class and the Edit and Static controls as built_in, so remove_class refuses
// them and RegisterClassW of any of those names fails as a duplicate.
WindowSystem::WindowSystem() : state_(std::make_unique<State>()) {
  auto dialog = std::make_shared<WindowClass>();
  dialog->name = u"#32770";
  dialog->procedure = DefWindowProcW;
  dialog->built_in = true;
  state_->classes.emplace(class_key(dialog->name), std::move(dialog));
  // The device's own controls, there in every process without registration. A static hands
  // double taps to whoever subclasses it, as the device's does.
  struct Control {
    const char16_t* name;
    UINT style;
    WNDPROC procedure;
  };
  for (const Control& made : {Control{u"Edit", 0, controls::edit_procedure},
                              Control{u"Static", CS_DBLCLKS, controls::static_procedure}}) {
    auto control = std::make_shared<WindowClass>();
    control->name = made.name;
    control->style = made.style;
    control->procedure = made.procedure;
    control->built_in = true;
    state_->classes.emplace(class_key(control->name), std::move(control));
  }
}

WindowSystem& WindowSystem::get() {
  static WindowSystem* instance = new WindowSystem;  // never destroyed: threads end after static destruction
  return *instance;
}

bool WindowSystem::add_class(std::shared_ptr<const WindowClass> window_class) {
  std::lock_guard lock(mutex_);
  // The emplace fails, leaving the existing class in place, when any name equal after upper-casing
  // is already registered; RegisterClassW turns that into ERROR_CLASS_ALREADY_EXISTS.
  return state_->classes.emplace(class_key(window_class->name), window_class).second;
}

std::shared_ptr<const WindowClass> WindowSystem::find_class(std::u16string_view name) {
  std::lock_guard lock(mutex_);
  auto found = state_->classes.find(class_key(name));
  return found == state_->classes.end() ? nullptr : found->second;
}

DWORD WindowSystem::remove_class(std::u16string_view name) {
  // Declared before the lock guard, so it is destroyed after the guard unlocks.
  std::shared_ptr<const WindowClass> removed;  // released outside the lock
  std::lock_guard lock(mutex_);
  auto found = state_->classes.find(class_key(name));
  if (found == state_->classes.end()) return ERROR_CLASS_DOES_NOT_EXIST;
  if (found->second->built_in) return ERROR_ACCESS_DENIED;
  // A class used by any window of any thread stays registered; checks run in order: unknown name,
  // built-in, in use.
  for (auto& [handle, window] : state_->windows)
    if (window->window_class == found->second) return ERROR_CLASS_HAS_WINDOWS;
  removed = std::move(found->second);
  state_->classes.erase(found);
  return 0;
}

void WindowSystem::add_window(std::shared_ptr<Window> window) {
  std::lock_guard lock(mutex_);
  // Example: adding 0x10 then 0x14 and removing 0x14 leaves last_handle at 0x14.
  state_->last_handle = std::max(state_->last_handle, reinterpret_cast<std::uintptr_t>(window->handle));
  state_->windows.emplace(window->handle, std::move(window));
}

void WindowSystem::remove_window(HWND handle) {
  std::shared_ptr<Window> removed;  // released outside the lock
  std::lock_guard lock(mutex_);
  auto found = state_->windows.find(handle);
  if (found == state_->windows.end()) return;
  removed = std::move(found->second);
  state_->windows.erase(found);
}

std::shared_ptr<Window> WindowSystem::find_window(HWND handle) {
  std::lock_guard lock(mutex_);
  auto found = state_->windows.find(handle);
  return found == state_->windows.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<Window>> WindowSystem::windows_of_thread(DWORD thread_id) {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> result;
  for (auto& [handle, window] : state_->windows)
    if (window->queue->thread_id() == thread_id) result.push_back(window);
  return result;
}

std::vector<std::shared_ptr<Window>> WindowSystem::children_of(HWND parent) {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> result;
  for (auto& [handle, window] : state_->windows)
    if (window->parent == parent) result.push_back(window);
  // Sorted by handle value, so the order does not depend on the hash map's iteration.
  std::sort(result.begin(), result.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return result;
}

std::vector<std::shared_ptr<Window>> WindowSystem::owned_by(HWND owner) {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Window>> result;
  for (auto& [handle, window] : state_->windows)
    if (window->owner == owner) result.push_back(window);
  std::sort(result.begin(), result.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return result;
}

std::uintptr_t WindowSystem::last_handle() {
  std::lock_guard lock(mutex_);
  return state_->last_handle;
}

std::shared_ptr<Window> WindowSystem::find_window_locked(HWND handle) {
  auto found = state_->windows.find(handle);
  return found == state_->windows.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<Window>> WindowSystem::children_locked(HWND parent) {
  std::vector<std::shared_ptr<Window>> result;
  for (auto& [handle, window] : state_->windows)
    if (window->parent == parent && !window->top_level()) result.push_back(window);
  // A new child goes on top of its older siblings.
  std::sort(result.begin(), result.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return result;
}

std::vector<std::shared_ptr<Window>> WindowSystem::top_level_locked() {
  std::vector<std::shared_ptr<Window>> result;
  for (auto& [handle, window] : state_->windows)
    if (window->top_level()) result.push_back(window);
  std::sort(result.begin(), result.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
  return result;
}

unsigned WindowSystem::layout_generation() const { return layout_generation_.load(std::memory_order_acquire); }

// Readers compare layout_generation before and after to notice that windows moved, showed, hid or
// went away.
void WindowSystem::layout_changed() { layout_generation_.fetch_add(1, std::memory_order_acq_rel); }

std::shared_ptr<ThreadQueue> WindowSystem::current_queue() {
  // The first call on a thread creates its queue and overwrites any entry left under the same
  // thread id.
  if (!current.queue) {
    auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    std::lock_guard lock(mutex_);
    state_->queues[queue->thread_id()] = queue;
    current.queue = std::move(queue);
  }
  return current.queue;
}

std::shared_ptr<ThreadQueue> WindowSystem::find_queue(DWORD thread_id) {
  std::lock_guard lock(mutex_);
  auto found = state_->queues.find(thread_id);
  return found == state_->queues.end() ? nullptr : found->second.lock();
}

void WindowSystem::thread_ended(const std::shared_ptr<ThreadQueue>& queue) {
  // Windows go first, while the queue is still open for their timers to be killed.
  for (auto& window : windows_of_thread(queue->thread_id())) forget_window(window);
  {
    std::lock_guard lock(mutex_);
    auto found = state_->queues.find(queue->thread_id());
    // Erased only when the entry is still this queue; a later thread reusing the id may already
    // have registered its own.
    if (found != state_->queues.end() && found->second.lock() == queue) state_->queues.erase(found);
  }
  queue->close();
}

void WindowSystem::wake_all_queues() {
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    std::lock_guard lock(mutex_);
    for (auto& [thread_id, queue] : state_->queues)
      if (auto live = queue.lock()) queues.push_back(std::move(live));
  }
  // Woken after the lock is released, from the collected strong references.
  for (auto& queue : queues) queue->wake();
}

// Reads the procedure under the lock because SetWindowLongW may swap it from another thread, then
// calls it unlocked, since the procedure may call back into functions that take the same mutex.
LRESULT call_procedure(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure;
  {
    std::lock_guard lock(WindowSystem::get().mutex());
    procedure = window->procedure;
  }
  return procedure ? procedure(window->handle, message, wParam, lParam) : 0;
}

void serve_sent(SentMessage& message) {
  // Work queued by queue_work runs here on the owning thread and completes with result 0 and no
  // error.
  if (message.work) {
    message.work();
    message.complete(0, 0);
    return;
  }
  WindowSystem& system = WindowSystem::get();
  std::shared_ptr<Window> window = system.find_window(message.window);
  // A window destroyed meanwhile, or owned by another thread, completes with
  // ERROR_INVALID_WINDOW_HANDLE instead of running its procedure on this thread.
  if (!window || window->queue != system.current_queue()) {
    message.complete(0, ERROR_INVALID_WINDOW_HANDLE);
    return;
  }
  LPARAM lParam = message.lParam;
  // The structure lives in this frame, so lParam points at it only while the procedure runs; with
  // no bytes, cbData is 0 and lpData is null.
  COPYDATASTRUCT copy_data{};
  if (message.carries_copy_data) {
    copy_data.dwData = message.copy_data_tag;
    copy_data.cbData = static_cast<DWORD>(message.bytes.size());
    copy_data.lpData = message.bytes.empty() ? nullptr : message.bytes.data();
    lParam = reinterpret_cast<LPARAM>(&copy_data);
  }
  LRESULT result = call_procedure(window, message.message, message.wParam, lParam);
  message.complete(result, 0);
}

// Serves until take_sent returns null, so messages sent while one is being served are served in
// the same call.
void serve_all_sent(ThreadQueue& queue) {
  while (std::shared_ptr<SentMessage> message = queue.take_sent()) serve_sent(*message);
}

bool queue_work(ThreadQueue& queue, std::function<void()> work) {
  auto message = std::make_shared<SentMessage>();
  message->work = std::move(work);
  // Nothing waits on queued work, so its completion is ignored.
  message->complete = [](LRESULT, DWORD) {};
  return queue.send(std::move(message));
}

DWORD deliver_post(const MSG& message) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(message.hwnd);
  if (!window) return ERROR_INVALID_WINDOW_HANDLE;
  // A foreground notice becomes work that runs activation::follow_foreground on the window's
  // thread rather than a message in its queue.
  bool queued = message.message == foreground_notice ? queue_work(*window->queue, activation::follow_foreground)
                                                     : window->queue->post(message);
  return queued ? 0 : ERROR_INVALID_WINDOW_HANDLE;
}

DWORD deliver_send(std::shared_ptr<SentMessage> message) {
  std::shared_ptr<Window> window = WindowSystem::get().find_window(message->window);
  // A failed send is reported as an invalid handle, as for a window that is gone.
  if (!window || !window->queue->send(std::move(message))) return ERROR_INVALID_WINDOW_HANDLE;
  return 0;
}

void forget_window(const std::shared_ptr<Window>& window) {
  WindowSystem& system = WindowSystem::get();
  unsigned generation;
  bool was_visible;
  RECT area;
  {
    std::lock_guard lock(system.mutex());
    // Setting destroying makes a later destroy() return at once; zeroing the generation stops
    // republish from touching the table record.
    window->destroying = true;
    generation = window->published_generation;
    window->published_generation = 0;
    was_visible = window->visible;
    window->visible = false;
    area = window->rect;
  }
  window->queue->kill_timers(window->handle);
  input::forget(window->handle);
  activation::forget(window->handle);
  system.remove_window(window->handle);
  system.layout_changed();
  // Still visible only when its thread ended without destroying it.
  if (was_visible) uncover(window, area);
  // Generation 0 means it was never published, as for child windows; an older generation means the
  // table has since been replaced, so nothing is removed.
  if (generation != 0 && generation == device::generation()) table::remove(window->handle);
}

}  // namespace platform::window
