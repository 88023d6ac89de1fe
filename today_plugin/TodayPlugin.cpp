/*
 * Keeps one TodayPlugin behind a function-local static pointer that load replaces and unload
 * clears, and passes the home screen's item entry to it. Each item request drops the previous item
 * window, then loads and checks the skin, and only then creates a child window as wide as the
 * screen, which a new TodayItemWindow takes along with the skin. Teardown runs the other way: item
 * window, then class, then application.
 */
#include "today_plugin/TodayPlugin.h"

#include <memory>
#include <utility>

namespace {

constexpr char16_t kClassName[] = u"BellwickToday";

std::unique_ptr<TodayPlugin>& plugin() {
  static std::unique_ptr<TodayPlugin> instance;
  return instance;
}

}  // namespace

TodayPlugin::TodayPlugin(HINSTANCE instance) : instance_(instance) {
  // No single-instance check: the host program is not ours to name.
  if (!os::Application::get_instance()) application_ = std::make_unique<os::Application>(instance);
  UnregisterClassW(kClassName, instance_);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = instance_;
  window_class.lpszClassName = kClassName;
  RegisterClassW(&window_class);
}

TodayPlugin::~TodayPlugin() {
  // The item window goes before the class it was made from is unregistered.
  item_window_.reset();
  UnregisterClassW(kClassName, instance_);
  application_.reset();
}

HWND TodayPlugin::create_item_window(HWND parent) {
  item_window_.reset();
  std::unique_ptr<skinner::Properties> skin = TodayItemWindow::load_skin();
  if (!skin) return nullptr;
  const HWND window = CreateWindowExW(0, kClassName, kClassName, WS_CHILD | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                      GetSystemMetrics(SM_CXSCREEN), 0, parent, nullptr, instance_, nullptr);
  if (!window) return nullptr;
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  item_window_ = std::make_unique<TodayItemWindow>(window, std::move(skin));
  return window;
}

TodayPlugin* TodayPlugin::get() { return plugin().get(); }

void TodayPlugin::attach(HINSTANCE instance) {
  // The old object is destroyed first, so its unregistering of the class cannot undo the new
  // object's registration.
  plugin().reset();
  plugin() = std::make_unique<TodayPlugin>(instance);
}

void TodayPlugin::detach() { plugin().reset(); }

HWND initialize_today_item(TODAYLISTITEM*, HWND parent) {
  TodayPlugin* current = TodayPlugin::get();
  return current ? current->create_item_window(parent) : nullptr;
}
