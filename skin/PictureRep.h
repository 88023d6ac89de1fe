// One loaded skin picture, shared by every picture handle with the same key: the picture
// bitmap and, when the skin has one, a second bitmap that is either its mask ("name_1":
// black where transparent, white where opaque) or its alpha picture ("name_8", grey, drawn
// blended). At a scale other than 1 a prepared "name_x<scale>" picture (with its own "_1"
// or "_8") is used as it is; otherwise the pictures are stretched by the scale. The
// pictures do not change once loaded, so what is rendered from them can be kept.
// A skin holds many more pictures than its first form shows: a picture its loader left
// pending (one the decoder is certain to decode) is decoded when its bitmaps, or whether it
// has a mask or an alpha picture, are first asked for; whether it loads and its size are known
// without decoding.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Point.h"
#include "skin/NinePart.h"
#include "skin/PictureLoader.h"
#include "win32/gdi.h"

namespace skinner {

class Picture;
class Surface32;
class BlendPlanes;

struct PictureKey {
  std::u16string archive;
  std::u16string name;
  int scale = 1;

  // Scale first, then archive path, then entry name.
  friend auto operator<=>(const PictureKey& a, const PictureKey& b) {
    if (const auto order = a.scale <=> b.scale; order != 0) return order;
    if (const auto order = a.archive <=> b.archive; order != 0) return order;
    return a.name <=> b.name;
  }
  friend bool operator==(const PictureKey&, const PictureKey&) = default;
};

class PictureRep final {
 public:
  explicit PictureRep(PictureKey key);
  ~PictureRep();
  PictureRep(const PictureRep&) = delete;
  PictureRep& operator=(const PictureRep&) = delete;

  bool loaded() const { return picture_ != nullptr || pending_picture_.has_value(); }
  HBITMAP picture() const {
    decode_pending();
    return picture_;
  }
  // The mask or the alpha picture; null when there is neither.
  HBITMAP second() const {
    decode_pending();
    return second_;
  }
  bool has_mask() const { return has_second() && !alpha_; }
  bool has_alpha() const { return has_second() && alpha_; }
  // Whether a picture is still to be decoded.
  bool pending() const { return pending_picture_.has_value() || pending_second_.has_value(); }
  int width() const { return width_; }
  int height() const { return height_; }
  const PictureKey& key() const { return key_; }

  // The picture of the handle (this rep with its geometry) rendered into a 32-bit surface of
  // the size (Surface32::from_picture), with its blend planes, made at the first call and kept
  // for the few geometries and sizes used last: an alpha picture is blended at every paint.
  struct Rendering {
    PictureGeometry geometry;
    liba::Point size;
    std::unique_ptr<Surface32> surface;
    std::unique_ptr<BlendPlanes> planes;
  };
  const Rendering& rendering(const Picture& picture, const liba::Point& size);

  // How many reps exist in the process: the caches' sharing and freeing made visible.
  static int live_count();

 private:
  // The main picture and its companions under one name; false when the main one is missing.
  bool load_set(const std::u16string& name);
  void scale_all();
  // Decodes what was left pending. A member that no longer decodes (its archive changed) leaves
  // its bitmap null, as a picture that did not load.
  void decode_pending() const;
  bool has_second() const {
    decode_pending();
    return second_ != nullptr;
  }

  PictureKey key_;
  mutable HBITMAP picture_ = nullptr;
  mutable HBITMAP second_ = nullptr;
  mutable std::optional<PendingPicture> pending_picture_;
  mutable std::optional<PendingPicture> pending_second_;
  bool alpha_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<Rendering> renderings_;  // the one used last first
};

}  // namespace skinner
