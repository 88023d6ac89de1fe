/*
 * Implements Microsoft ADPCM block coding around a per-channel Channel state. Each sample is
 * predicted from the previous two, and a signed 4-bit code scaled by an adaptive step corrects the
 * prediction. decode_block loads each channel's header into that state and expands the codes.
 * encode_block runs encode_with once per predictor pair; each trial stops as soon as it can no
 * longer beat the best so far, and the winner is kept in a double-buffered scratch area. Both
 * directions share predict and advance, so the encoder's history follows exactly the samples the
 * decoder will reconstruct.
 */
#include "audio/formats/AdpcmCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace adpcm {

namespace {

// Step multipliers in 1/256 units, indexed by the raw nibble: codes 0 to 3 and 13 to 15 (small
// magnitudes) shrink the step to 230/256, while code 8 (that is -8) triples it.
constexpr std::int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};
// The step only grows on hostile data once it is far beyond any sample difference; the
// bound keeps the arithmetic defined without changing the output of real files.
constexpr std::int64_t kMaxDelta = 1 << 24;

struct Channel {
  std::int64_t delta = 16;
  std::int32_t sample1 = 0;  // newest
  std::int32_t sample2 = 0;
  std::int32_t coefficient1 = 0;
  std::int32_t coefficient2 = 0;

  // Weighted sum of the two previous samples in 1/256 units, computed in 64 bits; for the pair
  // {512, -256} with samples 100 and 90 it gives (51200 - 23040) >> 8 = 110, a straight-line
  // extrapolation.
  std::int32_t predict() const {
    return static_cast<std::int32_t>(
        (static_cast<std::int64_t>(sample1) * coefficient1 + static_cast<std::int64_t>(sample2) * coefficient2) >> 8);
  }
  // Takes the coded value and the sample it stands for, and adapts the step.
  void advance(int nibble, std::int32_t sample) {
    // Scales the step by the nibble's multiplier and keeps it within [16, kMaxDelta]: from 16,
    // nibble 4 gives (307 * 16) >> 8 = 19, while nibble 0 gives 14, which is raised back to 16.
    delta = std::clamp<std::int64_t>((kAdaptation[nibble] * delta) >> 8, 16, kMaxDelta);
    sample2 = sample1;
    sample1 = sample;
  }
};

std::int16_t clamp16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

std::int16_t read_i16(const std::uint8_t* bytes) { return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8); }

void write_i16(std::uint8_t* bytes, std::int32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

std::int16_t decode_nibble(Channel& channel, int nibble) {
  // Sign-extends the 4-bit two's complement code, so 9 becomes -7 and 7 stays 7; advance still
  // gets the raw nibble to pick the adaptation.
  int value = nibble >= 8 ? nibble - 16 : nibble;
  std::int16_t sample = clamp16(channel.predict() + value * channel.delta);
  channel.advance(nibble, sample);
  return sample;
}

// Encodes with one predictor; answers the largest error, or gives up (answering bound)
// once the error reaches bound, since such an encoding can no longer be chosen.
std::int32_t encode_with(int index, const std::int16_t* frames, std::int32_t samples, std::int32_t channels,
                         std::uint8_t* block, std::int32_t bound) {
  // Only the first channels entries are used; the headers carry a start delta of 16 and the first
  // two frames verbatim, newer sample first, the order decode_block reads them back in.
  Channel state[2];
  for (int c = 0; c < channels; ++c) {
    state[c].coefficient1 = kCoefficients[index].first;
    state[c].coefficient2 = kCoefficients[index].second;
    state[c].sample1 = frames[channels + c];
    state[c].sample2 = frames[c];
    block[c] = static_cast<std::uint8_t>(index);
    write_i16(block + channels + 2 * c, 16);
    write_i16(block + 3 * channels + 2 * c, frames[channels + c]);
    write_i16(block + 5 * channels + 2 * c, frames[c]);
  }
  std::int32_t error = 0;
  std::uint8_t* out = block + 7 * channels;
  const std::int32_t count = (samples - 2) * channels;
  const std::int16_t* input = frames + 2 * channels;
  for (std::int32_t i = 0; i < count; ++i) {
    // Mono codes consecutive samples, stereo left then right, both high nibble first.
    Channel& channel = state[channels == 2 ? i & 1 : 0];
    std::int32_t x = input[i];
    std::int32_t predicted = channel.predict();
    // Integer division truncates toward zero, so a difference of 100 with step 16 gives 6 (error
    // 4) and -100 gives -6; quotients outside the 4-bit range saturate at -8 or 7.
    std::int64_t value = std::clamp<std::int64_t>((x - predicted) / channel.delta, -8, 7);
    std::int16_t reconstructed = clamp16(predicted + value * channel.delta);
    error = std::max(error, std::abs(reconstructed - x));
    if (error >= bound) return bound;
    // Masks the two's complement value to 4 bits, so -7 becomes 9, the code decode_nibble maps
    // back to -7.
    int nibble = static_cast<int>(value & 15);
    // The reconstructed sample, not the input, goes into the history, so the prediction matches
    // what the decoder will compute.
    channel.advance(nibble, reconstructed);
    // Even codes start a fresh byte in the high nibble, overwriting it; odd codes fill the low
    // nibble and move on. count is always even, since it is twice the data bytes in mono and twice
    // (block_size - 14) in stereo, so the last byte is completed.
    if (i % 2 == 0)
      *out = static_cast<std::uint8_t>(nibble << 4);
    else
      *out++ |= static_cast<std::uint8_t>(nibble);
  }
  return error;
}

}  // namespace

std::int32_t block_size_for(std::int32_t rate, std::int32_t channels) {
  // The size doubles per rate band and is scaled by channels: 44100 Hz stereo gives 1024 * 2 =
  // 2048 bytes, and the largest, 2048 * 2 = 4096, equals kMaxBlockSize.
  std::int32_t size = rate < 22050 ? 256 : rate < 44100 ? 512 : rate < 96000 ? 1024 : 2048;
  return size * channels;
}

std::int32_t samples_per_block(std::int32_t block_size, std::int32_t channels) {
  if ((channels != 1 && channels != 2) || block_size <= 7 * channels) return 0;
  // Each data byte holds two 4-bit codes, and the two header samples per channel add 2: a
  // 2048-byte stereo block gives (2048 - 14) * 8 / 8 + 2 = 2036 frames.
  return (block_size - 7 * channels) * 8 / (4 * channels) + 2;
}

bool decode_block(const std::uint8_t* block, std::int32_t block_size, std::int32_t channels, std::int16_t* out) {
  const std::int32_t samples = samples_per_block(block_size, channels);
  if (samples == 0) return false;
  Channel state[2];
  for (int c = 0; c < channels; ++c) {
    int index = block[c];
    if (index >= kPredictorCount) return false;
    state[c].coefficient1 = kCoefficients[index].first;
    state[c].coefficient2 = kCoefficients[index].second;
    state[c].delta = read_i16(block + channels + 2 * c);
    state[c].sample1 = read_i16(block + 3 * channels + 2 * c);
    state[c].sample2 = read_i16(block + 5 * channels + 2 * c);
  }
  // The older header sample is played first.
  for (int c = 0; c < channels; ++c) {
    out[c] = static_cast<std::int16_t>(state[c].sample2);
    out[channels + c] = static_cast<std::int16_t>(state[c].sample1);
  }
  const std::uint8_t* nibbles = block + 7 * channels;
  const std::int32_t count = (samples - 2) * channels;
  std::int16_t* output = out + 2 * channels;
  for (std::int32_t i = 0; i < count; ++i) {
    // Code i sits in byte i / 2, high nibble first; in stereo even codes belong to the left
    // channel and odd codes to the right.
    std::uint8_t byte = nibbles[i / 2];
    int nibble = i % 2 == 0 ? byte >> 4 : byte & 15;
    output[i] = decode_nibble(state[channels == 2 ? i & 1 : 0], nibble);
  }
  return true;
}

int encode_block(const std::int16_t* frames, std::int32_t block_size, std::int32_t channels, std::uint8_t* block) {
  const std::int32_t samples = samples_per_block(block_size, channels);
  if (samples == 0 || block_size > kMaxBlockSize) return -1;
  // Two scratch blocks: current is the one the next trial writes to, the other holds the best
  // encoding so far, so toggling current on acceptance keeps the winner from being overwritten.
  std::uint8_t scratch[2][kMaxBlockSize];
  int best = 0;
  int current = 0;
  // Larger than any possible error (at most 65535 between two 16-bit samples), so predictor 0
  // always completes and is accepted; later ones must be strictly better, so ties keep the lower
  // index.
  std::int32_t best_error = 100000;
  for (int index = 0; index < kPredictorCount; ++index) {
    std::memset(scratch[current], 0, static_cast<std::size_t>(block_size));
    // best_error doubles as the cutoff, so a trial stops as soon as its worst sample reaches the
    // best so far.
    std::int32_t error = encode_with(index, frames, samples, channels, scratch[current], best_error);
    if (error < best_error) {
      best_error = error;
      best = index;
      current ^= 1;
    }
  }
  // The last accepted encoding sits in the scratch block that was switched away from.
  std::memcpy(block, scratch[current ^ 1], static_cast<std::size_t>(block_size));
  return best;
}

}  // namespace adpcm
