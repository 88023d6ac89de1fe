// How the device compares names that ignore case: file and folder names, registry key and
// value names. Upper then lower case, so that letters with two capitals or two small forms
// (the Kelvin sign and k, the final and plain sigma) meet.
#pragma once

#include <string>
#include <string_view>

namespace platform::locale {

std::u16string fold_name(std::u16string_view name);

}  // namespace platform::locale
