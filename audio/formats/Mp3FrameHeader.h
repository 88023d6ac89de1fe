// The four-byte header in front of every MPEG audio frame: what the reader syncs on and
// what the decoder checks before it hands a frame to the codec library.
#pragma once

#include <cstdint>
#include <optional>

struct Mp3FrameHeader {
  int version = 0;       // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int layer = 0;         // 1, 2, 3
  int channels = 0;      // 1 for single channel, else 2
  int rate = 0;          // Hz
  int bitrate = 0;       // kbit/s
  int frame_length = 0;  // bytes, padding included
  int samples = 0;       // per frame and channel

  // The header of a big-endian word, or nullopt when the word is no valid header: no
  // sync bits, the reserved version or layer, a free-format or forbidden bit rate, or
  // the reserved sample rate.
  static std::optional<Mp3FrameHeader> parse(std::uint32_t word);
  // The same from the four bytes at `bytes`.
  static std::optional<Mp3FrameHeader> parse(const std::uint8_t* bytes);

  // Frames of one stream agree in version, layer, rate, samples and channels; the bit
  // rate and the padding may change from frame to frame.
  bool agrees_with(const Mp3FrameHeader& other) const;
};
