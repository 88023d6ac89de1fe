/*
 * Releases the pixels with std::free, but only when the surface is marked as owning them.
 */
#include "display/Surface.h"

#include <cstdlib>

namespace display {

Surface::~Surface() {
  if (owns_pixels) std::free(pixels);
}

}  // namespace display
