/*
 * Checks the GSM encoder and decoder stages. The encoder accepts only 8000 Hz 16-bit mono, buffers
 * it across calls and emits a block per 320 samples. The decoder turns each 65-byte block back
 * into 320 samples. A final test chains encoder into decoder and measures the round-trip error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/formats/GsmDecoder.h"
#include "audio/formats/GsmEncoder.h"

namespace {

class RecordingSink final : public AudioSink {
 public:
  void on_data(const AudioBlock& block) override { blocks.push_back(block); }
  std::vector<AudioBlock> blocks;
};

// Two sines at 300 and 700 Hz sampled at 8000 Hz, peaking below 9000, inside the speech band.
std::vector<std::int16_t> voice_like(std::size_t samples) {
  std::vector<std::int16_t> out(samples);
  for (std::size_t i = 0; i < samples; ++i)
    out[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 300 * i / 8000.0) +
                                       3000 * std::sin(2 * M_PI * 700 * i / 8000.0));
  return out;
}

AudioBlock pcm(const std::vector<std::int16_t>& samples, std::int32_t rate = 8000) {
  return AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(samples.size() * 2), samples.data()), 1, 16, rate);
}

// 8000 samples fed as eight 1000-sample pieces make exactly 25 blocks of 320 samples. 25 * 65 =
// 1625 bytes, and nothing is left buffered.
TEST(GsmCodecTest, one_second_of_8000_hz_mono_gives_25_blocks_with_nothing_left) {
  GsmEncoder encoder;
  RecordingSink sink;
  encoder.connect(&sink);
  std::vector<std::int16_t> input = voice_like(8000);
  // In pieces that do not line up with blocks.
  for (std::size_t at = 0; at < input.size(); at += 1000)
    encoder.on_data(pcm(std::vector<std::int16_t>(input.begin() + at, input.begin() + at + 1000)));
  ASSERT_EQ(sink.blocks.size(), 25u);
  std::uint32_t bytes = 0;
  for (const AudioBlock& block : sink.blocks) bytes += block.size();
  EXPECT_EQ(bytes, 1625u);
  EXPECT_EQ(encoder.buffered(), 0u);
}

TEST(GsmCodecTest, input_other_than_8000_hz_16_bit_mono_is_dropped) {
  // A wrong rate, 8-bit samples and stereo are each refused outright.
  for (const AudioBlock& input : {pcm(voice_like(4000), 22050), AudioBlock(liba::ByteBuffer(8000), 1, 8, 8000),
                                  AudioBlock(liba::ByteBuffer(8000), 2, 16, 8000)}) {
    GsmEncoder encoder;
    RecordingSink sink;
    encoder.connect(&sink);
    encoder.on_data(input);
    EXPECT_TRUE(sink.blocks.empty());
  }
}

TEST(GsmCodecTest, the_decoder_turns_every_whole_block_into_320_samples) {
  struct Case {
    std::uint32_t in, out;
  };
  // 130 bytes are two blocks, so 1280 bytes come out. 100 bytes hold one whole block plus a part
  // that is dropped. 64 bytes hold no whole block. 103 blocks check a longer run.
  for (const Case& c : {Case{130, 1280}, Case{100, 640}, Case{64, 0}, Case{65 * 103, 640 * 103}}) {
    GsmDecoder decoder;
    // The input's format fields are all zero; the output format comes from the decoder, not from
    // the input.
    AudioBlock out = decoder.convert(AudioBlock(liba::ByteBuffer(c.in), 0, 0, 0));
    EXPECT_EQ(out.size(), c.out) << c.in;
    if (c.out) {
      EXPECT_TRUE(out.channels == 1 && out.bits == 16 && out.rate == 8000);
    }
  }
  GsmDecoder decoder;
  // 16384 / 320 is 51.2, rounded up to 52 blocks; a single sample still needs one block.
  EXPECT_EQ(decoder.input_count(16384), 52u) << "blocks of 320 samples";
  EXPECT_EQ(decoder.input_count(1), 1u);
}

TEST(GsmCodecTest, speech_band_audio_survives_encoding_and_decoding) {
  std::vector<std::int16_t> input = voice_like(8000);
  GsmEncoder encoder;
  GsmDecoder decoder;
  RecordingSink sink;
  encoder.connect(&decoder);
  decoder.connect(&sink);
  encoder.on_data(pcm(input));
  std::vector<std::int16_t> output;
  for (const AudioBlock& block : sink.blocks) {
    std::size_t at = output.size();
    output.resize(at + block.size() / 2);
    std::memcpy(output.data() + at, block.bytes(), block.size());
  }
  ASSERT_EQ(output.size(), input.size());
  // The first frames are the coder settling in.
  double signal = 0, noise = 0;
  // Skips the first 640 samples, two blocks, and requires at least 15 dB signal-to-noise over the
  // rest.
  for (std::size_t i = 640; i < input.size(); ++i) {
    signal += double(input[i]) * input[i];
    noise += double(input[i] - output[i]) * (input[i] - output[i]);
  }
  EXPECT_GT(10 * std::log10(signal / noise), 15.0);
}

}  // namespace
