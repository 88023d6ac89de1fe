// ps: the top-level windows of the device's live processes, as the window table holds them.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/window/WindowTable.h"
#include "tools/device/Tool.h"

namespace device_tool {
namespace {

using platform::window::WindowRecord;

// The title between double quotes; a quote, a backslash and control characters escaped, so
// that one window stays one line.
std::string quoted_title(std::u16string_view title) {
  // Works on UTF-8 bytes: multibyte sequences use bytes of 0x80 and above and pass through
  // unchanged. Control bytes and DEL become \xNN, so a tab becomes \x09.
  std::string out = "\"";
  for (char c : platform::utf16_to_utf8(title)) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[5];
      // Five bytes hold the four characters of \xNN plus the terminator.
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Characters, not bytes, so that the columns line up after a non-ASCII title.
std::size_t shown_width(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as
  // one.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string handle_text(HWND handle) {
  char text[32];
  // The handle's pointer value in lowercase hex after 0x.
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
  return text;
}

}  // namespace

int ps_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device ps\n"
                 "Lists the top-level windows of every live process of the device, the top of the\n"
                 "z-order first: handle, process id, class, title, whether it is visible and whether it\n"
                 "is the foreground window.\n";
    return 0;
  }
  // ps takes no arguments; an option and a stray word get different messages.
  if (!arguments.empty()) {
    const std::string& argument = arguments[0];
    if (argument.starts_with("-"))
      return fail(kBadInput, "ps: unknown option '" + argument + "' (see bellwick-device ps --help)");
    return fail(kBadInput, "ps: unexpected argument '" + argument + "'");
  }
  // problem() is checked before list(); any non-empty text means the table is not read at all.
  if (const std::string problem = platform::window::table::problem(); !problem.empty())
    return fail(kFailed, "ps: the device's window table cannot be read: " + problem);
  std::vector<WindowRecord> windows = platform::window::table::list();
  HWND foreground = platform::window::table::foreground();
  // The header is row 0 and is measured with the data rows, so each column is at least as wide as
  // its heading.
  std::vector<std::vector<std::string>> rows{{"HANDLE", "PID", "CLASS", "TITLE", "VISIBLE", "FOREGROUND"}};
  for (const WindowRecord& window : windows)
    rows.push_back(std::vector<std::string>{handle_text(window.handle), std::to_string(window.process.pid),
                                            platform::utf16_to_utf8(window.class_name), quoted_title(window.title),
                                            window.visible ? "yes" : "no", window.handle == foreground ? "yes" : "no"});
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const std::vector<std::string>& row : rows)
    for (std::size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], shown_width(row[column]));
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      // Each column except the last is padded to its widest cell plus two spaces. With a width of
      // 6, a four-character cell gets 4 spaces. The last column is never padded, so lines end
      // without blanks.
      if (column + 1 < row.size()) line += std::string(widths[column] - shown_width(row[column]) + 2, ' ');
    }
    std::cout << line << "\n";
  }
  return 0;
}

}  // namespace device_tool
