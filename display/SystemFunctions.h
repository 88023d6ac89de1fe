// Functions of the platform's libraries that the display layer binds by name at run time:
// each library is loaded on first use and kept until the bindings are made again. A missing
// function of "coredll.dll" or "aygshell.dll" is replaced by a harmless fallback; the
// libraries of the display hardware ("gx.dll", "gxdma.dll", "CoreLinkLib.dll") report
// whether they loaded and leave a missing function null.
#pragma once

#include "win32/display.h"
#include "win32/win32.h"

namespace display {

using AllKeysFunction = BOOL (*)(BOOL all_keys);
using FullScreenFunction = BOOL (*)(HWND window, DWORD state);

// SHFullScreen states: hide (or show) the task bar, the input-panel button and the start icon.
constexpr DWORD FULL_SCREEN_HIDE = 0x2A;
constexpr DWORD FULL_SCREEN_SHOW = 0x15;

struct SystemFunctions {
  AllKeysFunction AllKeys;                            // "coredll.dll"
  SetKModeProc SetKMode;                              // "coredll.dll"
  ChangeDisplaySettingsExProc ChangeDisplaySettingsEx;  // "coredll.dll"
  FullScreenFunction SHFullScreen;                    // "aygshell.dll"
  // False when SetKMode is the fallback: kernel mode cannot be had, so neither the processor
  // type nor physical memory can be reached.
  bool has_kernel_mode;
};

// The game display library.
struct GxFunctions {
  bool loaded;
  GXOpenDisplayProc GXOpenDisplay;
  GXVoidProc GXCloseDisplay;
  GXBeginDrawProc GXBeginDraw;
  GXVoidProc GXEndDraw;
  GXVoidProc GXOpenInput;
  GXVoidProc GXCloseInput;
  GXGetDisplayPropertiesProc GXGetDisplayProperties;
  GXGetDefaultKeysProc GXGetDefaultKeys;
  GXVoidProc GXSuspend;
  GXVoidProc GXResume;
  GXSetViewportProc GXSetViewport;
  GXVoidProc GXIsDisplayDRAMBuffer;
};

// The game display library's DMA companion. IsDMAReady falls back to "always ready".
struct GxDmaFunctions {
  bool loaded;
  DmaCopyProc DmaVRAMtoDRAM;
  DmaCopyProc DmaDRAMtoVRAM;
  IsDMAReadyProc IsDMAReady;
};

// The graphics chip's library. Functions the layer binds but never calls are kept untyped.
struct CoreLinkFunctions {
  bool loaded;
  FARPROC AtiCore_SetupGraphicWindow;
  FARPROC AtiCore_GetFrontBufferPitchOffset;
  AtiCoreProc AtiCore_ProcessAttach;
  AtiCoreProc AtiCore_ProcessDetach;
  FARPROC AtiCore_ProcessAttachMinimal;
  FARPROC AtiCore_ProcessDetachMinimal;
  AtiCoreAllocOverlayProc AtiCore_AllocOverlay;
  AtiCoreSetOverlayOnOffProc AtiCore_SetOverlayOnOff;
  AtiCoreSetupOverlayProc AtiCore_SetupOverlay;
  FARPROC AtiCore_SetupOverlayExtended;
  AtiCoreSetOverlayPosProc AtiCore_SetOverlayPos;
  AtiCoreHandleProc AtiCore_ReleaseOverlay;
  AtiCoreAllocateSurfaceProc AtiCore_AllocateSurface;
  AtiCoreHandleProc AtiCore_DestroySurface;
  AtiCoreSetupMemoryTransferProc AtiCore_SetupMemoryTransfer;
  AtiCoreProc AtiCore_TerminateMemoryTransfer;
  FARPROC AtiCore_BitBlt;
  FARPROC AtiCore_BitBltFilpRotate;
  FARPROC AtiCore_DrawPixel;
  FARPROC AtiCore_ReadMem;
  FARPROC AtiCore_ReadReg;
  FARPROC AtiCore_SetFrontBuffer;
  AtiCoreWaitCompleteProc AtiCore_WaitComplete;
  FARPROC AtiCore_SetSrcPitchOffset;
  FARPROC AtiCore_SetDstPitchOffset;
  FARPROC AtiCore_SetRopOperation;
  FARPROC AtiCore_SetSrcType;
  FARPROC AtiCore_SetDstType;
};

// Finds an exported function of a platform library by the library's file name and the
// function's name (ASCII); none when either is missing. With no name it answers whether the
// library loads at all (any non-null value for yes).
using FunctionLookup = void* (*)(const char16_t* library, const char* name);

// The platform's own libraries, loaded with LoadLibraryW and searched with GetProcAddressW.
void* platform_lookup(const char16_t* library, const char* name);

// Each bound on first use through the lookup in force.
const SystemFunctions& system_functions();
const GxFunctions& gx_functions();
const GxDmaFunctions& gxdma_functions();
const CoreLinkFunctions& corelink_functions();

// Installs the lookup used from now on (none: every library is missing) and binds again on
// the next use; libraries the platform lookup loaded are freed. The fallbacks' stored state
// is cleared.
void set_function_lookup(FunctionLookup lookup);
// The same with the lookup in force (a new device's libraries).
void rebind_functions();

}  // namespace display
