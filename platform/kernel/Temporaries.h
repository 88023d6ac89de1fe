// The temporary files beside the files that are replaced whole (the state files, the programs'
// saved settings and alarms): the new version is written under a temporary name and renamed
// over the file. A temporary is named after the file, a marker no person would type, and its
// writer: "alarms.ini.bellwick-tmp-<pid>-<start>-<serial>". Only a name of that form whose
// writer has ended (killed, or the power went, before it renamed the file) is ever removed as
// a leftover: every other name beside the file is someone's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/ProcessIdentity.h"

namespace platform::kernel {

// What comes between the file's name and the writer in a temporary's name.
inline constexpr std::string_view temporary_marker = ".bellwick-tmp-";

// A name for a new temporary of the file named `file_name`, of this process; no other
// temporary has had it.
std::string temporary_name(std::string_view file_name);

struct TemporaryName {
  std::string_view file_name;
  ProcessId writer;
};
// The file and the writer a temporary's name tells; none for any other name.
std::optional<TemporaryName> parse_temporary_name(std::string_view name);

// The writer of a temporary (another process) has ended: nothing will ever rename the temporary.
bool writer_ended(const ProcessId& writer);

// A new temporary beside the file.
std::filesystem::path temporary_beside(const std::filesystem::path& file);
// Removes the file's leftover temporaries (see above) from its folder.
void remove_leftover_temporaries(const std::filesystem::path& file);

}  // namespace platform::kernel
