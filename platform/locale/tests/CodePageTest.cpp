/*
 * Checks MultiByteToWideChar and WideCharToMultiByte on code page 1252, UTF-8 and CP_ACP. It
 * covers round trips, single byte mappings, default character substitution, sizing with no output
 * buffer, counts of -1, buffers that are too small, and invalid arguments. It also checks that
 * CP_ACP follows the device profile's code_page key. The helpers measure first with a null output
 * and then convert into a buffer of exactly that size.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/device/Device.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace {

using platform::testing::TempDevice;

// Appends a key line to the temp device's profile.ini, then sets the root again so the device
// rereads the profile. The CP_ACP test appends code_page twice and expects the later value to take
// effect.
void set_profile_value(const TempDevice& device, const std::string& key, const std::string& value) {
  std::ofstream(device.root() / "profile.ini", std::ios::app) << key << " = " << value << "\n";
  platform::device::set_root(device.root());
}

// The first call, with no output buffer, returns the number of units needed, and the second must
// write exactly that many. With empty input both calls return 0, and the result is empty.
std::u16string to_wide(UINT code_page, const std::string& bytes) {
  int size = MultiByteToWideChar(code_page, MB_PRECOMPOSED, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(size), u'\0');
  EXPECT_EQ(
      MultiByteToWideChar(code_page, MB_PRECOMPOSED, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size),
      size);
  return wide;
}

// The measuring call passes no flags and no default character, while the converting call passes
// WC_COMPOSITECHECK and the caller's default. The expectation requires that neither one changes
// the length. used_default is only written when a pointer is given.
std::string to_narrow(UINT code_page, const std::u16string& wide, BOOL* used_default = nullptr,
                      const char* default_char = nullptr) {
  int size =
      WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  EXPECT_EQ(WideCharToMultiByte(code_page, WC_COMPOSITECHECK, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                size, default_char, used_default),
            size);
  return bytes;
}

// All 256 byte values are converted, with an explicit count, so the zero byte is treated as data
// rather than as an end. used_default starts TRUE so the test can see the call clear it.
TEST(CodePage, code_page_1252_round_trips_all_256_bytes) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  std::u16string wide = to_wide(1252, bytes);
  ASSERT_EQ(wide.size(), 256u);
  BOOL used_default = TRUE;
  EXPECT_EQ(to_narrow(1252, wide, &used_default), bytes);
  EXPECT_FALSE(used_default);
}

// Bytes 0x80-0x9F mostly map outside Latin-1; for example, 0x80 maps to the euro sign. Bytes 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D map to the control unit with the same number and back. From 0xA0
// upward, the byte equals the code point.
TEST(CodePage, code_page_1252_bytes_map_to_their_characters) {
  struct Case {
    unsigned char byte;
    char16_t character;
  } cases[] = {{0x41, u'A'},      {0x80, u'\u20AC'}, {0x82, u'\u201A'}, {0x8A, u'\u0160'}, {0x8C, u'\u0152'},
               {0x92, u'\u2019'}, {0x96, u'\u2013'}, {0x99, u'\u2122'}, {0x9F, u'\u0178'}, {0x81, u'\u0081'},
               {0x8D, u'\u008D'}, {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x9D, u'\u009D'}, {0xA0, u'\u00A0'},
               {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'}};
  for (const Case& c : cases) {
    EXPECT_EQ(to_wide(1252, std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.character))
        << std::hex << int(c.byte);
    EXPECT_EQ(to_narrow(1252, std::u16string(1, c.character)), std::string(1, static_cast<char>(c.byte)))
        << std::hex << int(c.byte);
  }
}

// A character with no byte becomes the default character: '?' when none is given, otherwise the
// first character of the given string, such as '#'. U+0080 has no byte because 0x80 already holds
// the euro sign. A surrogate pair gives one default character, and so does a lone high surrogate.
TEST(CodePage, characters_missing_from_1252_become_the_default_character) {
  struct Case {
    std::u16string wide;
    const char* default_char;
    std::string expected;
  } cases[] = {
      {u"a\u0100b", nullptr, "a?b"},
      {u"a\u0100b", "#", "a#b"},
      {u"\u0080", nullptr, "?"},  // byte 0x80 belongs to the euro sign
      {u"\u0416\u4E2D", nullptr, "??"},
      {u"x\U0001F600y", nullptr, "x?y"},  // one default character for the pair
      {std::u16string(1, u'\xD800'), nullptr, "?"},
  };
  for (const Case& c : cases) {
    BOOL used_default = FALSE;
    EXPECT_EQ(to_narrow(1252, c.wide, &used_default, c.default_char), c.expected) << c.expected;
    EXPECT_TRUE(used_default) << c.expected;
  }
}

// Every row is checked for both the measured size and the converted text. A 4-byte sequence gives
// 2 units, and the invalid byte 0xFF becomes U+FFFD. Only the first four rows are converted back,
// because U+FFFD would not turn back into 0xFF.
TEST(CodePage, utf8_sizes_and_replacements) {
  struct Case {
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // four bytes, two UTF-16 units
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0),
              static_cast<int>(c.wide.size()));
    EXPECT_EQ(to_wide(CP_UTF8, c.bytes), c.wide);
  }
  for (const Case& c : std::initializer_list<Case>{cases[0], cases[1], cases[2], cases[3]}) {
    EXPECT_EQ(
        WideCharToMultiByte(CP_UTF8, 0, c.wide.data(), static_cast<int>(c.wide.size()), nullptr, 0, nullptr, nullptr),
        static_cast<int>(c.bytes.size()));
    EXPECT_EQ(to_narrow(CP_UTF8, c.wide), c.bytes);
  }
}

// A count of -1 converts up to and including the terminator, and the terminator is counted: "abc"
// gives 4. For the cut "ab\xC3", 1252 gives a, b, Ã and \0, while UTF-8 gives a, b, U+FFFD and \0,
// so both give 4. For "été", 1252 needs 1+1+1+1=4 bytes and UTF-8 needs 2+1+2+1=6.
TEST(CodePage, count_minus_one_converts_through_the_terminator) {
  for (UINT code_page : {1252u, CP_UTF8}) {
    WCHAR wide[8] = {};
    EXPECT_EQ(MultiByteToWideChar(code_page, 0, "ab\xC3", -1, nullptr, 0), 4);  // UTF-8: U+FFFD for the cut byte
    int written = MultiByteToWideChar(code_page, 0, "abc", -1, wide, 8);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"abc\0", 4));

    char narrow[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(WideCharToMultiByte(code_page, 0, u"\u00E9t\u00E9", -1, nullptr, 0, nullptr, nullptr),
              code_page == CP_UTF8 ? 6 : 4);
    written = WideCharToMultiByte(code_page, 0, u"abc", -1, narrow, 8, nullptr, nullptr);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(std::string(narrow, 4), std::string("abc\0", 4));
  }
}

// An output buffer that is too small returns 0 and sets ERROR_INSUFFICIENT_BUFFER. The first
// element keeps its '#', so nothing is partly written.
TEST(CodePage, a_buffer_too_small_fails_and_is_left_alone) {
  for (UINT code_page : {1252u, CP_UTF8}) {
    WCHAR wide[2] = {u'#', u'#'};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(code_page, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(wide[0], u'#');

    char narrow[2] = {'#', '#'};
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(code_page, 0, u"abc", -1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(narrow[0], '#');
  }
  // é takes 2 UTF-8 bytes, so room for 1 fails and room for 2 succeeds; a sequence is never split.
  char two[2];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, two, 1, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, two, 2, nullptr, nullptr), 2);
}

// Each call runs while the table is being built, and each must return 0. The cases are zero
// counts, null input, a negative output size, a null output with a nonzero size, counts below -1,
// and code pages the converters do not know.
TEST(CodePage, invalid_arguments_fail_with_invalid_parameter) {
  WCHAR wide[4];
  char narrow[4];
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"no bytes", MultiByteToWideChar(1252, 0, "abc", 0, wide, 4)},
      {"null text", MultiByteToWideChar(1252, 0, nullptr, 3, wide, 4)},
      {"negative output size", MultiByteToWideChar(1252, 0, "abc", 3, wide, -1)},
      {"null output with a size", MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 4)},
      {"unknown code page", MultiByteToWideChar(437, 0, "abc", 3, wide, 4)},
      {"no characters", WideCharToMultiByte(1252, 0, u"abc", 0, narrow, 4, nullptr, nullptr)},
      {"count below -1", WideCharToMultiByte(1252, 0, u"abc", -2, narrow, 4, nullptr, nullptr)},
      {"unknown code page", WideCharToMultiByte(1251, 0, u"abc", 3, narrow, 4, nullptr, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  // Only one failure's error code is checked, so that call is repeated after the error is cleared.
  SetLastError(0);
  MultiByteToWideChar(437, 0, "abc", 3, wide, 4);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// With no code_page key, CP_ACP behaves as 1252, with 0x80 and the euro sign mapping both ways.
// The value 65001 makes it UTF-8. The value 1251, which the converters do not know, makes CP_ACP
// conversions fail.
TEST(CodePage, cp_acp_is_the_profile_code_page) {
  TempDevice device;
  EXPECT_EQ(to_wide(CP_ACP, "\x80"), u"\u20AC");
  EXPECT_EQ(to_narrow(CP_ACP, u"\u20AC"), "\x80");

  set_profile_value(device, "code_page", "65001");
  EXPECT_EQ(to_wide(CP_ACP, "\xE2\x82\xAC"), u"\u20AC");
  EXPECT_EQ(to_narrow(CP_ACP, u"\u20AC"), "\xE2\x82\xAC");

  set_profile_value(device, "code_page", "1251");
  WCHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 4), 0);
}

}  // namespace
