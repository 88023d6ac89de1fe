#include "clock/ClockApplication.h"

#include <utility>

#include "base/Log.h"
#include "clock/face/FormMain.h"
#include "display/Display.h"

namespace {

// The milliseconds since the previous lap.
class Stopwatch final {
 public:
  DWORD lap() {
    const DWORD now = GetTickCount();
    const DWORD elapsed = now - mark_;
    mark_ = now;
    return elapsed;
  }

 private:
  DWORD mark_ = GetTickCount();
};

bool is_run_at_time(const std::u16string& command_line) {
  return command_line == u"AppRunAtTime" || command_line == u"MyAppRunAtTime";
}

}  // namespace

ClockApplication::ClockApplication(const std::u16string& command_line, display::DriverSource* driver_source)
    // The face is drawn upright; on a panel whose memory runs turned, the display turns it.
    : Application(Descriptor{u"Bellwick Clock", display::ORIENTATION_UPRIGHT, driver_source}),
      with_current_minute_(is_run_at_time(command_line)),
      document_(std::make_unique<ClockSkinHolder>([this] {
        if (const display::Display* shown = get_display()) return skinner::get_screen_metrics(shown->get_params());
        return skinner::ScreenMetrics{screen_width(), screen_height(), 96};
      })) {
  load_long_operation();
  complete_loading();
}

ClockApplication::~ClockApplication() {
  set_resident_container(nullptr);
  main_form_ = nullptr;
  faceless_.reset();
}

ClockSkinHolder& ClockApplication::skin_holder() { return static_cast<ClockSkinHolder&>(document_.get_skin_holder()); }

void ClockApplication::dispatch(const std::u16string& command_line) {
  if (main_form_)
    main_form_->on_other_instance_started(command_line);
  else if (faceless_)
    dispatch_command(command_line, document_, *faceless_);
}

void ClockApplication::OnSuspend() {
  os::Log::get() << "OnSuspend()\n";
  Application::OnSuspend();
}

void ClockApplication::OnResume() {
  os::Log::get() << "OnResume()\n";
  Application::OnResume();
}

void ClockApplication::on_other_instance_started(const std::u16string& command_line) { dispatch(command_line); }

void ClockApplication::on_time_change() {
  if (main_form_)
    main_form_->on_time_change();
  else if (faceless_)
    dispatch_time_change(document_, *faceless_);
}

void ClockApplication::load_long_operation() {
  Stopwatch stopwatch;
  os::Log::get() << "load_long_operation 0\n";
  document_.reload_settings();
  os::Log::get() << "load_long_operation upadte_settings = '" << stopwatch.lap() << "'\n";
  document_.update_alarms(with_current_minute_);
  os::Log::get() << "load_long_operation upadte_alarms = '" << stopwatch.lap() << "'\n";
  set_resident_container(nullptr);
  main_form_ = nullptr;
  faceless_.reset();
  if (skin_holder().has_skin()) {
    auto form = std::make_unique<FormMain>(*this, document_, skin_holder().properties());
    main_form_ = form.get();
    set_resident_container(std::move(form));
  } else {
    faceless_ = std::make_unique<FacelessClock>(document_, [this] { close(); });
    faceless_->start();
  }
  os::Log::get() << "load_long_operation create main_container = '" << stopwatch.lap() << "'\n";
}

void ClockApplication::complete_loading() {
  os::Log::get() << GetTickCount() << " on_load_long_operation_complete() 1\n";
  if (main_form_)
    push_form(*main_form_);
  else
    set_visibility(false);
  os::Log::get() << GetTickCount() << " on_load_long_operation_complete() 2\n";
}
