// Reads a skin source (the XML of SkinCompiler.h) into a SkinSource, loading its art on the
// way. Refuses what one element alone shows to be wrong: unknown elements and attributes,
// malformed numbers, colours and flags, values beyond their field (points beyond 16 bits,
// integers beyond 32 bits, header texts beyond 31 units), more than 32 size entries or 256
// pictures, unreadable art, unknown picture or font references, font indexes outside the
// table and picture geometry outside its picture. Checks that need the whole skin are the
// SkinChecker's.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tools/skin-compiler/SkinSource.h"

namespace skin_compiler {

class SourceReader final {
 public:
  // `file` names the source in messages; art files are found relative to `folder`.
  SourceReader(std::string file, std::filesystem::path folder);

  // Throws RefusalError.
  SkinSource read(std::string_view xml);

 private:
  std::string file_;
  std::filesystem::path folder_;
};

}  // namespace skin_compiler
