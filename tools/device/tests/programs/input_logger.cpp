// A program that reports the input it receives, for the tests of bellwick-device key, tap,
// type and ps:
//   input_logger TITLE [HIDDEN_TITLE]
// Shows a window titled TITLE at (10, 20), 200 x 250, makes it the foreground window (and
// with HIDDEN_TITLE also creates a hidden window of that title), prints "ready", then one
// line for every input message as its window procedure gets it (without TranslateMessage,
// so that only what was injected shows):
//   keydown VK [repeat] | keyup VK | syskeydown VK [repeat] | syskeyup VK | char CODE
//   down X Y | up X Y | move X Y         (client coordinates)
// WM_CLOSE ends it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

const char* key_kind(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
      return "keydown";
    case WM_KEYUP:
      return "keyup";
    case WM_SYSKEYDOWN:
      return "syskeydown";
    case WM_SYSKEYUP:
      return "syskeyup";
    default:
      return nullptr;
  }
}

const char* pen_kind(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return "down";
    case WM_LBUTTONUP:
      return "up";
    case WM_MOUSEMOVE:
      return "move";
    default:
      return nullptr;
  }
}

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (const char* kind = key_kind(message)) {
    bool held = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && (lParam & (1 << 30));
    say(std::string(kind) + " " + std::to_string(wParam) + (held ? " repeat" : ""));
    return 0;
  }
  if (const char* kind = pen_kind(message)) {
    int x = static_cast<std::int16_t>(lParam & 0xFFFF), y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
    say(std::string(kind) + " " + std::to_string(x) + " " + std::to_string(y));
    return 0;
  }
  if (message == WM_CHAR) {
    say("char " + std::to_string(wParam));
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = u"InputLogger";
  if (!RegisterClassW(&window_class)) return 3;
  std::u16string title = platform::utf8_to_utf16(argv[1]);
  HWND window = CreateWindowExW(0, u"InputLogger", title.c_str(), WS_POPUP | WS_VISIBLE, 10, 20, 200, 250, nullptr,
                                nullptr, nullptr, nullptr);
  if (!window) return 3;
  if (argc > 2) {
    std::u16string hidden = platform::utf8_to_utf16(argv[2]);
    if (!CreateWindowExW(0, u"InputLogger", hidden.c_str(), WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr))
      return 3;
  }
  SetForegroundWindow(window);
  say("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
