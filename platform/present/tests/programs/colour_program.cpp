// A program that fills its window with one colour, for the tests of the device's screen:
//   colour_program LEFT TOP RIGHT BOTTOM TITLE
// Prints "ready" once its first colour (red) is painted. Each line on its standard input paints
// the next colour (red, green, blue, white, again): "next" then prints "painted"; "stop" then
// stops the whole process (SIGSTOP) right after its screen told of the change, as a program
// that hangs would be. WM_CLOSE ends it.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

constexpr COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
// Posted by the thread that reads the commands; wParam is whether to stop after painting.
constexpr UINT paint_next = WM_USER + 1;
int shown = 0;

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT all{0, 0, 10000, 10000};
      HBRUSH brush = CreateSolidBrush(colours[shown]);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    case paint_next:
      shown = (shown + 1) % static_cast<int>(std::size(colours));
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      if (wParam) raise(SIGSTOP);
      std::printf("painted\n");
      std::fflush(stdout);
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
  if (argc < 6) return 2;
  const int left = std::atoi(argv[1]), top = std::atoi(argv[2]), right = std::atoi(argv[3]),
            bottom = std::atoi(argv[4]);
  const std::u16string title = platform::utf8_to_utf16(argv[5]);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = u"ColourProgram";
  if (!RegisterClassW(&window_class)) return 3;
  HWND window = CreateWindowExW(0, u"ColourProgram", title.c_str(), WS_POPUP | WS_VISIBLE, left, top, right - left,
                                bottom - top, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 3;
  UpdateWindow(window);
  std::printf("ready\n");
  std::fflush(stdout);
  std::thread([window] {
    char line[64];
    while (std::fgets(line, sizeof line, stdin))
      PostMessageW(window, paint_next, std::string(line).starts_with("stop") ? 1 : 0, 0);
  }).detach();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
