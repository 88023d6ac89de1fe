/*
 * Plays the queued WAVEHDR buffers of one wave-out handle through an AudioOutput on the WaveDevice
 * thread. run writes each buffer in pieces of about a fiftieth of a second. It keeps no more than
 * about a tenth of a second, lead_bytes_, written beyond what the output reports played.
 * write_piece applies the stream and device volumes to a copy and records in each buffer's end the
 * running written_ total at which it finishes. write_index_ counts from the queue front: buffers
 * before it are fully written and go back once played reaches their end. reset, pause, restart and
 * the volume calls take mutex_ and wake run through changed_.
 */
#include "platform/audio/WaveOutDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/audio/DeviceVolume.h"

namespace platform::audio {
namespace {

// Whole frames, and at least one.
std::uint32_t rounded_to_frames(std::uint32_t bytes, std::uint32_t align) {
  // For example, 44100 / 50 = 882 bytes with an align of 4 becomes 880; a count below one frame
  // becomes one frame.
  return std::max(bytes - bytes % align, align);
}

// The stream's and the device's volumes multiplied, for one channel (0..65535).
std::uint32_t channel_gain(DWORD stream, DWORD device, int shift) {
  std::uint32_t a = (stream >> shift) & 0xFFFF;
  std::uint32_t b = (device >> shift) & 0xFFFF;
  // For example, a stream volume of 0x8000 at a full device volume of 0xFFFF gives 0x8000.
  return a * b / 0xFFFF;
}

void apply_gain(std::uint8_t* data, std::size_t size, const AudioFormat& format, std::uint32_t left,
                std::uint32_t right) {
  // Full gain on both channels leaves the samples untouched.
  if (left == 0xFFFF && right == 0xFFFF) return;
  if (format.bits == 16) {
    for (std::size_t i = 0, sample = 0; i + 1 < size; i += 2, ++sample) {
      // Stereo samples interleave left then right, so odd samples take the right gain.
      std::uint32_t gain = format.channels == 2 && sample % 2 == 1 ? right : left;
      auto value = static_cast<std::int16_t>(data[i] | data[i + 1] << 8);
      // For example, 1000 at gain 0x8000 is 1000 * 32768 / 65535, truncated to 500.
      auto scaled = static_cast<std::int16_t>(static_cast<std::int32_t>(value) * static_cast<std::int32_t>(gain) /
                                              static_cast<std::int32_t>(0xFFFF));
      data[i] = static_cast<std::uint8_t>(scaled & 0xFF);
      data[i + 1] = static_cast<std::uint8_t>((scaled >> 8) & 0xFF);
    }
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      std::uint32_t gain = format.channels == 2 && i % 2 == 1 ? right : left;
      // For example, 255 is 127 above the centre; at gain 0x8000 that becomes 63, stored as 191.
      std::int32_t centred = static_cast<std::int32_t>(data[i]) - 128;
      data[i] = static_cast<std::uint8_t>(centred * static_cast<std::int32_t>(gain) / 0xFFFF + 128);
    }
  }
}

}  // namespace

WaveOutDevice::WaveOutDevice(HWAVEOUT handle, const AudioFormat& format, DWORD callback_thread,
                             std::unique_ptr<AudioOutput> output)
    : WaveDevice(reinterpret_cast<WPARAM>(handle), format, callback_thread, {MM_WOM_DONE, MM_WOM_CLOSE}),
      piece_bytes_(rounded_to_frames(format.bytes_per_second() / 50, format.block_align())),
      lead_bytes_(rounded_to_frames(format.bytes_per_second() / 10, format.block_align())),
      output_(std::move(output)),
      device_volume_(device_volume()) {}

WaveOutDevice::~WaveOutDevice() { stop_thread(); }

void WaveOutDevice::start() {
  post(MM_WOM_OPEN);
  start_thread();
}

void WaveOutDevice::return_front() {
  complete_front();
  // The index counts from the front, so removing the front moves it down by one.
  if (write_index_ > 0) --write_index_;
}

MMRESULT WaveOutDevice::reset() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  output_->discard();
  // With the discarded data gone, nothing is written ahead of played, and later buffer ends count
  // from here.
  written_ = output_->played();
  while (!queue_.empty()) return_front();
  write_index_ = 0;
  changed_.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT WaveOutDevice::pause() {
  std::lock_guard lock(mutex_);
  if (closing_) return MMSYSERR_INVALHANDLE;
  // The output hears only a change of state; repeated pauses are not passed on.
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
  // A trailing part of a frame cannot be played; it is dropped.
  const std::uint32_t length = whole_frames(header);
  // The device volume is read anew only when a buffer begins, so a change takes effect from the
  // next buffer.
  if (entry.done == 0) device_volume_ = device_volume();
  const std::uint32_t size = std::min(piece_bytes_, length - entry.done);
  if (size > 0) {
    // The gain is applied to a copy, so the caller's buffer keeps its samples.
    piece_.assign(header.lpData + entry.done, header.lpData + entry.done + size);
    apply_gain(piece_.data(), piece_.size(), format_, channel_gain(stream_volume_, device_volume_, 0),
               channel_gain(stream_volume_, device_volume_, 16));
    output_->write(piece_);
    entry.done += size;
    written_ += size;
  }
  // A buffer with no whole frame writes nothing and completes at once, with its end equal to the
  // current written_.
  if (entry.done == length) {
    entry.end = written_;
    ++write_index_;
  }
}

void WaveOutDevice::run() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    std::uint64_t played = output_->played();
    while (!queue_.empty() && write_index_ > 0 && queue_.front().end <= played) return_front();

    bool more_to_write = !paused_ && write_index_ < queue_.size();
    // Another piece is written while less than the lead is unplayed.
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
    // A target already played gives 0, which the clamp raises to 0.0001 s so the wait is never
    // zero.
    double seconds = target > played ? static_cast<double>(target - played) / bytes_per_second : 0.0;
    seconds = std::clamp(seconds, 0.0001, 0.02);
    changed_.wait_for(lock, std::chrono::duration<double>(seconds));
  }
}

}  // namespace platform::audio
