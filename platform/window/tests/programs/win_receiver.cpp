// A receiving program for the cross-process window tests:
//   win_receiver CLASS OUTPUT LOOP [DIALOG_TITLE]
// Creates a hidden window of CLASS (and, when asked, a "#32770" dialog titled
// DIALOG_TITLE), prints "ready" and runs a message loop of the kind LOOP names: "get"
// (GetMessageW for every window), "filtered" (GetMessageW for WM_CLOSE only) or "peek"
// (PeekMessageW polling). Every message it receives is appended to OUTPUT as one line:
//   copydata <dwData> <bytes in hex>     (the procedure answers cbData + 1)
//   post <message> <wParam> <lParam>     (WM_USER and above, WM_WININICHANGE)
// WM_COPYDATA with dwData 666 kills the process in the middle of the call; with dwData
// 222 it sends WM_USER + 3 to the window in wParam and answers what that answered; with dwData 333
// it answers 1 after wParam milliseconds. WM_CLOSE ends the program through DestroyWindow and
// PostQuitMessage.
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

FILE* output = nullptr;

void record(const std::string& line) {
  std::fputs(line.c_str(), output);
  std::fputc('\n', output);
  std::fflush(output);
}

LRESULT receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData == 666) std::raise(SIGKILL);
    if (data->dwData == 222) return SendMessageW(reinterpret_cast<HWND>(wParam), WM_USER + 3, 0, 0);
    if (data->dwData == 333) {
      Sleep(static_cast<DWORD>(wParam));
      return 1;
    }
    std::string hex;
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    for (DWORD i = 0; i < data->cbData; ++i) {
      char digits[3];
      std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
      hex += digits;
    }
    record("copydata " + std::to_string(data->dwData) + " " + hex);
    return static_cast<LRESULT>(data->cbData) + 1;
  }
  if (message >= WM_USER || message == WM_WININICHANGE) {
    record("post " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  output = std::fopen(argv[2], "a");
  if (!output) return 2;
  std::u16string class_name = platform::utf8_to_utf16(argv[1]);
  std::string loop = argv[3];

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = receive;
  window_class.lpszClassName = class_name.c_str();
  if (!RegisterClassW(&window_class)) return 3;
  HWND window = CreateWindowExW(0, class_name.c_str(), u"receiver", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                nullptr, nullptr, nullptr, nullptr);
  if (!window) return 3;
  if (argc > 4) {
    std::u16string title = platform::utf8_to_utf16(argv[4]);
    if (!CreateWindowExW(0, u"#32770", title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr))
      return 3;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  MSG message;
  if (loop == "peek") {
    for (;;) {
      if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        std::this_thread::yield();
        continue;
      }
      if (message.message == WM_QUIT) break;
      DispatchMessageW(&message);
    }
  } else {
    HWND filter_window = loop == "filtered" ? window : nullptr;
    UINT filter = loop == "filtered" ? WM_CLOSE : 0;
    while (GetMessageW(&message, filter_window, filter, filter) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  std::fclose(output);
  return static_cast<int>(message.wParam);
}
