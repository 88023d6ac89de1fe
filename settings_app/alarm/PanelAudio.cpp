/*
 * Runs the memo panel as two states. In idle, record is enabled and play is enabled when the memo
 * can be played. In running, only stop works and a 0.5 s timer ticks. record and play each stop
 * whatever runs first, so at most one of player_ and recorder_ exists. The memo is this edit's
 * recording once one has started, else the note that set_alarm read from the model.
 */
#include "settings_app/alarm/PanelAudio.h"

#include <iterator>

#include "base/FileSystem.h"
#include "model/AppModel.h"

using skinner::Mode;

PanelAudio::PanelAudio(skinner::Container& container, std::u16string_view name, Mode mode)
    : ControlPanel(container, name, mode),
      record_(inner(), u"btnRecord", Mode::named),
      play_(inner(), u"btnPlay", Mode::named),
      stop_(inner(), u"btnStop", Mode::named),
      state_(3, inner(), u"btnState", Mode::named) {
  // The indicator only shows the state; a tap would otherwise move it on.
  state_.set_enabled(false);
  state_.set_want_focus(false);
  enter_idle();
}

PanelAudio::~PanelAudio() {
  // The tick is cancelled first, so no later tick reaches on_timer.
  timer_.cancel();
  player_.reset();
  recorder_.reset();
}

void PanelAudio::set_alarm(int index) {
  // A running recording stops before its path is forgotten.
  stop_all();
  previous_memo_.clear();
  recording_path_.clear();
  new_recording_ = false;
  const AppModel* model = AppModel::get_instance();
  if (index != -1 && model != nullptr) {
    const std::vector<Alarm>& alarms = model->get_alarms();
    if (index >= 0 && index < static_cast<int>(alarms.size())) previous_memo_ = alarms[index].get_note();
  }
  enter_idle();
}

std::u16string PanelAudio::take_memo(bool finish) {
  if (finish) stop_all();
  // A recording that captured nothing leaves no file; the alarm keeps its memo then.
  if (new_recording_ && os::FileInfo(recording_path_).exists()) return recording_path_;
  return previous_memo_;
}

bool PanelAudio::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  if (sender == &record_) {
    record();
  } else if (sender == &play_) {
    play();
  } else if (sender == &stop_) {
    stop_all();
  } else {
    return ControlPanel::on_click_broadcast(sender, point);
  }
  return true;
}

bool PanelAudio::on_key_down(int key) {
  if (key != skinner::key::LEFT && key != skinner::key::RIGHT) return ControlPanel::on_key_down(key);
  move_focus(key == skinner::key::RIGHT);
  return true;
}

void PanelAudio::move_focus(bool forward) {
  // The buttons as they stand from left to right.
  skinner::ControlButton* const row[] = {&record_, &play_, &stop_};
  const int count = static_cast<int>(std::size(row));
  int at = 0;
  while (at < count && row[at] != inner().focused_control()) ++at;
  // When the focus is on none of the three buttons, the key does nothing.
  if (at == count) return;
  // The search skips disabled or hidden buttons and stops at either end without wrapping. While
  // recording only stop is enabled, so left from stop finds nothing and the focus stays.
  for (int next = forward ? at + 1 : at - 1; next >= 0 && next < count; next += forward ? 1 : -1) {
    if (row[next]->is_enabled() && row[next]->is_visible()) {
      inner().set_focused_control(row[next]);
      return;
    }
  }
}

void PanelAudio::on_event(os::Timer&, int) { on_timer(); }

void PanelAudio::on_timer() {
  if (player_) {
    // Each tick restarts the timer only while playback or recording goes on.
    if (player_->is_playing()) {
      timer_.start(kTickSeconds);
    } else {
      player_.reset();
      enter_idle();
    }
  } else if (recorder_) {
    // The indicator blinks: 2 goes to 1, and any other state goes to 2.
    state_.set_state(state_.state() == 2 ? 1 : 2);
    timer_.start(kTickSeconds);
  } else {
    timer_.cancel();
  }
}

int PanelAudio::indicator_state() const { return state_.state(); }

void PanelAudio::record() {
  stop_all();
  // Later recordings of this edit overwrite the first one's file.
  if (recording_path_.empty()) recording_path_ = memo_path(os::DateTime::now());
  recorder_ = std::make_unique<SoundRecorder>(recording_path_);
  // A file that cannot be created leaves the recorder with nothing to start: the panel
  // stays idle, which shows that nothing records, and the next try takes a new name.
  if (!recorder_->is_ready() || !recorder_->start()) {
    recorder_.reset();
    // After an earlier recording the path stays, since current_memo still names that file.
    if (!new_recording_) recording_path_.clear();
    enter_idle();
    return;
  }
  // This is set only once start succeeded, so a failed first try leaves the previous memo in
  // force.
  new_recording_ = true;
  enter_running(2);
}

void PanelAudio::play() {
  stop_all();
  const std::u16string memo = current_memo();
  // With nothing to play, stop_all has already left the panel idle.
  if (memo.empty()) return;
  player_ = std::make_unique<Sound>(memo, kKeepDeviceVolume);
  if (!player_->is_open()) {
    player_.reset();
    enter_idle();
    return;
  }
  player_->play();
  enter_running(1);
}

void PanelAudio::stop_all() {
  if (player_) {
    player_->stop();
    player_.reset();
  }
  if (recorder_) {
    recorder_->pause();
    recorder_->stop();
    recorder_.reset();
  }
  enter_idle();
}

std::u16string PanelAudio::current_memo() const { return new_recording_ ? recording_path_ : previous_memo_; }

void PanelAudio::enter_idle() {
  const std::u16string memo = current_memo();
  // Playable means a Sound can open the file; that test player is discarded at once.
  const bool playable = !memo.empty() && Sound(memo, kKeepDeviceVolume).is_open();
  record_.set_enabled(true);
  play_.set_enabled(playable);
  inner().set_focused_control(playable ? &play_ : &record_);
  stop_.set_enabled(false);
  state_.set_state(playable ? 1 : 0);
}

// The indicator is 2 while recording and 1 while playing.
void PanelAudio::enter_running(int indicator) {
  stop_.set_enabled(true);
  inner().set_focused_control(&stop_);
  record_.set_enabled(false);
  play_.set_enabled(false);
  state_.set_state(indicator);
  timer_.start(kTickSeconds);
}
