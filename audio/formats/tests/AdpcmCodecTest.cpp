/*
 * Checks the ADPCM block arithmetic, the block decoder and encoder, and the AdpcmEncoder and
 * AdpcmDecoder stream stages against hand-built blocks and synthetic tones. Blocks are built byte
 * by byte, so header fields and nibbles land at known offsets. A recording sink captures what the
 * encoder stage emits. The worked expectations pin down the header layout, nibble order, step
 * floor, clamping, and the rules for refusing input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/formats/AdpcmCodec.h"
#include "audio/formats/AdpcmDecoder.h"
#include "audio/formats/AdpcmEncoder.h"

namespace {

// Keeps a copy of every block a stage sends it, so a test can count the blocks and read their
// format fields.
class RecordingSink final : public AudioSink {
 public:
  void on_data(const AudioBlock& block) override { blocks.push_back(block); }
  std::vector<AudioBlock> blocks;
};

// Builds interleaved sine frames. Channel c advances 0.05 * (c + 1) radians per frame, so channels
// differ and a swap would show. The default amplitude of 12000 stays well inside 16 bits.
std::vector<std::int16_t> tone(std::size_t samples, std::int32_t channels, double amplitude = 12000) {
  std::vector<std::int16_t> out(samples * channels);
  for (std::size_t i = 0; i < samples; ++i)
    for (std::int32_t c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<std::int16_t>(amplitude * std::sin(0.05 * (c + 1) * i));
  return out;
}

AudioBlock pcm_block(const std::vector<std::int16_t>& samples, std::int32_t channels, std::int32_t rate) {
  return AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(samples.size() * 2), samples.data()), channels, 16,
                    rate);
}

// Reads a 16-bit block back as samples. An odd trailing byte is dropped by the halving.
std::vector<std::int16_t> samples_of(const AudioBlock& block) {
  std::vector<std::int16_t> out(block.size() / 2);
  std::memcpy(out.data(), block.bytes(), out.size() * 2);
  return out;
}

// A mono block with predictor 0, the given delta and header samples, and nibble bytes.
std::vector<std::uint8_t> mono_block(std::int16_t delta, std::uint8_t fill, std::int32_t size = 256) {
  // Layout written here: byte 0 is the predictor index, bytes 1-2 are the little-endian delta, and
  // bytes 3-6 are the two header samples, set to 0. Every later byte holds a pair of nibbles.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(size), fill);
  block[0] = 0;
  block[1] = static_cast<std::uint8_t>(delta), block[2] = static_cast<std::uint8_t>(delta >> 8);
  for (int i = 3; i < 7; ++i) block[i] = 0;
  return block;
}

// Tags the bytes as 4-bit at 8000 Hz. The final argument is the block size the decoder cuts the
// bytes into.
AudioBlock adpcm_block(const std::vector<std::uint8_t>& bytes, std::int32_t channels, std::int32_t block_size) {
  return AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data()), channels, 4, 8000,
                    block_size);
}

// Mono takes a 7-byte header holding two samples, then two nibbles per byte: 256 bytes give (256 -
// 7) * 2 + 2 = 500. Stereo doubles the header and shares the nibbles between channels: 512 bytes
// give (512 - 14) + 2 = 500 frames.
TEST(AdpcmCodecTest, block_size_and_samples_follow_rate_and_channels) {
  struct Case {
    std::int32_t rate, channels, block_size, samples;
  };
  for (const Case& c :
       {Case{8000, 1, 256, 500}, Case{11025, 2, 512, 500}, Case{22050, 1, 512, 1012}, Case{44100, 2, 2048, 2036},
        Case{48000, 1, 1024, 2036}, Case{96000, 1, 2048, 4084}, Case{96000, 2, 4096, 4084}}) {
    EXPECT_EQ(adpcm::block_size_for(c.rate, c.channels), c.block_size) << c.rate << "/" << c.channels;
    EXPECT_EQ(adpcm::samples_per_block(c.block_size, c.channels), c.samples) << c.rate << "/" << c.channels;
  }
  EXPECT_EQ(adpcm::samples_per_block(7, 1), 0) << "no room beyond the header";
  // Only one or two channels have a layout, so three channels give no samples.
  EXPECT_EQ(adpcm::samples_per_block(256, 3), 0);
}

TEST(AdpcmCodecTest, a_predictor_index_of_7_leaves_its_block_silent) {
  std::vector<std::uint8_t> good = mono_block(16, 0x11);
  std::vector<std::uint8_t> bad = good;
  // Predictor index 7 is out of range, so this second block decodes as 500 zeros while keeping its
  // place in the output.
  bad[0] = 7;
  std::vector<std::uint8_t> both = good;
  both.insert(both.end(), bad.begin(), bad.end());
  AdpcmDecoder decoder;
  std::vector<std::int16_t> out = samples_of(decoder.convert(adpcm_block(both, 1, 256)));
  // Two 256-byte blocks give 2 * 500 samples, even though the second block is bad.
  ASSERT_EQ(out.size(), 1000u);
  EXPECT_NE(out[499], 0) << "the good block decodes";
  for (std::size_t i = 500; i < 1000; ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST(AdpcmCodecTest, the_step_never_falls_below_16) {
  // Zero nibbles shrink the step on every sample; the last nibble then moves by the floor.
  std::vector<std::uint8_t> block = mono_block(16, 0x00);
  // The last byte holds the last two samples, high nibble first: 0 for out[498] and 1 for
  // out[499].
  block.back() = 0x01;
  std::vector<std::int16_t> out(500);
  ASSERT_TRUE(adpcm::decode_block(block.data(), 256, 1, out.data()));
  EXPECT_EQ(out[498], 0);
  // Every earlier sample is 0, so the prediction is 0. The last sample is then just nibble 1 times
  // the step, held at its floor of 16.
  EXPECT_EQ(out[499], 16);
}

TEST(AdpcmCodecTest, a_hostile_block_of_growing_steps_saturates_without_overflow) {
  // A delta of 32767 with all +7 nibbles (0x77) or all -8 nibbles (0x88) drives the output to its
  // limits, which must clamp at 32767 and -32768. 0x78 alternates signs and only has to decode.
  for (std::uint8_t fill : {0x77, 0x88, 0x78}) {
    std::vector<std::uint8_t> block = mono_block(32767, fill, 2048);
    std::vector<std::int16_t> out(4084);
    ASSERT_TRUE(adpcm::decode_block(block.data(), 2048, 1, out.data()));
    if (fill == 0x77) {
      EXPECT_EQ(out.back(), 32767);
    } else if (fill == 0x88) {
      EXPECT_EQ(out.back(), -32768);
    }
  }
}

TEST(AdpcmCodecTest, stereo_headers_give_the_older_samples_first_and_nibbles_alternate) {
  std::vector<std::uint8_t> block(512, 0);
  const std::int16_t fields[] = {16, 16, 100, 200, -100, -200};  // deltas, newer L R, older L R
  // Fields start at byte 2, after the two predictor bytes, two little-endian bytes each.
  for (int i = 0; i < 6; ++i) {
    block[2 + 2 * i] = static_cast<std::uint8_t>(fields[i]);
    block[3 + 2 * i] = static_cast<std::uint8_t>(fields[i] >> 8);
  }
  block[0] = 0, block[1] = 2;  // left predicts the newest sample, right predicts 0
  block[14] = 0x1F;            // left +1 step, right -1 step
  std::vector<std::int16_t> out(500 * 2);
  ASSERT_TRUE(adpcm::decode_block(block.data(), 512, 2, out.data()));
  // The first frame is the older pair (-100, -200), then the newer pair (100, 200). Left predicts
  // from its newest sample: 100 + 1 * 16 = 116. Right predicts 0: 0 - 1 * 16 = -16.
  EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 6),
            (std::vector<std::int16_t>{-100, -200, 100, 200, 116, -16}));
}

TEST(AdpcmCodecTest, the_encoder_keeps_the_first_predictor_with_the_smallest_error) {
  struct Case {
    const char* what;
    std::int16_t start, step;
    int index;
  };
  // encode_block returns the predictor index it chose and stores it in byte 0. Silence and a
  // constant fit predictor 0 exactly, the first of any tie, while a ramp of 70 per sample first
  // fits exactly with predictor 1. In each case the decode matches the input sample for sample.
  for (const Case& c : {Case{"silence", 0, 0, 0}, Case{"a constant", 1000, 0, 0}, Case{"a ramp", -20000, 70, 1}}) {
    std::vector<std::int16_t> frames(500);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<std::int16_t>(c.start + c.step * i);
    std::vector<std::uint8_t> block(256);
    EXPECT_EQ(adpcm::encode_block(frames.data(), 256, 1, block.data()), c.index) << c.what;
    EXPECT_EQ(block[0], c.index) << c.what;
    std::vector<std::int16_t> decoded(500);
    ASSERT_TRUE(adpcm::decode_block(block.data(), 256, 1, decoded.data()));
    EXPECT_EQ(decoded, frames) << c.what << " codes without error";
  }
}

TEST(AdpcmCodecTest, a_tone_survives_encoding_and_decoding) {
  for (std::int32_t channels : {1, 2}) {
    const std::int32_t size = adpcm::block_size_for(22050, channels);
    const std::int32_t samples = adpcm::samples_per_block(size, channels);
    std::vector<std::int16_t> input = tone(static_cast<std::size_t>(samples), channels);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
    adpcm::encode_block(input.data(), size, channels, block.data());
    std::vector<std::int16_t> output(input.size());
    ASSERT_TRUE(adpcm::decode_block(block.data(), size, channels, output.data()));
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
      signal += double(input[i]) * input[i];
      noise += double(input[i] - output[i]) * (input[i] - output[i]);
    }
    // Signal-to-noise ratio in decibels: signal power over the power of the coding error.
    EXPECT_GT(10 * std::log10(signal / noise), 20.0) << channels << " channels";
  }
}

TEST(AdpcmCodecTest, the_encoder_stream_emits_a_block_only_when_one_is_full) {
  struct Case {
    std::int32_t rate, channels;
    std::size_t frames;
    std::size_t blocks;
    std::uint32_t buffered;
  };
  // buffered() counts bytes. 1011 mono frames stay as 2022 bytes. 2 * 2036 + 5 stereo frames at
  // 44100 Hz make two 2048-byte blocks and leave 5 * 2 * 2 = 20 bytes.
  for (const Case& c : {Case{22050, 1, 1012, 1, 0}, Case{22050, 1, 1011, 0, 2022}, Case{44100, 2, 2036 * 2 + 5, 2, 20},
                        Case{8000, 1, 499, 0, 998}}) {
    AdpcmEncoder encoder;
    RecordingSink sink;
    encoder.connect(&sink);
    encoder.on_data(pcm_block(tone(c.frames, c.channels), c.channels, c.rate));
    ASSERT_EQ(sink.blocks.size(), c.blocks) << c.frames;
    for (const AudioBlock& block : sink.blocks) {
      EXPECT_EQ(block.size(), static_cast<std::uint32_t>(adpcm::block_size_for(c.rate, c.channels)));
      // Each emitted block is one whole ADPCM block, so its unit size equals its size.
      EXPECT_EQ(block.unit_size, static_cast<std::int32_t>(block.size()));
      EXPECT_EQ(block.bits, 4);
      EXPECT_EQ(block.channels, c.channels);
      EXPECT_EQ(block.rate, c.rate);
    }
    EXPECT_EQ(encoder.buffered(), c.buffered) << c.frames;
  }
}

TEST(AdpcmCodecTest, the_encoder_stream_refuses_anything_but_16_bit_mono_or_stereo) {
  for (const AudioBlock& input :
       {AudioBlock(liba::ByteBuffer(4000), 1, 8, 22050), AudioBlock(liba::ByteBuffer(6000), 3, 16, 22050)}) {
    AdpcmEncoder encoder;
    RecordingSink sink;
    encoder.connect(&sink);
    encoder.on_data(input);
    encoder.on_data(input);
    EXPECT_TRUE(sink.blocks.empty());
    EXPECT_EQ(encoder.buffered(), 0u);
  }
}

TEST(AdpcmCodecTest, the_decoder_refuses_blocks_without_a_usable_geometry) {
  AdpcmDecoder decoder;
  EXPECT_TRUE(decoder.convert(adpcm_block(std::vector<std::uint8_t>(256), 1, 0)).empty()) << "block size 0";
  EXPECT_TRUE(decoder.convert(adpcm_block(std::vector<std::uint8_t>(256), 3, 256)).empty()) << "3 channels";
  EXPECT_TRUE(decoder.convert(adpcm_block(std::vector<std::uint8_t>(100), 1, 256)).empty()) << "a partial block";
  // 300 bytes with a block size of 256 hold one whole block, giving 500 samples as 1000 bytes; the
  // 44 bytes left over are dropped.
  EXPECT_EQ(decoder.convert(adpcm_block(std::vector<std::uint8_t>(300), 1, 256)).size(), 1000u)
      << "a trailing partial block is ignored";
}

}  // namespace
