/*
 * Decodes 65-byte GSM blocks into 16-bit PCM through one persistent libgsm state in WAV packing.
 * Each block takes two gsm_decode calls: the first frame from the block start and the second from
 * byte 33. The output is always 8000 Hz mono, whatever the input block says, and a frame libgsm
 * rejects becomes 160 zero samples.
 */
#include "audio/formats/GsmDecoder.h"

#include <gsm.h>

#include <bit>

static_assert(std::endian::native == std::endian::little, "PCM blocks are little-endian");

GsmDecoder::GsmDecoder() : state_(gsm_wav::make_state()) {}

std::uint32_t GsmDecoder::input_count(std::uint32_t frames) {
  // Rounds up: 321 frames need (321 + 319) / 320 = 2 blocks.
  return (frames + gsm_wav::kBlockSamples - 1) / gsm_wav::kBlockSamples;
}

AudioBlock GsmDecoder::convert(const AudioBlock& block) {
  const std::uint32_t blocks = block.size() / gsm_wav::kBlockBytes;
  if (blocks == 0 || !state_) return {};
  liba::ByteBuffer pcm(blocks * gsm_wav::kBlockSamples * 2);
  auto* samples = reinterpret_cast<gsm_signal*>(pcm.data());
  // libgsm's gsm_decode takes a non-const byte pointer.
  auto* bytes = const_cast<gsm_byte*>(block.bytes());
  for (std::uint32_t i = 0; i < blocks; ++i) {
    gsm_byte* in = bytes + i * gsm_wav::kBlockBytes;
    gsm_signal* out = samples + i * gsm_wav::kBlockSamples;
    // Both halves are always decoded, so the state's alternation stays on the block.
    if (gsm_decode(state_.get(), in, out) < 0) std::fill_n(out, gsm_wav::kFrameSamples, gsm_signal{0});
    if (gsm_decode(state_.get(), in + gsm_wav::kSecondFrameDecodeOffset, out + gsm_wav::kFrameSamples) < 0)
      std::fill_n(out + gsm_wav::kFrameSamples, gsm_wav::kFrameSamples, gsm_signal{0});
  }
  return AudioBlock(pcm, 1, 16, 8000);
}

void GsmDecoder::on_rewind() {
  {
    os::MutexLock lock(mutex());
    // A fresh state also resets the WAV packing to expect the first frame of a block.
    state_ = gsm_wav::make_state();
  }
  AudioStream::on_rewind();
}
