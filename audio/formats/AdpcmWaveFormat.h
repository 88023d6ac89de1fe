// The header of a Microsoft ADPCM WAV file: samples per block and the predictor
// coefficient pairs in "fmt ", the sample count in a "fact" chunk.
#pragma once

#include <utility>
#include <vector>

#include "audio/formats/WaveFormat.h"

class AdpcmWaveFormat final : public WaveFormat {
 public:
  std::vector<std::pair<std::int32_t, std::int32_t>> coefficients;

  // Extra size (ignored), samples per block, the pair count and the pairs, then the
  // "fact" count. Only tag 2, 1 or 2 channels, 4 bits and 7 pairs (their values are not
  // compared), with blocks that hold their headers and fit the codec, and a nonzero
  // samples per block.
  bool read_extension(liba::ResourceReader& file) override;
  bool write_extension(liba::ResourceWriter& file) override;
  std::uint32_t written_fmt_size() const override;
  // Channels, rate and block size of the first block; the standard pairs.
  void take_format(const AudioBlock& first) override;
  // Blocks of the file's format and block size.
  bool accepts(const AudioBlock& block) const override;
  void add_units(std::uint32_t units) override;
};
