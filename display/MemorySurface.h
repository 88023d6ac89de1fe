// A surface over heap memory of its own.
#pragma once

#include <memory>

#include "display/Surface.h"

namespace display {

class MemorySurface final : public Surface {
 public:
  // Width x height pixels at surface_pitch(width); none for a negative size or when memory
  // runs out. `pitch`, when given, replaces the computed one (it must hold a row).
  static std::unique_ptr<MemorySurface> create(int width, int height, int pitch = 0);

 private:
  MemorySurface() = default;
};

}  // namespace display
