#include "audio/formats/Mp3Reader.h"

#include <algorithm>
#include <cstring>

namespace {

// The decoder needs the frame plus the start of the next one (its header and the
// pointer into the bit reservoir).
constexpr std::int32_t kGuardBytes = 8;

std::int32_t block_bytes(const Mp3FrameHeader& header) {
  return std::max<std::int32_t>(Mp3Reader::kFrameBlockBytes, header.frame_length + kGuardBytes);
}

// An encoder's information frame: a Layer III frame whose side information is followed
// by "Xing" or "Info" (LAME), or whose data starts with "VBRI" (Fraunhofer). Its audio
// part is empty, so a decoder would make a frame of silence of it.
bool is_information_frame(const std::uint8_t* frame, const Mp3FrameHeader& header) {
  if (header.layer != 3) return false;
  const bool check_word = (frame[1] & 1) == 0;
  const int side_information = header.version == 1 ? (header.channels == 1 ? 17 : 32) : (header.channels == 1 ? 9 : 17);
  const int tag = 4 + (check_word ? 2 : 0) + side_information;
  constexpr int kVbriAt = 4 + 32;
  if (header.frame_length >= tag + 4 &&
      (std::memcmp(frame + tag, "Xing", 4) == 0 || std::memcmp(frame + tag, "Info", 4) == 0))
    return true;
  return header.frame_length >= kVbriAt + 4 && std::memcmp(frame + kVbriAt, "VBRI", 4) == 0;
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
      const std::uint8_t* bytes = buffer_.cdata();
      std::optional<Mp3FrameHeader> second = Mp3FrameHeader::parse(bytes + next);
      if (second && second->agrees_with(*header)) {
        const bool information = is_information_frame(bytes + position_, *header);
        first_ = information ? *second : *header;
        first_frame_offset_ = offset() + (information ? header->frame_length : 0);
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
    // A frame cut off by the end of the file cannot be decoded whole.
    if (fill_ - position_ < header->frame_length) break;
    if (fill_ - position_ < size) pad_end(size);
    AudioBlock block(
        liba::ByteBuffer::slice(buffer_, static_cast<std::uint32_t>(position_), static_cast<std::uint32_t>(size)),
        first_.channels, 0, first_.rate, header->frame_length);
    position_ += header->frame_length;
    return block;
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
  // A block handed out earlier and still held keeps the bytes it had: data() copies
  // the buffer first then.
  std::uint8_t* bytes = buffer_.data();
  std::memmove(bytes, bytes + position_, unread);
  buffer_start_ += position_;
  fill_ = unread;
  position_ = 0;
  if (exhausted()) return;
  const std::uint32_t read = file_.read(bytes + fill_, kBufferBytes - fill_);
  if (read == 0) end_of_file_ = true;
  fill_ += static_cast<std::int32_t>(read);
}

void Mp3Reader::pad_end(std::int32_t size) {
  if (position_ + size > kBufferBytes) refill(true);
  std::uint8_t* bytes = buffer_.data();
  std::memset(bytes + fill_, 0, position_ + size - fill_);
}

std::optional<Mp3FrameHeader> Mp3Reader::sync() {
  const std::uint8_t* bytes = buffer_.cdata();
  for (std::int32_t at = position_; at + 4 <= fill_; ++at) {
    if (bytes[at] != 0xFF) continue;
    if (std::optional<Mp3FrameHeader> header = Mp3FrameHeader::parse(bytes + at)) {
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
