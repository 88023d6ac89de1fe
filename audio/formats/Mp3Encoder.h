// Encodes PCM into MP3 through the codec library, for the MP3 file writer of a recording.
// The library's encoder is made for the format of the first block (rate, channels, and
// the bit rate given here) and made anew, after flushing the old one, when the format
// changes. Input is gathered into whole encoder frames; each frame's encoded bytes go on
// as one block whose unit size is their count.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/AudioStream.h"

struct lame_global_struct;

class Mp3Encoder final : public AudioStream {
 public:
  // Bits per second of the MP3 stream.
  explicit Mp3Encoder(std::int32_t bit_rate);
  // Encodes the partly filled frame and pushes the encoder's last frames on, so that
  // nothing pushed in before is lost.
  ~Mp3Encoder() override;

  // Takes 8- or 16-bit PCM of 1 or 2 channels; other blocks, and blocks the library
  // cannot encode, are ignored.
  void on_data(const AudioBlock& block) override;
  // An encoder is not pulled: it pushes what it encodes.
  AudioBlock get_data(std::uint32_t) override { return {}; }
  // One full input frame into the bytes it gave, which may be none yet: the library holds
  // a few frames back. An error of the library gives the empty block.
  AudioBlock convert(const AudioBlock& block) override;

  // Samples per channel of one encoder frame; 0 while there is no encoder.
  std::int32_t frame_samples();

 private:
  struct Release {
    void operator()(lame_global_struct* encoder) const;
  };

  bool make_encoder(const AudioBlock& block);
  // Encodes `samples` frames of input from bytes in the present format.
  AudioBlock encode(const std::uint8_t* bytes, std::int32_t samples);
  // Encodes what is buffered, pushes the flushed frames, and releases the encoder.
  void finish();
  // The first `count` bytes of the output buffer as a block; the empty block, logged,
  // for a negative count, which is an error of the library and not data.
  AudioBlock output_block(int count, const char* call);

  const std::int32_t bit_rate_;
  std::unique_ptr<lame_global_struct, Release> encoder_;
  std::int32_t channels_ = 0;
  std::int32_t bits_ = 0;
  std::int32_t rate_ = 0;
  std::int32_t frame_samples_ = 0;
  // One frame of input in the block format, and how much of it is filled.
  std::vector<std::uint8_t> input_;
  std::uint32_t fill_ = 0;
  std::vector<short> left_;
  std::vector<short> right_;
  std::vector<unsigned char> output_;
};
