// What every sound-file reader answers: the format of the PCM that comes out, length and
// position in the reader's own unit, seeking, and pushing data on. A reader is also the
// AudioSource of the file's data (PCM, or the compressed units its decoder takes).
//
// Units: bytes for the PCM WAV and MP3 readers, compressed blocks for the ADPCM and GSM
// WAV readers, sample frames for the Musepack and Vorbis readers.
//
// The base answers as a reader that is not open, so a reader overrides only what its
// format has. A reader opens its file and reads the header in its constructor; it is open
// from then until its destruction.
#pragma once

#include <cstdint>

#include "audio/AudioSource.h"
#include "base/Thread.h"

class WaveFormat;

class SoundReader : public AudioSource {
 public:
  // The file was opened and its header accepted.
  virtual bool is_open() const { return false; }
  // No more data; true when not open.
  virtual bool at_end() { return true; }
  virtual std::int32_t get_channels() const { return 0; }
  // Of the PCM that comes out: 16 for every compressed format.
  virtual std::int32_t get_bits() const { return 0; }
  virtual std::int32_t get_rate() const { return 0; }
  // Of the file's data, in bits per second.
  virtual std::int32_t get_bitrate() const { return 0; }
  // The base counts sample frames: int(rate * seconds), and back (0 without a rate).
  virtual std::int64_t seconds_to_units(double seconds) const;
  virtual double units_to_seconds(std::int64_t units) const;

  double get_length_seconds() { return units_to_seconds(get_length()); }
  double get_position_seconds() { return units_to_seconds(get_position()); }
  void set_position_seconds(double seconds) { set_position(seconds_to_units(seconds)); }

  virtual std::int64_t get_length() { return 0; }
  virtual std::int64_t get_position() { return 0; }
  // Moves the read position (0 rewinds), then has every node downstream drop what it
  // decoded from before, so nothing stale is played after the move.
  void set_position(std::int64_t units);

  // Reads forward and pushes what it read to the linked sink: a number of seconds, or of
  // units. False as soon as a read gives the empty block.
  virtual bool skip_seconds(double seconds) { return skip(seconds_to_units(seconds)); }
  // The base reads blocks and counts their frames.
  virtual bool skip(std::int64_t units);

  // The header record of the WAV readers; null for the others.
  virtual const WaveFormat* get_format() const { return nullptr; }

  AudioBlock get_data(std::uint32_t) override { return {}; }

 protected:
  // Moves the read position, under the reader's lock; set_position does the rest.
  virtual void move_to(std::int64_t) {}
  // Guards the file and the position.
  os::Mutex& mutex() { return mutex_; }

 private:
  os::Mutex mutex_;
};
