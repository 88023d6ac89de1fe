// What a screen driver reaches below GDI: kernel mode, physical memory mapping, the
// performance counter, display escapes and display settings. Implemented in
// platform/device from the device profile's display hardware. Device addresses (frame
// pointers of the escape records, reservations) are 32-bit values carried in pointers;
// platform::device::device_ptr turns them into host pointers.
#pragma once

#include "win32/gdi.h"
#include "win32/types.h"

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// Kernel mode lets a thread reach the processor's system registers and physical memory.
// Returns the previous mode.
BOOL SetKMode(BOOL kernelMode);

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr DWORD PROCESSOR_STRONGARM = 2577;
void GetSystemInfo(LPSYSTEM_INFO info);

constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RESERVE = 0x2000;
constexpr DWORD MEM_RELEASE = 0x8000;
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_NOCACHE = 0x200;
// The source of VirtualCopy is a physical address divided by 256.
constexpr DWORD PAGE_PHYSICAL = 0x400;

// Only reservations of address space (MEM_RESERVE with PAGE_NOACCESS) are served; the
// result is a device address with nothing behind it until VirtualCopy maps memory there.
LPVOID VirtualAlloc(LPVOID address, DWORD size, DWORD allocationType, DWORD protect);
// Maps physical memory into a reservation; needs kernel mode. A physical address below
// 0x20000000 passed without PAGE_PHYSICAL is taken as physical too.
BOOL VirtualCopy(LPVOID destination, LPVOID source, DWORD size, DWORD protect);
// Releases a whole reservation (size 0, MEM_RELEASE) and whatever was mapped into it.
BOOL VirtualFree(LPVOID address, DWORD size, DWORD freeType);

// FALSE when the device has no performance counter.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

constexpr int QUERYESCSUPPORT = 8;
constexpr int GETGXINFO = 0x20000;
constexpr int GETRAWFRAMEBUFFER = 0x20001;

// Format flags of the game display information.
constexpr DWORD kfLandscape = 0x8;
constexpr DWORD kfDirect565 = 0x80;

// GETGXINFO: the caller sets Version to 100 and passes the record as the output.
struct GXDeviceInfo {
  LONG Version;
  void* pvFrameBuffer;  // device address of the first pixel
  DWORD cbStride;
  DWORD cxWidth;
  DWORD cyHeight;
  DWORD cBPP;
  DWORD ffFormat;
  BYTE reserved[96];  // the key layout the device also reports; not served
};

constexpr WORD FORMAT_565 = 1;

// GETRAWFRAMEBUFFER: the record is the output.
struct RawFrameBufferInfo {
  WORD wFormat;
  WORD wBPP;
  void* pFramePointer;  // device address of the logical pixel (0, 0)
  int cxStride;         // signed bytes from a pixel to its right neighbour
  int cyStride;         // signed bytes from a pixel to the one below
  int cxPixels;
  int cyPixels;
};

// Returns > 0 when served, 0 when the escape is not implemented, < 0 on failure.
// QUERYESCSUPPORT takes the escape number as a DWORD input and answers > 0 for the ones
// the device serves.
int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);

constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;
constexpr DWORD DMDO_0 = 0;
constexpr DWORD DMDO_90 = 1;
constexpr DWORD DMDO_180 = 2;
constexpr DWORD DMDO_270 = 4;

// The display-mode part of a device mode.
struct DEVMODEW {
  WORD dmSize;
  DWORD dmFields;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayOrientation;
};

constexpr DWORD CDS_TEST = 0x2;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
constexpr LONG DISP_CHANGE_BADPARAM = -5;

// CDS_TEST fills the fields the caller names in dmFields with the current mode; any other
// request that changes the orientation or size is refused with DISP_CHANGE_BADMODE.
LONG ChangeDisplaySettingsEx(LPCWSTR deviceName, DEVMODEW* mode, HWND window, DWORD flags, LPVOID parameter);

// Libraries by name. Beside the device's files, the emulated system libraries the profile
// lists ("coredll.dll", "aygshell.dll", "gx.dll", "gxdma.dll", "CoreLinkLib.dll") load;
// FreeLibrary (win32/resources.h) releases either kind. GetProcAddressW finds a library's
// exports by name, never through an ordinal.
// A caller converts the result to the export's own type through void (*)().
using FARPROC = std::intptr_t (*)();
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
HMODULE LoadLibraryW(LPCWSTR fileName);
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
inline FARPROC GetProcAddress(HMODULE module, LPCWSTR procName) { return GetProcAddressW(module, procName); }

// The game display library. Its functions are exported under their decorated names.
constexpr DWORD GX_FULLSCREEN = 0x01;

struct GXDisplayProperties {
  DWORD cxWidth;
  DWORD cyHeight;
  LONG cbxPitch;  // signed bytes from a pixel to its right neighbour
  LONG cbyPitch;  // signed bytes from a pixel to the one below
  LONG cBPP;
  DWORD ffFormat;
};

struct GXKeyList {
  short vkUp;
  POINT ptUp;
  short vkDown;
  POINT ptDown;
  short vkLeft;
  POINT ptLeft;
  short vkRight;
  POINT ptRight;
  short vkA;
  POINT ptA;
  short vkB;
  POINT ptB;
  short vkC;
  POINT ptC;
  short vkStart;
  POINT ptStart;
};

namespace gx_export {
inline constexpr WCHAR OpenDisplay[] = u"?GXOpenDisplay@@YAHPAUHWND__@@K@Z";
inline constexpr WCHAR CloseDisplay[] = u"?GXCloseDisplay@@YAHXZ";
inline constexpr WCHAR BeginDraw[] = u"?GXBeginDraw@@YAPAXXZ";
inline constexpr WCHAR EndDraw[] = u"?GXEndDraw@@YAHXZ";
inline constexpr WCHAR OpenInput[] = u"?GXOpenInput@@YAHXZ";
inline constexpr WCHAR CloseInput[] = u"?GXCloseInput@@YAHXZ";
inline constexpr WCHAR GetDisplayProperties[] = u"?GXGetDisplayProperties@@YA?AUGXDisplayProperties@@XZ";
inline constexpr WCHAR GetDefaultKeys[] = u"?GXGetDefaultKeys@@YA?AUGXKeyList@@H@Z";
inline constexpr WCHAR Suspend[] = u"?GXSuspend@@YAHXZ";
inline constexpr WCHAR Resume[] = u"?GXResume@@YAHXZ";
inline constexpr WCHAR SetViewport[] = u"?GXSetViewport@@YAHKKKK@Z";
inline constexpr WCHAR IsDisplayDRAMBuffer[] = u"?GXIsDisplayDRAMBuffer@@YAHXZ";
}  // namespace gx_export

// The signatures behind the exports, for callers that bind them.
using GXOpenDisplayProc = int (*)(HWND window, DWORD flags);
using GXVoidProc = int (*)();  // GXCloseDisplay, GXEndDraw, GXOpenInput, GXCloseInput, GXSuspend,
                               // GXResume, GXIsDisplayDRAMBuffer
using GXBeginDrawProc = void* (*)();
using GXGetDisplayPropertiesProc = GXDisplayProperties (*)();
using GXGetDefaultKeysProc = GXKeyList (*)(int options);
using GXSetViewportProc = int (*)(DWORD top, DWORD height, DWORD reserved1, DWORD reserved2);

using AllKeysProc = BOOL (*)(BOOL all);
using SetKModeProc = BOOL (*)(BOOL kernelMode);
using ChangeDisplaySettingsExProc = LONG (*)(LPCWSTR, DEVMODEW*, HWND, DWORD, LPVOID);
using SHFullScreenProc = BOOL (*)(HWND window, DWORD state);

// The DMA companion of the game display library ("gxdma.dll"): copies a rectangle between
// the frame in ordinary memory and the panel's memory.
using IsDMAReadyProc = BOOL (*)();
using DmaCopyProc = BOOL (*)(DWORD x, DWORD y, DWORD width, DWORD height);

// The graphics chip's library ("CoreLinkLib.dll"), exported as AtiCore_<name>.
using AtiCoreProc = BOOL (*)();  // ProcessAttach, ProcessDetach, TerminateMemoryTransfer
using AtiCoreAllocateSurfaceProc = BOOL (*)(DWORD* surface, DWORD* offset, DWORD size, DWORD flags);
using AtiCoreHandleProc = BOOL (*)(DWORD handle);  // DestroySurface, ReleaseOverlay
using AtiCoreAllocOverlayProc = BOOL (*)(DWORD* overlay);
// The description: surface offset, 0, width in both halves, height in both halves, 0, 8.
using AtiCoreSetupOverlayProc = BOOL (*)(DWORD overlay, const DWORD* description);
using AtiCoreSetOverlayPosProc = BOOL (*)(DWORD overlay, DWORD x, DWORD y);
using AtiCoreSetOverlayOnOffProc = BOOL (*)(DWORD overlay, BOOL on);
using AtiCoreWaitCompleteProc = BOOL (*)(DWORD milliseconds);
using AtiCoreSetupMemoryTransferProc = BOOL (*)(DWORD offset, void** address);
