/*
 * Creates drivers from type codes through a table of factories, and maps the physical screen for a
 * driver from its detection record.
 */
#include "display/VideoDriver.h"

#include <new>

#include "base/DeviceMemory.h"

#include "display/drivers/direct/DriverDirect.h"
#include "display/drivers/gapi/GAPI.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/drivers/imageon/Imageon100.h"
#include "display/drivers/lcd/StrongARM.h"
#include "display/drivers/lcd/XScale.h"
#include "display/drivers/mediaq/SlowFB.h"
#include "display/drivers/vga/DriverVGA.h"

namespace display {

namespace {

using DriverMaker = std::unique_ptr<VideoDriver> (*)();

template <class Driver>
std::unique_ptr<VideoDriver> make() {
  // The allocation is nothrow, so a failed allocation reaches the caller of CreateDriver as null,
  // just as an unknown type does.
  return std::unique_ptr<VideoDriver>(new (std::nothrow) Driver);
}

struct DriverEntry {
  int type;
  DriverMaker maker;
};

// Every driver the layer knows, by type code.
constexpr DriverEntry drivers[] = {
    {DRIVER_GDI, make<GDIDriver>},
    {DRIVER_DIRECT, make<DriverDirect>},
    {DRIVER_GAPI, make<GAPI>},
    {DRIVER_STRONGARM, make<StrongARM>},
    {DRIVER_XSCALE, make<XScale>},
    {DRIVER_IMAGEON, make<Imageon100>},
    {DRIVER_SLOW_FRAME_BUFFER, make<SlowFB>},  // over a new MediaQ
    {DRIVER_VGA, make<DriverVGA>},
};

}  // namespace

bool VideoDriver::map_screen(std::uint32_t address) {
  // Rejects a null address, an empty screen, or a pitch shorter than one row of 16-bit pixels.
  if (!address || record_.width <= 0 || record_.height <= 0 || record_.pitch < 2 * record_.width) return false;
  // Only the used bytes of the last row are mapped: for 240 x 320 with pitch 512, that is 512 x
  // 319 + 480 = 163808 bytes.
  const std::uint32_t extent = static_cast<std::uint32_t>(record_.pitch) * static_cast<std::uint32_t>(record_.height - 1) +
                               2 * static_cast<std::uint32_t>(record_.width);
  screen_.pixels = os::device_ptr(address, extent);
  screen_.width = record_.width;
  screen_.height = record_.height;
  screen_.pitch = record_.pitch;
  record_.frame_address = address;
  return true;
}

std::unique_ptr<VideoDriver> CreateDriver(int type) {
  for (const DriverEntry& entry : drivers)
    if (entry.type == type) return entry.maker();
  return nullptr;
}

}  // namespace display
