// This process's windows, window classes and thread queues, shared by the calls of the
// window family. Window procedures are never called with a lock held, and a window
// object outlives every dispatch to it, so a procedure may destroy its window or replace
// its procedure while it runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"
#include "platform/window/ThreadQueue.h"
#include "platform/window/WindowTable.h"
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
  bool built_in = false;  // the device's own, never unregistered
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<const WindowClass> window_class;
  // WS_DISABLED, WS_MINIMIZE and (SetParent) WS_CHILD and WS_POPUP change while the window
  // lives; readers take the style as a whole.
  std::atomic<DWORD> style{0};
  DWORD ex_style = 0;
  HINSTANCE instance = nullptr;
  HMENU menu = nullptr;
  std::shared_ptr<ThreadQueue> queue;  // the creating thread's

  // Guarded by WindowSystem::mutex().
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // other windows created with a parent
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
  bool minimized() const { return (style & WS_MINIMIZE) != 0; }
  bool enabled() const { return (style & WS_DISABLED) == 0; }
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
  // 0, or the error that keeps the class: it does not exist, is the device's own
  // (ERROR_ACCESS_DENIED) or still has windows.
  DWORD remove_class(std::u16string_view name);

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

// ---- Hooks of the shell ----
// Called after every change of the process's active window, with the window now active
// (NULL: none), on the thread that made the change (Activation.cpp). It may post messages;
// it should not change the activation itself.
void set_activation_listener(void (*listener)(HWND active));
// Sends WM_SETTINGCHANGE with `wParam` (lParam 0) to every top-level window of the process
// (Settings.cpp): at once to those of the calling thread; those of other threads get it
// inside their next GetMessageW or PeekMessageW, as a message sent to them, without the
// caller waiting. The shell calls it when its input panel or a full-screen state changes.
void broadcast_setting_change(WPARAM wParam);

// Calls the window's current procedure (nothing for a window without one).
LRESULT call_procedure(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);

// Serves a message sent to the calling thread by another thread or process.
void serve_sent(SentMessage& message);
// Serves every message waiting in the calling thread's queue to be sent.
void serve_all_sent(ThreadQueue& queue);

// Runs the work on the queue's thread inside its next GetMessageW or PeekMessageW, where
// messages sent to it are served, without waiting for it. False once the thread has ended.
bool queue_work(ThreadQueue& queue, std::function<void()> work);

// Posted to a window of a process whose window became or stopped being the device's
// foreground window through another process: the process's active window follows the
// window table again. Taken out on arrival; no window procedure sees it. A number of the
// system's range that the device does not use.
constexpr UINT foreground_notice = 0x03FF;

// Hands a message from another process to the window's thread; returns the error that
// kept it from being queued, or 0.
DWORD deliver_post(const MSG& message);
DWORD deliver_send(std::shared_ptr<SentMessage> message);

// Removes the window from this process and from the device's table without sending it
// anything (its thread ended).
void forget_window(const std::shared_ptr<Window>& window);

// The record the device's window table holds of a top-level window of this process; the
// caller holds WindowSystem::mutex().
WindowRecord record_of(const Window& window);
// Changes a published window's entry in the device's table.
void republish(const Window& window, const std::function<void(WindowRecord&)>& change);

// ---- Where windows lie (Geometry.cpp); the caller holds WindowSystem::mutex() ----
// The window's rectangle in screen coordinates.
RECT screen_rect_locked(WindowSystem& system, const Window& window);
// The window and every window it lies in are visible, and its top-level window is not
// minimised.
bool shown_locked(WindowSystem& system, const Window& window);
// The top-level window the window lies in (itself for a top-level window).
std::shared_ptr<Window> top_of_locked(WindowSystem& system, const std::shared_ptr<Window>& window);
// The same for a window of this process, taking the lock; null for any other window.
HWND local_top_level(HWND window);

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
