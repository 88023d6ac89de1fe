// A converter that gathers input into whole encoder frames: each full frame is converted
// and the encoded block pushed on, partial input stays for the next block. The frame's
// size and format come from prepare, given the first block; input of another format is
// dropped.
#pragma once

#include <cstdint>

#include "audio/AudioStream.h"

class AudioEncoder : public AudioStream {
 public:
  void on_data(const AudioBlock& block) override;
  // Pulls until one encoder frame is full and answers it encoded; pulled input beyond the
  // frame waits for the next call. A frame that upstream leaves partly filled at its end
  // stays buffered, and the answer is the empty block.
  AudioBlock get_data(std::uint32_t frames) override;
  // Drops the partly filled frame and passes the rewind on downstream.
  void on_rewind() override;

  // An empty buffer of one encoder frame in the block's format, or the empty block when
  // the format is refused.
  virtual AudioBlock prepare(const AudioBlock& block) = 0;

  // Bytes waiting for the frame to fill.
  std::uint32_t buffered() const { return fill_; }

 private:
  // Takes bytes of the block from offset on into the frame; answers the bytes taken.
  std::uint32_t take(const AudioBlock& block, std::uint32_t offset);

  AudioBlock input_;
  // Pulled input that did not fit the frame.
  AudioBlock pending_;
  bool prepared_ = false;
  std::uint32_t fill_ = 0;
};
