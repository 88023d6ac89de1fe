// What the WAV readers share: the file, opened for reading, and its parsed header. The
// encoding's header record decides which files are accepted.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "audio/SoundReader.h"
#include "audio/formats/WaveFormat.h"
#include "base/File.h"

class WavReader : public SoundReader {
 public:
  bool is_open() const override { return open_; }
  std::int32_t get_channels() const override { return open_ ? format_->channels : 0; }
  std::int32_t get_rate() const override { return open_ ? format_->rate : 0; }
  // Average bytes per second of the header, in bits.
  std::int32_t get_bitrate() const override;
  const WaveFormat* get_format() const override { return format_.get(); }

 protected:
  WavReader(std::u16string_view path, std::unique_ptr<WaveFormat> format);

  os::File& file() { return file_; }
  const WaveFormat& format() const { return *format_; }
  // Bytes of data the file really holds (see WaveFormat::data_bytes).
  std::uint32_t data_bytes() const { return data_bytes_; }

 private:
  std::unique_ptr<WaveFormat> format_;
  os::File file_;
  bool open_ = false;
  std::uint32_t data_bytes_ = 0;
};
