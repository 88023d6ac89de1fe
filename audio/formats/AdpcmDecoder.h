// Decodes Microsoft ADPCM blocks, as the ADPCM WAV reader gives them, into 16-bit PCM.
#pragma once

#include "audio/AudioStream.h"

class AdpcmDecoder final : public AudioStream {
 public:
  // Every whole block of the input (its unit_size is the block size) into its samples,
  // with the input's channels and rate. A block that does not decode stays silent; a
  // trailing partial block is ignored; input without a usable block geometry gives the
  // empty block.
  AudioBlock convert(const AudioBlock& block) override;
  // One block per request.
  std::uint32_t input_count(std::uint32_t) override { return 1; }
};
