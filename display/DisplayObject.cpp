/*
 * Ties a window to a driver. initialize hooks the window and takes a driver from the source or
 * from detection. It wraps that driver in a turning one when the wanted orientation differs, and
 * adds a heap back buffer when the driver keeps nothing between frames or cannot copy as asked.
 * Each frame runs begin_frame, then drawing into back_buffer(), then swap, which copies the update
 * rectangle from the back buffer into the driver's frame before presenting. suspend and resume
 * drop any frame in progress.
 */
#include "display/DisplayObject.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/DeviceInfo.h"
#include "display/RotationDriver.h"
#include "display/SystemFunctions.h"
#include "display/VideoDetect.h"
#include "display/WindowHooks.h"

namespace display {

namespace {

// A wanted orientation the driver does not have is met by turning its picture.
std::unique_ptr<VideoDriver> wrap_for_orientation(HWND window, const DisplayParameters& parameters,
                                                  std::unique_ptr<VideoDriver> inner, TileSet tiles) {
  // The record is copied before the inner driver is moved into the wrapper; on success the wrapper
  // owns the inner driver.
  const DetectionRecord record = inner->record();
  auto wrapper = std::unique_ptr<RotationDriver>(new (std::nothrow) RotationDriver(std::move(inner), tiles));
  if (!wrapper || !wrapper->initialize(window, parameters, record)) return nullptr;
  return wrapper;
}

}  // namespace

DisplayObject::DisplayObject(HWND window, DriverSource* source, std::optional<TileSet> tiles)
    : window_(window), source_(source), tiles_(tiles) {}

DisplayObject::~DisplayObject() {
  // A display that never got as far as switching all-keys mode on leaves it alone.
  if (all_keys_) system_functions().AllKeys(FALSE);
  // Only our own entry is undone: after WM_DESTROY the handle may name another window.
  if (hooked_) unhook_window(this);
  back_buffer_.reset();
  driver_.reset();
}

std::unique_ptr<VideoDriver> DisplayObject::create_driver(const DisplayParameters& parameters) {
  if (source_) return source_->initialize_driver(window_, parameters);
  // Detection is told the window before it is asked for a driver.
  VideoDetect::record_window(window_);
  return VideoDetect::get().initialize_driver(window_, parameters);
}

bool DisplayObject::initialize(const DisplayParameters& parameters) {
  // hooked_ is set as soon as the hook succeeds, so the destructor unhooks even when a later step
  // fails.
  if (!IsWindow(window_) || !hook_window(window_, this)) return false;
  hooked_ = true;
  driver_ = create_driver(parameters);
  if (!driver_) return false;
  if (parameters.orientation < ORIENTATION_ANY && parameters.orientation != driver_->orientation()) {
    // By default the XScale processor gets the staged tile set and every other processor gets
    // gather.
    TileSet tiles = tiles_.value_or(processor_type() == PROCESSOR_XSCALE ? TileSet::staged : TileSet::gather);
    driver_ = wrap_for_orientation(window_, parameters, std::move(driver_), tiles);
    if (!driver_) return false;
  }

  parameters_.width = driver_->width();
  parameters_.height = driver_->height();
  parameters_.orientation = driver_->orientation();
  int capability = driver_->swap_capability();
  // A back buffer is made when the driver keeps nothing between frames, or when copy was asked for
  // and the driver cannot copy. Either way the program then sees copy semantics.
  if (capability == SWAP_NONE || (parameters.swap_effect == SWAP_COPY && capability != SWAP_COPY)) {
    back_buffer_ = MemorySurface::create(parameters_.width, parameters_.height);
    if (!back_buffer_) return false;
    parameters_.swap_effect = SWAP_COPY;
  } else {
    parameters_.swap_effect = capability;
  }

  frame_ = nullptr;
  // set_update_rect reads driver_ and parameters_, so it must come after both are filled.
  set_update_rect(RECT{0, 0, parameters_.width, parameters_.height});
  system_functions().AllKeys(TRUE);
  all_keys_ = true;
  system_functions().SHFullScreen(window_, FULL_SCREEN_HIDE);
  return true;
}

void DisplayObject::resume() {
  system_functions().SHFullScreen(window_, FULL_SCREEN_HIDE);
  active_ = true;
  // A frame begun before the suspension is not kept; the program must begin a new one.
  frame_ = nullptr;
  if (driver_) driver_->resume();
}

void DisplayObject::suspend() {
  system_functions().SHFullScreen(window_, FULL_SCREEN_SHOW);
  if (driver_) driver_->suspend();
  active_ = false;
  frame_ = nullptr;
}

void DisplayObject::repaint() {
  if (driver_) driver_->repaint();
}

void DisplayObject::set_update_rect(const RECT& rect) {
  const int width = parameters_.width, height = parameters_.height;
  // Example: in a 240x320 frame, {-5, 3, 251, 7} clips to {0, 3, 240, 7} and then widens to {0, 2,
  // 240, 8}.
  RECT clipped{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width),
               std::min<LONG>(rect.bottom, height)};
  if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) clipped = RECT{0, 0, 0, 0};
  driver_->set_update_rect(clipped);
  // Even bounds keep the copies word-aligned; the frame's own edge bounds them, so an odd-sized
  // frame is never copied past its last column or row.
  update_rect_.left = clipped.left & ~1;
  update_rect_.top = clipped.top & ~1;
  update_rect_.right = std::min<LONG>((clipped.right + 1) & ~1, width);
  update_rect_.bottom = std::min<LONG>((clipped.bottom + 1) & ~1, height);
  // Holds when the update rectangle spans exactly one driver row, so copy_update_rect may move all
  // its rows as one block.
  whole_rows_ = driver_->pitch() == (update_rect_.right - update_rect_.left) * 2;
}

bool DisplayObject::begin_frame() {
  if (!active_) return false;
  if (frame_) return true;
  frame_ = driver_->begin_frame();
  return frame_ != nullptr;
}

Surface* DisplayObject::back_buffer() const {
  if (!frame_) return nullptr;
  return back_buffer_ ? back_buffer_.get() : frame_;
}

void DisplayObject::copy_update_rect() {
  const RECT& rect = update_rect_;
  // The all-zero rectangle left by an empty update copies nothing.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  // One block only when both surfaces lay rows out alike; otherwise the picture would skew.
  if (whole_rows_ && frame_->pitch == back_buffer_->pitch) {
    std::memcpy(frame_->row(rect.top), back_buffer_->row(rect.top),
                static_cast<std::size_t>(rect.bottom - rect.top) * back_buffer_->pitch);
    return;
  }
  // Two bytes a pixel. row() gives 16-bit pixels, so the column offset counts pixels rather than
  // bytes.
  const std::size_t bytes = static_cast<std::size_t>(rect.right - rect.left) * 2;
  for (LONG y = rect.top; y < rect.bottom; ++y)
    std::memcpy(frame_->row(y) + rect.left, back_buffer_->row(y) + rect.left, bytes);
}

bool DisplayObject::swap(unsigned flags) {
  if (!frame_ || !active_) return false;
  if (back_buffer_) {
    // The wait comes before the copy, so copying starts right after the refresh. Without a back
    // buffer the program drew straight into the frame and nothing is copied.
    if (flags & PRESENT_WAIT_FOR_REFRESH) driver_->wait_for_refresh();
    copy_update_rect();
  }
  driver_->present(flags);
  // The frame is dropped after each present, and the next begin_frame asks the driver again.
  frame_ = nullptr;
  return true;
}

}  // namespace display
