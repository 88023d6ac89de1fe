// What controls paint into: a device context and a stack of clip rectangles whose top is
// always applied to it.
#pragma once

#include <memory>
#include <vector>

#include "base/Point.h"
#include "skin/core/SkinFormat.h"
#include "win32/gdi.h"

namespace skinner {

class CanvasImpl {
 public:
  explicit CanvasImpl(HDC dc) : dc_(dc) {}
  virtual ~CanvasImpl() = default;
  CanvasImpl(const CanvasImpl&) = delete;
  CanvasImpl& operator=(const CanvasImpl&) = delete;

  HDC dc() const { return dc_; }
  const std::vector<RECT>& clips() const { return clips_; }
  std::vector<RECT>& clips() { return clips_; }

 private:
  HDC dc_;
  std::vector<RECT> clips_;
};

class Canvas final {
 public:
  // Pushes (x, y, x + w, y + h) and applies it.
  Canvas(HDC dc, const liba::Point& position, const liba::Point& size);

  HDC dc() const { return impl_->dc(); }
  // The intersection of the current clip and the rectangle; an empty intersection becomes
  // the empty rectangle at its left/top corner, so nothing is drawn until pop_clip.
  void push_clip(const liba::Point& position, const liba::Point& size);
  // Removes the top (when there is one) and applies the one below.
  void pop_clip();
  // The clip in force; empty when the stack is.
  RECT clip() const;
  void fill_rect(const liba::Point& position, const liba::Point& size, const Color& colour) const;

 private:
  void apply() const;

  std::unique_ptr<CanvasImpl> impl_;
};

inline COLORREF colorref(const Color& colour) { return RGB(colour.red, colour.green, colour.blue); }

}  // namespace skinner
