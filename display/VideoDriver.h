// One way of getting a 16-bit frame onto the panel. The display object talks to exactly one
// driver through this interface; the base supplies the harmless default of every optional
// operation.
#pragma once

#include <memory>

#include "display/DetectionRecord.h"
#include "display/Surface.h"
#include "win32/win32.h"

namespace display {

// What the program asks for and, on return, what it gets.
struct DisplayParameters {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t orientation = ORIENTATION_ANY;
  std::int32_t swap_effect = SWAP_DISCARD;
};

// Flags of present() and Display::swap().
constexpr unsigned PRESENT_WAIT_FOR_REFRESH = 0x1;
constexpr unsigned PRESENT_WHOLE_FRAME = 0x2;

// Driver type codes, as detection lists them; there is no code 2.
enum DriverType : int {
  DRIVER_GDI = 1,
  DRIVER_DIRECT = 3,
  DRIVER_GAPI = 4,
  DRIVER_STRONGARM = 5,
  DRIVER_XSCALE = 6,
  DRIVER_IMAGEON = 7,
  DRIVER_SLOW_FRAME_BUFFER = 8,
  DRIVER_VGA = 9,
};

class VideoDriver {
 public:
  VideoDriver() = default;
  VideoDriver(const VideoDriver&) = delete;
  VideoDriver& operator=(const VideoDriver&) = delete;
  virtual ~VideoDriver() = default;

  virtual void resume() {}
  virtual void suspend() {}
  virtual void repaint() {}

  // Copies the record, then may change the copy. False when the driver cannot work here.
  virtual bool initialize(HWND window, const DisplayParameters& parameters, const DetectionRecord& record) = 0;
  // The surface of the frame to draw; none when no frame can be begun now.
  virtual Surface* begin_frame() = 0;
  virtual void present(unsigned flags) = 0;
  // Right and bottom exclusive; the rectangle lies within the frame.
  virtual void set_update_rect(const RECT& rect) = 0;
  virtual void wait_for_refresh() = 0;

  int width() const { return record_.width; }
  int height() const { return record_.height; }
  int pitch() const { return record_.pitch; }
  int orientation() const { return record_.orientation; }
  int swap_capability() const { return record_.swap_capability; }
  const DetectionRecord& record() const { return record_; }

 protected:
  // Points the screen surface at the record's frame, placed at the device address. False when
  // the address is 0 or the record's rows cannot hold its width (the program would write past
  // the frame); the processor fault when no memory lies there.
  bool map_screen(std::uint32_t address);

  DetectionRecord record_;
  // The screen memory, which the driver does not own.
  Surface screen_;
};

// An uninitialised driver of the type; none for a code without a driver.
std::unique_ptr<VideoDriver> CreateDriver(int type);

}  // namespace display
