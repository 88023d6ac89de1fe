// The emulated system libraries of the device's display hardware: "coredll.dll",
// "aygshell.dll", "gx.dll", "gxdma.dll" and "CoreLinkLib.dll", each loaded only when the
// profile lists it. What they were asked is kept for the panel (the chip's overlay, Panel.h)
// and for tests (HardwareTestHooks.h).
//
// profile.ini keys:
//   libraries = coredll.dll aygshell.dll gx.dll ...   the libraries present (this is the default
//                                                     pair when the key is missing)
//   omit = AllKeys IsDMAReady ...                     exports left out (plain names)
//   gx = WIDTH HEIGHT XPITCH YPITCH BPP FORMAT        the game display's properties
//   gx.frame = ADDRESS                                device address of its pixel (0, 0)
//   gx.dram = yes | no | absent                       GXIsDisplayDRAMBuffer's answer (absent: not exported)
//   gx.panel = OBJECT                                 with a DRAM frame: GXEndDraw copies to this memory
//   gx.open = fails       gx.begin = fails
//   gxdma = DRAM_OBJECT VRAM_OBJECT                   what DmaDRAMtoVRAM copies between
//   gxdma.ready = 0 0 1                               IsDMAReady's successive answers (the last repeats)
//   corelink = OBJECT ADDRESS                         the chip's memory and its device address
//   corelink.wait = 0 1                               AtiCore_WaitComplete's successive answers
//   corelink.transfer = fails                         AtiCore_SetupMemoryTransfer fails
//   corelink.fault = NAME                             that AtiCore_ function raises a processor fault
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace platform::device {

// The handle of an emulated library named by `file_name` (any case, with or without a folder)
// that the profile lists, counted as a load; null when it is none of them.
HMODULE load_emulated_library(std::u16string_view file_name);
// False when `module` is not an emulated library's loaded handle.
bool free_emulated_library(HMODULE module);

// The graphics chip's overlay as last set up.
struct ChipOverlay {
  bool on = false;
  std::uint32_t offset = 0;  // of its surface in the chip's memory
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
std::optional<ChipOverlay> chip_overlay();

}  // namespace platform::device
