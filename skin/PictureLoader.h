// Loading one skin picture into a bitmap, stopping at the first step that yields one:
//   1. archive member name.gif, by the platform image decoder;
//   2. archive member name.bmp, by the platform image decoder;
//   3. the same member by the engine's own BMP reader;
//   4. the loose file folder\name.png by the PNG decoder, into a top-down 32-bit DIB;
//   5. the loose files folder\name.bmp, .gif and .jpg, by the platform image decoder.
// A damaged picture in steps 1, 2 or 4 (rather than a missing member or file, or one the
// decoder does not take) ends the whole load with failure.
#pragma once

#include <memory>
#include <string_view>

#include "win32/gdi.h"

namespace skinner {

// bits: the depth the platform decoder delivers (0: the screen's). Null on failure.
HBITMAP load_picture(std::u16string_view name, std::u16string_view folder, std::u16string_view archive, int bits);

// While one lives, picture loads on this thread open each archive once, list its members and
// each folder's files once, and look for them in those lists: a skin loads a hundred pictures
// or more at once, each looking for up to six members and eight loose files, and every
// member look-up would otherwise walk the archive from its first header. The archives and
// folders must not change meanwhile. An inner listing uses the outer one's lists.
class ArchiveListing final {
 public:
  ArchiveListing();
  ~ArchiveListing();
  ArchiveListing(const ArchiveListing&) = delete;
  ArchiveListing& operator=(const ArchiveListing&) = delete;

  struct Lists;

 private:
  std::unique_ptr<Lists> owned_;
};

// The screen's bits per pixel.
int screen_bits();

}  // namespace skinner
