// The wave-out player: plays the PCM of its linked source on the device's wave-out. A
// thread of its own keeps six 200 ms buffers queued and refills each from the source as
// the device returns it; the caller's thread only posts requests (play, stop) and polls
// is_finished, since the player sends no notification when it ends.
//
// The output volume is the device's, shared by every program on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "audio/AudioBlock.h"
#include "audio/AudioSink.h"

class PlayerPCMImpl;

// Why the device could not play a sound: the wave-out call that failed, its result (an
// MMRESULT) and the format of the data the device was asked to take.
struct PlayerFailure {
  std::string_view call;
  std::uint32_t result = 0;
  std::int32_t channels = 0;
  std::int32_t bits = 0;
  std::int32_t rate = 0;
};

class PlayerPCM final : public AudioSink {
 public:
  PlayerPCM();
  // Stops the thread; a device still open is reset and closed.
  ~PlayerPCM() override;

  // Plays from the source's present position (a format change in the data reopens the
  // device); true when the request reached the player's thread.
  bool play();
  // Drops what is queued on the device and closes it; a later play starts with what the
  // source gives then, never with data pulled before the stop.
  bool stop();
  // True from construction, after stop, when the source ended and the device closed, and
  // when the device could not play at all (it failed to open or to take a buffer).
  bool is_finished();
  bool is_paused();
  // What ended the sound of the last play early: a device that did not open for its
  // format (a rate outside what the device takes among them) or refused a buffer.
  // Nothing while it plays, and after a sound that played to its end or was stopped.
  std::optional<PlayerFailure> get_failure();

  // A player pulls and is never pushed into: a push is a programming error that ends the
  // process through the fatal-error routine.
  void on_data(const AudioBlock& block) override;
  // The source moved its position: data pulled from before the move is dropped.
  void on_rewind() override;

 private:
  friend class PlayerPCMImpl;

  std::unique_ptr<PlayerPCMImpl> impl_;
};

// Sets every output device's volume, both channels, to the volume clamped to 0..1 (a
// value that is not a number changes nothing).
void set_output_volume(double volume);
// Output device 0's volume (its left channel) from 0 to 1; nothing when it cannot be
// read, so that a caller that restores it later never mutes the device by mistake.
std::optional<double> get_output_volume();
