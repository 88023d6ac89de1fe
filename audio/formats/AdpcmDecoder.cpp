/*
 * Splits an input buffer into whole ADPCM blocks and decodes each into its own slot of a zeroed
 * PCM buffer, so a block that decode_block rejects leaves silence of the right length and its
 * false result needs no handling. A 2048-byte stereo block, for example, fills 2036 * 2 * 2 = 8144
 * bytes.
 */
#include "audio/formats/AdpcmDecoder.h"

#include <bit>

#include "audio/formats/AdpcmCodec.h"

static_assert(std::endian::native == std::endian::little, "PCM blocks are little-endian");

AudioBlock AdpcmDecoder::convert(const AudioBlock& block) {
  const std::int32_t block_size = block.unit_size;
  const std::int32_t samples = adpcm::samples_per_block(block_size, block.channels);
  if (samples == 0) return {};
  const std::uint32_t blocks = block.size() / static_cast<std::uint32_t>(block_size);
  const std::uint32_t block_bytes = static_cast<std::uint32_t>(samples * block.channels) * 2;
  if (blocks == 0) return {};
  liba::ByteBuffer pcm(blocks * block_bytes);
  pcm.fill(0);
  std::uint8_t* out = pcm.data();
  for (std::uint32_t i = 0; i < blocks; ++i)
    adpcm::decode_block(block.bytes() + i * block_size, block_size, block.channels,
                        reinterpret_cast<std::int16_t*>(out + i * block_bytes));
  return AudioBlock(pcm, block.channels, 16, block.rate);
}
