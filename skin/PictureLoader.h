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
#include <optional>
#include <string_view>

#include "base/ZipFile.h"
#include "win32/gdi.h"

namespace skinner {

// A picture left to decode when it is first needed: a member of an archive that the platform's
// decoder is certain to decode, at a depth, into a bitmap of this size. The archive stays open
// while the picture waits.
struct PendingPicture {
  std::shared_ptr<liba::ZipFile> archive;
  liba::ZipFile::Member member;
  int bits = 0;
  int width = 0;
  int height = 0;
};

// The picture found by the steps above: its bitmap, or, while an ArchiveListing lives, the
// member that would be decoded, left pending when the decoder is certain to decode it. Neither
// when the load fails. bits: the depth the platform decoder delivers (0: the screen's).
struct FoundPicture {
  HBITMAP bitmap = nullptr;
  std::optional<PendingPicture> pending;
  bool found() const { return bitmap != nullptr || pending.has_value(); }
};
FoundPicture find_picture(std::u16string_view name, std::u16string_view folder, std::u16string_view archive, int bits);
// The pending picture decoded; null when its member no longer decodes (the archive changed).
HBITMAP decode_pending(const PendingPicture& picture);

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
