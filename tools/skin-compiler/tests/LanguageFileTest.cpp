// The language-file reader follows the engine's rules, since a key is refused exactly when
// the engine would store it.
#include <gtest/gtest.h>

#include <fstream>

#include "tools/skin-compiler/LanguageFile.h"
#include "tools/skin-compiler/tests/SkinTestSupport.h"

namespace skin_compiler_test {
namespace {

using skin_compiler::LanguageEntry;

// The expected entries, each a key, its text and the 1-based line where the key stands.
struct ParseCase {
  const char16_t* text;
  std::vector<std::tuple<std::u16string, std::u16string, int>> entries;  // key, text, line
};

// As the cases show, a blank ends the key, and "=" does so only when a blank follows it. A key
// alone takes the next non-empty line as its text, with leading blanks stripped and trailing ones
// kept. Comment lines and lines with an empty key are skipped.
TEST(SkincLanguageFile, keys_and_texts_follow_the_engine_rules) {
  const std::vector<ParseCase> cases = {
      {u"Hello Good day", {{u"Hello", u"Good day", 1}}},
      {u"Hello= Good day", {{u"Hello", u" Good day", 1}}},
      {u"Hello=Good\nnext line", {{u"Hello=Good", u"next line", 1}}},
      {u"// a comment\nA b", {{u"A", u"b", 2}}},
      {u"//A b\nC d", {{u"C", u"d", 2}}},
      {u"A x\r\nA y\r\n", {{u"A", u"x", 1}, {u"A", u"y", 2}}},
      {u"A\n\n  text here  \nB", {{u"A", u"text here  ", 1}, {u"B", u"", 4}}},
      {u"\r\r\n\tK v", {{u"K", u"v", 3}}},
      {u"= text\nK v", {{u"K", u"v", 2}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    std::vector<std::tuple<std::u16string, std::u16string, int>> entries;
    for (const LanguageEntry& entry : skin_compiler::parse_language_text(c.text))
      entries.emplace_back(entry.key, entry.text, entry.line);
    EXPECT_EQ(entries, c.entries);
  }
}

// Each case expects the key to decode to U+20AC or U+00E9 followed by k, and the text to be "v".
TEST(SkincLanguageFile, files_are_utf16_after_the_mark_else_in_the_chosen_code_page) {
  ScratchFolder folder;
  const std::vector<std::tuple<std::string, skin_compiler::CodePage, std::u16string>> cases = {
      {std::string("\xFF\xFE"
                   "\xAC\x20"
                   "k\0 \0v\0",
                   10),
       skin_compiler::CodePage::windows1252, u"\u20ACk"},
      {"\x80k v", skin_compiler::CodePage::windows1252, u"\u20ACk"},
      {"\xE2\x82\xAC"
       "k v",
       skin_compiler::CodePage::utf8, u"\u20ACk"},
      {"\xE9k v", skin_compiler::CodePage::windows1252, u"\u00E9k"},
  };
  for (const auto& [bytes, code_page, key] : cases) {
    // Opened with trunc and in binary mode, so each case replaces the whole file and its bytes are
    // written unchanged.
    std::ofstream(folder / "t.lng", std::ios::binary | std::ios::trunc) << bytes;
    std::vector<LanguageEntry> entries;
    std::string error;
    ASSERT_TRUE(skin_compiler::read_language_file(folder / "t.lng", code_page, entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, key);
    EXPECT_EQ(entries[0].text, u"v");
  }
}

}  // namespace
}  // namespace skin_compiler_test
