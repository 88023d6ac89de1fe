#include "audio/formats/Mp3Reader.h"

#include <algorithm>
#include <cstring>

#include "base/ByteBuffer.h"

namespace {

// The decoder needs the frame plus the start of the next one (its header and the
// pointer into the bit reservoir).
constexpr std::int32_t kGuardBytes = 8;

std::int32_t block_bytes(const Mp3FrameHeader& header) {
  return std::max<std::int32_t>(Mp3Reader::kFrameBlockBytes, header.frame_length + kGuardBytes);
}

}  // namespace

Mp3Reader::Mp3Reader(std::u16string_view path) : file_(path, 0) {
  if (!file_.is_open()) return;
  file_size_ = file_.size();
  while (true) {
    refill(false);
    std::optional<Mp3FrameHeader> header = sync();
    if (!header) {
      if (exhausted()) return;
      continue;
    }
    const std::int32_t next = position_ + header->frame_length;
    if (next + 4 > fill_ && !exhausted()) {
      refill(true);
      continue;
    }
    if (next + 4 <= fill_) {
      std::optional<Mp3FrameHeader> second = Mp3FrameHeader::parse(buffer_.data() + next);
      if (second && second->agrees_with(*header)) {
        first_ = *header;
        first_frame_offset_ = offset();
        break;
      }
    }
    // Searching on from the next byte, not from behind the supposed frame, keeps a false
    // header (in a tag, say) from hiding the first real frame.
    ++position_;
  }
  open_ = true;
  restart_at(first_frame_offset_);
}

bool Mp3Reader::at_end() {
  os::MutexLock lock(mutex());
  return !open_ || offset() >= file_size_ - 4;
}

std::int64_t Mp3Reader::seconds_to_units(double seconds) const {
  const double bytes = first_.bitrate * seconds * 125;
  if (!(bytes > 0)) return 0;
  return static_cast<std::int64_t>(std::min(bytes, 4294967295.0));
}

double Mp3Reader::units_to_seconds(std::int64_t units) const {
  if (first_.bitrate == 0) return 0.0;
  return static_cast<double>(units) * 8 / first_.bitrate * 0.001;
}

std::int64_t Mp3Reader::get_position() {
  os::MutexLock lock(mutex());
  return offset();
}

bool Mp3Reader::skip(std::int64_t units) {
  const std::int64_t start = get_position();
  while (get_position() - start < units) {
    AudioBlock block = get_data(1);
    if (block.empty()) return false;
    push(block);
  }
  return true;
}

bool Mp3Reader::skip_seconds(double seconds) {
  const double start = get_position_seconds();
  while (get_position_seconds() - start < seconds) {
    AudioBlock block = get_data(1);
    if (block.empty()) return false;
    push(block);
  }
  return true;
}

AudioBlock Mp3Reader::get_data(std::uint32_t) {
  os::MutexLock lock(mutex());
  while (!at_end()) {
    refill(false);
    std::optional<Mp3FrameHeader> header = sync();
    if (!header) {
      if (exhausted()) break;
      continue;
    }
    const std::int32_t size = block_bytes(*header);
    if (fill_ - position_ < size && !exhausted()) {
      refill(true);
      continue;
    }
    if (!header->agrees_with(first_)) {
      ++position_;
      continue;
    }
    const std::int32_t available = fill_ - position_;
    // A frame cut off by the end of the file cannot be decoded whole.
    if (available < header->frame_length) break;
    liba::ByteBuffer bytes(static_cast<std::uint32_t>(size));
    const std::int32_t copied = std::min(size, available);
    std::memcpy(bytes.data(), buffer_.data() + position_, copied);
    std::memset(bytes.data() + copied, 0, size - copied);
    position_ += header->frame_length;
    return AudioBlock(bytes, first_.channels, 0, first_.rate, header->frame_length);
  }
  position_ = fill_;
  return {};
}

void Mp3Reader::move_to(std::int64_t units) {
  if (!open_) return;
  restart_at(std::clamp(units, first_frame_offset_, file_size_));
}

void Mp3Reader::refill(bool force) {
  if (!force && fill_ - position_ >= static_cast<std::int32_t>(kFrameBlockBytes)) return;
  const std::int32_t unread = fill_ - position_;
  std::memmove(buffer_.data(), buffer_.data() + position_, unread);
  buffer_start_ += position_;
  fill_ = unread;
  position_ = 0;
  if (exhausted()) return;
  const std::uint32_t read = file_.read(buffer_.data() + fill_, kBufferBytes - fill_);
  if (read == 0) end_of_file_ = true;
  fill_ += static_cast<std::int32_t>(read);
}

std::optional<Mp3FrameHeader> Mp3Reader::sync() {
  for (std::int32_t at = position_; at + 4 <= fill_; ++at) {
    if (buffer_[at] != 0xFF) continue;
    if (std::optional<Mp3FrameHeader> header = Mp3FrameHeader::parse(buffer_.data() + at)) {
      position_ = at;
      return header;
    }
  }
  position_ = std::max(position_, fill_ - 3);
  return std::nullopt;
}

void Mp3Reader::restart_at(std::int64_t offset) {
  end_of_file_ = !file_.seek(static_cast<std::uint32_t>(offset));
  buffer_start_ = offset;
  fill_ = 0;
  position_ = 0;
}
