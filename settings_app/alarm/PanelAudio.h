// The voice-memo panel of the alarm editor: records a memo into a new file of the program
// folder, plays the memo, stops either, and shows its state on a three-state indicator
// (0 no memo, 1 a memo or playing, 1 and 2 in turn while recording).
#pragma once

#include <memory>
#include <string>

#include "base/ActiveScheduler.h"
#include "model/Sound.h"
#include "model/SoundRecorder.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlMultiState.h"
#include "skin/controls/ControlPanel.h"

class PanelAudio final : public skinner::ControlPanel, private os::TimerListener {
 public:
  static constexpr double kTickSeconds = 0.5;

  PanelAudio(skinner::Container& container, std::u16string_view name, skinner::Mode mode);
  // Stops the player and the recorder; the recorder closes its file.
  ~PanelAudio() override;

  // Forgets the recording of the last edit; the previous memo becomes the note of the
  // model's alarm at the index (none for -1). Then idle.
  void set_alarm(int index);
  // The memo of the edit: the new recording when there is one and its file holds what was
  // recorded, else the previous memo.
  // With `finish` set, playback and recording stop first. Never deletes a file: the editor
  // decides when the previous memo may go.
  std::u16string take_memo(bool finish);

  // "btnRecord", "btnPlay" and "btnStop".
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // Left and right move the focus along the row of buttons to the next one that can be
  // pressed, and stay at either end; other keys go to the focused button.
  bool on_key_down(int key) override;
  // The 0.5 s tick: notices the end of playback and blinks the indicator while recording.
  void on_timer() override;

  const std::u16string& previous_memo() const { return previous_memo_; }
  // Empty until a recording of this edit started.
  std::u16string recording_path() const { return new_recording_ ? recording_path_ : std::u16string(); }
  bool is_recording() const { return recorder_ != nullptr; }
  bool is_playing() const { return player_ != nullptr; }
  // The indicator's state: 0, 1 or 2.
  int indicator_state() const;

 private:
  void on_event(os::Timer& source, int data) override;
  void record();
  void play();
  void stop_all();
  void enter_idle();
  void enter_running(int indicator);
  void move_focus(bool forward);
  std::u16string current_memo() const;

  std::u16string previous_memo_;
  // Named when the first recording of this edit starts, kept for the later ones.
  std::u16string recording_path_;
  // A recording of this edit started.
  bool new_recording_ = false;
  std::unique_ptr<SoundRecorder> recorder_;
  std::unique_ptr<Sound> player_;
  os::Timer timer_{*this};
  skinner::ControlButton record_;
  skinner::ControlButton play_;
  skinner::ControlButton stop_;
  skinner::ControlMultiState state_;
};
