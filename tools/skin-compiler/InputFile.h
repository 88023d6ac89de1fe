// The files the compiler reads: the source, language files and art. Each is read whole and
// only when it is a regular file of at most its bound: a folder, a device or a pipe is
// refused without being opened or waited on, and no read goes past the bound, so that no
// input can make the compiler hang or exhaust its memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace skin_compiler {

// Far beyond any skin, language file or picture of the devices.
inline constexpr std::size_t kMaxSourceBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxLanguageBytes = 1024 * 1024;
inline constexpr std::size_t kMaxArtBytes = 32 * 1024 * 1024;

// Why a file of this type is neither read nor replaced; empty for a regular file.
std::string file_type_fault(mode_t mode);

// The whole file into `bytes`, or false with the reason: `cannot_open` when the file is not
// there or cannot be opened, otherwise that it is no regular file, is larger than `limit`
// bytes, or could not be read.
bool read_input_file(const std::filesystem::path& path, std::size_t limit, std::string_view cannot_open,
                     std::string& bytes, std::string& reason);

}  // namespace skin_compiler
