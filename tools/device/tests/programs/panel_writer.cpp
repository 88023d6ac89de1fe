// A program that draws straight into the emulated display hardware, for the test of
// bellwick-device shot on such a device:
//   panel_writer TITLE
// Shows a full-screen window titled TITLE, draws through the game display library the frame
// whose pixel (x, y) is the 5-6-5 value x * 31 + y * 257 (in the library's layout, whatever
// its turn), prints "ready" and waits for WM_CLOSE.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/device/Hardware.h"
#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace {

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

template <typename Function>
Function bind(HMODULE module, LPCWSTR name) {
  FARPROC proc = GetProcAddressW(module, name);
  return proc ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc)) : nullptr;
}

bool draw(HWND window) {
  HMODULE gx = LoadLibraryW(u"gx.dll");
  if (!gx) return false;
  auto open = bind<GXOpenDisplayProc>(gx, gx_export::OpenDisplay);
  auto properties = bind<GXGetDisplayPropertiesProc>(gx, gx_export::GetDisplayProperties);
  auto begin = bind<GXBeginDrawProc>(gx, gx_export::BeginDraw);
  auto end = bind<GXVoidProc>(gx, gx_export::EndDraw);
  if (!open || !properties || !begin || !end || !open(window, GX_FULLSCREEN)) return false;
  GXDisplayProperties p = properties();
  auto first = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(begin()));
  if (!first) return false;
  for (int y = 0; y < static_cast<int>(p.cyHeight); ++y)
    for (int x = 0; x < static_cast<int>(p.cxWidth); ++x) {
      void* pixel = platform::device::device_ptr(first + x * p.cbxPitch + y * p.cbyPitch, 2);
      *static_cast<std::uint16_t*>(pixel) = static_cast<std::uint16_t>(x * 31 + y * 257);
    }
  end();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = u"PanelWriter";
  if (!RegisterClassW(&window_class)) return 3;
  std::u16string title = platform::utf8_to_utf16(argv[1]);
  HWND window =
      CreateWindowExW(0, u"PanelWriter", title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
  if (!window) return 3;
  SetForegroundWindow(window);
  if (!draw(window)) return 4;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
