/*
 * Gathers encoded bytes in buffer_ and writes them to file_ under the stream's mutex; once a write
 * comes up short, ok_ turns false and every later block is dropped.
 */
#include "audio/formats/Mp3FileWriter.h"

#include <algorithm>
#include <cstring>

#include "base/FileSystem.h"

Mp3FileWriter::Mp3FileWriter(std::u16string_view path, bool append)
    : path_(path), append_(append), file_(path, append ? 3 : 1) {
  ok_ = file_.is_open() && (!append_ || file_.seek(file_.size()));
}

// The file is closed before it is deleted: an open file cannot be deleted on the device.
Mp3FileWriter::~Mp3FileWriter() {
  os::MutexLock lock(mutex());
  if (!file_.is_open()) return;
  if (ok_) write_buffered();
  const bool empty = file_.size() == 0;
  file_.close();
  if (!append_ && empty) os::delete_file(path_);
}

bool Mp3FileWriter::is_ok() {
  os::MutexLock lock(mutex());
  return ok_;
}

std::uint32_t Mp3FileWriter::total() {
  os::MutexLock lock(mutex());
  return total_;
}

bool Mp3FileWriter::write_buffered() {
  const bool whole = file_.write(buffer_.data(), buffered_) == buffered_;
  buffered_ = 0;
  return whole;
}

void Mp3FileWriter::on_data(const AudioBlock& block) {
  os::MutexLock lock(mutex());
  if (!ok_ || block.empty()) return;
  const std::uint32_t length =
      block.unit_size > 0 ? std::min(block.size(), static_cast<std::uint32_t>(block.unit_size)) : block.size();
  // Counted before any write, so the total includes bytes that a failed write lost.
  total_ += length;
  // With 4000 bytes gathered, a 200-byte block first writes the 4000 and then is gathered; a
  // 5000-byte block is written on its own after that.
  if (buffered_ + length > kBufferBytes && !(ok_ = write_buffered())) return;
  if (length <= kBufferBytes) {
    std::memcpy(buffer_.data() + buffered_, block.bytes(), length);
    buffered_ += length;
  } else {
    ok_ = file_.write(block.bytes(), length) == length;
  }
}
