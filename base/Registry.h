// Registry places written as one text, root name and key path together
// ("HKEY_CURRENT_USER\Software\Marn\Bellwick"), with a value name beside it. The system
// keeps only a few switches here; everything else lives in XML files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win32/registry.h"

namespace os {

// Splits a place into its root and key path. The root name must start the path exactly
// (case matters) and is followed by one separator; a path that is just a root name
// names the root itself (empty key path). An unrecognised path gives an empty key path
// and a null root, so every call on it fails.
std::u16string registry_split(std::u16string_view path, HKEY& root);

// Stores text as REG_SZ (terminator included), creating the key when missing.
bool registry_write_string(std::u16string_view path, std::u16string_view name, std::u16string_view text);

// Reads a REG_SZ value. False for a missing value, another type or an unusable path.
bool registry_read_string(std::u16string_view path, std::u16string_view name, std::u16string& text);

// Reads a REG_DWORD value into `value`. True whenever the key could be opened: a missing
// value or one of another type leaves `value` as it was, so callers set their default
// first.
bool registry_read_dword(std::u16string_view path, std::u16string_view name, std::uint32_t& value);

// Stores the language path as "Language" under the programs' key, where the home-screen
// item reads it too.
bool write_language_setting(std::u16string_view language_path);

}  // namespace os
