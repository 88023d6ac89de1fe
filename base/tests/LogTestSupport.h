// What the tests of logging code share: the log switch, and the text of a log file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "win32/registry.h"

namespace log_test {

// Sets the DWORD "Log" under HKEY_CURRENT_USER\Software\Marn of the current device.
inline void set_log_switch(DWORD value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Marn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
      static_cast<LONG>(ERROR_SUCCESS));
  ASSERT_EQ(RegSetValueExW(key, u"Log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
            static_cast<LONG>(ERROR_SUCCESS));
  RegCloseKey(key);
}

// The text of a UTF-16LE log file after its byte-order mark.
inline std::u16string log_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

}  // namespace log_test
