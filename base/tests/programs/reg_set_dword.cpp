// Sets a DWORD registry value from another process: reg_set_dword PLACE NAME VALUE,
// with PLACE such as "HKEY_CURRENT_USER\Software\Marn".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Registry.h"

namespace {

// Each byte becomes one char16_t, so only ASCII text converts faithfully.
std::u16string widen(const char* text) {
  const std::string narrow = text;
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: reg_set_dword PLACE NAME VALUE\n");
    return 2;
  }
  HKEY root = nullptr;
  // Sets root from the leading hive name and returns the rest of the path; root stays null when
  // the place is not recognised.
  const std::u16string key_path = os::registry_split(widen(argv[1]), root);
  const std::u16string name = widen(argv[2]);
  // Read as decimal; text that is not a number gives 0.
  const DWORD value = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Opens the key, creating it if it is missing. An unknown hive or a failed open exits with 1.
  if (!root || RegCreateKeyExW(root, key_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
                   ERROR_SUCCESS)
    return 1;
  const LONG result =
      RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? 0 : 1;
}
