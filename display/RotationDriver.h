// Turns the picture of another driver by quarter turns: the program draws into a frame of its
// own at the turned size, and presenting copies the update rectangle into the inner driver's
// frame, turned, in 16 x 16 tiles.
#pragma once

#include <memory>

#include "display/MemorySurface.h"
#include "display/VideoDriver.h"

namespace display {

// Two ways of moving a tile with the same result: `gather` reads the source as each band of
// eight destination rows needs it, eight pixels of a source row at a time; `staged` reads the
// whole source tile row by row first and then turns it, which suits processors whose cache
// allocates only on reads (XScale). Both turn the pixels in vector registers and write every
// destination row whole.
enum class TileSet { gather, staged };

class RotationDriver final : public VideoDriver {
 public:
  static constexpr int TILE = 16;

  explicit RotationDriver(std::unique_ptr<VideoDriver> inner, TileSet tiles = TileSet::gather);
  ~RotationDriver() override;

  void resume() override { inner_->resume(); }
  void suspend() override { inner_->suspend(); }
  void repaint() override { inner_->repaint(); }

  // `record` is the inner driver's; the inner driver is already initialised.
  bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) override;
  Surface* begin_frame() override;
  void present(unsigned flags) override;
  void set_update_rect(const RECT& rect) override;
  void wait_for_refresh() override { inner_->wait_for_refresh(); }

  // Quarter turns from this driver's frame to the inner one's, 0..3.
  int turn() const { return turn_; }
  // What present copies, in the inner frame's coordinates: the turned update rectangle on
  // tile bounds, cut at the frame's edges.
  const RECT& copy_rect() const { return copy_rect_; }

 private:
  // Tile columns outermost, or tile rows outermost.
  void copy_turned(bool columns_first);
  void copy_pixels(int left, int top, int right, int bottom);

  std::unique_ptr<VideoDriver> inner_;
  TileSet tiles_;
  std::unique_ptr<MemorySurface> own_;
  Surface* inner_frame_ = nullptr;
  int turn_ = 0;
  int inner_width_ = 0;
  int inner_height_ = 0;
  RECT copy_rect_{0, 0, 0, 0};
};

}  // namespace display
