// The clock program's application: the full-screen game window titled "Bellwick Clock", the
// document and the clock face. Constructing it loads everything (settings, alarms, the skin,
// the face) and puts the face on screen; the command lines of later starts reach the
// dispatcher through it. Without a usable skin the program runs without a face and a hidden
// window: the alarms, the announcements and the registrations go on.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "clock/ClockSkinHolder.h"
#include "clock/Dispatcher.h"
#include "clock_ui/Application.h"
#include "scheduling/Document.h"

class FormMain;

class ClockApplication final : public skinner::Application {
 public:
  // The first start's command line: with "AppRunAtTime" the device started the program for a
  // moment that has come, so the alarms due since that moment (since the current minute when
  // the start tells no moment) count as passed and ring.
  explicit ClockApplication(const std::u16string& command_line, display::DriverSource* driver_source = nullptr);
  // The face goes first, then the document (and with it the skin), then the window.
  ~ClockApplication() override;

  // Serves a command line as if a later start had handed it over.
  void dispatch(const std::u16string& command_line);

  Document& document() { return document_; }
  ClockSkinHolder& skin_holder();
  // Null while the program runs without a face.
  FormMain* main_form() const { return main_form_; }

 protected:
  void OnSuspend() override;
  void OnResume() override;
  void on_other_instance_started(const std::u16string& command_line) override;
  void on_time_change() override;
  void load_long_operation() override;

 private:
  // Puts the face on screen, or hides the window when there is none.
  void complete_loading();

  // Taken by the first load only.
  std::optional<os::DateTime> passed_since_;
  Document document_;
  FormMain* main_form_ = nullptr;
  std::unique_ptr<FacelessClock> faceless_;
};
