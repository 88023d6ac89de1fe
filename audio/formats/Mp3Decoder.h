// The MP3 decoder stream: one frame block from the Mp3Reader in, its 16-bit PCM out,
// decoded by the codec library. The library keeps state from frame to frame (the bit
// reservoir, the synthesis filter), so a seek upstream replaces that state.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/AudioStream.h"

class Mp3Decoder final : public AudioStream {
 public:
  Mp3Decoder();
  ~Mp3Decoder() override;

  // Empty for a block that holds no valid frame header, a rate the decoder does not serve
  // (12000 Hz among them), or a frame the library cannot decode.
  AudioBlock convert(const AudioBlock& block) override;
  // One frame.
  std::uint32_t input_count(std::uint32_t) override { return 1; }
  void on_rewind() override;

  // Replaces the library's state by a fresh one.
  void reset();

  // Samples in 4.28 fixed point (channel_samples[c][i]) to little-endian PCM of `bits`
  // (8, 16, 24 or 32) in `out`, interleaved. Values beyond full scale are clipped and the
  // truncation error of each sample is carried into the next one of its channel.
  static void convert_samples(const std::int32_t* const* channel_samples, int channels, int length, int bits,
                              std::uint8_t* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
