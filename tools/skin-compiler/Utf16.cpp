/*
 * Converts Windows-1252 text to UTF-16 through MultiByteToWideChar, giving the output one unit per
 * input byte because each byte of that code page yields a single unit.
 */
#include "tools/skin-compiler/Utf16.h"

#include "win32/locale.h"

namespace skin_compiler {

std::u16string windows1252_to_utf16(std::string_view text) {
  if (text.empty()) return {};
  std::u16string out(text.size(), u'\0');
  int length = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                   static_cast<int>(out.size()));
  // A failed conversion returns 0, which leaves an empty string rather than the zero-filled
  // buffer.
  out.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return out;
}

}  // namespace skin_compiler
