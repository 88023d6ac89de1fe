// A libgsm coder state in the WAV packing, in which consecutive calls alternate between
// the two frames of a 65-byte block. Shared by the GSM decoder and encoder streams.
#pragma once

#include <cstdint>
#include <memory>

struct gsm_state;

namespace gsm_wav {

inline constexpr std::uint32_t kBlockBytes = 65;
inline constexpr std::uint32_t kBlockSamples = 320;
inline constexpr std::uint32_t kFrameSamples = 160;
// The two frames share byte 32: the decoder takes it with the first frame and reads the
// second from byte 33, the encoder writes it with the second frame, from byte 32.
inline constexpr std::uint32_t kSecondFrameDecodeOffset = 33;
inline constexpr std::uint32_t kSecondFrameEncodeOffset = 32;

using State = std::unique_ptr<gsm_state, void (*)(gsm_state*)>;

State make_state();

}  // namespace gsm_wav
