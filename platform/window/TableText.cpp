/*
 * Converts the window table to its line text and back: format_table writes the next, foreground
 * and home lines, an awaiting line when programs are awaited, and one tab-separated line per
 * window. parse_table accepts only that shape and returns nothing on any other line. Texts are
 * stored as UTF-8, with control bytes, DEL and '%' written as %XX so that they cannot break the
 * tabs and newlines.
 */
#include "platform/window/TableText.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/kernel/Utf.h"

namespace platform::window {
namespace {

std::string escape(std::u16string_view text) {
  std::string out;
  for (char c : utf16_to_utf8(text)) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Escaping '%' itself keeps unescape unambiguous; tab and newline fall under 0x20, so a title
    // "a\tb" is written "a%09b".
    if (byte < 0x20 || c == '%' || byte == 0x7F) {
      static const char digits[] = "0123456789ABCDEF";
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::u16string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound i + 2 < size makes sure both digits exist; a '%' not followed by two hex digits is
    // kept as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return utf8_to_utf16(out);
}

// Always yields at least one part: an empty line gives one empty field, and "a\t" gives "a" and an
// empty last field.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return parts;
}

// The extended style, the last field, came later: a line without it has none.
std::optional<WindowRecord> parse_window(const std::vector<std::string_view>& f) {
  // Field 0 is the word "window", fields 1 to 8 are numbers, 9 and 10 the escaped class name and
  // title, and 11 the optional extended style.
  if (f.size() != 11 && f.size() != 12) return std::nullopt;
  WindowRecord r;
  std::uintptr_t handle = 0, owner = 0;
  int visible = 0, enabled = 0;
  if (!parse_decimal(f[1], handle) || !parse_decimal(f[2], r.process.pid) ||
      !parse_decimal(f[3], r.process.start_time) || !parse_decimal(f[4], r.thread_id) ||
      !parse_decimal(f[5], r.style) || !parse_decimal(f[6], owner) || !parse_decimal(f[7], visible) ||
      !parse_decimal(f[8], enabled) || handle == 0)
    return std::nullopt;
  r.handle = to_handle(handle);
  r.owner = to_handle(owner);
  r.visible = visible != 0;
  r.enabled = enabled != 0;
  r.class_name = unescape(f[9]);
  r.title = unescape(f[10]);
  if (f.size() == 12 && !parse_decimal(f[11], r.ex_style)) return std::nullopt;
  return r;
}

// "awaiting", the moment, then the pid and start time of each program awaited.
bool parse_awaited(const std::vector<std::string_view>& f, AwaitedPrograms& awaited) {
  // After the word and the moment, the fields must come in pairs so that each pid has its start
  // time; a line with only the moment is accepted.
  if (f.size() < 2 || f.size() % 2 != 0 || !parse_decimal(f[1], awaited.until)) return false;
  for (std::size_t i = 2; i < f.size(); i += 2) {
    ProcessId process;
    if (!parse_decimal(f[i], process.pid) || !parse_decimal(f[i + 1], process.start_time)) return false;
    awaited.processes.push_back(process);
  }
  return true;
}

template <class T>
void append_number(std::string& out, T value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

// A tab, then the number in decimal.
template <class T>
void append_field(std::string& out, T value) {
  out += '\t';
  append_number(out, value);
}

}  // namespace

std::optional<Table> parse_table(std::string_view text) {
  Table table;
  bool next = false, foreground = false, home = false, awaiting = false;
  // Each of the first lines once.
  auto first = [](bool& seen) { return !std::exchange(seen, true); };
  // With a final newline required, find always finds one for every line, so end is never npos
  // inside the loop.
  if (text.empty() || text.back() != '\n') return std::nullopt;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::vector<std::string_view> fields = split(line);
    std::uintptr_t number = 0;
    // pair is true only when exactly one decimal field follows the word, the shape of the three
    // header lines.
    const bool pair = fields.size() == 2 && parse_decimal(fields[1], number);
    if (fields[0] == "window") {
      std::optional<WindowRecord> record = parse_window(fields);
      if (!record) return std::nullopt;
      table.windows.push_back(std::move(*record));
    } else if (fields[0] == "next" && pair && first(next)) {
      // A stored value below first_handle is raised to it, e.g. 0x200 becomes 0x10000.
      table.next = std::max(number, first_handle);
    } else if (fields[0] == "foreground" && pair && first(foreground)) {
      table.foreground = to_handle(number);
    } else if (fields[0] == "home" && pair && first(home)) {
      table.home = to_handle(number);
    } else if (!(fields[0] == "awaiting" && first(awaiting) && parse_awaited(fields, table.awaited))) {
      return std::nullopt;
    }
  }
  if (!next || !foreground || !home) return std::nullopt;
  return table;
}

std::string format_table(const Table& table) {
  std::string out = "next";
  append_field(out, table.next);
  out += "\nforeground";
  append_field(out, to_number(table.foreground));
  out += "\nhome";
  append_field(out, to_number(table.home));
  out += '\n';
  // until is written only together with at least one process, so a table awaiting nobody parses
  // back with until 0.
  if (!table.awaited.processes.empty()) {
    out += "awaiting";
    append_field(out, table.awaited.until);
    for (const ProcessId& process : table.awaited.processes) {
      append_field(out, process.pid);
      append_field(out, process.start_time);
    }
    out += '\n';
  }
  for (const WindowRecord& r : table.windows) {
    out += "window";
    append_field(out, to_number(r.handle));
    append_field(out, r.process.pid);
    append_field(out, r.process.start_time);
    append_field(out, r.thread_id);
    append_field(out, r.style);
    append_field(out, to_number(r.owner));
    append_field(out, r.visible ? 1 : 0);
    append_field(out, r.enabled ? 1 : 0);
    out.append("\t").append(escape(r.class_name)).append("\t").append(escape(r.title));
    // Written last, so every written line has 12 fields, while parse_window also accepts lines of
    // 11.
    append_field(out, r.ex_style);
    out += '\n';
  }
  return out;
}

}  // namespace platform::window
