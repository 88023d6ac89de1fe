// Path macros and path text helpers. File names in settings, skins and code are written
// with macros and forward slashes ("%app_path%/settings.skin"); every file operation of
// the base library expands them first. Both '\' and '/' count as separators; expanded
// paths use '\' only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// A macro at the very start of the path ("%app_full_name%", "%app_path%", "%app_name%",
// "%my_documents%", "%windows%", "%startup%", "%programs%", "%start_menu%",
// "%program_files%", exact case) is replaced by its value, and every '/' of the rest
// becomes '\'. The special folders are read once per process; a folder the device does
// not have expands to an empty text.
std::u16string expand_path_macros(std::u16string_view path);
std::u16string expand_path(std::u16string_view path);

// The device path of the running program, however long.
std::u16string module_path();
// A special folder (CSIDL number); empty when the device does not have it.
std::u16string special_folder_path(int folder);

// Index of the extension's dot: the last '.', unless a separator follows it; -1 when none.
std::ptrdiff_t path_extension_dot(std::u16string_view path);
// The text after that dot; empty when there is none.
std::u16string path_extension(std::u16string_view path);
// The text before that dot; the whole path when there is none.
std::u16string path_without_extension(std::u16string_view path);
// Up to and including the last separator; empty when there is none.
std::u16string path_directory(std::u16string_view path);
// The text after the last separator.
std::u16string path_file_name(std::u16string_view path);
// The file name without its extension.
std::u16string path_base_name(std::u16string_view path);
// The directory part of the path without one trailing separator.
std::u16string path_parent(std::u16string_view path);
// The path without one trailing separator.
std::u16string path_strip_separator(std::u16string_view path);
std::u16string path_add_char(std::u16string_view path, char16_t c);
// folder (one trailing separator removed) + '\' + name; name alone for an empty folder,
// so the root "\" joined with "Windows" is "\Windows".
std::u16string path_join(std::u16string_view folder, std::u16string_view name);
// Expanded, one trailing separator removed, lower case: the form paths are compared in.
std::u16string path_normalise(std::u16string_view path);
bool path_equal(std::u16string_view a, std::u16string_view b);
// Whether the expanded path starts with the expanded prefix, compared normalised.
bool path_is_prefix(std::u16string_view prefix, std::u16string_view path);

}  // namespace os

namespace liba {

// Simple Unicode case mapping, the same on every device whatever its locale.
std::u16string to_lower(std::u16string_view text);
std::u16string to_upper(std::u16string_view text);

}  // namespace liba
