// Screen memory that is slow to write (the MediaQ chip's frame buffer) behind two frames in
// ordinary memory: the program draws into one while the other holds what the screen shows,
// and presenting writes to the screen only the 32-bit words that differ between them. A
// frame whose size is not a multiple of 64 bytes is left entirely to the inner driver.
#pragma once

#include <cstddef>
#include <memory>

#include "display/MemorySurface.h"
#include "display/VideoDriver.h"

namespace display {

class SlowFB final : public VideoDriver {
 public:
  // Over a new MediaQ.
  SlowFB();
  // Over any driver that hands out plain screen memory.
  explicit SlowFB(std::unique_ptr<VideoDriver> inner);

  void resume() override;
  void suspend() override;
  void repaint() override;
  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  Surface* begin_frame() override;
  void present(unsigned flags) override;
  void set_update_rect(const RECT& rect) override;
  void wait_for_refresh() override;

 private:
  void copy_whole_frame(std::uint8_t* screen);
  void copy_changed_words(std::uint8_t* screen);

  std::unique_ptr<VideoDriver> inner_;
  // Both with the screen's pitch, so that a frame is one block of pitch x height bytes.
  std::unique_ptr<MemorySurface> surfaces_[2];
  int current_ = 0;
  bool changed_words_ = false;
  // Set whenever the screen may no longer show the other surface (first frame, resume,
  // suspend, repaint).
  bool copy_all_ = false;
  std::size_t frame_bytes_ = 0;
  // Bytes of the frame that presenting compares: whole 64-byte blocks from the first row of
  // the update rectangle, within the frame.
  std::size_t range_begin_ = 0;
  std::size_t range_end_ = 0;
};

}  // namespace display
