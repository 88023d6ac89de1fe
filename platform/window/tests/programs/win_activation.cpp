// A program with one shown window for the cross-process activation tests:
//   win_activation [home]
// Creates a shown window of the class "ActivationChild" (with "home": the device's home
// screen), prints its handle as "ready <handle>", then one line for every WM_ACTIVATE it
// receives and for its window being minimised or restored:
//   activate <low word of wParam> <lParam>
//   minimized | restored
// Handles and lParam are decimal numbers. WM_USER makes it call SetForegroundWindow on its
// window, WM_USER + 1 minimise it; WM_CLOSE ends it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/window/WindowTable.h"
#include "win32/win32.h"

namespace {

void print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string number(const void* handle) { return std::to_string(reinterpret_cast<std::uintptr_t>(handle)); }

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      print("activate " + std::to_string(wParam & 0xFFFF) + " " + number(reinterpret_cast<void*>(lParam)));
      break;
    case WM_USER:
      SetForegroundWindow(window);
      return 0;
    case WM_USER + 1:
      ShowWindow(window, SW_MINIMIZE);
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) print("minimized");
      if (wParam == SIZE_RESTORED) print("restored");
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  const bool home = argc > 1 && std::string(argv[1]) == "home";
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = u"ActivationChild";
  if (!RegisterClassW(&window_class)) return 3;
  HWND window = CreateWindowExW(0, u"ActivationChild", u"child", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                                nullptr, nullptr);
  if (!window) return 3;
  if (home && !platform::window::table::set_home_screen(window)) return 3;
  print("ready " + number(window));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
