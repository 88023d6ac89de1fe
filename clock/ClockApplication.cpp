/*
 * Runs the clock: construction reloads settings and alarms, then builds either a FormMain, when
 * the skin holder has a skin, or a FacelessClock. Later instance starts and time changes go to
 * whichever of the two exists; with neither, they are dropped. The alarm start time worked out
 * from the command line is consumed by the first load only. main_form_ points into the form handed
 * to set_resident_container, so it is cleared together with that container.
 */
#include "clock/ClockApplication.h"

#include <utility>

#include "base/Log.h"
#include "clock/face/FormMain.h"
#include "display/Display.h"
#include "scheduling/StartRegistration.h"

namespace {

// The milliseconds since the previous lap.
class Stopwatch final {
 public:
  DWORD lap() {
    const DWORD now = GetTickCount();
    // Unsigned subtraction survives the tick counter wrapping: a mark of 0xFFFFFFF0 and a now of
    // 0x10 give 0x20, 32 ms.
    const DWORD elapsed = now - mark_;
    mark_ = now;
    return elapsed;
  }

 private:
  DWORD mark_ = GetTickCount();
};

// Since when the alarms count as passed at the first start: a start by the device's run-at-time
// service, late or not, rings what was due from the moment registered; the word alone (a start
// by hand) only the current minute's.
std::optional<os::DateTime> passed_since(const std::u16string& command_line) {
  // Any other command line gives nullopt: nothing counts as passed.
  if (command_line != u"AppRunAtTime" && command_line != u"MyAppRunAtTime") return std::nullopt;
  // Without a registered start time, only alarms from now on count as passed.
  return run_at_time_start().value_or(os::DateTime::now());
}

}  // namespace

ClockApplication::ClockApplication(const std::u16string& command_line, display::DriverSource* driver_source)
    // The face is drawn upright; on a panel whose memory runs turned, the display turns it.
    : Application(Descriptor{u"Bellwick Clock", display::ORIENTATION_UPRIGHT, driver_source}),
      passed_since_(passed_since(command_line)),
      document_(std::make_unique<ClockSkinHolder>([this] {
        // Once a display is shown, its parameters give the metrics; before that, the screen size
        // at 96 DPI.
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
  // std::exchange hands the start time over once and clears it, so later reloads pass nullopt.
  document_.update_alarms(std::exchange(passed_since_, std::nullopt));
  os::Log::get() << "load_long_operation upadte_alarms = '" << stopwatch.lap() << "'\n";
  // Drops the previous form or faceless clock, so at most one of them exists after the load.
  set_resident_container(nullptr);
  main_form_ = nullptr;
  faceless_.reset();
  if (skin_holder().has_skin()) {
    auto form = std::make_unique<FormMain>(*this, document_, skin_holder().properties());
    main_form_ = form.get();
    set_resident_container(std::move(form));
  } else {
    // The faceless clock closes the application through this callback.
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
