#include "audio/formats/WavWriter.h"

WavWriter::WavWriter(std::u16string_view path, bool append, std::unique_ptr<WaveFormat> format)
    : path_(path), format_(std::move(format)) {
  if (!append) return;
  file_ = std::make_unique<os::File>(path, 3);
  if (!file_->is_open()) {
    file_.reset();
    ok_ = false;
    return;
  }
  // A file that was only just created has no header yet: it starts as a new one.
  if (file_->size() == 0) return;
  if (!format_->read(*file_) || format_->unit_bytes() == 0) {
    ok_ = false;
    return;
  }
  // A size left at 0 by a writer that never finished means the data runs to the end.
  const std::uint32_t unit = format_->unit_bytes();
  format_->data_size = format_->data_bytes(file_->size()) / unit * unit;
  header_written_ = true;
  ok_ = file_->truncate(format_->data_start + format_->data_size) &&
        file_->seek(format_->data_start + format_->data_size);
}

WavWriter::~WavWriter() {
  os::MutexLock lock(mutex());
  if (!file_ || !header_written_) return;
  format_->riff_size = format_->data_start + format_->data_size - 8;
  if (file_->seek(0)) format_->write(*file_);
  file_->close();
}

bool WavWriter::is_ok() {
  os::MutexLock lock(mutex());
  return ok_;
}

bool WavWriter::start(const AudioBlock& first) {
  format_->take_format(first);
  if (format_->unit_bytes() == 0) return false;
  if (!file_) file_ = std::make_unique<os::File>(path_, 1);
  if (!file_->is_open()) return false;
  format_->data_size = 0;
  format_->riff_size = 0;
  header_written_ = file_->seek(0) && format_->write(*file_);
  return header_written_;
}

void WavWriter::on_data(const AudioBlock& block) {
  os::MutexLock lock(mutex());
  // An empty block marks the end of data, not a format.
  if (!ok_ || block.empty()) return;
  if (!header_written_ && !(ok_ = start(block))) return;
  if (!format_->accepts(block)) return;
  const std::uint32_t unit = format_->unit_bytes();
  const std::uint32_t bytes = block.size() / unit * unit;
  const std::uint32_t written = file_->write(block.bytes(), bytes);
  format_->add_units(written / unit);
  if (written != bytes) {
    const std::uint32_t end = format_->data_start + format_->data_size;
    file_->truncate(end);
    ok_ = false;
  }
}
