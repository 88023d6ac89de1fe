// Serves: MultiByteToWideChar, WideCharToMultiByte for CP_ACP (the profile's code page),
// 1252 and CP_UTF8. Never consults the host's locale or iconv.
// Not supported: other code pages (they fail with ERROR_INVALID_PARAMETER), best-fit mapping (a
// character 1252 lacks becomes the default character), MB_ERR_INVALID_CHARS (invalid UTF-8 always
// becomes U+FFFD) and recomposition under WC_COMPOSITECHECK (text is taken as it stands).
#include <array>
#include <string>
#include <string_view>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "win32/kernel.h"
#include "win32/locale.h"

namespace {

constexpr UINT kWindows1252 = 1252;

// Bytes 0x80..0x9F of code page 1252; the five it leaves undefined map to the control characters
// of the same value, so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t from_1252(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
}

// The byte for a character, or -1 when code page 1252 has none.
int to_1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

bool resolve(UINT& code_page) {
  if (code_page == CP_ACP) code_page = platform::device::profile().code_page;
  return code_page == kWindows1252 || code_page == CP_UTF8;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

template <class Unit>
int deliver(const std::basic_string<Unit>& converted, Unit* out, int capacity) {
  int needed = static_cast<int>(converted.size());
  if (capacity == 0) return needed;
  if (capacity < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  converted.copy(out, converted.size());
  return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int bytes, LPWSTR wide, int wideCount) {
  if (!resolve(codePage)) return fail(ERROR_INVALID_PARAMETER);
  if (!text || bytes == 0 || bytes < -1 || wideCount < 0 || (wideCount > 0 && !wide))
    return fail(ERROR_INVALID_PARAMETER);
  std::string_view input = bytes == -1 ? std::string_view(text, std::char_traits<char>::length(text) + 1)
                                       : std::string_view(text, static_cast<std::size_t>(bytes));
  std::u16string converted;
  if (codePage == CP_UTF8) {
    converted = platform::utf8_to_utf16(input);
  } else {
    converted.resize(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) converted[i] = from_1252(static_cast<unsigned char>(input[i]));
  }
  return deliver(converted, wide, wideCount);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideCount, LPSTR text, int bytes, LPCSTR defaultChar,
                        BOOL* usedDefaultChar) {
  if (!resolve(codePage)) return fail(ERROR_INVALID_PARAMETER);
  if (!wide || wideCount == 0 || wideCount < -1 || bytes < 0 || (bytes > 0 && !text))
    return fail(ERROR_INVALID_PARAMETER);
  std::u16string_view input = wideCount == -1 ? std::u16string_view(wide, std::char_traits<char16_t>::length(wide) + 1)
                                              : std::u16string_view(wide, static_cast<std::size_t>(wideCount));
  bool used_default = false;
  std::string converted;
  if (codePage == CP_UTF8) {
    // Every character has a UTF-8 form; only a lone surrogate is replaced (by U+FFFD).
    for (std::size_t i = 0; i < input.size(); ++i) {
      bool high = input[i] >= 0xD800 && input[i] <= 0xDBFF;
      bool low = input[i] >= 0xDC00 && input[i] <= 0xDFFF;
      if (high && i + 1 < input.size() && input[i + 1] >= 0xDC00 && input[i + 1] <= 0xDFFF)
        ++i;
      else if (high || low)
        used_default = true;
    }
    converted = platform::utf16_to_utf8(input);
  } else {
    char replacement = defaultChar ? *defaultChar : '?';
    converted.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
      int byte = to_1252(input[i]);
      if (byte < 0) {
        used_default = true;
        byte = static_cast<unsigned char>(replacement);
        // One default character per character, not per half of a surrogate pair.
        if (input[i] >= 0xD800 && input[i] <= 0xDBFF && i + 1 < input.size() && input[i + 1] >= 0xDC00 &&
            input[i + 1] <= 0xDFFF)
          ++i;
      }
      converted += static_cast<char>(byte);
    }
  }
  int result = deliver(converted, text, bytes);
  if (result > 0 && usedDefaultChar) *usedDefaultChar = used_default ? TRUE : FALSE;
  return result;
}
