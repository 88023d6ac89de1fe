// Finds the MPEG audio frames of a file by their headers and hands them out one frame
// per block, for the Mp3Decoder. Its unit is the byte of the file. An encoder's
// information frame (Xing, Info, VBRI) at the start is a header, not sound: it is passed
// over as if it were part of a tag.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "audio/SoundReader.h"
#include "audio/formats/Mp3FrameHeader.h"
#include "base/ByteBuffer.h"
#include "base/File.h"

class Mp3Reader final : public SoundReader {
 public:
  // Bytes a frame block holds at least: the frame and what follows it, since the decoder
  // reads the start of the next frame too.
  static constexpr std::uint32_t kFrameBlockBytes = 2000;

  // Open when two consecutive frames with agreeing headers are found; an empty file is
  // refused.
  explicit Mp3Reader(std::u16string_view path);

  bool is_open() const override { return open_; }
  bool at_end() override;
  std::int32_t get_channels() const override { return first_.channels; }
  std::int32_t get_bits() const override { return 16; }
  std::int32_t get_rate() const override { return first_.rate; }
  std::int32_t get_bitrate() const override { return first_.bitrate * 1000; }
  // Bytes at the first frame's bit rate.
  std::int64_t seconds_to_units(double seconds) const override;
  double units_to_seconds(std::int64_t units) const override;
  std::int64_t get_length() override { return file_size_; }
  std::int64_t get_position() override;
  // Read and push frames until the position has moved on by that much.
  bool skip_seconds(double seconds) override;
  bool skip(std::int64_t units) override;

  // The next frame that agrees with the first one: a block of at least kFrameBlockBytes
  // starting at the frame (zeros past the end of the file), the frame length as its unit
  // size, the stream's channels and rate, bits 0. The count asked for plays no part. The
  // block shares the reader's buffer; the reader copies that buffer before it changes
  // it while a block is still held.
  AudioBlock get_data(std::uint32_t frames) override;

  const Mp3FrameHeader& first_header() const { return first_; }

 protected:
  void move_to(std::int64_t units) override;

 private:
  static constexpr std::int32_t kBufferBytes = 10000;

  std::int64_t offset() const { return buffer_start_ + position_; }
  bool exhausted() const { return end_of_file_ || buffer_start_ + fill_ >= file_size_; }
  // Moves the unread bytes to the front and reads behind them, when fewer than a frame
  // block's worth remain or when forced.
  void refill(bool force);
  // At the end of the file: zeros from the end of the data to `size` bytes after the read
  // position, so that the last frames' blocks are whole.
  void pad_end(std::int32_t size);
  // The first valid header from the read position on, which becomes the read position.
  // Without one, the read position stops before the last three bytes, which may start a
  // header that the next refill completes.
  std::optional<Mp3FrameHeader> sync();
  // Empties the buffer and reads on from offset.
  void restart_at(std::int64_t offset);

  os::File file_;
  std::int64_t file_size_ = 0;
  liba::ByteBuffer buffer_{kBufferBytes};
  std::int32_t fill_ = 0;
  std::int32_t position_ = 0;
  // The file offset of buffer_[0].
  std::int64_t buffer_start_ = 0;
  bool end_of_file_ = false;
  Mp3FrameHeader first_;
  std::int64_t first_frame_offset_ = 0;
  bool open_ = false;
};
