// Text conversions between the source's UTF-8 and the compiled skin's UTF-16: the device's
// own conversions, so the compiler and the engine agree on every character.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/Utf.h"

namespace skin_compiler {

using platform::utf16_to_utf8;
using platform::utf8_to_utf16;

// Windows code page 1252, the device's default 8-bit code page.
std::u16string windows1252_to_utf16(std::string_view text);

}  // namespace skin_compiler
