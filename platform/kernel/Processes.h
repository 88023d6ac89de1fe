// Starting a device program with word of why it was started. A start variable ("NAME=value",
// the name beginning with kStartVariablePrefix) is put in the started program's environment for
// that start alone: no program passes the start variables it was given on to the programs it
// starts in turn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/kernel.h"

namespace platform::kernel {

inline constexpr std::string_view kStartVariablePrefix = "BELLWICK_START_";

// CreateProcessW for `program` with `command_line`, the start variables added; a variable
// without the prefix is not passed. The same result and errors as CreateProcessW.
BOOL create_process_with(LPCWSTR program, LPCWSTR command_line, const std::vector<std::string>& start_variables,
                         LPPROCESS_INFORMATION information);

}  // namespace platform::kernel
