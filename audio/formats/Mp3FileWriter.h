// Writes the blocks of an MP3 encoder into a file as they come, with no header or tag of
// its own, gathering small blocks into larger writes. Not appending, the file is made
// (empty) at once and removed again when the recording gave it nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "audio/AudioSink.h"
#include "base/File.h"

class Mp3FileWriter final : public AudioSink {
 public:
  // Bytes gathered before they are written; a longer block is written on its own.
  static constexpr std::uint32_t kBufferBytes = 4096;

  // Replaces an old file, or, appending, writes on at the end of the file (made when
  // missing).
  Mp3FileWriter(std::u16string_view path, bool append);
  // Writes what is gathered and closes the file; then, not appending, deletes it when it
  // is empty.
  ~Mp3FileWriter() override;

  // Writes the block's bytes: a block that carries a unit size (an encoder's output, an
  // MP3 reader's frame block) holds that many bytes of data, no more. A short write ends
  // the writing for good.
  void on_data(const AudioBlock& block) override;

  // Opened, and every write so far was whole.
  bool is_ok();
  // Bytes received.
  std::uint32_t total();

 private:
  // Writes the gathered bytes; false on a short write.
  bool write_buffered();

  const std::u16string path_;
  const bool append_;
  os::File file_;
  bool ok_ = false;
  std::uint32_t total_ = 0;
  std::array<std::uint8_t, kBufferBytes> buffer_{};
  std::uint32_t buffered_ = 0;
};
