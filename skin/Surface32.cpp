#include "skin/Surface32.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/kernel/CpuClones.h"
#include "skin/HDCSelector.h"
#include "skin/Picture.h"
#include "skin/PicturePainter.h"

namespace skinner {
namespace {

int next_power_of_two(int value) {
  int power = 1;
  while (power < value && power < (1 << 30)) power <<= 1;
  return power;
}

// The second pass of an alpha picture: the colour picture OR-ed below the alpha bytes that
// the first pass left. A single-pixel part is written whole, colour and alpha together,
// since a GDI fill would clear the alpha byte.
class ColourPainter final : public NinePartPainter {
 public:
  ColourPainter(Surface32& surface, HDC target, HDC colour, HDC alpha)
      : surface_(surface), target_(target), colour_(colour), alpha_(alpha) {}

  void copy(const RECT& target, POINT source) override {
    BitBlt(target_, target.left, target.top, target.right - target.left, target.bottom - target.top, colour_, source.x,
           source.y, SRCPAINT);
  }
  void stretch(const RECT& target, const RECT& source) override {
    StretchBlt(target_, target.left, target.top, target.right - target.left, target.bottom - target.top, colour_,
               source.left, source.top, source.right - source.left, source.bottom - source.top, SRCPAINT);
  }
  void line(const RECT& target, POINT source, bool) override { fill(target, source); }
  void fill(const RECT& target, POINT source) override {
    const COLORREF colour = GetPixel(colour_, source.x, source.y);
    const COLORREF alpha = GetPixel(alpha_, source.x, source.y);
    if (colour == CLR_INVALID || alpha == CLR_INVALID) return;
    const std::uint32_t word = static_cast<std::uint32_t>(GetBValue(alpha)) << 24 |
                               static_cast<std::uint32_t>(GetRValue(colour)) << 16 |
                               static_cast<std::uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
    const int right = std::min<int>(target.right, surface_.width());
    const int bottom = std::min<int>(target.bottom, surface_.height());
    for (int y = std::max<int>(target.top, 0); y < bottom; ++y)
      std::fill(surface_.row(y) + std::max<int>(target.left, 0), surface_.row(y) + std::max(right, 0), word);
  }

 private:
  Surface32& surface_;
  HDC target_;
  HDC colour_;
  HDC alpha_;
};

// dst + (src - dst) x a / 256 for each colour channel, dst's alpha byte kept. Red and blue
// together, then green; unsigned wrap-around keeps each channel's floor((src - dst) x a / 256)
// exact once masked.
inline std::uint32_t blended(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t a = s >> 24;
  const std::uint32_t red_blue =
      ((d & 0x00FF00FFu) + ((((s & 0x00FF00FFu) - (d & 0x00FF00FFu)) * a) >> 8)) & 0x00FF00FFu;
  const std::uint32_t green = ((d & 0x0000FF00u) + ((((s & 0x0000FF00u) - (d & 0x0000FF00u)) * a) >> 8)) & 0x0000FF00u;
  return (d & 0xFF000000u) | red_blue | green;
}

// One row of Surface32::blend. Whole rows go through vector registers as wide as the
// processor has.
BELLWICK_CPU_CLONES
void blend_row(std::uint32_t* to, const std::uint32_t* from, int width) {
  for (int x = 0; x < width; ++x) to[x] = blended(to[x], from[x]);
}

// A row of 565 pixels blended as capturing them into 32 bits, blending there and copying
// back would: each channel widened, moved to dst + floor((src - dst) x a / 256) and narrowed,
// in one pass. That is (src x a + dst x (256 - a)) / 256, whose sum never passes 255 x 256:
// 16-bit lanes hold it, so twice as many pixels go through a vector register as with words.
BELLWICK_CPU_CLONES
void blend_row565(std::uint8_t* to, const std::uint16_t* red_part, const std::uint16_t* green_part,
                  const std::uint16_t* blue_part, const std::uint16_t* rest, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint16_t value;
    std::memcpy(&value, to + 2 * static_cast<std::ptrdiff_t>(x), 2);
    const std::uint16_t keep = rest[x];
    auto mix = [keep](std::uint16_t below, std::uint16_t part) {
      return static_cast<std::uint16_t>(static_cast<std::uint16_t>(part + below * keep) >> 8);
    };
    const auto red5 = static_cast<std::uint16_t>(value >> 11);
    const auto green6 = static_cast<std::uint16_t>((value >> 5) & 0x3F);
    const auto blue5 = static_cast<std::uint16_t>(value & 0x1F);
    const std::uint16_t red = mix(static_cast<std::uint16_t>((red5 << 3) | (red5 >> 2)), red_part[x]);
    const std::uint16_t green = mix(static_cast<std::uint16_t>((green6 << 2) | (green6 >> 4)), green_part[x]);
    const std::uint16_t blue = mix(static_cast<std::uint16_t>((blue5 << 3) | (blue5 >> 2)), blue_part[x]);
    value = static_cast<std::uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
    std::memcpy(to + 2 * static_cast<std::ptrdiff_t>(x), &value, 2);
  }
}

int bits_of(HBITMAP bitmap) {
  BITMAP info{};
  return GetObjectW(bitmap, sizeof(info), &info) ? info.bmBitsPixel : 0;
}

}  // namespace

void Surface32::RowTable::attach(std::uint8_t* pixels, int new_width, int new_height, std::ptrdiff_t new_stride) {
  base = pixels;
  width = new_width;
  height = new_height;
  stride = new_stride;
  if (rows.size() < static_cast<std::size_t>(height)) rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = reinterpret_cast<std::uint32_t*>(base + y * stride);
}

Surface32::Surface32(Surface32&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)), rows_(std::move(other.rows_)) {
  other.rows_ = {};
}

Surface32& Surface32::operator=(Surface32&& other) noexcept {
  if (this != &other) {
    release();
    bitmap_ = std::exchange(other.bitmap_, nullptr);
    rows_ = std::move(other.rows_);
    other.rows_ = {};
  }
  return *this;
}

bool Surface32::create(int width, int height) {
  release();
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap_) return false;
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 4;
  std::memset(pixels, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  rows_.attach(static_cast<std::uint8_t*>(pixels), width, height, stride);
  return true;
}

void Surface32::release() {
  rows_.rows.clear();
  rows_.rows.shrink_to_fit();
  rows_.base = nullptr;
  rows_.width = rows_.height = 0;
  rows_.stride = 0;
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
}

Surface32 Surface32::capture(const Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  Surface32 surface;
  if (!surface.create(size.x, size.y)) return surface;
  {
    const HDCSelector target(canvas.dc(), surface.bitmap_);
    BitBlt(target.dc(), 0, 0, size.x, size.y, canvas.dc(), position.x, position.y, SRCCOPY);
  }
  // Sizes in locals: a pixel store could otherwise change them, as far as the compiler knows.
  const int width = surface.width();
  const int height = surface.height();
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = surface.row(y);
    for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
  }
  return surface;
}

Surface32 Surface32::from_picture(const Picture& picture, const liba::Point& size, bool power_of_two) {
  Surface32 surface;
  const int width = power_of_two ? next_power_of_two(size.x) : size.x;
  const int height = power_of_two ? next_power_of_two(size.y) : size.y;
  if (size.x <= 0 || size.y <= 0 || !surface.create(width, height) || !picture.loaded()) return surface;
  const PictureRep& rep = *picture.rep();
  if (!rep.picture()) return surface;
  const RECT area{0, 0, size.x, size.y};
  const int scale = rep.key().scale;
  const HDCSelector target(nullptr, surface.bitmap_);
  if (!rep.has_alpha()) {
    const HDCSelector colour(target.dc(), rep.picture());
    PicturePainter painter(target.dc(), colour.dc(), nullptr, SRCCOPY);
    draw_nine_part(picture.geometry(), area, scale, painter);
    for (int y = 0; y < size.y; ++y) {
      std::uint32_t* row = surface.row(y);
      for (int x = 0; x < size.x; ++x) row[x] |= 0xFF000000u;
    }
    return surface;
  }
  const HDCSelector alpha(target.dc(), rep.second());
  {
    PicturePainter painter(target.dc(), alpha.dc(), nullptr, SRCCOPY);
    draw_nine_part(picture.geometry(), area, scale, painter);
  }
  // The alpha picture is grey: its blue channel becomes the alpha byte.
  std::vector<std::uint8_t> alphas;
  alphas.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t& pixel = surface.row(y)[x];
      pixel <<= 24;
      alphas.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
  const HDCSelector colour(target.dc(), rep.picture());
  ColourPainter painter(surface, target.dc(), colour.dc(), alpha.dc());
  draw_nine_part(picture.geometry(), area, scale, painter);
  // A 32-bit colour picture (a loose PNG) carries alpha bytes of its own, which the OR
  // mixed into the alpha picture's.
  if (bits_of(rep.picture()) == 32) {
    std::size_t index = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x, ++index)
        surface.row(y)[x] = (surface.row(y)[x] & 0x00FFFFFFu) | static_cast<std::uint32_t>(alphas[index]) << 24;
  }
  return surface;
}

void Surface32::blit(const Canvas& canvas, const liba::Point& position) const {
  if (!bitmap_) return;
  const HDCSelector source(canvas.dc(), bitmap_);
  BitBlt(canvas.dc(), position.x, position.y, width(), height(), source.dc(), 0, 0, SRCCOPY);
}

void Surface32::blend_onto(const CanvasPixels& pixels, const RECT& area, const liba::Point& position,
                           const BlendPlanes& planes) const {
  const int width = area.right - area.left;
  if (width <= 0) return;
  // Only what this surface covers is blended; the rest of the area is copied back as the
  // capture read it, every alpha byte set.
  const int covered = std::clamp(position.x + this->width() - area.left, 0, width);
  const int bottom = std::min<int>(area.bottom, position.y + height());
  const int column = area.left - position.x;
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint8_t* line = pixels.bits + y * pixels.stride;
    const int count = y < bottom ? covered : 0;
    if (pixels.format == CanvasPixels::Format::Rgb32) {
      std::uint32_t* words = reinterpret_cast<std::uint32_t*>(line) + area.left;
      for (int x = 0; x < width; ++x) words[x] |= 0xFF000000u;
      if (count > 0) blend_row(words, row(y - position.y) + column, count);
      continue;
    }
    if (count == 0) continue;  // a 16-bit pixel comes back from 32 bits unchanged
    const int source_y = y - position.y;
    blend_row565(line + 2 * static_cast<std::ptrdiff_t>(area.left), planes.plane(0, column, source_y),
                 planes.plane(1, column, source_y), planes.plane(2, column, source_y),
                 planes.plane(3, column, source_y), count);
  }
}

BlendPlanes::BlendPlanes(const Surface32& surface) : width_(static_cast<std::size_t>(surface.width())) {
  const std::size_t count = width_ * static_cast<std::size_t>(surface.height());
  for (std::vector<std::uint16_t>& plane : planes_) plane.resize(count);
  std::size_t index = 0;
  for (int y = 0; y < surface.height(); ++y)
    for (int x = 0; x < surface.width(); ++x, ++index) {
      const std::uint32_t pixel = surface.row(y)[x];
      const std::uint32_t alpha = pixel >> 24;
      planes_[0][index] = static_cast<std::uint16_t>(((pixel >> 16) & 0xFF) * alpha);
      planes_[1][index] = static_cast<std::uint16_t>(((pixel >> 8) & 0xFF) * alpha);
      planes_[2][index] = static_cast<std::uint16_t>((pixel & 0xFF) * alpha);
      planes_[3][index] = static_cast<std::uint16_t>(256 - alpha);
    }
}

void Surface32::blend(const Surface32& source, const liba::Point& source_origin) {
  if (source_origin.x < 0 || source_origin.y < 0) return;
  const int width = std::min(this->width(), source.width() - source_origin.x);
  const int height = std::min(this->height(), source.height() - source_origin.y);
  for (int y = 0; y < height; ++y) blend_row(row(y), source.row(source_origin.y + y) + source_origin.x, width);
}

}  // namespace skinner
