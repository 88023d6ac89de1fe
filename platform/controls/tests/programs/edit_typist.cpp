// A program whose window holds a focused edit, for the tests that type into another program:
//   edit_typist TITLE
// Prints "ready" once the edit has the focus, then "text TEXT" (UTF-8) each time the edit
// tells its parent of a change. WM_CLOSE ends it.
#include <cstdio>
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

LRESULT form_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if ((wParam >> 16) == EN_CHANGE) {
        HWND edit = reinterpret_cast<HWND>(lParam);
        std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, u'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        say("text " + platform::utf16_to_utf8(text));
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::u16string title = platform::utf8_to_utf16(argv[1]);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = form_procedure;
  window_class.lpszClassName = u"EditTypistForm";
  if (!RegisterClassW(&window_class)) return 3;
  HWND form = CreateWindowExW(0, u"EditTypistForm", title.c_str(), WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr,
                              nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 100, 20,
                              form, nullptr, nullptr, nullptr);
  if (!form || !edit) return 3;
  SetForegroundWindow(form);
  SetFocus(edit);
  if (GetFocus() != edit) return 4;
  say("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
