// The program's handle on its display: it owns the display object, which owns the driver.
// Within a frame the order is begin_frame, drawing into back_buffer(), swap.
#pragma once

#include <memory>
#include <optional>

#include "display/DisplayObject.h"
#include "display/RotationDriver.h"

namespace display {

class Display final {
 public:
  struct Options {
    // Where the driver comes from (borrowed; it must outlive the display); none means the
    // process's detection.
    DriverSource* source = nullptr;
    // The tile routines of a turned picture; by default those that suit the processor.
    std::optional<TileSet> tiles;
  };

  // None when the window does not exist or cannot be hooked, no driver initialises, the
  // orientation cannot be given or memory runs out; nothing made is left behind. On success
  // `parameters` holds the parameters in force. A requested swap effect of 0 counts as 1.
  static std::unique_ptr<Display> Create(HWND window, DisplayParameters& parameters, const Options& options);
  static std::unique_ptr<Display> Create(HWND window, DisplayParameters& parameters) {
    return Create(window, parameters, Options{});
  }

  // Fails while the window is inactive; a frame already begun is kept.
  bool begin_frame() { return object_->begin_frame(); }
  // The back buffer, or the driver's frame when the program draws there; none outside a frame.
  Surface* get_back_buffer() const { return object_->back_buffer(); }
  DisplayParameters get_params() const { return object_->parameters(); }
  // Shows the frame in progress; false when there is none or the window is inactive.
  // Flags: PRESENT_WAIT_FOR_REFRESH, PRESENT_WHOLE_FRAME.
  bool swap(unsigned flags) { return object_->swap(flags); }
  // The part of the frame that later swaps show; the whole frame at first.
  void set_update_rect(const RECT& rect) { object_->set_update_rect(rect); }

  const DisplayObject& object() const { return *object_; }

 private:
  explicit Display(std::unique_ptr<DisplayObject> object) : object_(std::move(object)) {}

  std::unique_ptr<DisplayObject> object_;
};

}  // namespace display
