/*
 * Reads the fields of a frame header word and derives from them, through the two tables below, the
 * sample rate, bit rate, frame length and samples per frame.
 */
#include "audio/formats/Mp3FrameHeader.h"

namespace {

// kbit/s by bit-rate index 1 to 14; rows MPEG-1 layers I, II, III, then MPEG-2 (and
// MPEG-2.5) layer I, and layers II and III.
constexpr int kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};

constexpr int kRates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

}  // namespace

std::optional<Mp3FrameHeader> Mp3FrameHeader::parse(std::uint32_t word) {
  // The top eleven bits are the sync pattern.
  if ((word & 0xFFE00000u) != 0xFFE00000u) return std::nullopt;
  const unsigned version_bits = (word >> 19) & 3;
  const unsigned layer_bits = (word >> 17) & 3;
  const unsigned bitrate_index = (word >> 12) & 15;
  const unsigned rate_index = (word >> 10) & 3;
  // Version bits 01 are reserved: taking them for MPEG-2.5 would let random bytes sync.
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
    return std::nullopt;

  Mp3FrameHeader header;
  header.version = version_bits == 0 ? 3 : (version_bits == 3 ? 1 : 2);
  header.layer = 4 - static_cast<int>(layer_bits);
  // Channel mode 3 is single channel; every other mode has two.
  header.channels = ((word >> 6) & 3) == 3 ? 1 : 2;
  header.rate = kRates[header.version - 1][rate_index];
  const int row = header.version == 1 ? header.layer - 1 : (header.layer == 1 ? 3 : 4);
  header.bitrate = kBitrates[row][bitrate_index - 1];
  const int padding = static_cast<int>((word >> 9) & 1);
  if (header.layer == 1) {
    header.frame_length = (12000 * header.bitrate / header.rate + padding) * 4;
    header.samples = 384;
  } else if (header.version == 1 || header.layer == 2) {
    // Layer II keeps 1152 samples a frame at the lower rates too.
    header.frame_length = 144000 * header.bitrate / header.rate + padding;
    header.samples = 1152;
  } else {
    // MPEG-2 Layer III at 64 kbit/s and 22050 Hz: 4608000 / 22050 = 208 bytes.
    header.frame_length = 72000 * header.bitrate / header.rate + padding;
    header.samples = 576;
  }
  return header;
}

std::optional<Mp3FrameHeader> Mp3FrameHeader::parse(const std::uint8_t* bytes) {
  // Needs four readable bytes, the first the most significant.
  return parse(static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
               static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3]);
}

bool Mp3FrameHeader::agrees_with(const Mp3FrameHeader& other) const {
  return version == other.version && layer == other.layer && rate == other.rate && samples == other.samples &&
         channels == other.channels;
}
