/*
 * Checks the text helpers: parsing integers and doubles from UTF-16 strings, skipping white space
 * and reading tokens, formatting integers and doubles as decimals, converting between narrow and
 * UTF-16 text through the device's code page, and reading a resource stream as narrow or UTF-16
 * text. Parse cases are tables of input, expected end offset and expected out value. Each case
 * runs against a variable preset to a sentinel, so an output the parser never wrote shows up.
 * Conversion tests set up a temporary device first, because the code page comes from the device,
 * as the multi-byte test shows by writing a profile. Stream tests feed an in-memory reader that
 * can be made to read short.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <tuple>
#include <vector>

#include "base/File.h"
#include "base/Text.h"
#include "platform/device/Device.h"
#include "platform/testing/support/TempDevice.h"

namespace {

// Preset into the out variable; finding it afterwards proves the parser never wrote it.
constexpr int kUntouched = 777;

// One parse_int case: end is the offset just past the last digit read, or nullopt on failure.
struct IntCase {
  std::u16string text;
  std::optional<std::size_t> end;
  int value;  // out afterwards
};

TEST(Text, parse_int_reads_sign_digits_and_wraps_like_32_bit_arithmetic) {
  // Values past 32 bits wrap modulo 2^32: 2147483648 is 2^31 and lands on INT_MIN, 4294967297 is
  // 2^32 + 1 and gives 1, and 99999999999 minus 23 × 4294967296 leaves 1215752191. Offsets count
  // leading white space, so " -12x" ends at 4, just before x.
  const std::vector<IntCase> cases = {
      {u" -12x", 4, -12},
      {u"\t\n\v\f\r 7", 7, 7},
      {u"+0042 ", 5, 42},
      {u"2147483647", 10, INT_MAX},
      {u"-2147483648", 11, INT_MIN},
      {u"2147483648", 10, INT_MIN},
      {u"4294967297", 10, 1},
      {u"99999999999", 11, 1215752191},
      // Failures before any digit could start leave the value alone.
      {u"", std::nullopt, kUntouched},
      {u"   ", std::nullopt, kUntouched},
      {u"+", std::nullopt, kUntouched},
      {u"  -", std::nullopt, kUntouched},
      // A number without digits reads as 0 and fails.
      {u"x", std::nullopt, 0},
      {u"- 5", std::nullopt, 0},
      // Only ASCII digits and ASCII white space count, whatever the host locale says.
      {u"\u0663", std::nullopt, 0},
      {u"\uff17", std::nullopt, 0},
      {u"\u00a07", std::nullopt, 0},
      {u"\u30007", std::nullopt, 0},
  };
  for (const IntCase& c : cases) {
    // Reset for each case so one case's value cannot carry into the next.
    int value = kUntouched;
    // Narrowing each char16_t to char only labels a failing case; non-ASCII input prints mangled
    // but still names the case.
    EXPECT_EQ(liba::parse_int(c.text, value), c.end) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
  }
}

struct DoubleCase {
  std::u16string text;
  std::optional<std::size_t> end;
  double value;  // out afterwards
};

TEST(Text, parse_double_reads_fraction_and_exponent) {
  // Unlike parse_int, every failing case here leaves this value alone, "abc" and "." included.
  constexpr double untouched = 7.75;
  const std::vector<DoubleCase> cases = {
      {u"1.5e2", 5, 150.0},
      {u".5", 2, 0.5},
      {u"-.25", 4, -0.25},
      {u"  +3.25xyz", 7, 3.25},
      {u"5.", 2, 5.0},
      {u"1e+2", 4, 100.0},
      {u"2E-3", 4, 2.0 * std::pow(10.0, -3)},
      // The exponent is an integer as parse_int reads it, blanks before it included.
      {u"1e 5", 4, 100000.0},
      {u"0e400", 5, 0.0},
      {u"1e", std::nullopt, untouched},
      {u"1ex", std::nullopt, untouched},
      {u"1e-", std::nullopt, untouched},
      {u".", std::nullopt, untouched},
      {u"-.e1", std::nullopt, untouched},
      {u"+", std::nullopt, untouched},
      {u"", std::nullopt, untouched},
      {u"abc", std::nullopt, untouched},
      {u"\uff11", std::nullopt, untouched},
  };
  // A trailing dot with no digits is accepted ("5." ends at 2), but an "e" with no integer after
  // it fails the whole parse rather than stopping before the e. A zero mantissa gives 0 even with
  // an exponent far beyond the range of double.
  for (const DoubleCase& c : cases) {
    double value = untouched;
    EXPECT_EQ(liba::parse_double(c.text, value), c.end) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(Text, parse_double_keeps_the_sign_of_minus_zero) {
  double value = 1.0;
  ASSERT_EQ(liba::parse_double(u"-0", value), 2u);
  EXPECT_EQ(value, 0.0);
  // EXPECT_EQ cannot tell -0 from +0, so signbit checks that the sign survived.
  EXPECT_TRUE(std::signbit(value));
}

TEST(Text, skip_spaces_and_read_token_stop_at_white_space) {
  EXPECT_EQ(liba::skip_spaces(u" \t\r\nkey text"), 4u);
  EXPECT_EQ(liba::skip_spaces(u"   "), 3u);
  // A no-break space is not skipped: only ASCII white space counts.
  EXPECT_EQ(liba::skip_spaces(u"\u00a0x"), 0u);

  // The token starts as "old", so the empty-input case shows that read_token clears it.
  std::u16string token = u"old";
  // The "=" stays in the token because only white space ends it; the result is the offset after
  // the token.
  EXPECT_EQ(liba::read_token(u"Hello= Good day", token), 6u);
  EXPECT_EQ(token, u"Hello=");
  EXPECT_EQ(liba::read_token(u"", token), 0u);
  EXPECT_EQ(token, u"");
  // Accented letters belong to the token, the newline ends it, and the offset counts UTF-16 units.
  EXPECT_EQ(liba::read_token(u"\u00e9t\u00e9\n", token), 3u);
  EXPECT_EQ(token, u"\u00e9t\u00e9");
}

TEST(Text, integers_format_as_decimal) {
  EXPECT_EQ(liba::int_to_text(0), "0");
  EXPECT_EQ(liba::int_to_text(-42), "-42");
  // INT_MIN has no positive int of the same magnitude, yet all its digits still come out.
  EXPECT_EQ(liba::int_to_text(INT_MIN), "-2147483648");
  EXPECT_EQ(liba::long_to_text(INT32_MAX), "2147483647");
  EXPECT_EQ(liba::long_to_text(INT32_MIN), "-2147483648");
}

struct DoubleTextCase {
  double value;
  int decimals;
  std::string text;
};

TEST(Text, double_to_text_formats_fixed_decimals) {
  const std::vector<DoubleTextCase> cases = {
      {3.14159, 2, "3.14"},
      {1.0, 6, "1.000000"},
      {3.14159, 12, "3.141590000000"},
      {-1.25, 1, "-1.2"},  // the exact binary value is a tie: rounds to even as printf does
      {2.5, 0, "2"},
      {0.999, 2, "1.00"},
      {-0.0, 2, "-0.00"},
      {1.0, -3, "1"},  // decimals below 0 count as 0
      {1.0, 150, "1." + std::string(99, '0')},
  };
  for (const DoubleTextCase& c : cases) EXPECT_EQ(liba::double_to_text(c.value, c.decimals), c.text) << c.value;
  // Without a decimals argument six are written, as printf's %f writes.
  EXPECT_EQ(liba::double_to_text(0.5), "0.500000");
}

TEST(Text, double_to_text_writes_every_digit_of_huge_values) {
  for (double value : {1e300, -std::numeric_limits<double>::max()}) {
    for (int decimals : {6, 99}) {
      // snprintf's own %.*f is the reference; 1024 chars hold 1e300's 301 integer digits plus 99
      // decimals.
      std::vector<char> expected(1024);
      std::snprintf(expected.data(), expected.size(), "%.*f", decimals, value);
      EXPECT_EQ(liba::double_to_text(value, decimals), expected.data());
    }
  }
  // 301 integer digits, then the point and the six default decimals: 308 characters.
  EXPECT_EQ(liba::double_to_text(1e300).size(), 301u + 7u);
}

TEST(Text, number_to_text_pads_the_integer_part_of_non_negative_values) {
  // digits is a minimum width for the integer part, zero-filled only for non-negative values: 7.25
  // with 4 digits gives 0007.25. 9.96 at one decimal rounds to 10.0, which is already two wide.
  // Negative values, -0.0 included, and infinity stay unpadded, and widths of zero or less add
  // nothing.
  const std::vector<std::tuple<double, int, int, std::string>> cases = {
      {5, 0, 2, "05"},      {123, 0, 2, "123"},      {0, 1, 3, "000.0"}, {7.25, 2, 4, "0007.25"},
      {9.96, 1, 2, "10.0"}, {-5, 0, 3, "-5"},        {-0.0, 0, 3, "-0"}, {5, 0, 0, "5"},
      {5, 0, -4, "5"},      {HUGE_VAL, 0, 5, "inf"}, {12, 0, 1, "12"},
  };
  for (const auto& [value, decimals, digits, text] : cases)
    EXPECT_EQ(liba::number_to_text(value, decimals, digits), text) << value << " " << decimals << " " << digits;
}

TEST(Text, code_page_1252_converts_both_ways) {
  platform::testing::TempDevice device;
  std::u16string wide = u"old";
  // Under the default code page named in the test, bytes 0x80 and 0x9F widen to characters outside
  // Latin-1, while 0xE9 keeps its value.
  ASSERT_TRUE(liba::narrow_to_wide("\x80 caf\xE9 \x9F", wide));
  EXPECT_EQ(wide, u"\u20ac caf\u00e9 \u0178");
  std::string narrow = "old";
  ASSERT_TRUE(liba::wide_to_narrow(u"\u20ac caf\u00e9 \u0178", narrow));
  EXPECT_EQ(narrow, "\x80 caf\xE9 \x9F");

  // Empty input succeeds and clears the output, which still held the earlier text.
  ASSERT_TRUE(liba::narrow_to_wide("", wide));
  EXPECT_EQ(wide, u"");
  ASSERT_TRUE(liba::wide_to_narrow(u"", narrow));
  EXPECT_EQ(narrow, "");
}

// The lengths come from the conversion: no trailing zero characters, and multi-byte
// characters fit.
TEST(Text, conversions_in_a_multi_byte_code_page_keep_exact_lengths) {
  platform::testing::TempDevice device;
  {
    // Appending switches the device profile's code page; closing the scope flushes the stream
    // before set_root points the device at this root.
    std::ofstream profile(device.root() / "profile.ini", std::ios::app);
    profile << "code_page = 65001\n";
  }
  platform::device::set_root(device.root());
  std::u16string wide;
  // Six bytes become three UTF-16 units, and two units become six bytes: no more, no fewer.
  ASSERT_TRUE(liba::narrow_to_wide("\xD0\x96x\xE2\x82\xAC", wide));
  EXPECT_EQ(wide, u"\u0416x\u20ac");
  std::string narrow;
  ASSERT_TRUE(liba::wide_to_narrow(u"\u20ac\u20ac", narrow));
  EXPECT_EQ(narrow, "\xE2\x82\xAC\xE2\x82\xAC");
}

// A reader over bytes in memory; `available` below the data's size makes reads come up
// short while size() still reports every byte.
class MemoryReader final : public liba::ResourceReader {
 public:
  // available is clamped to the data's size, so npos lets every byte be read.
  explicit MemoryReader(std::string data, std::size_t available = std::string::npos)
      : data_(std::move(data)), available_(std::min(available, data_.size())) {}

  std::uint32_t read(void* buffer, std::uint32_t count) override {
    // Reads stop at available even though size() reports more; a position at or past available
    // reads nothing.
    std::size_t n = std::min<std::size_t>(count, available_ > position_ ? available_ - position_ : 0);
    if (n != 0) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return static_cast<std::uint32_t>(n);
  }
  // skip and seek move the position without bounds; a later read past the end then returns 0
  // through the available_ > position_ test.
  std::int32_t skip(std::int32_t distance) override {
    position_ += distance;
    return distance;
  }
  std::uint32_t size() override { return static_cast<std::uint32_t>(data_.size()); }
  bool seek(std::uint32_t offset) override {
    position_ = offset;
    return true;
  }
  std::uint32_t tell() override { return static_cast<std::uint32_t>(position_); }

 private:
  std::string data_;
  std::size_t available_;
  std::size_t position_ = 0;
};

// start is where the reader is sought before the call, max is the byte cap passed in, and utf16 is
// the expected return.
struct StreamCase {
  std::string bytes;
  std::uint32_t start;
  std::uint32_t max;
  bool utf16;
  std::string narrow;
  std::u16string wide;
};

TEST(Text, read_stream_text_takes_only_an_even_stream_with_the_mark_as_utf16) {
  const std::string mark = "\xFF\xFE";
  // UTF-16 is chosen only when the byte count from the position, capped at max, is even and starts
  // with the FF FE mark. Mark plus "A" is three bytes and stays narrow. With a cap of 5 the stream
  // is narrow and cut to five bytes, while a cap of 4 keeps just "A". The unused output is always
  // emptied, and a start past the end gives an empty narrow text.
  const std::vector<StreamCase> cases = {
      {"", 0, 100, false, "", u""},
      {"A", 0, 100, false, "A", u""},
      {mark, 0, 100, true, "", u""},
      {"AB", 0, 100, false, "AB", u""},
      {mark + "A", 0, 100, false, mark + "A", u""},
      {mark + std::string("A\0", 2), 0, 100, true, "", u"A"},
      {"ABCD", 0, 100, false, "ABCD", u""},
      {mark + std::string("\x14\x04\xAC\x20", 4), 0, 100, true, "", u"\u0414\u20ac"},
      // The length counts from the reader's position and stops at max.
      {"xy" + mark + std::string("B\0", 2), 2, 100, true, "", u"B"},
      {mark + std::string("A\0B\0", 4), 0, 4, true, "", u"A"},
      {mark + std::string("A\0B\0", 4), 0, 5, false, mark + std::string("A\0B", 3), u""},
      {"ABCDEF", 0, 4, false, "ABCD", u""},
      {"ABC", 5, 100, false, "", u""},
  };
  for (const StreamCase& c : cases) {
    MemoryReader reader(c.bytes);
    reader.seek(c.start);
    // Both outputs start non-empty, so each case shows that the unused one is cleared.
    std::string narrow = "old";
    std::u16string wide = u"old";
    EXPECT_EQ(liba::read_stream_text(reader, c.max, narrow, wide), c.utf16) << c.bytes;
    EXPECT_EQ(narrow, c.narrow) << c.bytes;
    EXPECT_EQ(wide, c.wide) << c.bytes;
  }
}

TEST(Text, read_stream_text_gives_an_empty_text_after_a_short_read) {
  // An available count below the stream's size makes the read come up short; on every path, both
  // outputs end up empty rather than partly filled.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"ABC", 2},                                  // odd length
      {"ABCD", 3},                                 // narrow after two bytes
      {"ABCD", 1},                                 // the first two bytes
      {"\xFF\xFE" + std::string("A\0B\0", 4), 4},  // UTF-16
  };
  for (const auto& [bytes, available] : cases) {
    MemoryReader reader(bytes, available);
    std::string narrow = "old";
    std::u16string wide = u"old";
    liba::read_stream_text(reader, 100, narrow, wide);
    EXPECT_EQ(narrow, "") << bytes;
    EXPECT_EQ(wide, u"") << bytes;
  }
}

TEST(Text, read_text_file_widens_narrow_text_and_keeps_utf16) {
  // The temporary device supplies the default code page under which the narrow bytes widen as
  // expected; a marked stream is read as UTF-16 with the mark dropped.
  platform::testing::TempDevice device;
  MemoryReader narrow("caf\xE9 \x80");
  EXPECT_EQ(liba::read_text_file(narrow), u"caf\u00e9 \u20ac");
  MemoryReader utf16("\xFF\xFE" + std::string("\x16\x04=\0", 4));
  EXPECT_EQ(liba::read_text_file(utf16), u"\u0416=");
}

}  // namespace
