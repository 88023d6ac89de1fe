// Writes DWORD values under HKEY_CURRENT_USER\<key> of the device named by BELLWICK_DEVICE.
//   reg_writer KEY NAME VALUE          NAME = VALUE
//   reg_writer KEY PREFIX VALUE COUNT  PREFIX0 = VALUE, PREFIX1 = VALUE + 1, ...
// Exits 0 when every value was stored, 1 otherwise.
#include <cstdlib>
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/registry.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  std::u16string key_path = platform::utf8_to_utf16(argv[1]);
  std::u16string name = platform::utf8_to_utf16(argv[2]);
  DWORD value = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  int count = argc == 5 ? std::atoi(argv[4]) : 0;

  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 1;
  bool stored = true;
  for (int i = 0; i < (argc == 5 ? count : 1); ++i) {
    std::u16string value_name = argc == 5 ? name + platform::utf8_to_utf16(std::to_string(i)) : name;
    DWORD number = value + static_cast<DWORD>(i);
    stored = stored && RegSetValueExW(key, value_name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                      sizeof number) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return stored ? 0 : 1;
}
