/*
 * Allocates a zeroed pixel block and hands it to a new surface that owns it, freeing the block if
 * the surface itself cannot be made.
 */
#include "display/MemorySurface.h"

#include <cstdlib>
#include <new>

namespace display {

std::unique_ptr<MemorySurface> MemorySurface::create(int width, int height, int pitch) {
  if (width < 0 || height < 0) return nullptr;
  if (pitch == 0) pitch = surface_pitch(width);
  // At two bytes a pixel, a shorter pitch cannot hold a row; width 240, for example, needs at
  // least 480.
  if (pitch < 2 * width) return nullptr;
  std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
  // calloc, so that a fresh surface shows black and never uninitialised memory.
  void* pixels = std::calloc(bytes ? bytes : 1, 1);
  if (!pixels) return nullptr;
  std::unique_ptr<MemorySurface> surface(new (std::nothrow) MemorySurface);
  if (!surface) {
    std::free(pixels);
    return nullptr;
  }
  surface->width = width;
  surface->height = height;
  surface->pitch = pitch;
  surface->pixels = pixels;
  surface->owns_pixels = true;
  return surface;
}

}  // namespace display
