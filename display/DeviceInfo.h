// What the display layer finds out about the device besides its screen: the device model
// (from the start of the OEM text), the processor type (from its identification register)
// and a millisecond clock. Each is found once and kept until the detection is forgotten.
#pragma once

#include <cstdint>

namespace display {

enum DeviceModel : int {
  MODEL_UNKNOWN = 0,
  MODEL_IPAQ_H3800 = 1,
  MODEL_COMPALE_P6C = 2,
  MODEL_TYPHOON = 3,
  MODEL_TOSHIBA_E310 = 4,
  MODEL_TOSHIBA_E330 = 5,
  MODEL_TOSHIBA_E740 = 6,
  MODEL_TOSHIBA_E750 = 7,
  MODEL_MOTOQ = 8,
};

enum ProcessorType : int {
  PROCESSOR_OTHER = 0,
  PROCESSOR_STRONGARM = 1,
  PROCESSOR_XSCALE = 2,
};

int device_model();
// Read in kernel mode, the previous mode restored; 0 when kernel mode cannot be had.
int processor_type();
// Milliseconds from the performance counter when there is one fine enough, else the tick count.
std::uint32_t milliseconds();

// Forgets all three (tests switch devices within one process).
void forget_device_info();

// A scope in kernel mode: switched on at construction, the previous mode restored at the
// end. `entered()` is false when the platform has no kernel mode to give.
class KernelMode {
 public:
  KernelMode();
  ~KernelMode();
  KernelMode(const KernelMode&) = delete;
  KernelMode& operator=(const KernelMode&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
  int previous_ = 0;
};

}  // namespace display
