// The frame buffer of a MediaQ graphics chip: plain screen memory, but slow to write. The
// driver only hands out that memory; SlowFB wraps it and writes just the words that changed.
#pragma once

#include "display/VideoDriver.h"

namespace display {

class MediaQ final : public VideoDriver {
 public:
  // Frames larger than this are not the chip's.
  static constexpr std::uint32_t MAX_FRAME_BYTES = 0x40000;

  // Tells the chip's memory from ordinary memory by the time a clear of the whole frame
  // (at the record's address, pitch and height) takes: more than 14 ms is the chip. The
  // frame is cleared to black on the way.
  static bool Detect(const DetectionRecord& record);

  // The frame's memory is reached here: a frame address with nothing behind it raises a
  // processor fault, which driver choice counts as a failure.
  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  Surface* begin_frame() override;
  void present(unsigned flags) override;
  void set_update_rect(const RECT&) override {}
  void wait_for_refresh() override {}
};

}  // namespace display
