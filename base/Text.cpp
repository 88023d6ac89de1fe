/*
 * Converts between numbers and text and between the device's 8-bit code page and UTF-16, and reads
 * a stream's remaining bytes as text. The number parsers share read_sign and return the position
 * after what they consumed, so a caller can go on scanning the same text; parse_double reuses
 * parse_int for its exponent. In read_text_file, read_stream_text keeps UTF-16LE that follows the
 * mark FF FE as it is and otherwise hands the bytes to narrow_to_wide. Both read from the reader's
 * current position.
 */
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>

#include "base/File.h"
#include "win32/locale.h"

namespace liba {
namespace {

bool is_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

template <class Integer>
std::string integer_to_text(Integer value) {
  // 16 characters cover any 32-bit integer; "-2147483648", the longest, has 11.
  std::array<char, 16> buffer;
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), end);
}

// White space, then an optional sign that must be followed by something. Returns the
// position after the sign, or nullopt.
std::optional<std::size_t> read_sign(std::u16string_view text, bool& negative) {
  std::size_t position = skip_spaces(text);
  if (position == text.size()) return std::nullopt;
  negative = text[position] == u'-';
  if (negative || text[position] == u'+') {
    ++position;
    if (position == text.size()) return std::nullopt;
  }
  return position;
}

// Bytes from the reader, or an empty text when the reader gives fewer than asked.
std::string read_bytes(ResourceReader& reader, std::uint32_t count) {
  std::string bytes(count, '\0');
  // A zero count reads nothing and returns empty text without touching the reader.
  if (count != 0 && reader.read(bytes.data(), count) != count) bytes.clear();
  return bytes;
}

}  // namespace

std::string int_to_text(int value) { return integer_to_text(value); }

std::string long_to_text(std::int32_t value) { return integer_to_text(value); }

std::string double_to_text(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 99);
  // DBL_MAX has 309 integer digits; with a sign, the point and 99 decimals it fits.
  std::array<char, 512> buffer;
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return {};
  return std::string(buffer.data(), end);
}

std::string number_to_text(double value, int decimals, int min_int_digits) {
  std::string text = double_to_text(value, decimals);
  // Only a text that starts with a digit is padded: not "-5", "-0", "nan" or "inf".
  if (text.empty() || text.front() < '0' || text.front() > '9') return text;
  // The digits before the point, or the whole text when there is no point: 5.25 with 2 decimals
  // and min_int_digits 3 gives "5.25", which has 1 integer digit and is padded to "005.25".
  std::size_t integer_digits = std::min(text.find('.'), text.size());
  if (min_int_digits > 0 && integer_digits < static_cast<std::size_t>(min_int_digits))
    text.insert(0, static_cast<std::size_t>(min_int_digits) - integer_digits, '0');
  return text;
}

std::optional<std::size_t> parse_int(std::u16string_view text, int& out) {
  bool negative = false;
  std::optional<std::size_t> start = read_sign(text, negative);
  if (!start) return std::nullopt;
  std::size_t position = *start;
  // Unsigned arithmetic wraps as the device's 32-bit integers do.
  std::uint32_t value = 0;
  while (position < text.size() && is_digit(text[position]))
    value = value * 10u + static_cast<std::uint32_t>(text[position++] - u'0');
  // The negation also works on the wrapped value: "-2147483648" accumulates 2147483648u, and
  // negating it keeps the same bits, so the result is INT_MIN.
  if (negative) value = 0u - value;
  // A sign with no digit after it fails with out set to 0; text that is empty or only white space
  // fails earlier, with out unchanged.
  if (position == *start) {
    out = 0;
    return std::nullopt;
  }
  out = static_cast<int>(value);
  return position;
}

std::optional<std::size_t> parse_double(std::u16string_view text, double& out) {
  bool negative = false;
  std::optional<std::size_t> start = read_sign(text, negative);
  if (!start) return std::nullopt;
  std::size_t position = *start;
  double value = 0.0;
  bool digits = false;
  for (; position < text.size() && is_digit(text[position]); ++position) {
    value = value * 10.0 + (text[position] - u'0');
    digits = true;
  }
  // A fraction needs no digit before the point: ".5" gives 0.5, and "5." gives 5 with the point
  // consumed.
  if (position < text.size() && text[position] == u'.') {
    double scale = 0.1;
    for (++position; position < text.size() && is_digit(text[position]); ++position) {
      value += (text[position] - u'0') * scale;
      scale *= 0.1;
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  if (position < text.size() && (text[position] == u'e' || text[position] == u'E')) {
    int exponent = 0;
    // The exponent may carry its own sign and even leading white space. "1.5e2" gives 150 at
    // position 5, and an 'e' with no number after it fails the whole parse.
    std::optional<std::size_t> used = parse_int(text.substr(position + 1), exponent);
    if (!used) return std::nullopt;
    position += 1 + *used;
    // Zero stays zero even when the power overflows to infinity.
    if (value != 0.0) value *= std::pow(10.0, exponent);
  }
  out = negative ? -value : value;
  return position;
}

std::size_t skip_spaces(std::u16string_view text) {
  std::size_t position = 0;
  while (position < text.size() && is_space(text[position])) ++position;
  return position;
}

std::size_t read_token(std::u16string_view text, std::u16string& out) {
  std::size_t position = 0;
  while (position < text.size() && !is_space(text[position])) ++position;
  out.assign(text.substr(0, position));
  return position;
}

bool narrow_to_wide(std::string_view text, std::u16string& out) {
  if (text.empty()) {
    out.clear();
    return true;
  }
  // The conversion calls take an int count, so longer text fails rather than being cut.
  if (text.size() > INT_MAX) return false;
  int bytes = static_cast<int>(text.size());
  // The first call only measures. out is replaced only when the second call succeeds, so a failure
  // leaves it as it was.
  int needed = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.data(), bytes, nullptr, 0);
  if (needed <= 0) return false;
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  int written = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.data(), bytes, wide.data(), needed);
  if (written <= 0) return false;
  wide.resize(static_cast<std::size_t>(written));
  out = std::move(wide);
  return true;
}

bool wide_to_narrow(std::u16string_view text, std::string& out) {
  if (text.empty()) {
    out.clear();
    return true;
  }
  if (text.size() > INT_MAX) return false;
  int characters = static_cast<int>(text.size());
  int needed = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text.data(), characters, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  int written =
      WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text.data(), characters, narrow.data(), needed, nullptr, nullptr);
  if (written <= 0) return false;
  narrow.resize(static_cast<std::size_t>(written));
  out = std::move(narrow);
  return true;
}

bool read_stream_text(ResourceReader& reader, std::uint32_t max, std::string& narrow, std::u16string& wide) {
  narrow.clear();
  wide.clear();
  std::uint32_t size = reader.size();
  std::uint32_t position = reader.tell();
  // Only the bytes between the reader's position and its size are read, at most max of them; a
  // position past the end gives 0.
  std::uint32_t count = std::min(max, size > position ? size - position : 0u);
  // An odd or too short count cannot be UTF-16, so its bytes are returned as narrow text; a short
  // read there leaves narrow empty.
  if (count < 2 || count % 2 != 0) {
    narrow = read_bytes(reader, count);
    return false;
  }
  std::string mark = read_bytes(reader, 2);
  if (mark.empty()) return false;
  std::string rest = read_bytes(reader, count - 2);
  if (mark != "\xFF\xFE") {
    // An empty rest after asking for more bytes was a short read.
    if (!rest.empty() || count == 2) narrow = mark + rest;
    return false;
  }
  // Each pair is read low byte first, so bytes 34 12 give the character 0x1234; the mark is not
  // kept.
  wide.resize(rest.size() / 2);
  for (std::size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                    static_cast<unsigned char>(rest[2 * i + 1]) << 8);
  return true;
}

std::u16string read_text_file(ResourceReader& reader, std::uint32_t max) {
  std::string narrow;
  std::u16string wide;
  // When the conversion fails, wide stays empty, since read_stream_text cleared it.
  if (!read_stream_text(reader, max, narrow, wide)) narrow_to_wide(narrow, wide);
  return wide;
}

}  // namespace liba
