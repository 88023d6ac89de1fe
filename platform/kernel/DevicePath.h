// Device paths on the host: "\Windows\x.ini" lives at <device>/fs/Windows/x.ini.
// Both separators are accepted and a relative path starts at the root. Each existing
// component is found without regard to case (an exact match wins); a component that
// does not exist yet keeps the case it was given.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel {

// nullopt for a path the device cannot hold (a component ".." that leaves the root,
// a character the device forbids: ':' '*' '?' '"' '<' '>' '|', or a folder on the way
// that is a symbolic link). The last component may be a link. Opening by this name is
// for the host side (the device tool); the device's own calls go through locate(), whose
// open folder no link can redirect.
std::optional<std::filesystem::path> host_path(std::u16string_view device_path);

// The names of a device path, "." and ".." taken away; nullopt for a path that leaves the
// root or holds a name the device cannot hold.
std::optional<std::vector<std::u16string_view>> device_path_components(std::u16string_view device_path);

// The device path ("\Program Files\x.exe") of a host path inside the device's fs/,
// nullopt for a host path outside it.
std::optional<std::u16string> device_path_of(const std::filesystem::path& host);

// Name comparison as the device's file system does it (simple case folding).
bool names_equal(std::u16string_view a, std::u16string_view b);
// '*' and '?' wildcards, ignoring case; "*.*" also matches a name without a dot.
bool wildcard_match(std::u16string_view pattern, std::u16string_view name);

}  // namespace platform::kernel
