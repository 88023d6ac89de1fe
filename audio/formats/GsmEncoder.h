// Encodes 16-bit 8000 Hz mono PCM into GSM 6.10 blocks of the WAV packing (320 samples
// into 65 bytes) for the GSM WAV writer, through libgsm.
#pragma once

#include "audio/AudioEncoder.h"
#include "audio/formats/GsmState.h"

class GsmEncoder final : public AudioEncoder {
 public:
  GsmEncoder();

  // 320 samples; the empty block (all such input is dropped) for any other format.
  AudioBlock prepare(const AudioBlock& block) override;
  // 640 bytes of PCM into one 65-byte block.
  AudioBlock convert(const AudioBlock& block) override;

 private:
  gsm_wav::State state_;
};
