#include "skin/Canvas.h"

#include <algorithm>

namespace skinner {

Canvas::Canvas(HDC dc, const liba::Point& position, const liba::Point& size) : impl_(std::make_unique<CanvasImpl>(dc)) {
  impl_->clips().push_back({position.x, position.y, position.x + size.x, position.y + size.y});
  apply();
}

void Canvas::push_clip(const liba::Point& position, const liba::Point& size) {
  RECT rect{position.x, position.y, position.x + size.x, position.y + size.y};
  if (!impl_->clips().empty()) {
    const RECT& top = impl_->clips().back();
    rect = {std::max(top.left, rect.left), std::max(top.top, rect.top), std::min(top.right, rect.right),
            std::min(top.bottom, rect.bottom)};
  }
  if (rect.right <= rect.left || rect.bottom <= rect.top) rect = {rect.left, rect.top, rect.left, rect.top};
  impl_->clips().push_back(rect);
  apply();
}

void Canvas::pop_clip() {
  if (!impl_->clips().empty()) impl_->clips().pop_back();
  apply();
}

RECT Canvas::clip() const { return impl_->clips().empty() ? RECT{0, 0, 0, 0} : impl_->clips().back(); }

void Canvas::apply() const {
  SelectClipRgn(dc(), nullptr);
  if (impl_->clips().empty()) return;
  const RECT& top = impl_->clips().back();
  IntersectClipRect(dc(), top.left, top.top, top.right, top.bottom);
}

void Canvas::fill_rect(const liba::Point& position, const liba::Point& size, const Color& colour) const {
  const RECT rect{position.x, position.y, position.x + size.x, position.y + size.y};
  HBRUSH brush = CreateSolidBrush(colorref(colour));
  FillRect(dc(), &rect, brush);
  DeleteObject(brush);
}

}  // namespace skinner
