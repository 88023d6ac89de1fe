// The unit of data between the nodes of the audio pipeline: shared bytes plus their
// format. A block of length 0 is the empty block, which means end of data (or nothing
// available) whatever its format fields hold.
#pragma once

#include <cstdint>

#include "base/ByteBuffer.h"

class AudioBlock final {
 public:
  AudioBlock() = default;
  AudioBlock(liba::ByteBuffer data, std::int32_t channels, std::int32_t bits, std::int32_t rate,
             std::int32_t unit_size = 0);

  // PCM is interleaved little-endian, signed for 16 bits and unsigned (silence 128) for 8.
  liba::ByteBuffer data;
  std::int32_t channels = 0;
  // 8 or 16 for PCM, 4 for ADPCM data.
  std::int32_t bits = 0;
  // Frames per second.
  std::int32_t rate = 0;
  // Bytes of one compressed unit, for data that is not PCM: the ADPCM block size, the MP3
  // frame length, the byte count of an encoder's output. 0 for PCM.
  std::int32_t unit_size = 0;

  std::uint32_t size() const { return data.size(); }
  bool empty() const { return data.size() == 0; }
  const std::uint8_t* bytes() const { return data.cdata(); }
  // ((bits + 7) / 8) * channels bytes; 0 when either field is 0 or less.
  std::uint32_t frame_size() const;
  // 0 for an empty block and for a block without a frame size.
  std::uint32_t frame_count() const;
  // Channels, bits and rate are equal.
  bool same_format(const AudioBlock& other) const;
  // Bytes offset..offset + length of this block (clamped), sharing them, with this block's
  // format fields.
  AudioBlock slice(std::uint32_t offset, std::uint32_t length) const;
};
