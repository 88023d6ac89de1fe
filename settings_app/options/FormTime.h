// The talking clock: the speech script that composes the spoken time, a test of it on the
// current time, and the periodic announcement (on or off, its period, its hours, work days
// only).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "model/SoundQueue.h"
#include "model/SpeechScript.h"
#include "skin/Form.h"
#include "skin/controls/ControlButton.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlDropdown.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlPanel.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

inline constexpr std::u16string_view kScriptsFolder = u"%app_path%/data/";

// The announcement choices, inside the talking-clock form.
class PanelAnnounce final : public skinner::ControlPanel {
 public:
  PanelAnnounce(skinner::Container& container, std::u16string_view name, skinner::Mode mode);
  ~PanelAnnounce() override;

  // "btnAnnounce" enables or disables the choices that depend on it.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // Stores whether announcements are on, then their hours, period and days; false when the
  // settings could not be saved.
  bool store() const;
  // The choices as the settings hold them.
  void show_stored();

  // The period entry of a period in minutes: 15 or less the first, 30 or less the second,
  // the rest the third (a stored value that fits none must not hang the form).
  static int period_index(int periodicity);
  // Minutes of a period entry: 15, 30, 60.
  static int period_minutes(int index);

  skinner::ControlComboText& periodicity() { return periodicity_; }
  skinner::ControlCheckBox& announce() { return announce_; }
  skinner::ControlCheckBox& work_days() { return work_days_; }
  skinner::ControlComboText& time_from() { return time_from_; }
  skinner::ControlComboText& time_to() { return time_to_; }

 private:
  void enable_dependents();

  skinner::ControlComboText periodicity_;
  skinner::ControlCheckBox announce_;
  skinner::ControlCheckBox work_days_;
  skinner::ControlComboText time_from_;
  skinner::ControlComboText time_to_;
};

class FormTime final : public skinner::Form, public os::TimerListener {
 public:
  FormTime(skinner::Form* owner, skinner::Properties& properties);
  ~FormTime() override;

  // "btnTest" speaks the current time with the chosen script.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  bool on_command(const std::u16string& command) override;
  // The clock shown on the form.
  void on_timer();
  void on_event(os::Timer& source, int data) override;

  skinner::ControlButton& test_button() { return test_; }
  skinner::ControlComboText& script_combo() { return script_; }
  skinner::ControlFrame& time_frame() { return time_; }
  PanelAnnounce& announce_panel() { return announce_; }
  const std::vector<std::u16string>& script_paths() const { return script_paths_; }
  const std::vector<std::u16string>& script_names() const { return script_names_; }
  SoundQueue& sound_queue() { return queue_; }
  // Null until the first test.
  const SpeechScript* test_script() const { return test_script_.get(); }

 private:
  void fill_scripts();
  // Chooses the stored script in the list.
  void show_stored_script();
  void show_time();
  void test();

  SoundQueue queue_;
  std::unique_ptr<SpeechScript> test_script_;
  std::u16string test_script_path_;
  os::Timer timer_{*this};
  skinner::ControlMenuMain menu_;
  skinner::ControlButton test_;
  skinner::ControlComboText script_;
  skinner::ControlFrame time_;
  PanelAnnounce announce_;
  skinner::ControlMenuItem apply_item_;
  skinner::ControlMenuItem cancel_item_;
  std::vector<std::u16string> script_paths_;
  std::vector<std::u16string> script_names_;
};
