// Reads a Musepack file and gives its 16-bit PCM directly, decoded by the codec library
// over the reader's file. Its unit is the sample frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "audio/SoundReader.h"
#include "base/File.h"

class MpcReader final : public SoundReader {
 public:
  // Open when the library accepts the stream and it has one or two channels and a rate.
  explicit MpcReader(std::u16string_view path);
  ~MpcReader() override;

  bool is_open() const override { return open_; }
  bool at_end() override;
  std::int32_t get_channels() const override { return channels_; }
  std::int32_t get_bits() const override { return 16; }
  std::int32_t get_rate() const override { return rate_; }
  std::int32_t get_bitrate() const override { return bitrate_; }
  std::int64_t get_length() override { return length_; }
  // Frames handed out since the start or the last seek.
  std::int64_t get_position() override;

  // At most `frames` frames of the decoded codec frame held, decoding the next one when
  // nothing is held; the empty block at the end and on a decoding error.
  AudioBlock get_data(std::uint32_t frames) override;

  // Samples of the library, full scale ±1.0, to 16-bit PCM, rounded and clamped.
  static void convert_samples(const float* samples, std::uint32_t count, std::int16_t* out);

 protected:
  // Also drops the decoded data held from before.
  void move_to(std::int64_t units) override;

 private:
  struct State;

  // Decodes the next codec frame into held_; false at the end or on an error.
  bool decode_frame();

  os::File file_;
  std::unique_ptr<State> state_;
  std::int32_t channels_ = 0;
  std::int32_t rate_ = 0;
  std::int32_t bitrate_ = 0;
  std::int64_t length_ = 0;
  std::int64_t position_ = 0;
  AudioBlock held_;
  bool open_ = false;
  bool ended_ = false;
};
