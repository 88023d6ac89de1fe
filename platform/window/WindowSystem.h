// This process's windows, window classes and thread queues, shared by the calls of the
// window family. Window procedures are never called with a lock held, and a window
// object outlives every dispatch to it, so a procedure may destroy its window or replace
// its procedure while it runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/ThreadQueue.h"
#include "win32/window.h"

namespace platform::window {

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<const WindowClass> window_class;
  DWORD style = 0;
  DWORD ex_style = 0;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // other windows created with a parent
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::shared_ptr<ThreadQueue> queue;  // the creating thread's

  // Guarded by WindowSystem::mutex().
  WNDPROC procedure = nullptr;
  std::u16string title;
  bool visible = false;
  bool destroying = false;
  unsigned published_generation = 0;  // 0: not in the device's window table

  bool top_level() const { return (style & WS_CHILD) == 0; }
};

class WindowSystem final {
 public:
  static WindowSystem& get();

  std::mutex& mutex() { return mutex_; }

  // Class names compare without regard to case.
  bool add_class(std::shared_ptr<const WindowClass> window_class);
  std::shared_ptr<const WindowClass> find_class(std::u16string_view name);

  void add_window(std::shared_ptr<Window> window);
  void remove_window(HWND handle);
  std::shared_ptr<Window> find_window(HWND handle);
  std::vector<std::shared_ptr<Window>> windows_of_thread(DWORD thread_id);
  std::vector<std::shared_ptr<Window>> children_of(HWND parent);
  std::vector<std::shared_ptr<Window>> owned_by(HWND owner);
  // The highest handle this process has held, so that new handles stay above it.
  std::uintptr_t last_handle();

  // The calling thread's queue, made on first use and closed when the thread ends.
  std::shared_ptr<ThreadQueue> current_queue();
  std::shared_ptr<ThreadQueue> find_queue(DWORD thread_id);
  void thread_ended(const std::shared_ptr<ThreadQueue>& queue);
  // Every waiting thread looks at its queue again.
  void wake_all_queues();

 private:
  WindowSystem();

  std::mutex mutex_;
  struct State;
  std::unique_ptr<State> state_;
};

// Calls the window's current procedure (nothing for a window without one).
LRESULT call_procedure(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);

// Serves a message sent to the calling thread by another thread or process.
void serve_sent(SentMessage& message);
// Serves every message waiting in the calling thread's queue to be sent.
void serve_all_sent(ThreadQueue& queue);

// Hands a message from another process to the window's thread; returns the error that
// kept it from being queued, or 0.
DWORD deliver_post(const MSG& message);
DWORD deliver_send(std::shared_ptr<SentMessage> message);

// Removes the window from this process and from the device's table without sending it
// anything (its thread ended).
void forget_window(const std::shared_ptr<Window>& window);

}  // namespace platform::window
