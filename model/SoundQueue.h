// Plays sound files one after another on the main thread: the phrases of a spoken time,
// or an attention sound followed by a memo. A 20 ms timer of the active-object scheduler
// watches the current sound and starts the next file when it ends; a file that cannot
// be opened is skipped. A scheduler must be installed on the calling thread, and the
// thread's messages served, for anything to play.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ActiveScheduler.h"
#include "model/Sound.h"

class SoundQueue final : public os::TimerListener {
 public:
  // Every sound the queue makes gets this volume (see Sound: kKeepDeviceVolume leaves
  // the device volume alone, 0 is silence).
  explicit SoundQueue(double volume = kKeepDeviceVolume);
  ~SoundQueue() override;
  SoundQueue(const SoundQueue&) = delete;
  SoundQueue& operator=(const SoundQueue&) = delete;

  // For the sounds made after the call; the one playing keeps its volume.
  void set_volume(double volume);
  double get_volume() const { return volume_; }

  // Appends the file (a path with or without macros) and wakes the queue.
  void play(std::u16string_view path);
  // Drops the files still waiting; the current sound is stopped at the next timer event,
  // within 20 ms. A play after the stop starts afresh.
  void stop();
  // True while a sound is playing.
  bool is_playing();
  // True while the queue has a current sound or files waiting.
  bool is_busy() const { return current_ != nullptr || !files_.empty(); }
  // The files still waiting, oldest first (the one playing is not among them).
  std::vector<std::u16string> pending() const { return {files_.begin(), files_.end()}; }

  void on_event(os::Timer& source, int data) override;

 private:
  enum State { kRunning = 0, kStopRequested = 1 };

  double volume_;
  State state_ = kRunning;
  os::Timer timer_;
  std::deque<std::u16string> files_;
  std::unique_ptr<Sound> current_;
};
