// A converter node of the pipeline, both sink (linked to the source it converts) and
// source (giving converted blocks). It keeps the converted data not yet handed out.
// Pulled, it hands out at most the frames asked for and never joins two converted blocks
// into one answer; pushed, it converts each block and pushes the result on. Decoders
// derive from it directly; encoders from AudioEncoder.
#pragma once

#include <cstdint>

#include "audio/AudioBlock.h"
#include "audio/AudioSink.h"
#include "audio/AudioSource.h"

class AudioStream : public AudioSource, public AudioSink {
 public:
  AudioBlock get_data(std::uint32_t frames) override;
  void on_data(const AudioBlock& block) override;
  // Drops the held data and passes the rewind on downstream.
  void on_rewind() override;

  // One upstream block turned into one output block; empty when the input was unusable.
  virtual AudioBlock convert(const AudioBlock& block) = 0;
  // How many units to ask upstream for when frames output frames are wanted.
  virtual std::uint32_t input_count(std::uint32_t frames) { return frames; }

 private:
  AudioBlock held_;
};
