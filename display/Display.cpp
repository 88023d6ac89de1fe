/*
 * Builds a display from a copy of the request, with a swap effect of 0 replaced by discard. The
 * caller's parameters are overwritten with those in force only once the handle exists, so a
 * failure leaves them as passed.
 */
#include "display/Display.h"

#include <new>

namespace display {

std::unique_ptr<Display> Display::Create(HWND window, DisplayParameters& parameters, const Options& options) {
  DisplayParameters wanted = parameters;
  if (wanted.swap_effect == 0) wanted.swap_effect = SWAP_DISCARD;
  std::unique_ptr<DisplayObject> object(new (std::nothrow) DisplayObject(window, options.source, options.tiles));
  if (!object || !object->initialize(wanted)) return nullptr;
  std::unique_ptr<Display> display(new (std::nothrow) Display(std::move(object)));
  if (!display) return nullptr;
  parameters = display->get_params();
  return display;
}

}  // namespace display
