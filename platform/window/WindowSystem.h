// This process's windows, window classes and thread queues, shared by the calls of the
// window family. Window procedures are never called with a lock held, and a window
// object outlives every dispatch to it, so a procedure may destroy its window or replace
// its procedure while it runs.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"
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
  std::shared_ptr<ThreadQueue> queue;  // the creating thread's

  // Guarded by WindowSystem::mutex().
  WNDPROC procedure = nullptr;
  std::u16string title;
  bool visible = false;
  bool destroying = false;
  unsigned published_generation = 0;  // 0: not in the device's window table
  // A top-level window's place on the screen; a child's in its parent's client area.
  RECT rect{0, 0, 0, 0};
  gdi::Region invalid;  // client coordinates
  bool erase = false;   // the invalid region waits for WM_ERASEBKGND
  // Top-level windows: what they and their children draw on, at least 1x1. Replaced only
  // with gdi_mutex() held as well, so a DC's drawing and the replacement never overlap.
  std::shared_ptr<gdi::Surface> surface;

  bool top_level() const { return (style & WS_CHILD) == 0; }
  int width() const { return rect.right - rect.left; }
  int height() const { return rect.bottom - rect.top; }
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

  // The caller holds mutex() for these. Children come in z-order, the bottom first.
  std::shared_ptr<Window> find_window_locked(HWND handle);
  std::vector<std::shared_ptr<Window>> children_locked(HWND parent);
  std::vector<std::shared_ptr<Window>> top_level_locked();

  // Moves whenever a window appears, disappears, moves or changes size, so that a DC made
  // before looks at where its window lies again.
  unsigned layout_generation() const;
  void layout_changed();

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
  std::atomic<unsigned> layout_generation_{1};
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

// ---- Where windows lie (Geometry.cpp); the caller holds WindowSystem::mutex() ----
// The window's rectangle in screen coordinates.
RECT screen_rect_locked(WindowSystem& system, const Window& window);
// The window and every window it lies in are visible.
bool shown_locked(WindowSystem& system, const Window& window);
// The top-level window the window lies in (itself for a top-level window).
std::shared_ptr<Window> top_of_locked(WindowSystem& system, const std::shared_ptr<Window>& window);

// ---- Painting (Painting.cpp); no lock held ----
// Adds the rectangle to the region; a region of many pieces becomes its bounding box, so
// that frequent small changes stay cheap.
void add_area(gdi::Region& region, const RECT& area);
// Adds `rect` (client coordinates; null: the whole client area) to the window's invalid
// region, and to its children's where it does not clip them (no WS_CLIPCHILDREN); wakes the
// window's thread.
void invalidate(const std::shared_ptr<Window>& window, const RECT* rect, bool erase);
// `area` (the window's rectangle as it was: on the screen, or in the parent's client area)
// no longer shows the window: the screen is composed there again, or the parent repaints it.
void uncover(const std::shared_ptr<Window>& window, const RECT& area);
// A WM_PAINT for a window of the thread that the filter lets through, shows and has an
// invalid region; parents come before their children. It stays until validated.
bool take_paint(DWORD thread_id, const MessageFilter& filter, MSG& out);
// A backing surface of the given size at the device's depth (1x1 for an empty size).
std::shared_ptr<gdi::Surface> backing_surface(int width, int height);

}  // namespace platform::window
