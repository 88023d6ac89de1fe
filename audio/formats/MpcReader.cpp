#include "audio/formats/MpcReader.h"

#include <mpc/mpcdec.h>

#include <algorithm>
#include <cstring>

#include "base/ByteBuffer.h"

static_assert(std::is_same_v<MPC_SAMPLE_FORMAT, float>, "the codec library is built with float samples");

namespace {

// The library answers frames without samples now and then (at the start, after a seek);
// a damaged stream that gives nothing else must still end.
constexpr int kMostEmptyFrames = 64;

os::File& file_of(mpc_reader* reader) { return *static_cast<os::File*>(reader->data); }

mpc_int32_t read_file(mpc_reader* reader, void* memory, mpc_int32_t size) {
  if (size <= 0) return 0;
  return static_cast<mpc_int32_t>(file_of(reader).read(memory, static_cast<std::uint32_t>(size)));
}

mpc_bool_t seek_file(mpc_reader* reader, mpc_int32_t offset) {
  return offset >= 0 && file_of(reader).seek(static_cast<std::uint32_t>(offset));
}

mpc_int32_t tell_file(mpc_reader* reader) { return static_cast<mpc_int32_t>(file_of(reader).tell()); }

mpc_int32_t size_of_file(mpc_reader* reader) { return static_cast<mpc_int32_t>(file_of(reader).size()); }

mpc_bool_t file_can_seek(mpc_reader*) { return MPC_TRUE; }

}  // namespace

struct MpcReader::State {
  ~State() {
    if (demux) mpc_demux_exit(demux);
  }

  // The library keeps a pointer to the reader record for as long as the demuxer lives.
  mpc_reader reader{};
  mpc_demux* demux = nullptr;
  mpc_streaminfo info{};
  MPC_SAMPLE_FORMAT samples[MPC_DECODER_BUFFER_LENGTH];
};

MpcReader::MpcReader(std::u16string_view path) : file_(path, 0), state_(std::make_unique<State>()) {
  if (!file_.is_open()) return;
  state_->reader = {read_file, seek_file, tell_file, size_of_file, file_can_seek, &file_};
  state_->demux = mpc_demux_init(&state_->reader);
  if (!state_->demux) return;
  mpc_demux_get_info(state_->demux, &state_->info);
  // The library accepts the stream's magic followed by anything; a stream whose
  // description makes no sense is refused here.
  if (state_->info.channels < 1 || state_->info.channels > 2 || state_->info.sample_freq == 0) return;
  channels_ = static_cast<std::int32_t>(state_->info.channels);
  rate_ = static_cast<std::int32_t>(state_->info.sample_freq);
  bitrate_ = static_cast<std::int32_t>(std::clamp(state_->info.average_bitrate, 0.0, 2147483647.0));
  length_ = std::max<std::int64_t>(mpc_streaminfo_get_length_samples(&state_->info), 0);
  open_ = true;
}

MpcReader::~MpcReader() = default;

bool MpcReader::at_end() {
  os::MutexLock lock(mutex());
  return !open_ || position_ >= length_;
}

std::int64_t MpcReader::get_position() {
  os::MutexLock lock(mutex());
  return position_;
}

AudioBlock MpcReader::get_data(std::uint32_t frames) {
  os::MutexLock lock(mutex());
  if (!open_) return {};
  if (held_.empty() && !decode_frame()) return {};
  const std::uint64_t wanted = static_cast<std::uint64_t>(frames) * held_.frame_size();
  const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, held_.size()));
  AudioBlock answer = held_.slice(0, count);
  held_ = held_.slice(count, held_.size() - count);
  position_ += answer.frame_count();
  return answer;
}

bool MpcReader::decode_frame() {
  for (int empty = 0; !ended_ && empty < kMostEmptyFrames; ++empty) {
    mpc_frame_info frame{};
    frame.buffer = state_->samples;
    if (mpc_demux_decode(state_->demux, &frame) != MPC_STATUS_OK || frame.bits == -1) break;
    // A frame never holds more than the buffer; a larger count would come from damage.
    const std::uint32_t count = std::min<std::uint32_t>(frame.samples, MPC_FRAME_LENGTH);
    if (count == 0) continue;
    liba::ByteBuffer bytes(count * static_cast<std::uint32_t>(channels_) * 2);
    convert_samples(state_->samples, count * static_cast<std::uint32_t>(channels_),
                    reinterpret_cast<std::int16_t*>(bytes.data()));
    held_ = AudioBlock(bytes, channels_, 16, rate_);
    return true;
  }
  ended_ = true;
  return false;
}

void MpcReader::move_to(std::int64_t units) {
  if (!open_) return;
  held_ = AudioBlock();
  position_ = std::clamp<std::int64_t>(units, 0, length_);
  ended_ = mpc_demux_seek_sample(state_->demux, static_cast<mpc_uint64_t>(position_)) != MPC_STATUS_OK;
}

// Clamped first, a value that is no number going to the bottom as a failed conversion
// would; then rounded to the nearest (ties to even, as lrintf does) by adding 1.5 * 2^23,
// which leaves the integer in the sum's low mantissa bits. Unlike lrintf, which the
// library of the C runtime serves one call a sample, this loop runs at the speed of
// plain arithmetic.
void MpcReader::convert_samples(const float* samples, std::uint32_t count, std::int16_t* out) {
  constexpr float kRounder = 12582912.0f;
  constexpr std::int32_t kRounderBits = 0x4B400000;
  for (std::uint32_t i = 0; i < count; ++i) {
    float scaled = samples[i] * 32768.0f;
    scaled = scaled > -32768.0f ? scaled : -32768.0f;
    scaled = scaled < 32767.0f ? scaled : 32767.0f;
    const float shifted = scaled + kRounder;
    std::int32_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    out[i] = static_cast<std::int16_t>(bits - kRounderBits);
  }
}
