// The header of a PCM WAV file: the fixed "fmt " fields only.
#pragma once

#include "audio/formats/WaveFormat.h"

class PcmWaveFormat final : public WaveFormat {
 public:
  // Only tag 1 with 1 or 2 channels of 8 or 16 bits, a rate, and the block align those
  // give: anything else would divide by zero or cut frames apart.
  bool read_extension(liba::ResourceReader& file) override;
  // Channels, bits and rate of the first block.
  void take_format(const AudioBlock& first) override;
};
