/*
 * Serves the bytes of a PCM WAV data chunk whole frames at a time, keeping a byte position under
 * the reader's mutex; between calls the file offset stays at data_start plus that position.
 */
#include "audio/formats/PcmWavReader.h"

#include <algorithm>

#include "audio/formats/PcmWaveFormat.h"

namespace {

// The most bytes one call hands out: a damaged header must not make a reader allocate
// the whole file.
constexpr std::uint32_t kMaxRead = 1 << 20;

}  // namespace

PcmWavReader::PcmWavReader(std::u16string_view path) : WavReader(path, std::make_unique<PcmWaveFormat>()) {
  // Cut to whole frames: 1001 bytes with a block_align of 4 give 1000.
  if (is_open()) length_ = data_bytes() / format().block_align * format().block_align;
}

bool PcmWavReader::at_end() {
  os::MutexLock lock(mutex());
  return !is_open() || position_ >= length_;
}

std::int64_t PcmWavReader::seconds_to_units(double seconds) const {
  if (!is_open()) return 0;
  // Rounds down to whole frames first: 44100 Hz, 1.5 s and align 4 give 66150 * 4 = 264600 bytes.
  return static_cast<std::int64_t>(format().rate * seconds) * format().block_align;
}

double PcmWavReader::units_to_seconds(std::int64_t units) const {
  if (!is_open() || format().block_align == 0 || format().rate == 0) return 0.0;
  return static_cast<double>(units) / format().block_align / format().rate;
}

std::int64_t PcmWavReader::get_length() { return length_; }

std::int64_t PcmWavReader::get_position() {
  os::MutexLock lock(mutex());
  return position_;
}

void PcmWavReader::move_to(std::int64_t units) {
  if (!is_open()) return;
  const std::int64_t align = format().block_align;
  std::int64_t position = std::clamp<std::int64_t>(units, 0, length_);
  // Rounded down so every read starts on a frame: position 7 with align 4 becomes 4.
  position_ = static_cast<std::uint32_t>(position / align * align);
  file().seek(format().data_start + position_);
}

AudioBlock PcmWavReader::get_data(std::uint32_t frames) {
  os::MutexLock lock(mutex());
  if (!is_open() || position_ >= length_) return {};
  const std::uint32_t align = format().block_align;
  std::uint64_t wanted = std::min<std::uint64_t>(std::uint64_t{frames} * align, length_ - position_);
  // Capped at the whole frames that fit in kMaxRead, so one call never allocates more than that.
  wanted = std::min<std::uint64_t>(wanted, kMaxRead / align * align);
  liba::ByteBuffer bytes(static_cast<std::uint32_t>(wanted));
  std::uint32_t got = file().read(bytes.data(), bytes.size());
  std::uint32_t whole = got / align * align;
  // A short read that ends mid-frame moves the file back, so the next read starts at the frame the
  // position names.
  if (whole != got) file().seek(format().data_start + position_ + whole);
  position_ += whole;
  if (whole == 0) return {};
  return AudioBlock(liba::ByteBuffer::slice(bytes, 0, whole), format().channels, format().bits, format().rate);
}

bool PcmWavReader::skip(std::int64_t units) {
  if (!is_open()) return false;
  const std::uint32_t align = format().block_align;
  while (units > 0) {
    // Bytes rounded up to frames, at most 16384 a round; an empty block, at the end or in a short
    // file, fails the skip.
    std::int64_t frames = std::min<std::int64_t>((units + align - 1) / align, 16384);
    AudioBlock block = get_data(static_cast<std::uint32_t>(frames));
    if (block.empty()) return false;
    push(block);
    units -= block.size();
  }
  return true;
}
