#include "platform/present/Presenter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/device/Panel.h"
#include "platform/present/HeadlessPresenter.h"
#include "platform/present/SdlPresenter.h"

namespace platform::present {
namespace {

template <class Member>
std::unique_ptr<Presenter> make() {
  return std::make_unique<Member>();
}

bool display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

bool always() { return true; }

struct PresenterEntry {
  std::string_view name;
  bool (*probed_by_default)();  // whether it is tried when BELLWICK_DISPLAY is not set
  std::unique_ptr<Presenter> (*make)();
};

// In probe order.
constexpr PresenterEntry kPresenters[] = {
    {"sdl", display_available, make<SdlPresenter>},
    {"headless", always, make<HeadlessPresenter>},
};

std::atomic<Presenter*> active{nullptr};

void report(const std::string& reason) { std::fprintf(stderr, "bellwick: %s; showing nothing\n", reason.c_str()); }

// Never destroyed: an SDL presenter's thread runs until the process ends.
void choose() {
  const char* wanted = std::getenv("BELLWICK_DISPLAY");
  bool named = wanted && *wanted;
  for (const PresenterEntry& entry : kPresenters) {
    if (named ? entry.name != wanted : !entry.probed_by_default()) continue;
    std::unique_ptr<Presenter> presenter = entry.make();
    std::string error;
    if (presenter->start(error)) {
      active.store(presenter.release(), std::memory_order_release);
      return;
    }
    report(std::string(entry.name) + " display: " + error);
    if (named) return;
  }
  if (named) report(std::string("unknown BELLWICK_DISPLAY '") + wanted + "' (sdl or headless)");
}

}  // namespace

void window_shown() {
  static std::once_flag chosen;
  std::call_once(chosen, choose);
}

void screen_changed() {
  if (Presenter* presenter = active.load(std::memory_order_acquire)) presenter->screen_changed();
}

window::screen::ScreenImage shown_screen() {
  if (std::optional<device::PanelImage> panel = device::panel_image())
    return {panel->width, panel->height, std::move(panel->pixels)};
  return window::screen::copy();
}

std::uint32_t panel_pixel(int x, int y) {
  window::screen::ScreenImage image = shown_screen();
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x);
  return image.pixels[index];
}

}  // namespace platform::present
