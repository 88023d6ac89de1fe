// Writes a WAV file of one encoding, block by block, as the end of a recording pipeline.
// The first block fixes the format (the header record's take_format) and creates the file
// with a header of data size 0; the header is written again with the final sizes when the
// writer goes. Blocks the file cannot take are ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "audio/AudioSink.h"
#include "audio/formats/WaveFormat.h"
#include "base/File.h"

class WavWriter final : public AudioSink {
 public:
  // Appending continues a file the header record accepts, after its last whole unit of
  // data; a missing or empty file is started as a new one. Otherwise nothing is opened
  // until the first block.
  WavWriter(std::u16string_view path, bool append, std::unique_ptr<WaveFormat> format);
  // Rewrites the header with the final data size (and sample count) when a file exists.
  ~WavWriter() override;

  // Writes the block's whole units. A short write cuts the file back to its last whole
  // unit and stops the writer.
  void on_data(const AudioBlock& block) override;

  // Every write so far succeeded (and, appending, the old header was accepted).
  bool is_ok();
  const WaveFormat& format() const { return *format_; }

 private:
  bool start(const AudioBlock& first);

  std::u16string path_;
  std::unique_ptr<WaveFormat> format_;
  std::unique_ptr<os::File> file_;
  bool header_written_ = false;
  bool ok_ = true;
};
