// Lays out the compiled block of a checked skin source (the layout is described in
// SkinCompiler.h). Refuses a skin whose names and strings do not all fit below the 16-bit
// offset range.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/skin-compiler/SkinSource.h"

namespace skin_compiler {

class BlockWriter final {
 public:
  explicit BlockWriter(const SkinSource& skin) : skin_(skin) {}

  // Throws RefusalError.
  std::vector<std::uint8_t> write() const;

 private:
  const SkinSource& skin_;
};

}  // namespace skin_compiler
