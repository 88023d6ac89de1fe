// The running program's device path, as GetModuleFileNameW reports it.
#pragma once

#include <optional>
#include <string>

namespace platform::kernel {

// Replaces the module path of this process until called with nullopt (tests need paths
// that no launcher would give, such as ones longer than 1024 characters).
void set_module_path_for_testing(std::optional<std::u16string> path);

}  // namespace platform::kernel
