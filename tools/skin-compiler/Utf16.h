// Text conversions between the source's UTF-8 and the compiled skin's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace skin_compiler {

// Well-formed UTF-8 (as libxml2 delivers it); characters beyond the basic plane become
// surrogate pairs. A malformed byte becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// The inverse, for messages; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// Windows code page 1252, the device's default 8-bit code page.
std::u16string windows1252_to_utf16(std::string_view text);

}  // namespace skin_compiler
