// A clock program that will not end: its window has the clock's class and ignores WM_CLOSE, and
// a start with "close" ends at once without handing anything over. A start with "spawn" starts
// the program again and ends, so the clock that runs is no child of whoever started it.
#include <string_view>

#include "win32/kernel.h"
#include "win32/window.h"

namespace {

LRESULT stubborn_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "close") return 0;
  if (argc > 1 && std::string_view(argv[1]) == "spawn") {
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe", u"", nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, nullptr, &started))
      return 1;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = stubborn_procedure;
  window_class.lpszClassName = u"SkinnerClass_Bellwick";
  if (!RegisterClassW(&window_class)) return 1;
  if (!CreateWindowExW(0, u"SkinnerClass_Bellwick", u"Bellwick", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
    return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
