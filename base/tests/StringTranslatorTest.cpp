/*
 * Checks how StringTranslator parses language files and what it keeps when a load fails. Each case
 * writes bytes to one host file through the TempDevice, loads it and compares the resulting table.
 * The cases cover line and token rules, comments, code page 1252 text and UTF-16LE with a
 * byte-order mark. Failed loads of missing or non-language files must leave the previous table and
 * path in place, and is_language_file must agree with load in every case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/StringTranslator.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using Table = liba::StringTranslator::Table;
using platform::testing::write_host;

// UTF-16LE with the byte-order mark, as language files for non-Latin scripts are saved.
std::string utf16_file(std::u16string_view text) {
  // The mark FF FE comes first, then each code unit low byte first, so U+041F becomes the bytes 1F
  // 04.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xff);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Every byte of the literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  // N - 1 drops only the literal's own terminator. Building the string from a plain char pointer
  // would stop at the first embedded NUL, such as the ones in the PNG header below.
  return std::string(text, N - 1);
}

class StringTranslatorTest : public ::testing::Test {
 protected:
  // Every case writes the same file, replacing what the previous case wrote.
  void write(std::string_view content) { write_host(device_.host("\\Lang\\test.lng"), content); }

  platform::testing::TempDevice device_;
};

struct ParseCase {
  const char* what;
  std::string file;
  Table entries;
};

TEST_F(StringTranslatorTest, language_files_parse_into_these_tables) {
  const std::vector<ParseCase> cases = {
      {"key, blank, text", "Hello Good day", {{u"Hello", u"Good day"}}},
      {"key= keeps the blank after '='", "Hello= Good day", {{u"Hello", u" Good day"}}},
      {"key=text is one token that takes the next line", "Hello=Good\nNext line", {{u"Hello=Good", u"Next line"}}},
      {"a key alone takes the next non-empty line", "Title\n\n  \t\nMain menu  \n", {{u"Title", u"Main menu  "}}},
      {"a key alone at the end gets an empty text", "A one\nLast", {{u"A", u"one"}, {u"Last", u""}}},
      {"key= at a line end has an empty text", "Empty=\nNext text", {{u"Empty", u""}, {u"Next", u"text"}}},
      {"comments store nothing", "// Settings texts\n  //indented comment\nOk Done\n//", {{u"Ok", u"Done"}}},
      {"the last of two texts wins", "Save First\nSave Second", {{u"Save", u"Second"}}},
      {"CR, LF and CRLF end lines",
       "A 1\r\nB 2\rC 3\nD 4\r\n",
       {{u"A", u"1"}, {u"B", u"2"}, {u"C", u"3"}, {u"D", u"4"}}},
      {"tabs separate too, and inner blanks stay", "\t Key\tTwo  words here", {{u"Key", u"Two  words here"}}},
      {"a lone '=' is no key", "= orphan\nKey text", {{u"Key", u"text"}}},
      {"keys are case-sensitive", "key lower\nKEY upper", {{u"KEY", u"upper"}, {u"key", u"lower"}}},
      {"code page 1252 text", "Caf\xE9 Caf\xE9 cr\xE8me \x80", {{u"Caf\u00E9", u"Caf\u00E9 cr\u00E8me \u20AC"}}},
      {"UTF-16 with its mark",
       utf16_file(u"Hello \u041F\u0440\u0438\u0432\u0435\u0442\r\n// \u043A\r\n\u65E5 \u6708\u66DC\u65E5"),
       {{u"Hello", u"\u041F\u0440\u0438\u0432\u0435\u0442"}, {u"\u65E5", u"\u6708\u66DC\u65E5"}}},
  };
  for (const ParseCase& c : cases) {
    write(c.file);
    liba::StringTranslator translator;
    EXPECT_TRUE(translator.load(u"\\Lang\\test.lng")) << c.what;
    EXPECT_EQ(translator.entries(), c.entries) << c.what;
    // is_language_file is expected to agree with a successful load for every parsed case.
    EXPECT_TRUE(liba::StringTranslator::is_language_file(u"\\Lang\\test.lng")) << c.what;
  }
}

TEST_F(StringTranslatorTest, translate_gives_the_stored_text_or_the_default) {
  write("Alarm Wake up\nEmpty=\n");
  const liba::StringTranslator translator(u"\\Lang\\test.lng");
  EXPECT_EQ(translator.path(), u"\\Lang\\test.lng");
  EXPECT_EQ(translator.translate(u"Alarm", u"fallback"), u"Wake up");
  // A stored empty text wins over the default, and the key lookup is case-sensitive.
  EXPECT_EQ(translator.translate(u"Empty", u"fallback"), u"");
  EXPECT_EQ(translator.translate(u"alarm", u"fallback"), u"fallback");
  // As translate_key asks: the key is its own default.
  EXPECT_EQ(translator.translate(u"missing_key", u"missing_key"), u"missing_key");
}

TEST_F(StringTranslatorTest, a_missing_file_leaves_the_table_and_path_as_they_were) {
  write("Ok Done");
  liba::StringTranslator translator(u"\\Lang\\test.lng");
  // A failed load keeps both the earlier table and the earlier path.
  EXPECT_FALSE(translator.load(u"\\Lang\\missing.lng"));
  EXPECT_EQ(translator.entries(), (Table{{u"Ok", u"Done"}}));
  EXPECT_EQ(translator.path(), u"\\Lang\\test.lng");

  const liba::StringTranslator never_loaded(u"\\Lang\\missing.lng");
  EXPECT_TRUE(never_loaded.entries().empty());
  // A translator whose file never loaded has an empty table, so translate returns the default for
  // any key.
  EXPECT_EQ(never_loaded.translate(u"Ok", u"Ok"), u"Ok");
}

TEST_F(StringTranslatorTest, a_file_that_is_no_language_file_leaves_the_table_and_path_as_they_were) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"an empty file", ""},
      {"only white space", " \r\n\t\n"},
      {"only comments", "// Texts to come\r\n// one day\r\n"},
      {"a picture", bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10")},
      {"UTF-16 without its mark", bytes("O\0k\0 \0D\0o\0n\0e\0")},
      {"UTF-16 holding a NUL", utf16_file(std::u16string(u"Ok Done\nCancel \0Stop", 20))},
  };
  // good.lng is loaded first in each case so that a failed load has a table and path to keep.
  write_host(device_.host("\\Lang\\good.lng"), "Ok Done");
  for (const auto& [what, file] : cases) {
    write(file);
    liba::StringTranslator translator(u"\\Lang\\good.lng");
    EXPECT_FALSE(translator.load(u"\\Lang\\test.lng")) << what;
    EXPECT_EQ(translator.entries(), (Table{{u"Ok", u"Done"}})) << what;
    EXPECT_EQ(translator.path(), u"\\Lang\\good.lng") << what;
    EXPECT_FALSE(liba::StringTranslator::is_language_file(u"\\Lang\\test.lng")) << what;
  }
  EXPECT_FALSE(liba::StringTranslator::is_language_file(u"\\Lang\\missing.lng"));
}

TEST_F(StringTranslatorTest, loading_another_file_replaces_the_table) {
  write("Ok Done\nCancel Stop");
  liba::StringTranslator translator(u"\\Lang\\test.lng");
  write_host(device_.host("\\Lang\\other.lng"), "Ok Fertig");
  EXPECT_TRUE(translator.load(u"\\Lang\\other.lng"));
  // The new file replaces the table rather than merging into it, so "Cancel" is gone and "Ok" has
  // the new text.
  EXPECT_EQ(translator.entries(), (Table{{u"Ok", u"Fertig"}}));
  EXPECT_EQ(translator.path(), u"\\Lang\\other.lng");
}

}  // namespace
