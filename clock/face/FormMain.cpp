/*
 * The full-screen face container holding the labels, the calendar, the hidden pop-up and the
 * announcement schedule. Each update sets the labels and the calendar from the local time and
 * records that time in shown_. time_to_change compares shown_ with the current time to tell the
 * loop how long it can wait. Clicks and keys say the time, hide the window or open settings.
 */
#include "clock/face/FormMain.h"

#include "base/FileSystem.h"
#include "base/Log.h"
#include "clock_ui/EngineKeys.h"
#include "scheduling/Document.h"
#include "scheduling/StartRegistration.h"

namespace {

// The automatic buttons a skin may give the face.
constexpr std::u16string_view kSettingsButton = u"btnSettings";
constexpr std::u16string_view kCloseButton = u"btnClose";

// Local time in 100 ns ticks.
constexpr std::uint64_t kTicksPerMillisecond = 10'000;
// Ticks are 100 ns each, so there are 10,000 in a millisecond.
constexpr std::uint64_t kTicksPerSecond = 1'000 * kTicksPerMillisecond;
constexpr std::uint64_t kTicksPerMinute = 60 * kTicksPerSecond;

}  // namespace

FormMain::FormMain(skinner::Application& application, Document& document, skinner::Properties& holder,
                   std::u16string_view form_name)
    : Container(holder, form_name, skinner::Mode::named, nullptr, {0, 0},
                {application.screen_width(), application.screen_height()}),
      document_(document),
      event_(*this, document, application),
      application_(&application),
      schedule_(document, *this) {
  event_.set_visible(false);
  os::Log::get() << "MainContainer::MainContainer end... \n";
  schedule_.schedule_announcement(false);
  run_application_at_wakeup(u"%app_full_name%", true);
}

FormMain::~FormMain() = default;

bool FormMain::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  // Handling goes on after this, so the same click is also checked against the form's buttons.
  if (sender == &background_) say_time_now();
  // Only this form's own buttons: the pop-up has a "btnClose" of its own.
  if (sender && &sender->container() == this) {
    if (sender->id() == kSettingsButton) open_settings();
    if (sender->id() == kCloseButton) application_->set_visibility(false);
  }
  // Every click counts as handled.
  return true;
}

void FormMain::update(double dt) {
  const os::DateTime now = os::DateTime::now();
  date_.set_time(now);
  time_.set_time(now);
  calendar_.set_date(now);
  // Recorded after the labels are set, so time_to_change measures from the time actually shown.
  shown_ = now.ticks();
  Container::update(dt);
}

std::optional<DWORD> FormMain::time_to_change() const {
  // The dates and the calendar change at midnight, a minute like any other.
  const bool seconds = time_.kind() == DateTimeLabel::TIME_FULL || date_.kind() == DateTimeLabel::TIME_FULL;
  const std::uint64_t period = seconds ? kTicksPerSecond : kTicksPerMinute;
  const std::uint64_t now = os::DateTime::now().ticks();
  // Returns 0 to redraw at once: before the first update, or when now lies in a different period
  // from shown_, either after a boundary or after the clock was set.
  if (shown_ == 0 || now / period != shown_ / period) return 0;
  const std::uint64_t next = (now / period + 1) * period;
  // The wait is rounded up to whole milliseconds. Example: with a minute period and 5,000 ticks to
  // go, (5,000 + 9,999) / 10,000 gives 1 ms, never 0.
  return static_cast<DWORD>((next - now + kTicksPerMillisecond - 1) / kTicksPerMillisecond);
}

bool FormMain::on_key_down(int engine_key) {
  // A visible pop-up sees the key first. Keys it does not take fall through to the face's own
  // keys.
  if (event_.is_visible() && event_.on_key_down(engine_key)) return true;
  switch (engine_key) {
    case skinner::engine_keys::ENTER:
      say_time_now();
      return true;
    case skinner::engine_keys::SOFT_LEFT:
      application_->set_visibility(false);
      return true;
    case skinner::engine_keys::SOFT_RIGHT:
      open_settings();
      return true;
    default:
      // Other keys go to the base container.
      return Container::on_key_down(engine_key);
  }
}

void FormMain::say_time_now() { ::say_time_now(document_); }

void FormMain::open_settings() {
  // The window is minimised before the start. A failed start is only logged.
  application_->minimize();
  if (!os::execute_file(kSettingsProgram, u""))
    os::Log::get() << "FormMain: the settings program " << kSettingsProgram << " could not be started\n";
}
