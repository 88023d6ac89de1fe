// The clock face: the full-screen main form with the time and the date, the month calendar,
// a background that says the time when tapped, and the hidden alarm pop-up. Its buttons and
// keys hide the window, say the time or start the settings program; it also receives the
// command lines handed over by a second start of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock/ClockSkinNames.h"
#include "clock/face/CalendarPanel.h"
#include "clock/face/DateTimeLabel.h"
#include "clock/popup/FormEvent.h"
#include "clock_ui/Application.h"
#include "clock_ui/Container.h"
#include "clock_ui/ControlButton.h"
#include "scheduling/AnnounceSchedule.h"

class Document;

// The settings program started from the face.
inline constexpr std::u16string_view kSettingsProgram = u"%app_path%/BellwickSettings.exe";

class FormMain : public skinner::Container, public AnnounceFace {
 public:
  // Builds the form, hides the pop-up, computes the announcement schedule with speaking
  // allowed and registers the program for the device's wake-up.
  FormMain(skinner::Application& application, Document& document, skinner::Properties& holder,
           std::u16string_view form_name = clock_skin::kFace);
  ~FormMain() override;

  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // The labels and the calendar follow the local time, then every child steps.
  void update(double dt) override;
  // Until the next minute, or the next second when a label shows seconds; 0 once the time
  // shown is out of date (the clock passed a minute or was set).
  std::optional<DWORD> time_to_change() const override;
  // The visible pop-up first; a key it takes goes no further.
  bool on_key_down(int engine_key) override;

  // Says the current time, stopping what plays.
  void say_time_now() override;
  // A second start of the program handed its command line over.
  void on_other_instance_started(const std::u16string& command_line);
  // The device clock was set.
  void on_time_change();

  FormEvent& event() { return event_; }
  AnnounceSchedule& schedule() { return schedule_; }
  skinner::Application& application() { return *application_; }
  Document& document() { return document_; }
  skinner::ControlButton& decoration() { return decore_; }
  skinner::ControlButton& background() { return background_; }
  DateTimeLabel& time_label() { return time_; }
  DateTimeLabel& date_label() { return date_; }
  CalendarPanel& calendar() { return calendar_; }

 private:
  // Minimises the window and starts the settings program.
  void open_settings();

  Document& document_;
  skinner::ControlButton decore_{*this, clock_skin::face::kDecore, skinner::Mode::named};
  skinner::ControlButton background_{*this, clock_skin::face::kBackground, skinner::Mode::named};
  skinner::ControlButton watch_{*this, clock_skin::face::kWatch, skinner::Mode::named};
  DateTimeLabel time_{*this, clock_skin::face::kTime, skinner::Mode::named, &decore_};
  DateTimeLabel date_{*this, clock_skin::face::kDate, skinner::Mode::named, &decore_};
  CalendarPanel calendar_{*this, clock_skin::face::kCalendar, skinner::Mode::named, &decore_};
  FormEvent event_;
  skinner::Application* application_;
  AnnounceSchedule schedule_;
  // The local time (ticks) the labels were last set from; 0 before the first frame.
  std::uint64_t shown_ = 0;
};
