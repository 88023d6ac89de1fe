// The program's application object: COM for the main thread, the program's scheduler, and
// the single-instance check. A second start of a program finds the running instance's
// window (class "SkinnerClass_" + application name) and hands it its command line in a
// WM_COPYDATA message (dwData 111, UTF-16 without a terminating zero, "%CommandLineEmpty%"
// for an empty line), then ends. The named mutex of the same name keeps a second start
// waiting until the first instance has released it, i.e. until its window exists.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/ActiveScheduler.h"
#include "base/Thread.h"
#include "win32/window.h"

namespace os {

class Application final {
 public:
  // A second application object in the process is fatal. Builds and installs the
  // program's scheduler on the calling thread.
  explicit Application(HINSTANCE instance);
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The live application object, or null.
  static Application* get_instance();

  // True when another instance runs: its window has been handed the command line, or its
  // dialog titled with the application name has been brought to the front. Until
  // release_instance_mutex (or destruction) the named mutex stays held, so later starts
  // wait. An application name of 26 characters or more is fatal.
  bool show_running_instance_open_bracket(std::u16string_view command_line, std::u16string_view application_name);
  void release_instance_mutex();

  HINSTANCE instance() const { return instance_; }
  // "SkinnerClass_" + the application name: the main window's class and the mutex name.
  const std::u16string& class_name() const { return class_name_; }
  const std::u16string& application_name() const { return application_name_; }
  CActiveScheduler& scheduler() { return *scheduler_; }

 private:
  static BOOL enum_procedure(HWND window, LPARAM lParam);
  bool hand_over_to(HWND window);

  std::unique_ptr<ComInitializer> com_;
  HINSTANCE instance_ = nullptr;
  HANDLE mutex_ = nullptr;
  std::u16string class_name_ = u"SkinnerClass_";
  std::u16string application_name_;
  std::unique_ptr<CActiveScheduler> scheduler_;
  std::u16string command_line_;
  bool found_ = false;
};

// Shows the wait cursor for its scope.
class WaitCursor final {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_ = nullptr;
};

}  // namespace os
