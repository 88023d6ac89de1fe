/*
 * Checks CharLowerBuffW and CharUpperBuffW. It covers whole runs of Latin, Greek and Cyrillic
 * letters in both directions, and single characters with no partner or an unusual one. It also
 * checks the length argument and the returned count, and that mapping twice changes nothing for
 * every UTF-16 unit. The lower and upper helpers map a copy in place and check that the count
 * returned equals the length.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/Utf.h"
#include "win32/locale.h"

namespace {

// The string is taken by value, so the caller's text is never changed. The count the call returns
// must equal the number of units given.
std::u16string lower(std::u16string text) {
  EXPECT_EQ(CharLowerBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
  return text;
}

std::u16string upper(std::u16string text) {
  EXPECT_EQ(CharUpperBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
  return text;
}

// Each row pairs capitals and small letters position by position, so both strings must have the
// same length and order. Mapping text that is already in the target case must leave it unchanged.
TEST(CaseMapping, maps_each_covered_script_both_ways) {
  struct Case {
    const char16_t* capitals;
    const char16_t* smalls;
  } cases[] = {
      {u"HELLO, WORLD! 0123 @[`{", u"hello, world! 0123 @[`{"},
      {u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ", u"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ"},
      {u"ĀĂĄĆĈĊČĎĐĒĘĚĜĞĠĢĤĦĨĪĮĲĴĶĹĻĽĿŁŃŅŇŊŌŐŒŔŖŘŚŜŞŠŢŤŦŨŪŮŰŲŴŶŹŻŽŸ",
       u"āăąćĉċčďđēęěĝğġģĥħĩīįĳĵķĺļľŀłńņňŋōőœŕŗřśŝşšţťŧũūůűųŵŷźżžÿ"},
      {u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΆΈΉΊΌΎΏΪΫ", u"αβγδεζηθικλμνξοπρστυφχψωάέήίόύώϊϋ"},
      {u"ϘϚϜϞϠϢϮϷϺϹ", u"ϙϛϝϟϡϣϯϸϻϲ"},
      {u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁЂЃЄЅІЇЈЉЊЋЌЍЎЏ", u"абвгдежзийклмнопрстуфхцчшщъыьэюяёђѓєѕіїјљњћќѝўџ"},
      {u"ѠѢҐҒҚӀӁӃӐӒӘӨӮԀԚԮ", u"ѡѣґғқӏӂӄӑӓәөӯԁԛԯ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lower(c.capitals), c.smalls) << platform::utf16_to_utf8(c.capitals);
    EXPECT_EQ(upper(c.smalls), c.capitals) << platform::utf16_to_utf8(c.smalls);
    EXPECT_EQ(upper(c.capitals), c.capitals) << platform::utf16_to_utf8(c.capitals);
    EXPECT_EQ(lower(c.smalls), c.smalls) << platform::utf16_to_utf8(c.smalls);
  }
}

// Each row is input, expected lower, expected upper. A character with no partner maps to itself,
// and nothing expands to two units; for example, ß stays ß. İ lowers to plain i because no Turkish
// rule applies.
TEST(CaseMapping, letter_variants_and_non_letters_map_one_to_one) {
  struct Case {
    char16_t in, lower, upper;
  } cases[] = {
      {u'ß', u'ß', u'ß'},                                          // no single capital
      {u'×', u'×', u'×'},                                          // between the Latin-1 capitals
      {u'÷', u'÷', u'÷'},                                          // between the Latin-1 small letters
      {u'µ', u'µ', u'Μ'},                                          // micro sign -> capital mu
      {u'ÿ', u'ÿ', u'Ÿ'},                                          // its capital lives in Latin Extended-A
      {u'İ', u'i', u'İ'},                                          // no Turkish rule: i stays i
      {u'ı', u'ı', u'I'}, {u'i', u'i', u'I'}, {u'ſ', u'ſ', u'S'},  // long s
      {u'ĸ', u'ĸ', u'ĸ'},                                          // kra has no capital
      {u'ς', u'ς', u'Σ'},                                          // final sigma
      {u'ϴ', u'θ', u'ϴ'},                                          // capital theta symbol
      {u'θ', u'θ', u'Θ'},                                          // and theta keeps its own capital
      {u'ϑ', u'ϑ', u'Θ'}, {u'ΐ', u'ΐ', u'ΐ'},                      // no single capital
      {u'ϒ', u'ϒ', u'ϒ'}, {u'Ÿ', u'ÿ', u'Ÿ'}, {u'中', u'中', u'中'}, {u'\uFFFF', u'\uFFFF', u'\uFFFF'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lower(std::u16string(1, c.in)), std::u16string(1, c.lower)) << std::hex << int(c.in);
    EXPECT_EQ(upper(std::u16string(1, c.in)), std::u16string(1, c.upper)) << std::hex << int(c.in);
  }
}

// Only the first count units are mapped. A count of 0 changes nothing, and a null buffer returns
// 0.
TEST(CaseMapping, maps_only_the_given_length_and_returns_it) {
  std::u16string text = u"ABCDEF";
  EXPECT_EQ(CharLowerBuffW(text.data(), 3), 3u);
  EXPECT_EQ(text, u"abcDEF");
  EXPECT_EQ(CharUpperBuffW(text.data(), 0), 0u);
  EXPECT_EQ(text, u"abcDEF");
  // An embedded terminator does not end the buffer.
  std::u16string with_zero(u"a\0b", 3);
  EXPECT_EQ(CharUpperBuffW(with_zero.data(), 3), 3u);
  EXPECT_EQ(with_zero, std::u16string(u"A\0B", 3));
  EXPECT_EQ(CharUpperBuffW(nullptr, 4), 0u);
}

// The loop uses char32_t so it can pass 0xFFFF and end; a char16_t counter would wrap and loop
// forever. ASSERT stops at the first failing unit instead of reporting thousands.
TEST(CaseMapping, mapping_twice_changes_nothing_more_anywhere_in_the_plane) {
  for (char32_t code = 0; code <= 0xFFFF; ++code) {
    std::u16string once = lower(std::u16string(1, static_cast<char16_t>(code)));
    ASSERT_EQ(lower(once), once) << std::hex << int(code);
    once = upper(std::u16string(1, static_cast<char16_t>(code)));
    ASSERT_EQ(upper(once), once) << std::hex << int(code);
  }
}

}  // namespace
