// The display object behind a Display handle: the chosen driver, the back buffer when the
// program cannot draw into the driver's frame, the frame in progress and the update
// rectangle, suspended and resumed with its window's activation.
#pragma once

#include <memory>
#include <optional>

#include "display/DriverSource.h"
#include "display/MemorySurface.h"
#include "display/RotationDriver.h"
#include "display/VideoDriver.h"

namespace display {

class DisplayObject {
 public:
  // `source` (borrowed) gives the driver; none means the process's detection.
  // `tiles` chooses the turning copy's routines; none: those that suit the processor.
  DisplayObject(HWND window, DriverSource* source = nullptr, std::optional<TileSet> tiles = std::nullopt);
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  virtual void resume();
  virtual void suspend();
  virtual void repaint();
  virtual ~DisplayObject();
  // Once: hooks the window, chooses the driver, makes the back buffer where needed.
  virtual bool initialize(const DisplayParameters& parameters);
  virtual std::unique_ptr<VideoDriver> create_driver(const DisplayParameters& parameters);

  bool begin_frame();
  Surface* back_buffer() const;
  bool swap(unsigned flags);
  // Clipped to the frame; an empty rectangle becomes all zeros.
  void set_update_rect(const RECT& rect);

  DisplayParameters parameters() const { return parameters_; }
  const RECT& update_rect() const { return update_rect_; }
  bool active() const { return active_; }
  bool has_back_buffer() const { return back_buffer_ != nullptr; }

 private:
  void copy_update_rect();

  HWND window_;
  DriverSource* source_;
  std::optional<TileSet> tiles_;
  DisplayParameters parameters_;
  std::unique_ptr<VideoDriver> driver_;
  std::unique_ptr<MemorySurface> back_buffer_;
  Surface* frame_ = nullptr;
  RECT update_rect_{0, 0, 0, 0};
  bool whole_rows_ = false;
  bool active_ = true;
  bool hooked_ = false;
  bool all_keys_ = false;
};

}  // namespace display
