// The files the compiler writes: the skin, a clock skin's pictures and the dependency file.
// Each is written whole beside its place and renamed over it, so that a failed write leaves
// what was there. Only a regular file is ever replaced: a folder, a pipe, a socket or a
// device standing at an output's place is refused and left as it is. A symbolic link is
// replaced itself, never what it points to. The null device takes an output as it takes
// any write: nothing is kept, and nothing is written beside it either.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skin_compiler {

// Whether the path names the null device (not a link to it).
bool is_null_device(const std::filesystem::path& path);

// Empty when the path may take an output: nothing is there, a regular file, a symbolic link
// or the null device. Otherwise the reason it is refused.
std::string output_fault(const std::filesystem::path& path);

// Writes the bytes as the whole file; false with the reason when it cannot be written or
// the place is refused (output_fault). The null device is written into.
bool write_output_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& reason);

}  // namespace skin_compiler
