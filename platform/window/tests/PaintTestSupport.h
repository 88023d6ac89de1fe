// What the painting tests share: a window class that fills its update region with a colour
// of its own through BeginPaint and records every paint, and readers of the pixels a window
// and the screen show.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/window/tests/WindowTestSupport.h"

namespace paint_test {

// 0x00RRGGBB; every colour here survives the 16-bit screen unchanged.
constexpr std::uint32_t black = 0x000000, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, yellow = 0xFFFF00,
                        white = 0xFFFFFF;

inline COLORREF colorref(std::uint32_t rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }
inline std::uint32_t rgb(COLORREF colour) {
  return colour == CLR_INVALID ? colour : (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

struct Paint {
  HWND window;
  RECT area;  // rcPaint
  BOOL erase;
};

class Painter {
 public:
  static Painter& get() {
    static Painter instance;
    return instance;
  }
  void set_colour(HWND window, std::uint32_t colour) {
    std::lock_guard lock(mutex_);
    colours_[window] = colour;
  }
  std::uint32_t colour(HWND window) {
    std::lock_guard lock(mutex_);
    return colours_.count(window) ? colours_[window] : black;
  }
  void add(const Paint& paint) {
    std::lock_guard lock(mutex_);
    paints_.push_back(paint);
  }
  std::vector<Paint> paints() {
    std::lock_guard lock(mutex_);
    return paints_;
  }
  int count(HWND window) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Paint& paint : paints_) n += paint.window == window;
    return n;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    paints_.clear();
    colours_.clear();
    erase_answer = 1;
  }
  LRESULT erase_answer = 1;

 private:
  std::mutex mutex_;
  std::map<HWND, std::uint32_t> colours_;
  std::vector<Paint> paints_;
};

// Paints far beyond its window: what lands shows the clipping.
inline LRESULT painting_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  window_test::Recorder::get().add({window, message, wParam, lParam, GetCurrentThreadId()});
  if (message == WM_ERASEBKGND) return Painter::get().erase_answer;
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  Painter::get().add({window, paint.rcPaint, paint.fErase});
  HBRUSH brush = CreateSolidBrush(colorref(Painter::get().colour(window)));
  RECT everywhere{-1000, -1000, 10000, 10000};
  FillRect(dc, &everywhere, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return 0;
}

inline constexpr char16_t painting_class[] = u"PaintTestFill";

// The screen as a screen DC reads it.
inline std::uint32_t screen_pixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return rgb(colour);
}

// The window's own pixel (client coordinates), as a window DC reads it.
inline std::uint32_t window_pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return rgb(colour);
}

// Dispatches until nothing waits; every painting window validates, so this ends.
inline void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

class PaintFixture : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window_test::register_class(painting_class, painting_procedure);
    Painter::get().clear();
  }

  // A window of the painting class at `rect` (screen coordinates for a top-level window,
  // the parent's client coordinates for a child) painting itself in `colour`.
  HWND painted(DWORD style, RECT rect, std::uint32_t colour, HWND parent = nullptr) {
    HWND made = CreateWindowExW(0, painting_class, u"painted", style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    Painter::get().set_colour(made, colour);
    if (!parent) own(made);
    return made;
  }
};

}  // namespace paint_test
