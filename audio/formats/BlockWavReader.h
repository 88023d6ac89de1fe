// Reads WAV files of compressed blocks (Microsoft ADPCM, GSM 6.10). Its unit is the block:
// it hands out whole blocks, each carrying the header's channels, bits and rate and the
// block size, for the format's decoder stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "audio/formats/WavReader.h"

class BlockWavReader final : public WavReader {
 public:
  // The header record says which encoding is accepted.
  BlockWavReader(std::u16string_view path, std::unique_ptr<WaveFormat> format);

  bool at_end() override;
  // The decoders give 16-bit PCM.
  std::int32_t get_bits() const override { return is_open() ? 16 : 0; }
  // int(rate * seconds / samples per block), and back.
  std::int64_t seconds_to_units(double seconds) const override;
  double units_to_seconds(std::int64_t units) const override;
  // The blocks that hold the "fact" sample count, the last partly used one included, and
  // no more than the data holds.
  std::int64_t get_length() override;
  std::int64_t get_position() override;
  // Reads at most 10 blocks per call and counts blocks.
  bool skip(std::int64_t units) override;
  // Up to frames whole blocks, no more than are left. A short read keeps the whole blocks
  // read and leaves the file at the end of the last one.
  AudioBlock get_data(std::uint32_t frames) override;

 protected:
  void move_to(std::int64_t units) override;

 private:
  std::uint32_t length_ = 0;
  std::uint32_t position_ = 0;
};
