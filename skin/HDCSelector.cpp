/*
 * Makes the memory context and selects the bitmap, treating a failed creation or selection as
 * fatal; the destructor restores the previous object and deletes the context.
 */
#include "skin/HDCSelector.h"

#include "base/Log.h"

namespace skinner {

HDCSelector::HDCSelector(HDC like, HBITMAP bitmap) {
  if (!bitmap) return;
  dc_ = CreateCompatibleDC(like);
  previous_ = dc_ ? SelectObject(dc_, bitmap) : nullptr;
  if (!previous_) os::fatal_error(u"HDCSelector::HDCSelector", u"Failed to select bitmap into context");
}

HDCSelector::~HDCSelector() {
  if (!dc_) return;
  SelectObject(dc_, previous_);
  DeleteDC(dc_);
}

}  // namespace skinner
