// The pop-up and spoken-time switches and the output volume, with a test beep at the chosen
// volume. Apply stores each choice through its own setter, so the clock program hears of
// every one; when one cannot be saved the form stays, showing the stored settings.
#pragma once

#include <memory>

#include "model/Sound.h"
#include "skin/Form.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlTrack.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

class FormPreference final : public skinner::Form {
 public:
  // The step of the volume keys.
  static constexpr double kVolumeStep = 0.1;

  FormPreference(skinner::Form* owner, skinner::Properties& properties);
  ~FormPreference() override;

  // A move of the volume bar sets it and plays the beep at the new volume.
  bool on_track(skinner::Control* sender, std::intptr_t first, std::intptr_t second) override;
  // Left and right lower and raise the volume by one step.
  bool on_key_down(int key) override;
  bool on_command(const std::u16string& command) override;

  skinner::ControlCheckBox& show_box() { return show_; }
  skinner::ControlCheckBox& tell_box() { return tell_; }
  skinner::ControlProgress& volume_bar() { return volume_; }

 private:
  // The switches and the volume as the settings hold them.
  void show_stored();
  // Stops the beep, applies the volume and plays the beep from the start.
  void try_volume(double volume);

  // Made first and gone last: its end restores the output volume it found.
  std::unique_ptr<Sound> beep_;
  skinner::ControlMenuMain menu_;
  skinner::ControlCheckBox show_;
  skinner::ControlCheckBox tell_;
  skinner::ControlProgress volume_;
  skinner::ControlMenuItem apply_item_;
  skinner::ControlMenuItem cancel_item_;
};
