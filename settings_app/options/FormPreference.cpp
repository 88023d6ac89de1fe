/*
 * Runs the preferences form from the skin's "FormPreference": the two check boxes and the volume
 * bar are filled from the shared settings record and written back only on Done. Moving the bar or
 * pressing Left or Right sets the volume and replays the beep at it, so the level is heard before
 * it is applied. When a save fails, apply_or_cancel fills the controls from the record again and
 * keeps the form open.
 */
#include "settings_app/options/FormPreference.h"

#include <algorithm>

#include "model/AppModel.h"
#include "settings_app/options/ApplyOrCancel.h"
#include "skin/menu/MenuManager.h"

using skinner::Mode;

namespace {

// Every read and write goes to the settings record of the one model instance, which must exist
// while the form does.
Settings& settings() { return AppModel::get_instance()->get_settings(); }

}  // namespace

FormPreference::FormPreference(skinner::Form* owner, skinner::Properties& properties)
    : Form(owner, properties, u"FormPreference"),
      // The beep changes the output volume only once the user moves the bar.
      beep_(std::make_unique<Sound>(u"%app_path%/beep.wav", kKeepDeviceVolume)),
      menu_(*this, u"menu", Mode::named),
      show_(*this, u"btnShow", Mode::named),
      tell_(*this, u"btnTell", Mode::named),
      volume_(*this, u"ctrlVolume", Mode::named),
      apply_item_(*this, u"mitApply", u"Done", 1, skinner::kBindingOk),
      cancel_item_(*this, u"mitCancel", u"Cancel", 2, skinner::kBindingMenu) {
  show_stored();
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormPreference::~FormPreference() = default;

void FormPreference::show_stored() {
  tell_.set_checked(settings().get_pronounce());
  show_.set_checked(settings().get_popup());
  volume_.set_value(settings().get_volume());
}

void FormPreference::try_volume(double volume) {
  volume_.set_value(volume);
  // Stopping first lets each move start the beep over instead of overlapping the last one.
  beep_->stop();
  beep_->set_volume(volume_.get_value());
  beep_->play();
}

bool FormPreference::on_track(skinner::Control* sender, std::intptr_t first, std::intptr_t second) {
  if (sender != &volume_) return Form::on_track(sender, first, second);
  try_volume(skinner::ControlTrack::track_value(first, second));
  return true;
}

bool FormPreference::on_key_down(int key) {
  if (key != skinner::key::LEFT && key != skinner::key::RIGHT) return Form::on_key_down(key);
  double step = key == skinner::key::LEFT ? -kVolumeStep : kVolumeStep;
  // The sum is kept within 0.0 .. 1.0: from 0.95, Right gives 1.05, stored as 1.0; from 0.0, Left
  // stays at 0.0.
  try_volume(std::clamp(volume_.get_value() + step, 0.0, 1.0));
  return true;
}

bool FormPreference::on_command(const std::u16string& command) {
  // A choice that could not be saved leaves the rest unstored: the device is full.
  return apply_or_cancel(
      *this, command,
      [&] {
        // The setters run in order, pronounce, pop-up, volume, and && stops at the first one that
        // fails.
        return settings().set_pronounce(tell_.is_checked()) && settings().set_popup(show_.is_checked()) &&
               settings().set_volume(volume_.get_value());
      },
      [&] { show_stored(); });
}
