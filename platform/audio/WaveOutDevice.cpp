#include "platform/audio/WaveOutDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/audio/DeviceVolume.h"
#include "platform/audio/WaveBuffers.h"

namespace platform::audio {
namespace {

std::uint32_t whole_frames(std::uint32_t bytes, std::uint32_t align) { return std::max(bytes - bytes % align, align); }

// The stream's and the device's volumes multiplied, for one channel (0..65535).
std::uint32_t channel_gain(DWORD stream, DWORD device, int shift) {
  std::uint32_t a = (stream >> shift) & 0xFFFF;
  std::uint32_t b = (device >> shift) & 0xFFFF;
  return a * b / 0xFFFF;
}

void apply_gain(std::uint8_t* data, std::size_t size, const AudioFormat& format, std::uint32_t left,
                std::uint32_t right) {
  if (left == 0xFFFF && right == 0xFFFF) return;
  if (format.bits == 16) {
    for (std::size_t i = 0, sample = 0; i + 1 < size; i += 2, ++sample) {
      std::uint32_t gain = format.channels == 2 && sample % 2 == 1 ? right : left;
      auto value = static_cast<std::int16_t>(data[i] | data[i + 1] << 8);
      auto scaled = static_cast<std::int16_t>(static_cast<std::int32_t>(value) * static_cast<std::int32_t>(gain) /
                                              static_cast<std::int32_t>(0xFFFF));
      data[i] = static_cast<std::uint8_t>(scaled & 0xFF);
      data[i + 1] = static_cast<std::uint8_t>((scaled >> 8) & 0xFF);
    }
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      std::uint32_t gain = format.channels == 2 && i % 2 == 1 ? right : left;
      std::int32_t centred = static_cast<std::int32_t>(data[i]) - 128;
      data[i] = static_cast<std::uint8_t>(centred * static_cast<std::int32_t>(gain) / 0xFFFF + 128);
    }
  }
}

}  // namespace

WaveOutDevice::WaveOutDevice(HWAVEOUT handle, const AudioFormat& format, DWORD callback_thread,
                             std::unique_ptr<AudioOutput> output)
    : handle_(handle),
      format_(format),
      callback_thread_(callback_thread),
      piece_bytes_(whole_frames(format.bytes_per_second() / 50, format.block_align())),
      lead_bytes_(whole_frames(format.bytes_per_second() / 10, format.block_align())),
      output_(std::move(output)),
      device_volume_(device_volume()) {}

WaveOutDevice::~WaveOutDevice() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WaveOutDevice::start() {
  post(MM_WOM_OPEN, 0);
  thread_ = std::thread([this] { run(); });
}

void WaveOutDevice::post(UINT message, LPARAM lParam) {
  post_to_callback_thread(callback_thread_, handle_, message, lParam);
}

std::uint32_t WaveOutDevice::playable_length(const WAVEHDR& header) const {
  // A trailing part of a frame cannot be played; it is dropped.
  return header.dwBufferLength - header.dwBufferLength % format_.block_align();
}

MMRESULT WaveOutDevice::prepare(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  return prepare_buffer(header);
}

MMRESULT WaveOutDevice::unprepare(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  return unprepare_buffer(header);
}

MMRESULT WaveOutDevice::write(WAVEHDR& header) {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  DWORD flags = flags_of(header);
  if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  // A buffer already queued would be played twice over memory its owner may reuse.
  bool queued = std::any_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.header == &header; });
  if ((flags & WHDR_INQUEUE) || queued) return WAVERR_STILLPLAYING;
  set_flags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
  queue_.push_back(Queued{&header, 0, 0});
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

void WaveOutDevice::complete_front() {
  WAVEHDR* header = queue_.front().header;
  queue_.pop_front();
  if (write_index_ > 0) --write_index_;
  set_flags(*header, (flags_of(*header) & ~WHDR_INQUEUE) | WHDR_DONE);
  post(MM_WOM_DONE, reinterpret_cast<LPARAM>(header));
}

MMRESULT WaveOutDevice::reset() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  output_->discard();
  written_ = output_->played();
  while (!queue_.empty()) complete_front();
  write_index_ = 0;
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveOutDevice::pause() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  if (!paused_) output_->set_paused(true);
  paused_ = true;
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveOutDevice::restart() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  if (paused_) output_->set_paused(false);
  paused_ = false;
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveOutDevice::close() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return MMSYSERR_INVALHANDLE;
    if (!queue_.empty()) return WAVERR_STILLPLAYING;
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    output_.reset();
  }
  post(MM_WOM_CLOSE, 0);
  return MMSYSERR_NOERROR;
}

DWORD WaveOutDevice::volume() {
  std::lock_guard lock(mutex_);
  return stream_volume_;
}

void WaveOutDevice::set_volume(DWORD volume) {
  std::lock_guard lock(mutex_);
  stream_volume_ = volume;
  if (output_) output_->volume_changed(volume);
}

void WaveOutDevice::write_piece() {
  Queued& entry = queue_[write_index_];
  WAVEHDR& header = *entry.header;
  std::uint32_t length = playable_length(header);
  if (entry.offset == 0) device_volume_ = device_volume();
  std::uint32_t size = std::min(piece_bytes_, length - entry.offset);
  if (size > 0) {
    piece_.assign(header.lpData + entry.offset, header.lpData + entry.offset + size);
    apply_gain(piece_.data(), piece_.size(), format_, channel_gain(stream_volume_, device_volume_, 0),
               channel_gain(stream_volume_, device_volume_, 16));
    output_->write(piece_);
    entry.offset += size;
    written_ += size;
  }
  if (entry.offset == length) {
    entry.end = written_;
    ++write_index_;
  }
}

void WaveOutDevice::run() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    std::uint64_t played = output_->played();
    while (!queue_.empty() && write_index_ > 0 && queue_.front().end <= played) complete_front();

    bool more_to_write = !paused_ && write_index_ < queue_.size();
    if (more_to_write && written_ - played < lead_bytes_) {
      write_piece();
      continue;
    }
    if (paused_ || queue_.empty()) {
      changed_.wait(lock);
      continue;
    }
    // Sleep until the output has played what the next step needs: room for another
    // piece, or the end of the oldest buffer. The wait is capped, since a host device
    // keeps its own time.
    std::uint64_t target = more_to_write ? written_ - lead_bytes_ + piece_bytes_ : queue_.front().end;
    double bytes_per_second = static_cast<double>(format_.bytes_per_second()) * output_->speed();
    double seconds = target > played ? static_cast<double>(target - played) / bytes_per_second : 0.0;
    seconds = std::clamp(seconds, 0.0001, 0.02);
    changed_.wait_for(lock, std::chrono::duration<double>(seconds));
  }
}

}  // namespace platform::audio
