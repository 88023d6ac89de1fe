/*
 * Picks a presenter from a fixed table in probe order. When BELLWICK_DISPLAY is set, only the
 * entry of that name is tried, and its failure is final. Otherwise each entry whose probe passes
 * is tried in turn, each failure is printed, and the first one that starts is kept.
 */
#include "platform/present/Presenter.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/present/HeadlessPresenter.h"
#include "platform/present/SdlPresenter.h"

namespace platform::present {
namespace {

template <class Member>
std::unique_ptr<Presenter> make() {
  return std::make_unique<Member>();
}

bool display_available() {
  // A variable set to an empty string counts as unset.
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

}  // namespace

Presenter* start_presenter(DeviceScreen& screen, std::function<void()> closed, std::string& name, std::string& error) {
  const char* wanted = std::getenv("BELLWICK_DISPLAY");
  bool named = wanted && *wanted;
  for (const PresenterEntry& entry : kPresenters) {
    // With a name, every other entry is skipped; without one, entries whose probe fails are
    // skipped, such as sdl when neither display variable is set.
    if (named ? entry.name != wanted : !entry.probed_by_default()) continue;
    std::unique_ptr<Presenter> presenter = entry.make();
    std::string reason;
    // Never destroyed: an SDL presenter's thread runs until the process ends.
    if (presenter->start(screen, closed, reason)) {
      name = entry.name;
      return presenter.release();
    }
    if (named) {
      error = std::string(entry.name) + " display: " + reason;
      return nullptr;
    }
    std::fprintf(stderr, "bellwick: %s display: %s\n", std::string(entry.name).c_str(), reason.c_str());
  }
  // Only a name that matches no entry reaches here in practice: unnamed, headless always probes
  // true and starts.
  error = std::string("unknown BELLWICK_DISPLAY '") + (wanted ? wanted : "") + "' (sdl or headless)";
  return nullptr;
}

}  // namespace platform::present
