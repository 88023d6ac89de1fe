// A program that shows the shell's windows over a form-like window, for the tests that
// operate them from another process and for looking at them (bellwick-device shot):
//   shell_demo menu|box|panel|hold TITLE
// menu: a popup menu with every kind of entry; prints "ready" once it shows, then
//       "chose ID" when it returns (0: dismissed).
// box:  a message box; prints "ready" once it shows, then "answer ID".
// panel: the input panel up; prints "ready", then "char CODE" for every character typed.
// hold: prints "ready", then "gesture ANSWER" for every press of the pen on the window.
// The main window is titled TITLE; WM_CLOSE ends the program.
#include <cstdio>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

constexpr UINT show_message = WM_USER + 1;
constexpr UINT shown_message = WM_USER + 2;

std::string kind;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void paint(HWND window) {
  PAINTSTRUCT paint_info;
  HDC dc = BeginPaint(window, &paint_info);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(RGB(0xF2, 0xF4, 0xF7));
  FillRect(dc, &client, background);
  DeleteObject(background);
  LOGFONTW font{};
  font.lfHeight = -16 * platform::device::profile().screen_dpi / 96;
  font.lfWeight = FW_BOLD;
  std::u16string face = u"Tahoma";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  HFONT heading = CreateFontIndirectW(&font);
  HGDIOBJ previous = SelectObject(dc, heading);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x30, 0x30, 0x30));
  RECT text{client.left + 8, client.top + 8, client.right - 8, client.bottom};
  DrawTextW(dc, u"07:00  Wake up", -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
  SelectObject(dc, previous);
  DeleteObject(heading);
  EndPaint(window, &paint_info);
}

HMENU make_menu() {
  HMENU sound = CreatePopupMenu();
  AppendMenuW(sound, MF_STRING, 10, u"Chime");
  AppendMenuW(sound, MF_CHECKED, 11, u"Bells");
  AppendMenuW(sound, MF_GRAYED, 12, u"Voice memo");
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, u"Snooze\t5 min");
  AppendMenuW(menu, MF_STRING, 2, u"Dismiss");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_CHECKED, 3, u"Repeat daily");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sound), u"Sound");
  AppendMenuW(menu, MF_GRAYED, 4, u"Delete\tDel");
  AppendMenuW(menu, MF_STRING, 5, u"Settings...");
  return menu;
}

void show(HWND window) {
  // Dispatched inside the nested loop only: the menu or the box shows by then.
  PostMessageW(window, shown_message, 0, 0);
  if (kind == "menu") {
    HMENU menu = make_menu();
    RECT work = platform::device::profile().work_area();
    bool phone = platform::device::profile().platform_type == "SmartPhone";
    UINT flags = TPM_RETURNCMD | (phone ? TPM_BOTTOMALIGN : TPM_TOPALIGN);
    POINT at = phone ? POINT{work.left, work.bottom} : POINT{work.left + 24, work.top + 40};
    UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu, flags, at.x, at.y, window, nullptr));
    DestroyMenu(menu);
    say("chose " + std::to_string(chosen));
  } else if (kind == "box") {
    int answer = MessageBoxW(window, u"The alarm \"Wake up\" rings at 07:00 tomorrow. Snooze is set to 5 minutes.",
                             u"Alarm set", MB_OK);
    say("answer " + std::to_string(answer));
  } else if (kind == "panel") {
    SHSipPreference(window, SIP_UP);
  }
}

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case show_message:
      show(window);
      return 0;
    case shown_message:
      say("ready");
      return 0;
    case WM_LBUTTONDOWN: {
      if (kind != "hold") return 0;
      SHRGINFO info{sizeof(SHRGINFO),
                    window,
                    {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)},
                    SHRG_RETURNCMD};
      say("gesture " + std::to_string(SHRecognizeGesture(&info)));
      return 0;
    }
    case WM_CHAR:
      say("char " + std::to_string(wParam));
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
  if (argc < 3) return 2;
  kind = argv[1];
  if (kind != "menu" && kind != "box" && kind != "panel" && kind != "hold") return 2;
  std::u16string title = platform::utf8_to_utf16(argv[2]);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = u"ShellDemo";
  if (!RegisterClassW(&window_class)) return 3;
  RECT work = platform::device::profile().work_area();
  HWND window = CreateWindowExW(0, u"ShellDemo", title.c_str(), WS_POPUP | WS_VISIBLE, work.left, work.top,
                                work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 3;
  UpdateWindow(window);
  PostMessageW(window, show_message, 0, 0);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
