// The Microsoft ADPCM block coding shared by the decoder and encoder streams: 4 bits per
// sample, blocks that each start with a header per channel (predictor index, delta, two
// samples), seven predictor coefficient pairs and an adaptive step.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace adpcm {

inline constexpr int kPredictorCount = 7;
// The format's coefficient pairs, index 0 to 6.
inline constexpr std::array<std::pair<std::int32_t, std::int32_t>, kPredictorCount> kCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};
// The largest block the encoder makes (96 kHz and above, stereo).
inline constexpr std::int32_t kMaxBlockSize = 4096;

// Block size in bytes for a rate and 1 or 2 channels.
std::int32_t block_size_for(std::int32_t rate, std::int32_t channels);
// Samples per channel in a block: (block size - 7 * channels) * 8 / (4 * channels) + 2;
// 0 when the block cannot hold its headers or the channels are not 1 or 2.
std::int32_t samples_per_block(std::int32_t block_size, std::int32_t channels);

// Decodes one block of block_size bytes into samples_per_block(block_size, channels)
// interleaved frames. False, leaving the output untouched, when a predictor index is 7 or
// more or the geometry is not one the format has.
bool decode_block(const std::uint8_t* block, std::int32_t block_size, std::int32_t channels, std::int16_t* out);

// Encodes samples_per_block(block_size, channels) interleaved frames into one block, with
// the predictor that keeps the largest reconstruction error smallest (the first such one).
// Answers the predictor index used.
int encode_block(const std::int16_t* frames, std::int32_t block_size, std::int32_t channels, std::uint8_t* block);

}  // namespace adpcm
