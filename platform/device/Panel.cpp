// Serves: the emulated panel's image (Panel.h) from the profile's "panel" key, the chip
// overlay and the memory objects behind them.
#include "platform/device/Panel.h"

#include <atomic>
#include <sstream>
#include <string>

#include "platform/device/Device.h"
#include "platform/device/Hardware.h"
#include "platform/device/Libraries.h"

namespace platform::device {
namespace {

// Widens each channel to 8 bits by copying its top bits into the freed low bits, so full intensity
// stays full: red 0x1F gives (0x1F << 3) | (0x1F >> 2) = 0xF8 | 0x07 = 0xFF, so 0xFFFF becomes
// 0xFFFFFF.
std::uint32_t widen565(std::uint16_t v) {
  std::uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  r = (r << 3) | (r >> 2);
  g = (g << 2) | (g >> 4);
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

// The pixel at a byte offset of the memory, black outside it.
std::uint32_t pixel_at(const std::uint8_t* memory, std::uint32_t size, std::int64_t offset) {
  // Both bytes of the pixel must lie inside the object: with size 4, offset 3 needs bytes 3 and 4,
  // so 3 + 2 > 4 and the pixel is black. A negative offset from negative steps is black too.
  if (offset < 0 || offset + 2 > static_cast<std::int64_t>(size)) return 0;
  std::uint16_t value = static_cast<std::uint16_t>(memory[offset] | (memory[offset + 1] << 8));
  return widen565(value);
}

// Atomic because the window system stores it while a driver thread may be presenting a frame.
std::atomic<void (*)()> frame_listener{nullptr};

}  // namespace

std::optional<PanelImage> panel_image() {
  const Profile& p = profile();
  PanelImage image;
  image.width = p.screen_width;
  image.height = p.screen_height;
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);

  // An overlay that is switched on wins over the panel key, and it is read from the memory object
  // named by the first word of the "corelink" key.
  if (std::optional<ChipOverlay> overlay = chip_overlay(); overlay && overlay->on) {
    std::istringstream chip(p.value("corelink"));
    std::string name;
    chip >> name;
    std::uint32_t size = 0;
    const std::uint8_t* memory = memory_object(name, &size);
    if (!memory) return std::nullopt;
    // Overlay rows are packed with no padding: a 100-pixel-wide overlay starts row 1 at offset +
    // 200.
    std::int64_t pitch = static_cast<std::int64_t>(overlay->width) * 2;
    for (std::int64_t y = 0; y < overlay->height; ++y)
      for (std::int64_t x = 0; x < overlay->width; ++x) {
        std::int64_t sx = x + overlay->x, sy = y + overlay->y;
        // Overlay pixels past the screen's right or bottom edge are dropped. The positions are
        // unsigned, so nothing falls off the left or top.
        if (sx >= image.width || sy >= image.height) continue;
        image.pixels[static_cast<std::size_t>(sy * image.width + sx)] =
            pixel_at(memory, size, overlay->offset + y * pitch + x * 2);
      }
    return image;
  }

  std::istringstream panel(p.value("panel"));
  std::string name;
  std::int64_t offset = 0, x_step = 0, y_step = 0;
  // The key must hold exactly four fields with nothing after them, and a driver must already have
  // touched the object. Otherwise there is no image and the GDI screen shows.
  if (!(panel >> name >> offset >> x_step >> y_step) || !panel.eof() || !memory_touched(name)) return std::nullopt;
  std::uint32_t size = 0;
  const std::uint8_t* memory = memory_object(name, &size);
  if (!memory) return std::nullopt;
  std::uint32_t* out = image.pixels.data();
  for (std::int64_t y = 0; y < image.height; ++y)
    for (std::int64_t x = 0; x < image.width; ++x) *out++ = pixel_at(memory, size, offset + x * x_step + y * y_step);
  return image;
}

void frame_presented() {
  // Loaded once, so a listener stored at the same moment cannot change between the null test and
  // the call.
  if (void (*listener)() = frame_listener.load()) listener();
}

void set_frame_listener(void (*listener)()) { frame_listener.store(listener); }

}  // namespace platform::device
