// Ways the device's window table file (state/windows/table, platform/window/TableFile.h) is
// found damaged, each as another program leaves it, with the words the device says of it; and
// the two ways a test puts a damage on the device.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/testing/support/HostFiles.h"

namespace platform::testing {

// Where the file's header, as TableFile.cpp writes it, holds the place of the current text:
// "bellwick-windows ", the serial (20 digits), a space, the text's offset (10 digits), a space,
// its length (10 digits), a newline.
inline constexpr std::size_t table_place_width = 10;
inline constexpr std::size_t table_text_offset_at = sizeof("bellwick-windows ") - 1 + 20 + 1;
inline constexpr std::size_t table_text_length_at = table_text_offset_at + table_place_width + 1;

struct TableDamage {
  const char* what;
  void (*apply)(std::string& contents);  // the table's contents, to damage; none: removed
  const char* said;                      // after the table's path, in what the device says
};

inline const TableDamage table_damages[] = {
    {"emptied", [](std::string& contents) { contents.clear(); }, "is empty"},
    {"overwritten with garbage", [](std::string& contents) { contents.assign(300, '\x01'); }, "has no header"},
    {"a header naming a text beyond the file",
     [](std::string& contents) { contents.replace(table_text_offset_at, table_place_width, "9999999999"); },
     "has a header that names no text within the file"},
    {"grown to 100 MB of garbage",
     [](std::string& contents) {
       contents.assign(4096, '\x7f');
       contents.resize(100 * 1024 * 1024);  // the rest is a hole in the file
     },
     "is 104857600 bytes long"},
    {"a header naming a length beyond the file",
     [](std::string& contents) { contents.replace(table_text_length_at, table_place_width, "9999999999"); },
     "has a header that names no text within the file"},
    {"a line of the current text garbled",
     [](std::string& contents) {
       const std::size_t text = std::stoul(contents.substr(table_text_offset_at, table_place_width));
       contents.replace(contents.find("\nwindow\t", text) + 3, 2, "\x01\x01");
     },
     "has a line that is no entry of the table"},
    {"removed", nullptr, "is missing"},
    {"a table of text alone, as once written", [](std::string& contents) { contents = "next\t65536\n"; },
     "has no header"},
};

// The first of them, one for each way the file itself is found wrong (its text aside): a round
// for the tests that damage the table of running programs again and again.
inline const std::span<const TableDamage> file_damages = std::span(table_damages).first(4);

// How much of the contents is written: the zeros at their end are left a hole in the file.
inline std::size_t written_size(const std::string& contents) {
  return std::min(contents.find_last_not_of('\0') + 1, contents.size());
}

// The damaged table put in place at once, renamed over the table, so that a process that
// watches it never sees a half-made damage.
inline void put_damaged(const std::filesystem::path& table, const TableDamage& damage) {
  if (!damage.apply) {
    std::filesystem::remove(table);
    return;
  }
  std::string contents = read_host(table);
  damage.apply(contents);
  const std::filesystem::path made = table.parent_path() / "damaged";
  {
    std::ofstream out(made, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(written_size(contents)));
  }
  std::filesystem::resize_file(made, contents.size());
  std::filesystem::rename(made, table);
}

// The table damaged in place, as a program that writes over it leaves it: cut or grown to its
// new size first, then written, so that its close tells a process that watches it of the
// whole damage.
inline void damage_in_place(const std::filesystem::path& table, const TableDamage& damage) {
  if (!damage.apply) {
    std::filesystem::remove(table);
    return;
  }
  std::string contents = read_host(table);
  damage.apply(contents);
  const int fd = ::open(table.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (::ftruncate(fd, static_cast<off_t>(contents.size())) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, contents.data(), written_size(contents), 0);
  }
  ::close(fd);
}

}  // namespace platform::testing
