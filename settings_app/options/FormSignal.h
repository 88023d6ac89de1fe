// Chooses the attention sound among the device's sound files, with a preview. Moving through
// the list by keys previews nothing; the action key or a tap on a file does, and the
// indicator follows the preview while it plays. Until the first preview the file frame names
// the sound an alarm rings with: the chosen one, or the built-in one when none is chosen or
// the chosen one plays nothing.
#pragma once

#include <memory>

#include "base/ActiveScheduler.h"
#include "model/Sound.h"
#include "skin/Form.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlFileList.h"
#include "skin/controls/ControlFrame.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

class FormSignal final : public skinner::Form, public os::TimerListener {
 public:
  // How often the indicator looks at the preview.
  static constexpr double kIndicatorPeriod = 0.5;

  FormSignal(skinner::Form* owner, skinner::Properties& properties);
  ~FormSignal() override;

  bool on_key_down(int key) override;
  bool on_item_activated(skinner::Control* sender) override;
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  bool on_command(const std::u16string& command) override;
  // The indicator timer.
  void on_timer();
  void on_event(os::Timer& source, int data) override;

  skinner::ControlFileList& file_list() const { return files_.file_list(); }
  skinner::ControlCheckBox& indicator() { return indicator_; }
  skinner::ControlFrame& file_frame() { return file_; }
  // Null until the first preview.
  Sound* preview() const { return preview_.get(); }

 private:
  // Selects the stored attention sound in the browser and names it below.
  void show_stored();
  // Names the sound an alarm rings with in the file frame.
  void show_attention_sound();
  // Previews the current entry when it is a file; false otherwise.
  bool preview_current();

  // Set while the form selects in the list itself (the stored attention sound, as the form
  // is built and again after a Done that could not save, or as it is torn down): the
  // activations the list raises then must not play what they select.
  bool quiet_selection_ = true;
  bool moved_by_keys_ = false;
  os::Timer timer_{*this};
  skinner::ControlMenuMain menu_;
  skinner::ControlFileBrowser files_;
  skinner::ControlCheckBox indicator_;
  skinner::ControlFrame file_;
  skinner::ControlMenuItem apply_item_;
  skinner::ControlMenuItem cancel_item_;
  std::unique_ptr<Sound> preview_;
};
