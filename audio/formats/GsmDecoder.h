// Decodes GSM 6.10 blocks of the WAV packing (65 bytes, two frames, 320 samples) into
// 16-bit PCM, 8000 Hz mono, through libgsm.
#pragma once

#include "audio/AudioStream.h"
#include "audio/formats/GsmState.h"

class GsmDecoder final : public AudioStream {
 public:
  GsmDecoder();

  // Every whole 65-byte block of the input into 640 bytes; a trailing partial block is
  // ignored.
  AudioBlock convert(const AudioBlock& block) override;
  // The blocks that hold frames samples.
  std::uint32_t input_count(std::uint32_t frames) override;
  // Also starts the frame decoder afresh: its filters carry state from frame to frame,
  // which belongs to the data before the move.
  void on_rewind() override;

 private:
  gsm_wav::State state_;
};
