/*
 * Opens the file and parses its header with the given encoding record; the reader is open only
 * when both succeed.
 */
#include "audio/formats/WavReader.h"

#include <algorithm>

WavReader::WavReader(std::u16string_view path, std::unique_ptr<WaveFormat> format)
    : format_(std::move(format)), file_(path, 0) {
  open_ = file_.is_open() && format_->read(file_);
  if (open_) data_bytes_ = format_->data_bytes(file_.size());
}

std::int32_t WavReader::get_bitrate() const {
  if (!open_) return 0;
  // The product is taken in 64 bits, so a huge header value caps at INT32_MAX.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{format_->average_bytes_per_second} * 8, INT32_MAX));
}
