// A reader of the engine's language files, for checking their keys against the skin. It
// follows the engine's rules: UTF-16LE after the byte-order mark FF FE, otherwise 8-bit text
// in the device code page; then, repeatedly: skip white space (line ends included); the key
// runs to the next white space; a key starting with "//" makes the rest of its line a
// comment; a key ending in '=' loses the '=' and its text starts right after it (a blank
// that follows belongs to the text); otherwise the text starts at the next character that is
// not white space, even on a later line; the text runs to the next CR or LF. Empty keys are
// not stored; a key met again is stored again (the engine keeps the last text).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skin_compiler {

enum class CodePage { windows1252, utf8 };

struct LanguageEntry {
  std::u16string key;
  std::u16string text;
  int line = 0;  // the key's line, from 1
};

std::vector<LanguageEntry> parse_language_text(std::u16string_view text);

// The file's bytes decoded as the engine decodes them; false with the reason when the file
// cannot be read.
bool read_language_file(const std::filesystem::path& path, CodePage code_page, std::vector<LanguageEntry>& entries,
                        std::string& error);

}  // namespace skin_compiler
