/*
 * Turns 16-bit PCM into ADPCM one block at a time. prepare sizes the input buffer to exactly one
 * block's frames for the stream's rate and channels. convert copies those frames out and encodes
 * them with encode_block.
 */
#include "audio/formats/AdpcmEncoder.h"

#include <cstring>
#include <vector>

#include "audio/formats/AdpcmCodec.h"

AudioBlock AdpcmEncoder::prepare(const AudioBlock& block) {
  if (block.bits != 16 || (block.channels != 1 && block.channels != 2) || block.rate <= 0) return {};
  const std::int32_t samples =
      adpcm::samples_per_block(adpcm::block_size_for(block.rate, block.channels), block.channels);
  return AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(samples * block.channels) * 2), block.channels, 16,
                    block.rate);
}

AudioBlock AdpcmEncoder::convert(const AudioBlock& block) {
  const std::int32_t block_size = adpcm::block_size_for(block.rate, block.channels);
  const std::int32_t samples = adpcm::samples_per_block(block_size, block.channels);
  // Bytes beyond one block's frames are ignored; a shorter buffer gives the empty block.
  if (samples == 0 || block.size() < static_cast<std::uint32_t>(samples * block.channels) * 2) return {};
  // The samples are copied out, so that their alignment never depends on where the
  // input buffer lies.
  std::vector<std::int16_t> frames(static_cast<std::size_t>(samples * block.channels));
  std::memcpy(frames.data(), block.bytes(), frames.size() * 2);
  liba::ByteBuffer encoded(static_cast<std::uint32_t>(block_size));
  // The returned predictor index is not needed here, as encode_block also writes it into the
  // block's header bytes.
  adpcm::encode_block(frames.data(), block_size, block.channels, encoded.data());
  // Bits 4 and the block size as unit size let the WAV header take its block align from the first
  // block and check later blocks against it.
  return AudioBlock(encoded, block.channels, 4, block.rate, block_size);
}
