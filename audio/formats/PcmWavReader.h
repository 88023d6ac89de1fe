// Reads PCM WAV files. Its unit is the byte of the data chunk; it gives the data as it is,
// whole frames at a time, with the header's channels, bits and rate.
#pragma once

#include <cstdint>
#include <string_view>

#include "audio/formats/WavReader.h"

class PcmWavReader final : public WavReader {
 public:
  explicit PcmWavReader(std::u16string_view path);

  bool at_end() override;
  std::int32_t get_bits() const override { return is_open() ? format().bits : 0; }
  // int(rate * seconds) whole frames, in bytes.
  std::int64_t seconds_to_units(double seconds) const override;
  double units_to_seconds(std::int64_t units) const override;
  std::int64_t get_length() override;
  std::int64_t get_position() override;
  // Counts bytes, as every other operation of this reader does.
  bool skip(std::int64_t units) override;
  // At most frames frames, no more than the data has left. When the file holds less than
  // its header says, the whole frames that could be read.
  AudioBlock get_data(std::uint32_t frames) override;

 protected:
  // Rounded down to a whole frame and kept inside the data.
  void move_to(std::int64_t units) override;

 private:
  // The whole frames of the data.
  std::uint32_t length_ = 0;
  std::uint32_t position_ = 0;
};
