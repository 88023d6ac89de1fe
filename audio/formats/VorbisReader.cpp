#include "audio/formats/VorbisReader.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/ByteBuffer.h"

namespace {

constexpr std::uint32_t kMostFrames = 8192;

os::File& file_of(void* source) { return *static_cast<os::File*>(source); }

std::size_t read_file(void* memory, std::size_t size, std::size_t count, void* source) {
  if (size == 0 || count > std::numeric_limits<std::uint32_t>::max() / size) return 0;
  return file_of(source).read(memory, static_cast<std::uint32_t>(size * count)) / size;
}

int seek_file(void* source, ogg_int64_t offset, int whence) {
  os::File& file = file_of(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = file.tell();
  if (whence == SEEK_END) base = file.size();
  const ogg_int64_t target = base + offset;
  // The library takes -1 for a seek it must not rely on.
  if (target < 0 || target > std::numeric_limits<std::uint32_t>::max()) return -1;
  return file.seek(static_cast<std::uint32_t>(target)) ? 0 : -1;
}

// The reader closes its file itself.
int close_file(void*) { return 0; }

long tell_file(void* source) { return static_cast<long>(file_of(source).tell()); }

}  // namespace

struct VorbisReader::State {
  OggVorbis_File vorbis{};
};

VorbisReader::VorbisReader(std::u16string_view path) : file_(path, 0), state_(std::make_unique<State>()) {
  if (!file_.is_open()) return;
  const ov_callbacks callbacks = {read_file, seek_file, close_file, tell_file};
  if (ov_open_callbacks(&file_, &state_->vorbis, nullptr, 0, callbacks) != 0) return;
  open_ = true;
  OggVorbis_File& vorbis = state_->vorbis;
  const vorbis_info* info = ov_info(&vorbis, 0);
  channels_ = info->channels;
  rate_ = static_cast<std::int32_t>(info->rate);
  const int links = static_cast<int>(ov_streams(&vorbis));
  while (last_link_ + 1 < links) {
    const vorbis_info* next = ov_info(&vorbis, last_link_ + 1);
    if (!next || next->channels != info->channels || next->rate != info->rate) break;
    ++last_link_;
  }
  for (int link = 0; link <= last_link_; ++link) length_ += std::max<std::int64_t>(ov_pcm_total(&vorbis, link), 0);
  // Finding the streams of a chain leaves the library in the last one.
  if (links > 1) ended_ = ov_pcm_seek(&vorbis, 0) != 0;
  // The library divides by the playing time: a file whose only audio page is damaged
  // has none, and would stop the process.
  if (ov_time_total(&vorbis, -1) > 0)
    bitrate_ = static_cast<std::int32_t>(ov_bitrate(&vorbis, -1));
  else
    bitrate_ = static_cast<std::int32_t>(std::max<long>(info->bitrate_nominal, 0));
}

VorbisReader::~VorbisReader() {
  if (open_) ov_clear(&state_->vorbis);
}

bool VorbisReader::at_end() {
  os::MutexLock lock(mutex());
  return !open_ || ended_ || ov_pcm_tell(&state_->vorbis) >= length_;
}

std::int64_t VorbisReader::get_length() {
  os::MutexLock lock(mutex());
  return length_;
}

std::int64_t VorbisReader::get_position() {
  os::MutexLock lock(mutex());
  return open_ ? std::max<std::int64_t>(ov_pcm_tell(&state_->vorbis), 0) : 0;
}

AudioBlock VorbisReader::get_data(std::uint32_t frames) {
  os::MutexLock lock(mutex());
  const std::uint32_t count = std::min(frames, kMostFrames);
  if (!open_ || ended_ || count == 0) return {};
  liba::ByteBuffer bytes(count * static_cast<std::uint32_t>(channels_) * 2);
  int stream = 0;
  const long read =
      ov_read(&state_->vorbis, reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), &stream);
  // What the library read from a stream of another format is dropped, never labelled
  // with the first one's.
  if (read <= 0 || stream > last_link_) {
    ended_ = true;
    return {};
  }
  return AudioBlock(liba::ByteBuffer::slice(bytes, 0, static_cast<std::uint32_t>(read)), channels_, 16, rate_);
}

void VorbisReader::move_to(std::int64_t units) {
  if (!open_) return;
  ended_ = ov_pcm_seek(&state_->vorbis, std::clamp<std::int64_t>(units, 0, length_)) != 0;
}
