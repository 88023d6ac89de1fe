/*
 * Builds the engine's own resource table and registers it under a module handle. The table holds a
 * clock-face icon and bitmaps drawn in code, plus the toolbar menu bars.
 */
#include "skin/menu/EngineResources.h"

#include <cmath>
#include <numbers>

#include "base/Application.h"
#include "skin/menu/MenuManagerImplPocket.h"

namespace skinner {
namespace {

// Its address is the engine's module handle when there is no application object.
char engine_marker;

constexpr std::uint32_t kTransparent = 0xFFFF00FF;  // magenta: the toolbar's transparent colour
constexpr std::uint32_t kFace = 0xFFFFFFFF;
constexpr std::uint32_t kRim = 0xFF1F4E8C;
constexpr std::uint32_t kHands = 0xFF202020;

// A clock face of the given side: a rim, a white face, hands at ten past ten.
platform::resources::Pixels clock_face(int side) {
  platform::resources::Pixels pixels{side, side, {}};
  // Every pixel starts transparent; the size_t casts keep side times side from overflowing int.
  pixels.argb.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), kTransparent);
  // For side 32: the centre is 15.5, the outer radius 15.5 and the rim width 3.2. Pixels farther
  // than 12.3 from the centre are rim, and those beyond 15.5 stay transparent.
  const double centre = (side - 1) / 2.0;
  const double outer = side / 2.0 - 0.5;
  const double rim = std::max(1.0, side / 10.0);
  const auto on_hand = [&](double x, double y, double angle, double length) {
    // An angle of zero points straight up, since y grows downward. A pixel lies on a hand when its
    // projection along the hand is within the hand's length and its distance across is within the
    // half-width.
    const double dx = std::sin(angle), dy = -std::cos(angle);
    const double along = (x - centre) * dx + (y - centre) * dy;
    const double across = std::abs((x - centre) * dy - (y - centre) * dx);
    return along >= 0 && along <= length && across <= std::max(0.6, side / 24.0);
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double distance = std::hypot(x - centre, y - centre);
      std::uint32_t colour = kTransparent;
      if (distance <= outer) colour = distance > outer - rim ? kRim : kFace;
      // The hour hand is at 10/12 of a turn with half the radius, the minute hand at 2/12 with
      // three quarters of it, and both are drawn only inside the rim.
      if (distance <= outer - rim && (on_hand(x, y, 2 * std::numbers::pi * 10 / 12, outer * 0.5) ||
                                      on_hand(x, y, 2 * std::numbers::pi * 2 / 12, outer * 0.75)))
        colour = kHands;
      pixels.argb[static_cast<std::size_t>(y) * side + x] = colour;
    }
  return pixels;
}

}  // namespace

// Falls back to the marker's address when there is no application object or its instance handle is
// null.
HINSTANCE engine_module() {
  if (const os::Application* application = os::Application::get_instance())
    if (application->instance()) return application->instance();
  return reinterpret_cast<HINSTANCE>(&engine_marker);
}

platform::resources::Table engine_resource_table() {
  platform::resources::Table table;
  table.icons[kIconResource] = clock_face(32);
  table.bitmaps[MenuManagerImplPocket::kBitmap96] = clock_face(16);
  table.bitmaps[MenuManagerImplPocket::kBitmap192] = clock_face(32);
  // Old bar ids get empty button lists. New bar ids get the two soft buttons in the indeterminate
  // state, with no text or image.
  for (UINT id : MenuManagerImplPocket::kOldBarIds) table.menu_bars[static_cast<WORD>(id)] = {};
  for (UINT id : MenuManagerImplPocket::kNewBarIds) {
    const auto soft_button = [](int command) {
      return platform::resources::BarButton{command, u"", TBSTATE_INDETERMINATE, TBSTYLE_BUTTON, I_IMAGENONE};
    };
    table.menu_bars[static_cast<WORD>(id)] = {soft_button(MenuManagerImplPocket::kLeftSoftButton),
                                              soft_button(MenuManagerImplPocket::kRightSoftButton)};
  }
  return table;
}

void register_engine_resources(HINSTANCE module) {
  platform::resources::register_table(module, engine_resource_table());
}

}  // namespace skinner
