// A sending program for the cross-process window tests:
//   win_sender CLASS SENDER COUNT
// Finds the top-level window of CLASS with EnumWindows and GetClassNameW and sends it
// COUNT WM_COPYDATA messages (dwData 111) carrying the UTF-16 text "SENDER:i" without a
// terminating zero. Exits 0 when every send answered cbData + 1, 1 when one did not, 2
// when the window was not found.
#include <cstdlib>
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

struct Search {
  std::u16string class_name;
  HWND found = nullptr;
};

BOOL look_at(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  if (search->class_name != name) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  Search search{platform::utf8_to_utf16(argv[1])};
  EnumWindows(look_at, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 2;
  int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    std::u16string text = platform::utf8_to_utf16(std::string(argv[2]) + ":" + std::to_string(i));
    COPYDATASTRUCT data{111, static_cast<DWORD>(text.size() * 2), text.data()};
    if (SendMessageW(search.found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) !=
        static_cast<LRESULT>(data.cbData) + 1)
      return 1;
  }
  return 0;
}
