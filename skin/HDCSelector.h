// A memory device context holding one bitmap for a scope: made compatible with a given
// context, the bitmap selected into it, and both undone at the end. A null bitmap gives no
// context. A bitmap that cannot be selected (it is selected elsewhere) is a broken
// invariant of the drawing code, so that is fatal.
#pragma once

#include "win32/gdi.h"

namespace skinner {

class HDCSelector final {
 public:
  HDCSelector(HDC like, HBITMAP bitmap);
  ~HDCSelector();
  HDCSelector(const HDCSelector&) = delete;
  HDCSelector& operator=(const HDCSelector&) = delete;

  HDC dc() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace skinner
