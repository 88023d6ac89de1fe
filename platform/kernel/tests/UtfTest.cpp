/*
 * Checks that utf8_to_utf16 and utf16_to_utf8 round-trip characters of every UTF-8 length,
 * including one needing a surrogate pair, and that malformed input in either direction becomes
 * U+FFFD.
 */
#include <gtest/gtest.h>

#include "platform/kernel/Utf.h"

using platform::utf16_to_utf8;
using platform::utf8_to_utf16;

TEST(Utf, round_trips_every_plane) {
  std::u16string text = u"a\u00e9\u20ac\u0416 \U0001F600";
  EXPECT_EQ(utf8_to_utf16(utf16_to_utf8(text)), text);
  EXPECT_EQ(utf16_to_utf8(u"\u20ac"), "\xE2\x82\xAC");
}

TEST(Utf, invalid_input_becomes_replacement_characters) {
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(utf8_to_utf16("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated sequence
  EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // lone surrogate
}
