// Case mapping: CharLowerBuffW, CharUpperBuffW.
// Simple one-to-one Unicode mappings from our own tables for ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic (with its supplement); every other character is left as it is. No locale takes part, neither the
// host's nor the device's: there is no Turkish dotless-i rule and no one-to-many mapping (sharp s to "SS").
#include <array>

#include "win32/locale.h"

namespace {

// Characters above the last covered block map to themselves.
constexpr char16_t kTableEnd = 0x0530;

struct LowerRange {
  char16_t first;
  char16_t last;
  int delta;        // lower = upper + delta
  int step;         // 2: only every other character of the range is a capital
  bool invertible;  // false where the lower case letter's own capital is another one
};

// Capital -> small letter.
constexpr LowerRange kLowerRanges[] = {
    {0x0041, 0x005A, 32, 1, true},   {0x00C0, 0x00D6, 32, 1, true},    {0x00D8, 0x00DE, 32, 1, true},
    {0x0100, 0x012E, 1, 2, true},    {0x0130, 0x0130, -199, 1, false}, {0x0132, 0x0136, 1, 2, true},
    {0x0139, 0x0147, 1, 2, true},    {0x014A, 0x0176, 1, 2, true},     {0x0178, 0x0178, -121, 1, true},
    {0x0179, 0x017D, 1, 2, true},    {0x0370, 0x0372, 1, 2, true},     {0x0376, 0x0376, 1, 1, true},
    {0x037F, 0x037F, 116, 1, true},  {0x0386, 0x0386, 38, 1, true},    {0x0388, 0x038A, 37, 1, true},
    {0x038C, 0x038C, 64, 1, true},   {0x038E, 0x038F, 63, 1, true},    {0x0391, 0x03A1, 32, 1, true},
    {0x03A3, 0x03AB, 32, 1, true},   {0x03CF, 0x03CF, 8, 1, true},     {0x03D8, 0x03EE, 1, 2, true},
    {0x03F4, 0x03F4, -60, 1, false}, {0x03F7, 0x03F7, 1, 1, true},     {0x03F9, 0x03F9, -7, 1, true},
    {0x03FA, 0x03FA, 1, 1, true},    {0x03FD, 0x03FF, -130, 1, true},  {0x0400, 0x040F, 80, 1, true},
    {0x0410, 0x042F, 32, 1, true},   {0x0460, 0x0480, 1, 2, true},     {0x048A, 0x04BE, 1, 2, true},
    {0x04C0, 0x04C0, 15, 1, true},   {0x04C1, 0x04CD, 1, 2, true},     {0x04D0, 0x04FE, 1, 2, true},
    {0x0500, 0x052E, 1, 2, true},
};

// Small letters whose capital is not the inverse of a row above (variant letter forms).
constexpr std::array<std::array<char16_t, 2>, 11> kExtraUpper = {{
    {0x00B5, 0x039C},  // micro sign -> capital mu
    {0x0131, 0x0049},  // dotless i
    {0x017F, 0x0053},  // long s
    {0x03C2, 0x03A3},  // final sigma
    {0x03D0, 0x0392},
    {0x03D1, 0x0398},
    {0x03D5, 0x03A6},
    {0x03D6, 0x03A0},
    {0x03F0, 0x039A},
    {0x03F1, 0x03A1},
    {0x03F5, 0x0395},
}};

struct CaseTables {
  std::array<char16_t, kTableEnd> lower{};
  std::array<char16_t, kTableEnd> upper{};

  constexpr CaseTables() {
    for (char16_t c = 0; c < kTableEnd; ++c) lower[c] = upper[c] = c;
    for (const LowerRange& range : kLowerRanges) {
      for (int c = range.first; c <= range.last; c += range.step) {
        char16_t small = static_cast<char16_t>(c + range.delta);
        lower[c] = small;
        if (range.invertible) upper[small] = static_cast<char16_t>(c);
      }
    }
    for (const auto& [small, capital] : kExtraUpper) upper[small] = capital;
  }
};

constexpr CaseTables kTables;

template <const std::array<char16_t, kTableEnd> CaseTables::*table>
DWORD map_buffer(LPWSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i)
    if (text[i] < kTableEnd) text[i] = (kTables.*table)[text[i]];
  return length;
}

}  // namespace

DWORD CharLowerBuffW(LPWSTR text, DWORD length) { return map_buffer<&CaseTables::lower>(text, length); }

DWORD CharUpperBuffW(LPWSTR text, DWORD length) { return map_buffer<&CaseTables::upper>(text, length); }
