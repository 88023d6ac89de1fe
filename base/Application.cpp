#include "base/Application.h"

#include <atomic>

#include "base/Log.h"
#include "win32/kernel.h"

namespace os {
namespace {

constexpr ULONG_PTR hand_over_tag = 111;
constexpr std::u16string_view empty_command_line = u"%CommandLineEmpty%";
constexpr std::u16string_view dialog_class = u"#32770";
// A class name must fit, with its terminating zero, the 39-character buffer that window
// classes are read into on the device.
constexpr std::size_t class_name_limit = 39;
constexpr int title_buffer = 260;
// One character more, so a longer class name is never cut down to a match.
constexpr int class_buffer = class_name_limit + 1;

std::atomic<Application*> live_instance{nullptr};

void log_destruction_step(int step) { Log::get() << GetTickCount() << " Application::~Application " << step << "\n"; }

}  // namespace

Application::Application(HINSTANCE instance) : com_(std::make_unique<ComInitializer>()), instance_(instance) {
  Application* none = nullptr;
  if (!live_instance.compare_exchange_strong(none, this)) fatal_error(u"Application::Application", u"instance != 0");
  scheduler_ = std::make_unique<CActiveScheduler>(instance);
  scheduler_->install();
}

Application::~Application() {
  log_destruction_step(1);
  scheduler_.reset();
  log_destruction_step(2);
  release_instance_mutex();
  log_destruction_step(3);
  com_.reset();
  log_destruction_step(4);
  live_instance.store(nullptr);
}

Application* Application::get_instance() { return live_instance.load(); }

bool Application::show_running_instance_open_bracket(std::u16string_view command_line,
                                                     std::u16string_view application_name) {
  Log::get() << "Application::show_running_instance_open_bracket cmd_line=" << command_line << "\n";
  application_name_ = application_name;
  class_name_ = u"SkinnerClass_";
  class_name_ += application_name;
  if (class_name_.size() >= class_name_limit)
    fatal_error(u"Application::Application", u"Application name is too long. Sorry.");
  // A repeated check must not leave the earlier hold behind for ever.
  release_instance_mutex();
  mutex_ = CreateMutexW(nullptr, FALSE, class_name_.c_str());
  if (!mutex_) {
    Log::get() << "Application::show_running_instance_open_bracket mutex==0\n";
    return false;
  }
  WaitForSingleObject(mutex_, INFINITE);
  command_line_ = command_line;
  found_ = false;
  EnumWindows(&Application::enum_procedure, reinterpret_cast<LPARAM>(this));
  return found_;
}

void Application::release_instance_mutex() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
  mutex_ = nullptr;
}

BOOL Application::enum_procedure(HWND window, LPARAM lParam) {
  auto* self = reinterpret_cast<Application*>(lParam);
  if (GetParent(window)) return TRUE;
  WCHAR class_name[class_buffer] = {};
  GetClassNameW(window, class_name, class_buffer);
  if (self->class_name_ == class_name) {
    Log::get() << "Application::EnumProc window found hwnd=" << static_cast<const void*>(window) << " 1\n";
    if (!self->hand_over_to(window)) return TRUE;
    self->found_ = true;
    Log::get() << "Application::EnumProc window found 2\n";
    return FALSE;
  }
  if (dialog_class == class_name) {
    WCHAR title[title_buffer] = {};
    GetWindowTextW(window, title, title_buffer);
    if (self->application_name_ == title) {
      Log::get() << "Application::EnumProc window found 2\n";
      self->found_ = true;
      SetForegroundWindow(window);
      return FALSE;
    }
  }
  return TRUE;
}

// False when the message did not arrive (the receiver went away meanwhile): the line is
// then not lost, since this start goes on as the instance.
bool Application::hand_over_to(HWND window) {
  std::u16string text = command_line_.empty() ? std::u16string(empty_command_line) : command_line_;
  COPYDATASTRUCT data{hand_over_tag, static_cast<DWORD>(text.size() * sizeof(char16_t)), text.data()};
  SetLastError(ERROR_SUCCESS);
  LRESULT answer = SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return answer != 0 || GetLastError() == ERROR_SUCCESS;
}

WaitCursor::WaitCursor() : previous_(GetCursor()) { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }

WaitCursor::~WaitCursor() { SetCursor(previous_); }

}  // namespace os
