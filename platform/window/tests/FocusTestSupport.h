// What the focus and activation tests share: the activation and focus messages the recording
// procedure saw, in order, comparable and printable.
#pragma once

#include <algorithm>
#include <ostream>
#include <vector>

#include "platform/window/tests/WindowTestSupport.h"

namespace focus_test {

struct Event {
  HWND window;
  UINT message;
  WPARAM wParam;
  HWND other;  // WM_ACTIVATE's lParam, WM_SETFOCUS's and WM_KILLFOCUS's wParam

  bool operator==(const Event&) const = default;
};

inline Event activated(HWND window, HWND previous) { return {window, WM_ACTIVATE, WA_ACTIVE, previous}; }
inline Event deactivated(HWND window, HWND next, bool minimized = false) {
  return {window, WM_ACTIVATE, minimized ? WPARAM{1} << 16 : WA_INACTIVE, next};
}
inline Event focused(HWND window, HWND previous) { return {window, WM_SETFOCUS, 0, previous}; }
inline Event unfocused(HWND window, HWND next) { return {window, WM_KILLFOCUS, 0, next}; }

inline std::ostream& operator<<(std::ostream& out, const Event& event) {
  const char* name = event.message == WM_ACTIVATE   ? "WM_ACTIVATE"
                     : event.message == WM_SETFOCUS ? "WM_SETFOCUS"
                                                    : "WM_KILLFOCUS";
  return out << "{" << event.window << " " << name << " " << event.wParam << " " << event.other << "}";
}

// The activation and focus messages recorded since the recorder was cleared.
inline std::vector<Event> events() {
  std::vector<Event> result;
  for (const window_test::Call& call : window_test::Recorder::get().calls()) {
    if (call.message == WM_ACTIVATE)
      result.push_back({call.window, call.message, call.wParam, reinterpret_cast<HWND>(call.lParam)});
    else if (call.message == WM_SETFOCUS || call.message == WM_KILLFOCUS)
      result.push_back({call.window, call.message, 0, reinterpret_cast<HWND>(call.wParam)});
  }
  return result;
}

// The messages a window received after it was sent WM_DESTROY (none should come).
inline std::vector<UINT> after_destroy(HWND window) {
  std::vector<UINT> messages = window_test::Recorder::get().messages(window);
  auto destroyed = std::find(messages.begin(), messages.end(), WM_DESTROY);
  if (destroyed == messages.end()) return {};
  return std::vector<UINT>(destroyed + 1, messages.end());
}

}  // namespace focus_test
