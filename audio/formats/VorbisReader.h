// Reads an Ogg Vorbis file and gives its 16-bit PCM directly, decoded by the codec
// library over the reader's file. Its unit is the sample frame.
//
// A chained file (streams one after the other) plays its streams for as long as they
// keep the first one's channels and rate: the sound ends where the format changes, since
// the pipeline's blocks of one file carry one format and the rest would play at the
// wrong speed.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "audio/SoundReader.h"
#include "base/File.h"

class VorbisReader final : public SoundReader {
 public:
  explicit VorbisReader(std::u16string_view path);
  ~VorbisReader() override;

  bool is_open() const override { return open_; }
  // At the last sample, or after the library reported the end or damage.
  bool at_end() override;
  std::int32_t get_channels() const override { return channels_; }
  std::int32_t get_bits() const override { return 16; }
  std::int32_t get_rate() const override { return rate_; }
  std::int32_t get_bitrate() const override { return bitrate_; }
  std::int64_t get_length() override;
  std::int64_t get_position() override;

  // At most min(frames, 8192) frames: what one read of the library gives, often a packet
  // or less. A damaged stream ends there, and so does a chain at a change of format.
  AudioBlock get_data(std::uint32_t frames) override;

 protected:
  void move_to(std::int64_t units) override;

 private:
  struct State;

  os::File file_;
  std::unique_ptr<State> state_;
  std::int32_t channels_ = 0;
  std::int32_t rate_ = 0;
  std::int32_t bitrate_ = 0;
  // The last stream of the chain that is played, and the frames up to its end.
  int last_link_ = 0;
  std::int64_t length_ = 0;
  bool open_ = false;
  bool ended_ = false;
};
