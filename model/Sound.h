// One sound file played on the device's wave-out at a chosen volume: the attention sound,
// a memo, a preview, one phrase of a spoken time. Playing is asynchronous; the owner
// polls is_playing.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "audio/PlayerPCM.h"
#include "audio/SoundFile.h"

// A volume that leaves the device's output volume as it is. Every volume from 0 to 1 is
// applied, 0 included, so a user who chose silence gets silence.
inline constexpr double kKeepDeviceVolume = -1.0;

class Sound final {
 public:
  // Opens the file and links it to the player without starting it. A volume of 0..1
  // (higher is taken as 1) becomes the device's output volume until the sound is
  // destroyed; a negative volume (kKeepDeviceVolume) leaves the device volume alone.
  Sound(std::u16string_view path, double volume);
  // Stops, and gives the device back the volume it had when the sound changed it.
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Starts, or goes on after a stop from the start. Nothing happens without a file.
  void play();
  // Stops the player and rewinds the file to its start.
  void stop();
  // False without a file; otherwise true until the player has finished or is paused.
  bool is_playing();
  // Sets the device's output volume now (a negative volume changes nothing).
  void set_volume(double volume);

  // Whether the file could be opened as a sound.
  bool is_open() const { return file_ != nullptr; }

 private:
  void apply_volume(double volume);

  // The device volume before this sound first changed it; empty while it changed nothing.
  std::optional<double> saved_volume_;
  std::unique_ptr<SoundFile> file_;
  PlayerPCM player_;
};
