#include "platform/window/Screen.h"

#include <algorithm>
#include <mutex>

#include "platform/device/Device.h"
#include "platform/device/Panel.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/WindowTable.h"

namespace platform::window::screen {
namespace {

// What shows where no window does.
constexpr gdi::Rgb background = 0x000000;

// Guarded by gdi_mutex().
struct Composition {
  std::weak_ptr<gdi::Surface> composed;  // the screen surface composed last
  gdi::Region damage;                    // screen coordinates
};

Composition& composition() {
  static auto* state = new Composition;
  return *state;
}

RECT moved(const RECT& rect, int dx, int dy) {
  return {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

void damage_locked(const RECT& screen_rect) {
  add_area(composition().damage, screen_rect);
  remote::screen_changed();
}

// Brings the damaged parts of the screen up to date. Called with gdi_mutex() held.
void compose_locked(const std::shared_ptr<gdi::Surface>& screen) {
  Composition& state = composition();
  if (state.composed.lock() != screen) {
    state.damage = gdi::Region(screen->bounds());
    state.composed = screen;
  }
  state.damage.intersect(screen->bounds());
  if (state.damage.empty()) return;
  gdi::Region area = std::move(state.damage);
  state.damage = gdi::Region();
  gdi::fill(*screen, screen->bounds(), background, area);
  for (const Layer& layer : shown_layers()) {
    gdi::Region clip = area;
    clip.intersect(layer.rect);
    if (clip.empty()) continue;
    RECT whole{0, 0, layer.rect.right - layer.rect.left, layer.rect.bottom - layer.rect.top};
    gdi::blit(*screen, layer.rect, *layer.surface, whole, gdi::RasterOp::Copy, clip, layer.surface->bounds());
  }
}

// Computes a window's target; nullopt when the handle names no window of this process.
// `top` receives the top-level window it lies in.
std::optional<gdi::DcTarget> compute_target(HWND handle, const gdi::Region* paint, std::shared_ptr<Window>& top) {
  WindowSystem& system = WindowSystem::get();
  std::lock_guard lock(system.mutex());
  std::shared_ptr<Window> window = system.find_window_locked(handle);
  if (!window || window->destroying) return std::nullopt;
  // Walks up to the top-level window, clipping to each window on the way; `clip` and `origin`
  // are in the coordinates of the window reached so far.
  RECT clip{0, 0, window->width(), window->height()};
  POINT origin{0, 0};
  bool shown = true;
  std::shared_ptr<Window> reached = window;
  while (!reached->top_level()) {
    shown = shown && reached->visible;
    std::shared_ptr<Window> parent = system.find_window_locked(reached->parent);
    if (!parent) return std::nullopt;
    origin.x += reached->rect.left;
    origin.y += reached->rect.top;
    clip = gdi::intersection(moved(clip, reached->rect.left, reached->rect.top),
                             RECT{0, 0, parent->width(), parent->height()});
    reached = parent;
  }
  top = reached;
  gdi::DcTarget target;
  target.surface = top->surface;
  target.origin = origin;
  target.window = handle;
  if (!shown) return target;
  target.visible = gdi::Region(gdi::intersection(clip, top->surface->bounds()));
  if (window->style & WS_CLIPCHILDREN) {
    for (const std::shared_ptr<Window>& child : system.children_locked(handle))
      if (child->visible) target.visible.subtract(moved(child->rect, origin.x, origin.y));
  }
  if (paint) {
    gdi::Region update = *paint;
    update.offset(origin.x, origin.y);
    target.visible.intersect(update);
  }
  return target;
}

// Follows the window a DC draws on: where it lies now, and what its drawing damages.
class WindowWatcher final : public gdi::SurfaceWatcher {
 public:
  WindowWatcher(HWND window, const gdi::Region* paint, unsigned seen, std::shared_ptr<Window> top)
      : window_(window), seen_(seen), top_(std::move(top)) {
    if (paint) paint_ = *paint;
  }

  void prepare(gdi::DcTarget& target, bool) override {
    unsigned now = WindowSystem::get().layout_generation();
    if (now == seen_) return;
    seen_ = now;
    std::shared_ptr<Window> top;
    std::optional<gdi::DcTarget> fresh = compute_target(window_, paint_ ? &*paint_ : nullptr, top);
    if (!fresh) {
      target.visible = gdi::Region();  // the window is gone: drawing reaches nothing
      return;
    }
    target.surface = std::move(fresh->surface);
    target.origin = fresh->origin;
    target.visible = std::move(fresh->visible);
    top_ = std::move(top);
  }

  void drawn(const gdi::DcTarget& target, const RECT& surface_rect) override {
    RECT changed = gdi::intersection(surface_rect, target.visible.bounds());
    if (gdi::rect_empty(changed)) return;
    RECT at;
    {
      std::lock_guard lock(WindowSystem::get().mutex());
      if (!top_->visible || top_->destroying || top_->minimized()) return;
      at = top_->rect;
    }
    damage_locked(moved(changed, at.left, at.top));
  }

 private:
  HWND window_;
  std::optional<gdi::Region> paint_;
  unsigned seen_;
  std::shared_ptr<Window> top_;
};

class ScreenWatcher final : public gdi::SurfaceWatcher {
 public:
  void prepare(gdi::DcTarget& target, bool) override {
    // Drawing lands on top of what the windows show now, reading sees it.
    compose_locked(target.surface);
  }
  void drawn(const gdi::DcTarget&, const RECT&) override { remote::screen_changed(); }
};

}  // namespace

ScreenImage copy() {
  std::shared_ptr<gdi::Surface> screen = gdi::screen_surface();
  ScreenImage image;
  if (!screen) return image;
  std::lock_guard lock(gdi::gdi_mutex());
  compose_locked(screen);
  image.width = screen->width();
  image.height = screen->height();
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    screen->row_to_rgb(y, image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
  return image;
}

ScreenImage shown() {
  if (std::optional<device::PanelImage> panel = device::panel_image())
    return {panel->width, panel->height, std::move(panel->pixels)};
  return copy();
}

void damage(const RECT& screen_rect) {
  std::lock_guard lock(gdi::gdi_mutex());
  damage_locked(screen_rect);
}

std::optional<gdi::DcTarget> window_dc_target(HWND window, const gdi::Region* paint) {
  int bits = device::profile().screen_bits;
  // Read first: a change while the target is made shows as a later generation.
  unsigned seen = WindowSystem::get().layout_generation();
  std::shared_ptr<Window> top;
  std::optional<gdi::DcTarget> target = compute_target(window, paint, top);
  if (!target) return std::nullopt;
  target->device_bits = bits;
  target->watcher = std::make_shared<WindowWatcher>(window, paint, seen, std::move(top));
  return target;
}

std::shared_ptr<gdi::SurfaceWatcher> screen_watcher() {
  static const auto watcher = std::make_shared<ScreenWatcher>();
  return watcher;
}

std::vector<Layer> shown_layers() {
  std::vector<HWND> order = table::own_order();  // the top first
  WindowSystem& system = WindowSystem::get();
  std::lock_guard lock(system.mutex());
  std::vector<std::shared_ptr<Window>> tops = system.top_level_locked();
  // Windows missing from the table (it could not be written) lie above, the newest on top.
  auto rank = [&](const std::shared_ptr<Window>& window) {
    auto found = std::find(order.begin(), order.end(), window->handle);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
  };
  std::stable_sort(tops.begin(), tops.end(), [&](auto& a, auto& b) {
    int rank_a = rank(a), rank_b = rank(b);
    if (rank_a < 0 || rank_b < 0) return rank_a >= 0 && rank_b < 0;
    return rank_a > rank_b;
  });
  std::vector<Layer> layers;
  for (const std::shared_ptr<Window>& window : tops)
    if (window->visible && !window->destroying && !window->minimized() && window->width() > 0 && window->height() > 0)
      layers.push_back(Layer{window, window->rect, window->surface});
  return layers;
}

}  // namespace platform::window::screen
