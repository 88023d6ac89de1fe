/*
 * Loads one keyed picture with its companion bitmap and keeps its alpha renderings. Construction
 * first tries a set prepared for the scale, named with "_x" and the scale appended. Failing that,
 * it loads the plain name and stretches both bitmaps by the scale. The companion is name_1, used
 * as a mask, or else name_8, used as an alpha picture read at 24 bits. Found members may be left
 * pending and decoded on first need, so the size is taken from the pending size when there is one;
 * renderings are kept most recent first, up to four.
 */
#include "skin/PictureRep.h"

#include <algorithm>
#include <cstdint>

#include "base/Log.h"
#include "base/Path.h"
#include "skin/BmpReader.h"
#include "skin/HDCSelector.h"
#include "skin/Picture.h"
#include "skin/PictureLoader.h"
#include "skin/Surface32.h"

namespace skinner {
namespace {

int live_reps = 0;

// Enough for the looks of one picture at the sizes of a form's controls, few enough that
// a picture drawn at ever new sizes does not gather surfaces.
constexpr std::size_t kKeptRenderings = 4;

// A copy of the bitmap stretched by the factor, in the bitmap's own format.
HBITMAP scaled(HBITMAP source, int scale, const std::u16string& name) {
  BITMAP info{};
  if (!GetObjectW(source, sizeof(info), &info)) return nullptr;
  const std::int64_t wide = std::int64_t{info.bmWidth} * scale;
  const std::int64_t high = std::int64_t{info.bmHeight} * scale;
  // The product is computed in 64 bits so the limit check cannot overflow. For example, 300 wide
  // at scale 2 gives 600, allowed up to twice kMaxPictureSide.
  if (scale < 1 || wide > 2 * kMaxPictureSide || high > 2 * kMaxPictureSide) return nullptr;
  const int width = static_cast<int>(wide);
  const int height = static_cast<int>(high);
  HBITMAP target = nullptr;
  {
    HDCSelector from(nullptr, source);
    // A bitmap compatible with the DC holding the source keeps the source's format.
    target = CreateCompatibleBitmap(from.dc(), width, height);
    if (!target) return nullptr;
    HDCSelector to(nullptr, target);
    StretchBlt(to.dc(), 0, 0, width, height, from.dc(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  }
  BITMAP result{};
  GetObjectW(target, sizeof(result), &result);
  os::Log::get() << "PictureRep::PictureRep " << name << " scaled to " << result.bmWidth << "x" << result.bmHeight
                 << " bits=" << result.bmBitsPixel << "\n";
  return target;
}

}  // namespace

PictureRep::PictureRep(PictureKey key) : key_(std::move(key)) {
  ++live_reps;
  bool prepared = false;
  // Scale 1 needs no prepared set and no stretching.
  if (key_.scale != 1) {
    std::u16string name = key_.name + u"_x";
    liba::append(name, key_.scale);
    prepared = load_set(name);
  }
  if (!prepared) {
    // A failed load leaves no bitmaps and a size of 0x0.
    if (!load_set(key_.name)) return;
    // Stretching happens only when no prepared set was found, since a prepared set is already at
    // the scale.
    if (key_.scale != 1) scale_all();
  }
  if (pending_picture_) {
    width_ = pending_picture_->width;
    height_ = pending_picture_->height;
    return;
  }
  BITMAP info{};
  // If GetObjectW fails, the size stays 0x0.
  if (picture_ && GetObjectW(picture_, sizeof(info), &info)) {
    width_ = info.bmWidth;
    height_ = info.bmHeight;
  }
}

PictureRep::~PictureRep() {
  --live_reps;
  if (picture_) DeleteObject(picture_);
  if (second_) DeleteObject(second_);
}

int PictureRep::live_count() { return live_reps; }

const PictureRep::Rendering& PictureRep::rendering(const Picture& picture, const liba::Point& size) {
  const PictureGeometry& geometry = picture.geometry();
  auto found = std::find_if(renderings_.begin(), renderings_.end(),
                            [&](const Rendering& kept) { return kept.geometry == geometry && kept.size == size; });
  if (found == renderings_.end()) {
    // The back entry is the least recently used, because every hit is moved to the front.
    if (renderings_.size() == kKeptRenderings) renderings_.pop_back();
    auto surface = std::make_unique<Surface32>(Surface32::from_picture(picture, size, false));
    auto planes = std::make_unique<BlendPlanes>(*surface);
    renderings_.insert(renderings_.begin(), {geometry, size, std::move(surface), std::move(planes)});
  } else {
    // rotate moves the hit to the front and keeps the others in their order.
    std::rotate(renderings_.begin(), found, found + 1);
  }
  // The reference holds only until a later call inserts into or evicts from renderings_.
  return renderings_.front();
}

bool PictureRep::load_set(const std::u16string& name) {
  const std::u16string folder = os::path_directory(key_.archive);
  FoundPicture main = find_picture(name, folder, key_.archive, 0);
  if (!main.found()) return false;
  picture_ = main.bitmap;
  pending_picture_ = std::move(main.pending);
  // The mask is looked for at the screen's depth.
  FoundPicture second = find_picture(name + u"_1", folder, key_.archive, 0);
  if (!second.found()) {
    // Alpha is read at 24 bits whatever the screen, so that no level is lost.
    second = find_picture(name + u"_8", folder, key_.archive, 24);
    // alpha_ is set only when name_8 is found, so a found name_1 is always treated as a mask.
    alpha_ = second.found();
  }
  second_ = second.bitmap;
  pending_second_ = std::move(second.pending);
  return true;
}

void PictureRep::decode_pending() const {
  if (pending_picture_) {
    picture_ = skinner::decode_pending(*pending_picture_);
    // Reset after one attempt, so a member that no longer decodes is tried once and then stays
    // null.
    pending_picture_.reset();
  }
  if (pending_second_) {
    second_ = skinner::decode_pending(*pending_second_);
    pending_second_.reset();
  }
}

void PictureRep::scale_all() {
  // Stretching needs the bitmaps themselves.
  decode_pending();
  for (HBITMAP* bitmap : {&picture_, &second_}) {
    if (!*bitmap) continue;
    HBITMAP larger = scaled(*bitmap, key_.scale, key_.name);
    // The original is deleted even when scaling fails, which leaves that bitmap null.
    DeleteObject(*bitmap);
    *bitmap = larger;
  }
  // A companion without a main picture is dropped.
  if (!picture_ && second_) {
    DeleteObject(second_);
    second_ = nullptr;
  }
}

}  // namespace skinner
