// The home-screen item library "MarnBellwickToday.dll": the device's library entry on load and
// unload, and the item's entry under its fixed name. Nothing else leaves the library.
#include "today_plugin/TodayPlugin.h"
#include "win32/today.h"

namespace {

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HANDLE instance, DWORD reason, void*) {
  if (reason == kProcessAttach)
    TodayPlugin::attach(static_cast<HINSTANCE>(instance));
  else if (reason == kProcessDetach)
    TodayPlugin::detach();
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  return initialize_today_item(item, parent);
}
