// Encodes 16-bit PCM, mono or stereo, into Microsoft ADPCM blocks for the ADPCM WAV
// writer. The block size follows from the rate and channels of the first block.
#pragma once

#include "audio/AudioEncoder.h"

class AdpcmEncoder final : public AudioEncoder {
 public:
  // One block's worth of frames; the empty block for anything but 16-bit mono or stereo.
  AudioBlock prepare(const AudioBlock& block) override;
  // A full input buffer into one block carrying channels, bits 4, rate and the block size.
  AudioBlock convert(const AudioBlock& block) override;
};
