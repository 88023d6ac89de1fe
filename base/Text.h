// Numbers to text and back, and narrow (device code page) to wide (UTF-16) text.
// Settings files keep every number as text; these routines are the one place where the
// two meet, so the formats stay identical across files and programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace liba {

class ResourceReader;

// "%d", "%ld" (the device's long is 32 bits) and "%.Nf" (six decimals unless told).
// The decimals are clamped to 0..99; the text is never cut, whatever the value.
std::string int_to_text(int value);
std::string long_to_text(std::int32_t value);
std::string double_to_text(double value, int decimals = 6);
// The fixed-decimals text with "0" prepended until the integer part has
// min_int_digits digits; negative values are not padded.
std::string number_to_text(double value, int decimals, int min_int_digits);

// The parsers read from the start of `text` and return the position (index into
// `text`) just after what they consumed, or nullopt when nothing usable was there.
// White space is 0x09-0x0D and 0x20, digits are '0'-'9', whatever the host locale.

// Optional white space and sign, then decimal digits; values wrap as 32-bit
// arithmetic does. When no digit follows the sign, out becomes 0 and the result is
// nullopt; on any other failure out keeps its value.
std::optional<std::size_t> parse_int(std::u16string_view text, int& out);
// As parse_int, then an optional fraction and an optional exponent ("e" or "E" and an
// integer, which must be valid when the "e" is there). At least one digit is needed
// before or after the point; out keeps its value on failure.
std::optional<std::size_t> parse_double(std::u16string_view text, double& out);
// The position of the first character that is not white space.
std::size_t skip_spaces(std::u16string_view text);
// out becomes the characters before the first white space; returns their count.
std::size_t read_token(std::u16string_view text, std::u16string& out);

// Conversion in the device's code page. An empty text converts to an empty text; on
// failure out is left as it was.
bool narrow_to_wide(std::string_view text, std::u16string& out);
bool wide_to_narrow(std::u16string_view text, std::string& out);

// Reads at most `max` bytes from the reader's position. A stream of an even length of
// at least 2 bytes that starts with FF FE is UTF-16LE: the characters after the mark go
// to `wide` and the result is true. Anything else goes to `narrow` as it is and the
// result is false. Both outputs are emptied first; a short read leaves them empty.
bool read_stream_text(ResourceReader& reader, std::uint32_t max, std::string& narrow, std::u16string& wide);
// The stream's text as wide text: UTF-16 as it is, narrow text converted.
std::u16string read_text_file(ResourceReader& reader, std::uint32_t max = UINT32_MAX);

}  // namespace liba
