#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/formats/Mp3FrameHeader.h"

namespace {

struct HeaderCase {
  std::uint32_t word;
  int version, layer, channels, rate, bitrate, frame_length, samples;
};

TEST(Mp3FrameHeaderTest, valid_headers_give_the_frame_they_announce) {
  const std::vector<HeaderCase> cases = {
      // MPEG-1 layer III, 128 kbit/s, 44100 Hz, joint stereo.
      {0xFFFB9064, 1, 3, 2, 44100, 128, 417, 1152},
      // The same with the padding bit: one byte more.
      {0xFFFB9264, 1, 3, 2, 44100, 128, 418, 1152},
      // MPEG-2 layer III, 96 kbit/s, 22050 Hz, single channel.
      {0xFFF3A0C4, 2, 3, 1, 22050, 96, 313, 576},
      // MPEG-2.5 layer III, 16 kbit/s, 8000 Hz, single channel.
      {0xFFE328C4, 3, 3, 1, 8000, 16, 144, 576},
      // MPEG-1 layer I, 448 kbit/s, 32000 Hz: lengths count 4-byte slots.
      {0xFFFFE800, 1, 1, 2, 32000, 448, 672, 384},
      // MPEG-2 layer I, 256 kbit/s, 16000 Hz, padded.
      {0xFFF7EA00, 2, 1, 2, 16000, 256, 772, 384},
      // MPEG-1 layer II, 384 kbit/s, 32000 Hz.
      {0xFFFDE800, 1, 2, 2, 32000, 384, 1728, 1152},
      // MPEG-2 layer II keeps 1152 samples and the long-frame formula.
      {0xFFF5E400, 2, 2, 2, 24000, 160, 960, 1152},
      // MPEG-2.5 layer II at 8000 Hz: a frame longer than 2000 bytes.
      {0xFFE5E800, 3, 2, 2, 8000, 160, 2880, 1152},
  };
  for (const HeaderCase& c : cases) {
    std::optional<Mp3FrameHeader> header = Mp3FrameHeader::parse(c.word);
    ASSERT_TRUE(header) << std::hex << c.word;
    EXPECT_EQ(header->version, c.version) << std::hex << c.word;
    EXPECT_EQ(header->layer, c.layer) << std::hex << c.word;
    EXPECT_EQ(header->channels, c.channels) << std::hex << c.word;
    EXPECT_EQ(header->rate, c.rate) << std::hex << c.word;
    EXPECT_EQ(header->bitrate, c.bitrate) << std::hex << c.word;
    EXPECT_EQ(header->frame_length, c.frame_length) << std::hex << c.word;
    EXPECT_EQ(header->samples, c.samples) << std::hex << c.word;
  }
}

TEST(Mp3FrameHeaderTest, words_that_are_no_frame_header_are_refused) {
  const std::vector<std::uint32_t> words = {
      0x00000000,  // no sync bits
      0xFFDB9064,  // sync one bit short
      0xFF9B9064,  // sync two bits short
      0xFFEB9064,  // reserved version bits 01
      0xFFF99064,  // reserved layer bits 00
      0xFFFB0064,  // free format (bit-rate index 0)
      0xFFFBF064,  // forbidden bit-rate index 15
      0xFFFB9C64,  // reserved sample-rate index 3
      0xFFFFFFFF,  // all ones: bit rate 15 and rate 3
  };
  for (std::uint32_t word : words) EXPECT_FALSE(Mp3FrameHeader::parse(word)) << std::hex << word;
}

TEST(Mp3FrameHeaderTest, bytes_are_read_big_endian) {
  const std::uint8_t bytes[] = {0xFF, 0xF3, 0xA0, 0xC4};
  std::optional<Mp3FrameHeader> header = Mp3FrameHeader::parse(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame_length, 313);
}

TEST(Mp3FrameHeaderTest, frames_agree_despite_bit_rate_and_padding_but_not_format) {
  const Mp3FrameHeader first = *Mp3FrameHeader::parse(0xFFFB9064);
  EXPECT_TRUE(first.agrees_with(*Mp3FrameHeader::parse(0xFFFBB264)));   // 192 kbit/s, padded
  EXPECT_FALSE(first.agrees_with(*Mp3FrameHeader::parse(0xFFFB90C4)));  // single channel
  EXPECT_FALSE(first.agrees_with(*Mp3FrameHeader::parse(0xFFFB9464)));  // 48000 Hz
  EXPECT_FALSE(first.agrees_with(*Mp3FrameHeader::parse(0xFFFD9064)));  // layer II
  EXPECT_FALSE(first.agrees_with(*Mp3FrameHeader::parse(0xFFF39064)));  // MPEG-2
}

}  // namespace
