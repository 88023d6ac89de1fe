#include "audio/formats/Mp3Decoder.h"

#include <mad.h>

#include <algorithm>
#include <type_traits>

#include "audio/formats/Mp3FrameHeader.h"
#include "base/ByteBuffer.h"
#include "base/Thread.h"

static_assert(std::is_same_v<mad_fixed_t, std::int32_t>, "the codec library's samples are 32-bit 4.28 fixed point");

namespace {

constexpr int kDecoded = 0;
constexpr int kBufferTooShort = 1;
constexpr int kOutputTooSmall = 2;
constexpr int kRecoverable = -1;
constexpr int kFailed = -2;

bool rate_served(int rate) {
  for (int served : {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000})
    if (rate == served) return true;
  return false;
}

}  // namespace

struct Mp3Decoder::State {
  State() {
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
  }
  ~State() {
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // One frame from `input` to `output`; one of the result codes above.
  int decode(const std::uint8_t* input, std::uint32_t input_length, std::uint8_t* output, std::uint32_t output_size,
             int bits) {
    mad_stream_buffer(&stream, input, input_length);
    if (mad_frame_decode(&frame, &stream) != 0) {
      if (stream.error == MAD_ERROR_BUFLEN) return kBufferTooShort;
      return MAD_RECOVERABLE(stream.error) ? kRecoverable : kFailed;
    }
    stream.options &= ~MAD_OPTION_HALFSAMPLERATE;
    mad_synth_frame(&synth, &frame);
    const mad_pcm& pcm = synth.pcm;
    if (static_cast<std::uint64_t>(pcm.length) * pcm.channels * bits / 8 > output_size) return kOutputTooSmall;
    const std::int32_t* channels[2] = {pcm.samples[0], pcm.samples[1]};
    convert_samples(channels, pcm.channels, pcm.length, bits, output);
    return kDecoded;
  }

  mad_stream stream;
  mad_frame frame;
  mad_synth synth;
};

Mp3Decoder::Mp3Decoder() : state_(std::make_unique<State>()) {}

Mp3Decoder::~Mp3Decoder() = default;

AudioBlock Mp3Decoder::convert(const AudioBlock& block) {
  if (block.size() < 4) return {};
  std::optional<Mp3FrameHeader> header = Mp3FrameHeader::parse(block.bytes());
  if (!header || !rate_served(header->rate)) return {};
  const std::uint32_t size = static_cast<std::uint32_t>(header->channels * header->samples * 16 / 8);
  liba::ByteBuffer output(size);
  // The library must produce exactly the frame the header announces; anything else would
  // leave part of the output undefined.
  if (state_->decode(block.bytes(), block.size(), output.data(), size, 16) != kDecoded ||
      state_->synth.pcm.length != header->samples || state_->synth.pcm.channels != header->channels)
    return {};
  return AudioBlock(output, header->channels, 16, header->rate);
}

void Mp3Decoder::on_rewind() {
  reset();
  AudioStream::on_rewind();
}

void Mp3Decoder::reset() {
  os::MutexLock lock(mutex());
  state_.reset();
  state_ = std::make_unique<State>();
}

namespace {

// One sample in 4.28 fixed point to `bits` (at most 24 kept), clipped, with the truncation
// error of the channel's sample before it added and its own kept for the next one.
template <int bits>
[[gnu::always_inline]] inline std::int32_t truncate(std::int32_t sample, std::int64_t& carried) {
  constexpr int kept = std::min(bits, 24);
  constexpr int shift = 29 - kept;
  constexpr std::int64_t one = MAD_F_ONE;
  constexpr std::int64_t low_mask = (std::int64_t{1} << shift) - 1;
  std::int64_t clipped = sample + carried;
  // Clipping is rare, and a sample inside these bounds needs none whatever the carry: the
  // test on the sample alone keeps the clamp out of the chain from carry to carry.
  if (__builtin_expect(sample < -one || sample > one - 1 - low_mask, 0))
    clipped = std::clamp<std::int64_t>(clipped, -one, one - 1);
  // Only the truncation is carried on: carrying what clipping cut off would push the
  // samples after a loud stretch out of place.
  carried = clipped & low_mask;
  return static_cast<std::int32_t>((clipped - carried) >> shift);
}

template <int bits>
void put(std::int32_t value, std::uint8_t* out) {
  if constexpr (bits == 8) {
    out[0] = static_cast<std::uint8_t>(value + 128);
  } else if constexpr (bits == 32) {
    const std::uint32_t wide = static_cast<std::uint32_t>(value) << 8;
    for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(wide >> (8 * b));
  } else {
    for (int b = 0; b < bits / 8; ++b) out[b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
}

// `count` neighbouring channels of the `channels` in `out`, sample by sample. The carries
// make each channel a chain of dependent steps; converting two channels in one loop lets
// the processor run their chains side by side, and a body per width keeps the choice of
// width out of the loop.
template <int bits, int count>
void convert_channels(const std::int32_t* const* channel_samples, int channels, int length, std::uint8_t* out) {
  constexpr int bytes = bits / 8;
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(channels) * bytes;
  // Copied out, since the bytes written could alias the table as far as the compiler knows.
  const std::int32_t* samples[count];
  std::copy_n(channel_samples, count, samples);
  std::int64_t carried[count] = {};
  for (int i = 0; i < length; ++i, out += stride)
    for (int channel = 0; channel < count; ++channel)
      put<bits>(truncate<bits>(samples[channel][i], carried[channel]), out + channel * bytes);
}

template <int count>
void convert_channels(const std::int32_t* const* samples, int channels, int length, int bits, std::uint8_t* out) {
  switch (bits) {
    case 8:
      return convert_channels<8, count>(samples, channels, length, out);
    case 16:
      return convert_channels<16, count>(samples, channels, length, out);
    case 24:
      return convert_channels<24, count>(samples, channels, length, out);
    default:
      return convert_channels<32, count>(samples, channels, length, out);
  }
}

}  // namespace

void Mp3Decoder::convert_samples(const std::int32_t* const* channel_samples, int channels, int length, int bits,
                                 std::uint8_t* out) {
  const int bytes = bits / 8;
  int channel = 0;
  for (; channel + 2 <= channels; channel += 2)
    convert_channels<2>(channel_samples + channel, channels, length, bits, out + channel * bytes);
  for (; channel < channels; ++channel)
    convert_channels<1>(channel_samples + channel, channels, length, bits, out + channel * bytes);
}
