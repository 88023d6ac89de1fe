// The header of a GSM 6.10 WAV file: 8000 Hz mono in 65-byte blocks of 320 samples, with
// the samples per block in "fmt " and the sample count in a "fact" chunk.
#pragma once

#include "audio/formats/WaveFormat.h"

class GsmWaveFormat final : public WaveFormat {
 public:
  static constexpr std::uint16_t kBlockSize = 65;
  static constexpr std::uint16_t kSamplesPerBlock = 320;

  // Extra size (ignored), samples per block, then the "fact" count. Only tag 49, mono,
  // 8000 Hz, 320 samples per block and block align 65.
  bool read_extension(liba::ResourceReader& file) override;
  bool write_extension(liba::ResourceWriter& file) override;
  std::uint32_t written_fmt_size() const override { return 20; }
  // The format is fixed; every block is one GSM block.
  void take_format(const AudioBlock& first) override;
  bool accepts(const AudioBlock& block) const override { return !block.empty(); }
  void add_units(std::uint32_t units) override;
};
