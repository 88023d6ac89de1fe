/*
 * Encodes exactly 320 samples per call into one 65-byte GSM block with a persistent libgsm state,
 * the first frame at byte 0 and the second from byte 32.
 */
#include "audio/formats/GsmEncoder.h"

#include <gsm.h>

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "PCM blocks are little-endian");

GsmEncoder::GsmEncoder() : state_(gsm_wav::make_state()) {}

AudioBlock GsmEncoder::prepare(const AudioBlock& block) {
  if (block.bits != 16 || block.channels != 1 || block.rate != 8000) return {};
  // One block's worth: 320 samples, 640 bytes.
  return AudioBlock(liba::ByteBuffer(gsm_wav::kBlockSamples * 2), 1, 16, 8000);
}

AudioBlock GsmEncoder::convert(const AudioBlock& block) {
  if (block.size() < gsm_wav::kBlockSamples * 2 || !state_) return {};
  gsm_signal samples[gsm_wav::kBlockSamples];
  // Copies into an aligned gsm_signal array; input beyond 640 bytes is ignored.
  std::memcpy(samples, block.bytes(), sizeof samples);
  liba::ByteBuffer encoded(gsm_wav::kBlockBytes);
  gsm_byte* out = encoded.data();
  gsm_encode(state_.get(), samples, out);
  gsm_encode(state_.get(), samples + gsm_wav::kFrameSamples, out + gsm_wav::kSecondFrameEncodeOffset);
  // Bits 0 and unit size 65 mirror the GSM header, where each block is one unit.
  return AudioBlock(encoded, 1, 0, 8000, gsm_wav::kBlockBytes);
}
