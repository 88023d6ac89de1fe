#include "skin/PictureRep.h"

#include <cstdint>

#include "base/Log.h"
#include "base/Path.h"
#include "skin/BmpReader.h"
#include "skin/HDCSelector.h"
#include "skin/PictureLoader.h"

namespace skinner {
namespace {

int live_reps = 0;

// A copy of the bitmap stretched by the factor, in the bitmap's own format.
HBITMAP scaled(HBITMAP source, int scale, const std::u16string& name) {
  BITMAP info{};
  if (!GetObjectW(source, sizeof(info), &info)) return nullptr;
  const std::int64_t wide = std::int64_t{info.bmWidth} * scale;
  const std::int64_t high = std::int64_t{info.bmHeight} * scale;
  if (scale < 1 || wide > 2 * kMaxPictureSide || high > 2 * kMaxPictureSide) return nullptr;
  const int width = static_cast<int>(wide);
  const int height = static_cast<int>(high);
  HBITMAP target = nullptr;
  {
    HDCSelector from(nullptr, source);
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
  if (key_.scale != 1) {
    std::u16string name = key_.name + u"_x";
    liba::append(name, key_.scale);
    prepared = load_set(name);
  }
  if (!prepared) {
    if (!load_set(key_.name)) return;
    if (key_.scale != 1) scale_all();
  }
  BITMAP info{};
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

bool PictureRep::load_set(const std::u16string& name) {
  const std::u16string folder = os::path_directory(key_.archive);
  picture_ = load_picture(name, folder, key_.archive, 0);
  if (!picture_) return false;
  second_ = load_picture(name + u"_1", folder, key_.archive, 0);
  if (!second_) {
    // Alpha is read at 24 bits whatever the screen, so that no level is lost.
    second_ = load_picture(name + u"_8", folder, key_.archive, 24);
    alpha_ = second_ != nullptr;
  }
  return true;
}

void PictureRep::scale_all() {
  for (HBITMAP* bitmap : {&picture_, &second_}) {
    if (!*bitmap) continue;
    HBITMAP larger = scaled(*bitmap, key_.scale, key_.name);
    DeleteObject(*bitmap);
    *bitmap = larger;
  }
  if (!picture_ && second_) {
    DeleteObject(second_);
    second_ = nullptr;
  }
}

}  // namespace skinner
