#include "display/VideoDriver.h"

#include <new>

#include "display/drivers/gdi/GDIDriver.h"

namespace display {

namespace {

using DriverMaker = std::unique_ptr<VideoDriver> (*)();

template <class Driver>
std::unique_ptr<VideoDriver> make() {
  return std::unique_ptr<VideoDriver>(new (std::nothrow) Driver);
}

struct DriverEntry {
  int type;
  DriverMaker maker;
};

// Every driver the layer knows, by type code.
constexpr DriverEntry drivers[] = {
    {DRIVER_GDI, make<GDIDriver>},
};

}  // namespace

std::unique_ptr<VideoDriver> CreateDriver(int type) {
  for (const DriverEntry& entry : drivers)
    if (entry.type == type) return entry.maker();
  return nullptr;
}

}  // namespace display
