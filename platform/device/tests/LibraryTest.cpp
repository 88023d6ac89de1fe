/*
 * Drives the emulated device's system and display libraries through the Win32 loader calls and
 * checks both what a program sees and what the hardware hooks record. Each test picks a display
 * preset, and sometimes extra profile keys, through the shared fixture, which builds a fresh
 * device and restarts its machine. Load counts and call logs therefore start empty after every use
 * call. Exports are found by name with GetProcAddressW and cast by bind, then called. Results are
 * checked against the device's memory objects, its overlay state and the per-library call log from
 * library_calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/device/Device.h"
#include "platform/device/Hardware.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/device/Libraries.h"
#include "platform/device/tests/HardwareTestSupport.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/display.h"
#include "win32/kernel.h"
#include "win32/resources.h"

namespace {

using platform::device::library_calls;
using platform::device::library_counts;

// Adds nothing to the shared fixture; it only gives these tests their suite name.
class Libraries : public hardware_test::HardwareFixture {};

template <typename Function>
Function bind(HMODULE module, LPCWSTR name) {
  // A name the library does not export yields null here, so a test can assert on every bound
  // pointer at once before calling any of them.
  FARPROC proc = GetProcAddressW(module, name);
  // The cast goes through a plain function pointer type so that FARPROC becomes the caller's proc
  // type without a direct cast between unrelated signatures.
  return proc ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc)) : nullptr;
}

using hardware_test::address_of;

// The preset decides which libraries exist. A listed library loads by plain name, full path, upper
// case or the short "GX". An unlisted one fails with ERROR_MOD_NOT_FOUND. Counts are kept under
// the library's own spelling: loading corelinklib.dll is counted as CoreLinkLib.dll.
TEST_F(Libraries, load_what_the_profile_lists_and_count_loads_and_frees) {
  struct Case {
    const char* preset;
    const char16_t* file;
    const char* library;
    bool present;
  };
  // file is what the program passes to LoadLibraryW; library is the name the hooks count it under.
  const Case cases[] = {
      {"display-gdi16", u"coredll.dll", "coredll.dll", true},
      {"display-gdi16", u"\\Windows\\AYGSHELL.DLL", "aygshell.dll", true},
      {"display-gdi16", u"gx.dll", "gx.dll", false},
      {"display-gapi-dram", u"GX", "gx.dll", true},
      {"display-gapi-dram", u"gxdma.dll", "gxdma.dll", false},
      {"display-direct-dma", u"gxdma.dll", "gxdma.dll", true},
      {"display-direct-dma", u"gx.dll", "gx.dll", false},
      {"display-imageon", u"corelinklib.dll", "CoreLinkLib.dll", true},
      {"display-xscale", u"CoreLinkLib.dll", "CoreLinkLib.dll", false},
      {"pocketpc-240x320", u"coredll.dll", "coredll.dll", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.library);
    // Each case restarts the machine, so coredll.dll, loaded in both the first and the last case,
    // counts exactly 2 loads in each.
    use(c.preset);
    HMODULE first = LoadLibraryW(c.file);
    EXPECT_EQ(first != nullptr, c.present);
    if (!c.present) {
      // There is no handle, so the count and free checks are skipped for this case.
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
      continue;
    }
    HMODULE second = LoadLibraryW(c.file);
    // A second load of a loaded library gives back the same handle and only raises its count.
    EXPECT_EQ(first, second);
    EXPECT_EQ(library_counts(c.library).loads, 2);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(second));
    // Two loads allow two frees; the third must fail because the count is already zero.
    EXPECT_FALSE(FreeLibrary(first)) << "freed more often than loaded";
    EXPECT_EQ(library_counts(c.library).frees, 2);
    // AllKeys is exported by coredll.dll while it is loaded; after the last free, the stale handle
    // resolves nothing.
    EXPECT_EQ(GetProcAddressW(first, u"AllKeys"), nullptr) << "a freed library has no exports";
  }
}

// The keys widen the library list to all five, drop the omitted names from whichever library has
// them, and set gx.dram to absent; gx.dll is then built without IsDisplayDRAMBuffer.
TEST_F(Libraries, exports_by_name_less_the_omitted_ones) {
  use("display-imageon",
      "libraries = coredll.dll aygshell.dll gx.dll gxdma.dll CoreLinkLib.dll\n"
      "omit = AllKeys IsDMAReady\ngx.dram = absent\n");
  struct Case {
    const char16_t* library;
    const char16_t* name;
    bool exported;
  };
  // gx.dll exports are looked up through the gx_export names. The plain name GXOpenDisplay
  // resolves in neither coredll.dll nor gx.dll, and names match exactly, so only the first of the
  // two AtiCore_BitBlt spellings is found.
  const Case cases[] = {
      {u"coredll.dll", u"AllKeys", false},
      {u"coredll.dll", u"SetKMode", true},
      {u"coredll.dll", u"ChangeDisplaySettingsEx", true},
      {u"coredll.dll", u"GXOpenDisplay", false},
      {u"aygshell.dll", u"SHFullScreen", true},
      {u"gx.dll", gx_export::OpenDisplay, true},
      {u"gx.dll", gx_export::CloseDisplay, true},
      {u"gx.dll", gx_export::BeginDraw, true},
      {u"gx.dll", gx_export::EndDraw, true},
      {u"gx.dll", gx_export::OpenInput, true},
      {u"gx.dll", gx_export::CloseInput, true},
      {u"gx.dll", gx_export::GetDisplayProperties, true},
      {u"gx.dll", gx_export::GetDefaultKeys, true},
      {u"gx.dll", gx_export::Suspend, true},
      {u"gx.dll", gx_export::Resume, true},
      {u"gx.dll", gx_export::SetViewport, true},
      {u"gx.dll", gx_export::IsDisplayDRAMBuffer, false},
      {u"gx.dll", u"GXOpenDisplay", false},
      {u"gxdma.dll", u"IsDMAReady", false},
      {u"gxdma.dll", u"DmaDRAMtoVRAM", true},
      {u"gxdma.dll", u"DmaVRAMtoDRAM", true},
      {u"CoreLinkLib.dll", u"AtiCore_BitBltFilpRotate", true},
      {u"CoreLinkLib.dll", u"AtiCore_BitBltFlipRotate", false},
  };
  for (const Case& c : cases) {
    HMODULE module = LoadLibraryW(c.library);
    // Every library in the table is in the profile's list, so a failed load means the keys were
    // not applied, and the rest of the case would be meaningless.
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddressW(module, c.name) != nullptr, c.exported)
        << platform::utf16_to_utf8(c.library) << " " << platform::utf16_to_utf8(c.name);
    // Freeing each time keeps the load and free counts of the device balanced between cases.
    FreeLibrary(module);
  }
  // Each chip export is the prefix AtiCore_ followed by one of these names; the prefix is added in
  // the loop below.
  const char16_t* chip_names[] = {u"SetupGraphicWindow",
                                  u"GetFrontBufferPitchOffset",
                                  u"ProcessAttach",
                                  u"ProcessDetach",
                                  u"ProcessAttachMinimal",
                                  u"ProcessDetachMinimal",
                                  u"AllocOverlay",
                                  u"SetOverlayOnOff",
                                  u"SetupOverlay",
                                  u"SetupOverlayExtended",
                                  u"SetOverlayPos",
                                  u"ReleaseOverlay",
                                  u"AllocateSurface",
                                  u"DestroySurface",
                                  u"SetupMemoryTransfer",
                                  u"TerminateMemoryTransfer",
                                  u"BitBlt",
                                  u"BitBltFilpRotate",
                                  u"DrawPixel",
                                  u"ReadMem",
                                  u"ReadReg",
                                  u"SetFrontBuffer",
                                  u"WaitComplete",
                                  u"SetSrcPitchOffset",
                                  u"SetDstPitchOffset",
                                  u"SetRopOperation",
                                  u"SetSrcType",
                                  u"SetDstType"};
  HMODULE chip = LoadLibraryW(u"CoreLinkLib.dll");
  for (const char16_t* name : chip_names)
    EXPECT_NE(GetProcAddressW(chip, (u"AtiCore_" + std::u16string(name)).c_str()), nullptr)
        << platform::utf16_to_utf8(name);
  // The value 3 passed as a name pointer is an ordinal lookup; the chip library resolves names
  // only, so it returns null.
  EXPECT_EQ(GetProcAddressW(chip, reinterpret_cast<LPCWSTR>(std::uintptr_t{3})), nullptr) << "no ordinals";
  FreeLibrary(chip);
}

// AllKeys and SetKMode return the previous setting, so the first call sees FALSE and the second
// sees the TRUE just set. SHFullScreen keeps the last state given for each window. The fixture's
// TearDown calls SetKMode(FALSE) again for tests that leave kernel mode on.
TEST_F(Libraries, system_exports_keep_their_state) {
  use("display-gdi16");
  HMODULE core = LoadLibraryW(u"coredll.dll");
  HMODULE shell = LoadLibraryW(u"aygshell.dll");
  auto all_keys = bind<AllKeysProc>(core, u"AllKeys");
  auto set_kmode = bind<SetKModeProc>(core, u"SetKMode");
  auto full_screen = bind<SHFullScreenProc>(shell, u"SHFullScreen");
  ASSERT_TRUE(all_keys && set_kmode && full_screen);
  EXPECT_EQ(all_keys(TRUE), FALSE);
  EXPECT_EQ(all_keys(FALSE), TRUE);
  EXPECT_FALSE(platform::device::all_keys());
  EXPECT_EQ(set_kmode(TRUE), FALSE);
  EXPECT_TRUE(platform::device::kernel_mode());
  EXPECT_EQ(set_kmode(FALSE), TRUE);
  // The window handles are made-up numbers; full_screen_state keys on the handle value alone.
  HWND a = reinterpret_cast<HWND>(std::uintptr_t{0x100});
  HWND b = reinterpret_cast<HWND>(std::uintptr_t{0x200});
  full_screen(a, 0x2A);
  full_screen(b, 0x15);
  // Window a is set twice, and the later state 0x15 replaces 0x2A; a handle never passed to
  // SHFullScreen has no state at all.
  full_screen(a, 0x15);
  EXPECT_EQ(platform::device::full_screen_state(a), 0x15u);
  EXPECT_EQ(platform::device::full_screen_state(b), 0x15u);
  EXPECT_EQ(platform::device::full_screen_state(nullptr), std::nullopt);
  // Arguments are logged as numbers, with TRUE as 1 and FALSE as 0. The SHFullScreen calls are in
  // aygshell.dll's log, not this one.
  EXPECT_EQ(library_calls("coredll.dll"),
            (std::vector<std::string>{"AllKeys(1)", "AllKeys(0)", "SetKMode(1)", "SetKMode(0)"}));
  FreeLibrary(core);
  FreeLibrary(shell);
  // Restarting the machine clears every library's call log even with no new use call.
  platform::device::restart_hardware();
  EXPECT_TRUE(library_calls("coredll.dll").empty()) << "a restarted machine starts a fresh log";
}

// The DRAM preset hands out a frame in device memory that reaches the panel only at EndDraw.
// SetViewport limits that copy to a band of rows: with 10 and 5, rows 10 to 14 are copied and rows
// 9 and 15 stay 0.
TEST_F(Libraries, game_display_hands_out_its_frame_and_copies_the_viewport_of_a_dram_frame) {
  use("display-gapi-dram");
  HMODULE gx = LoadLibraryW(u"gx.dll");
  auto open = bind<GXOpenDisplayProc>(gx, gx_export::OpenDisplay);
  auto close = bind<GXVoidProc>(gx, gx_export::CloseDisplay);
  auto properties = bind<GXGetDisplayPropertiesProc>(gx, gx_export::GetDisplayProperties);
  auto is_dram = bind<GXVoidProc>(gx, gx_export::IsDisplayDRAMBuffer);
  auto begin = bind<GXBeginDrawProc>(gx, gx_export::BeginDraw);
  auto end = bind<GXVoidProc>(gx, gx_export::EndDraw);
  auto viewport = bind<GXSetViewportProc>(gx, gx_export::SetViewport);
  ASSERT_TRUE(open && close && properties && is_dram && begin && end && viewport);

  // BeginDraw before OpenDisplay returns null, but is still logged, which the log check at the end
  // relies on.
  EXPECT_EQ(begin(), nullptr) << "not open";
  ASSERT_EQ(open(nullptr, GX_FULLSCREEN), 1);
  EXPECT_EQ(open(nullptr, GX_FULLSCREEN), 0) << "already open";
  GXDisplayProperties p = properties();
  EXPECT_EQ(p.cxWidth, 240u);
  EXPECT_EQ(p.cyHeight, 320u);
  EXPECT_EQ(p.cbxPitch, 2);
  // One pixel is 2 bytes across and 240 × 2 = 480 bytes down.
  EXPECT_EQ(p.cbyPitch, 480);
  EXPECT_EQ(p.cBPP, 16);
  EXPECT_EQ(is_dram(), 1);

  void* frame = begin();
  ASSERT_EQ(address_of(frame), 0x0A000000u);
  // The 153600 bytes mapped here are 240 × 320 pixels of 2 bytes; device_ptr turns the device
  // address into host memory the test can write.
  auto* pixels = static_cast<std::uint16_t*>(platform::device::device_ptr(address_of(frame), 153600));
  // Each pixel holds its row number plus one, so row 10 holds 11 and a copied row is never
  // mistaken for the panel's initial zeros.
  for (int i = 0; i < 240 * 320; ++i) pixels[i] = static_cast<std::uint16_t>(i / 240 + 1);
  ASSERT_EQ(viewport(10, 5, 0, 0), 1);
  EXPECT_EQ(end(), 1);
  const auto* panel = reinterpret_cast<const std::uint16_t*>(platform::device::memory_object("panel"));
  for (int row : {0, 9, 10, 14, 15, 319}) {
    bool copied = row >= 10 && row < 15;
    EXPECT_EQ(panel[row * 240], copied ? row + 1 : 0) << "row " << row;
    EXPECT_EQ(panel[row * 240 + 239], copied ? row + 1 : 0) << "row " << row;
  }
  // A zero viewport removes the limit, so the next EndDraw copies all 320 rows; the last pixel
  // then holds 319 + 1 = 320.
  viewport(0, 0, 0, 0);
  end();
  EXPECT_EQ(panel[319 * 240 + 239], 320) << "no viewport: the whole frame";
  EXPECT_EQ(close(), 1);
  EXPECT_EQ(library_calls("gx.dll").front(), "GXBeginDraw()");
  // Entry 1 is the first OpenDisplay, logged as the null window 0 and GX_FULLSCREEN 1; entry 0 is
  // the early BeginDraw.
  EXPECT_EQ(library_calls("gx.dll")[1], "GXOpenDisplay(0, 1)");
  FreeLibrary(gx);

  // This preset makes OpenDisplay fail, so even a first open returns 0.
  use("display-gapi-open-fails");
  gx = LoadLibraryW(u"gx.dll");
  EXPECT_EQ(bind<GXOpenDisplayProc>(gx, gx_export::OpenDisplay)(nullptr, GX_FULLSCREEN), 0);
  FreeLibrary(gx);
}

// The script 0 0 1 makes IsDMAReady answer FALSE twice and then TRUE; after the script runs out,
// its last value keeps being returned.
TEST_F(Libraries, dma_waits_as_scripted_and_copies_only_its_rectangle) {
  use("display-direct-dma", "gxdma.ready = 0 0 1\n");
  HMODULE dma = LoadLibraryW(u"gxdma.dll");
  auto ready = bind<IsDMAReadyProc>(dma, u"IsDMAReady");
  auto to_vram = bind<DmaCopyProc>(dma, u"DmaDRAMtoVRAM");
  ASSERT_TRUE(ready && to_vram);
  EXPECT_EQ(ready(), FALSE);
  EXPECT_EQ(ready(), FALSE);
  EXPECT_EQ(ready(), TRUE);
  EXPECT_EQ(ready(), TRUE);

  auto* dram = reinterpret_cast<std::uint16_t*>(platform::device::memory_object("frame"));
  const auto* vram = reinterpret_cast<const std::uint16_t*>(platform::device::memory_object("vram"));
  for (int i = 0; i < 240 * 320; ++i) dram[i] = 0x1234;
  // With x 4, y 10, width 20 and height 5, the copy covers columns 4 to 23 and rows 10 to 14. The
  // cases check a pixel just inside each corner and one just outside each edge.
  EXPECT_EQ(to_vram(4, 10, 20, 5), TRUE);
  struct Case {
    int x, y;
    std::uint16_t expected;
  };
  const Case cases[] = {{4, 10, 0x1234}, {23, 14, 0x1234}, {3, 10, 0}, {24, 10, 0}, {4, 9, 0}, {4, 15, 0}};
  for (const Case& c : cases) EXPECT_EQ(vram[c.y * 240 + c.x], c.expected) << c.x << "," << c.y;
  // A rectangle from (230, 310) of 100 by 100 reaches past the 240 × 320 frame; the part inside is
  // copied and the call still succeeds.
  EXPECT_EQ(to_vram(230, 310, 100, 100), TRUE) << "clipped to the frame";
  EXPECT_EQ(vram[319 * 240 + 239], 0x1234);
  // The log keeps the arguments as passed, not the clipped rectangle.
  EXPECT_EQ(library_calls("gxdma.dll").back(), "DmaDRAMtoVRAM(230, 310, 100, 100)");
  FreeLibrary(dma);
}

// corelink.wait scripts WaitComplete to fail once and then succeed. A surface gives an offset into
// chip memory that the overlay shows and a memory transfer maps for writing.
TEST_F(Libraries, graphics_chip_overlay_transfer_and_injected_fault) {
  use("display-imageon", "corelink.wait = 0 1\n");
  HMODULE chip = LoadLibraryW(u"CoreLinkLib.dll");
  auto attach = bind<AtiCoreProc>(chip, u"AtiCore_ProcessAttach");
  auto allocate = bind<AtiCoreAllocateSurfaceProc>(chip, u"AtiCore_AllocateSurface");
  auto alloc_overlay = bind<AtiCoreAllocOverlayProc>(chip, u"AtiCore_AllocOverlay");
  auto setup = bind<AtiCoreSetupOverlayProc>(chip, u"AtiCore_SetupOverlay");
  auto on_off = bind<AtiCoreSetOverlayOnOffProc>(chip, u"AtiCore_SetOverlayOnOff");
  auto wait = bind<AtiCoreWaitCompleteProc>(chip, u"AtiCore_WaitComplete");
  auto transfer = bind<AtiCoreSetupMemoryTransferProc>(chip, u"AtiCore_SetupMemoryTransfer");
  auto release = bind<AtiCoreHandleProc>(chip, u"AtiCore_ReleaseOverlay");
  ASSERT_TRUE(attach && allocate && alloc_overlay && setup && on_off && wait && transfer && release);

  EXPECT_TRUE(attach());
  DWORD surface = 0, offset = 0, overlay = 0;
  ASSERT_TRUE(allocate(&surface, &offset, 240 * 320, 0));
  // A request of 0x200000 bytes is more than the chip's memory holds, so allocation fails and
  // leaves the earlier surface and offset in use.
  EXPECT_FALSE(allocate(&surface, &offset, 0x200000, 0)) << "more than the chip has";
  ASSERT_TRUE(alloc_overlay(&overlay));
  // The overlay reads this description as the surface offset, a width of 240 and a height of 320.
  // The third and fourth words each carry the same value in both halves.
  const DWORD description[] = {offset, 0, 240 | (240u << 16), 320 | (320u << 16), 0, 8};
  EXPECT_TRUE(setup(overlay, description));
  // Setting up an overlay does not show it; it stays off until SetOverlayOnOff.
  EXPECT_FALSE(platform::device::chip_overlay()->on);
  EXPECT_TRUE(on_off(overlay, TRUE));
  platform::device::ChipOverlay shown = *platform::device::chip_overlay();
  EXPECT_TRUE(shown.on);
  EXPECT_EQ(shown.width, 240u);
  EXPECT_EQ(shown.height, 320u);
  EXPECT_EQ(shown.offset, offset);

  EXPECT_FALSE(wait(100));
  EXPECT_TRUE(wait(100));
  void* address = nullptr;
  ASSERT_TRUE(transfer(offset, &address));
  // The transfer address is a device address that maps to the chip memory object plus the surface
  // offset.
  EXPECT_EQ(platform::device::device_ptr(address_of(address), 240 * 320),
            platform::device::memory_object("chip") + offset);
  EXPECT_TRUE(release(overlay));
  // Releasing the overlay removes it entirely, so chip_overlay returns nothing rather than an
  // overlay that is off.
  EXPECT_FALSE(platform::device::chip_overlay());
  FreeLibrary(chip);

  // corelink.fault makes the named export raise ProcessorFault, and corelink.transfer = fails
  // makes SetupMemoryTransfer return false.
  use("display-imageon", "corelink.fault = AllocOverlay\ncorelink.transfer = fails\n");
  chip = LoadLibraryW(u"CoreLinkLib.dll");
  EXPECT_THROW(bind<AtiCoreAllocOverlayProc>(chip, u"AtiCore_AllocOverlay")(&overlay),
               platform::device::ProcessorFault);
  EXPECT_FALSE(bind<AtiCoreSetupMemoryTransferProc>(chip, u"AtiCore_SetupMemoryTransfer")(0, &address));
  // The faulting call is logged even though it threw, so each call is logged before its fault
  // takes effect.
  EXPECT_EQ(library_calls("CoreLinkLib.dll"),
            (std::vector<std::string>{"AtiCore_AllocOverlay()", "AtiCore_SetupMemoryTransfer(0)"}));
  FreeLibrary(chip);
}

}  // namespace
