// GIF87a and GIF89a through giflib: the first image on the logical screen (the rest of the
// screen in the background colour); the transparent colour of its graphics control block
// is replaced when the caller gives an override.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/PictureDecoder.h"

namespace platform::gdi {
namespace {

// Holds the whole input and a read position. giflib reaches it through UserData.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

// Copies no more than what remains, so near the end it returns fewer bytes than wanted, and 0 once
// the input is used up.
int read_bytes(GifFileType* gif, GifByteType* buffer, int wanted) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  std::size_t count = std::min(static_cast<std::size_t>(wanted), reader->bytes.size() - reader->at);
  std::memcpy(buffer, reader->bytes.data() + reader->at, count);
  reader->at += count;
  return static_cast<int>(count);
}

// Packs the three channels as 0xRRGGBB: (0x12, 0x34, 0x56) gives 0x123456.
Rgb colour_of(const GifColorType& c) { return (Rgb{c.Red} << 16) | (Rgb{c.Green} << 8) | c.Blue; }

class GifDecoder final : public PictureDecoder {
 public:
  // Only the six-byte signature is checked. Damage is found by decode.
  bool recognises(std::span<const std::uint8_t> bytes) const override {
    return bytes.size() >= 6 &&
           (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
  }

  DecodeStatus decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                      Picture& picture) const override {
    Reader reader{bytes};
    int error = 0;
    // If the open fails the input is Damaged. Once it is open, the file is closed whatever read
    // returns.
    GifFileType* gif = DGifOpen(&reader, read_bytes, &error);
    if (!gif) return DecodeStatus::Damaged;
    DecodeStatus status = read(gif, limits, picture);
    DGifCloseFile(gif, &error);
    return status;
  }

 private:
  static DecodeStatus read(GifFileType* gif, const DecodeLimits& limits, Picture& picture) {
    int width = gif->SWidth, height = gif->SHeight;
    // The picture takes the logical screen's size, and it is checked against the limits before
    // DGifSlurp decodes any image data.
    if (width <= 0 || height <= 0) return DecodeStatus::Damaged;
    if (width > limits.max_width || height > limits.max_height) return DecodeStatus::TooLarge;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) return DecodeStatus::Damaged;
    const SavedImage& image = gif->SavedImages[0];
    const GifImageDesc& frame = image.ImageDesc;
    // The first image's own colour map wins over the global one. With neither, the input is
    // Damaged.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !image.RasterBits) return DecodeStatus::Damaged;
    int transparent = NO_TRANSPARENT_COLOR;
    GraphicsControlBlock control;
    // Only a graphics control block for image 0 gives a transparent index. Without one no index
    // matches.
    if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) transparent = control.TransparentColor;

    Rgb background = 0;
    // The background index is used only when it falls inside the global map. Otherwise the screen
    // is black.
    if (gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount)
      background = colour_of(gif->SColorMap->Colors[gif->SBackGroundColor]);
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
    for (int y = 0; y < frame.Height; ++y) {
      int screen_y = frame.Top + y;
      // Frame rows and columns beyond the screen are skipped: with Left -2, the frame's first two
      // columns are dropped.
      if (screen_y < 0 || screen_y >= height) continue;
      for (int x = 0; x < frame.Width; ++x) {
        int screen_x = frame.Left + x;
        if (screen_x < 0 || screen_x >= width) continue;
        int index = image.RasterBits[static_cast<std::size_t>(y) * frame.Width + x];
        // An index beyond the colour map becomes black.
        Rgb colour = index < map->ColorCount ? colour_of(map->Colors[index]) : 0;
        // Transparent pixels keep their map colour unless the caller gave an override.
        if (index == transparent && limits.transparent_override != CLR_INVALID)
          colour = rgb_of(limits.transparent_override);
        picture.pixels[static_cast<std::size_t>(screen_y) * width + screen_x] = colour;
      }
    }
    return DecodeStatus::Decoded;
  }
};

}  // namespace

std::unique_ptr<PictureDecoder> make_gif_decoder() { return std::make_unique<GifDecoder>(); }

}  // namespace platform::gdi
