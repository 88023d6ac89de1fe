// A program start as the single-instance tests see it:
//   app_instance NAME OUTPUT COMMAND_LINE [hold | repeat=N]
// Builds an os::Application, says "checking" and asks it to hand COMMAND_LINE to a running
// instance of NAME. When one was found it says "handed over" and exits with 5. Otherwise
// it is the first instance: with "hold" it says "holding" and keeps the start-up mutex
// until a line arrives on its standard input; then it creates a hidden top-level window of
// class "SkinnerClass_NAME", releases the mutex, says "ready" and runs a message loop until
// WM_CLOSE (exit 0). Every WM_COPYDATA with dwData 111 is appended to OUTPUT as
// "<cbData> <text>"; the text "%die%" kills the process in the middle of the call.
// With "repeat=N" it hands over "COMMAND_LINE:0" .. "COMMAND_LINE:N-1", each by an
// application object of its own, and exits with 5, or with 1 when a start found nobody.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Application.h"
#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

FILE* output = nullptr;

LRESULT receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (data->dwData != 111) return FALSE;
    std::u16string text(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
    if (text == u"%die%") std::raise(SIGKILL);
    std::fprintf(output, "%u %s\n", static_cast<unsigned>(data->cbData), platform::utf16_to_utf8(text).c_str());
    std::fflush(output);
    return TRUE;
  }
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

int repeat_hand_over(const std::u16string& name, const std::u16string& line, int count) {
  for (int i = 0; i < count; ++i) {
    os::Application application(nullptr);
    std::u16string numbered = line + u":" + platform::utf8_to_utf16(std::to_string(i));
    if (!application.show_running_instance_open_bracket(numbered, name)) return 1;
  }
  say("handed over");
  return 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::u16string name = platform::utf8_to_utf16(argv[1]);
  const std::u16string line = platform::utf8_to_utf16(argv[3]);
  const std::string mode = argc > 4 ? argv[4] : "";
  if (mode.rfind("repeat=", 0) == 0) return repeat_hand_over(name, line, std::atoi(mode.c_str() + 7));

  os::Application application(nullptr);
  say("checking");
  if (application.show_running_instance_open_bracket(line, name)) {
    say("handed over");
    return 5;
  }
  output = std::fopen(argv[2], "a");
  if (!output) return 2;
  if (mode == "hold") {
    say("holding");
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
  }
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = receive;
  window_class.lpszClassName = application.class_name().c_str();
  if (!RegisterClassW(&window_class)) return 4;
  if (!CreateWindowExW(0, application.class_name().c_str(), name.c_str(), WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                       nullptr, nullptr, nullptr, nullptr))
    return 4;
  application.release_instance_mutex();
  say("ready");

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::fclose(output);
  return 0;
}
