/*
 * Binds functions of platform libraries by name on first use, one group per library, each guarded
 * by its own bound flag in one shared Binding under one mutex. The lookup in force does the
 * finding, and that is platform_lookup unless it is replaced; find substitutes a fallback or null
 * when the lookup answers nothing. platform_lookup keeps each library's module, or null for a
 * failed load, in LoadedModules, so a library is loaded at most once between rebinds.
 * rebind_functions clears every bound flag and frees those modules, so the next accessor call
 * looks everything up anew.
 */
#include "display/SystemFunctions.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "win32/resources.h"

namespace display {

namespace {

// State behind the AllKeys fallback; rebind_functions sets it back to FALSE.
std::atomic<BOOL> all_keys_flag{FALSE};

// Keeps the flag, as the platform's own does, so that the previous mode can be answered.
BOOL fallback_all_keys(BOOL all_keys) { return all_keys_flag.exchange(all_keys); }
// Reports failure; system_functions records when this fallback is in use through has_kernel_mode.
BOOL fallback_set_kmode(BOOL) { return FALSE; }
// The remaining fallbacks do nothing and return 0 or TRUE.
LONG fallback_change_display_settings(LPCWSTR, DEVMODEW*, HWND, DWORD, LPVOID) { return 0; }
BOOL fallback_full_screen(HWND, DWORD) { return TRUE; }
BOOL fallback_dma_ready() { return TRUE; }

// The modules the platform lookup loaded, by file name, freed when the bindings are made
// again. At the end of the process they stay loaded, as the system frees them with it: the
// platform's own library state may already be gone by then.
struct LoadedModules {
  std::mutex mutex;
  std::map<std::u16string, HMODULE> modules;
  // Null entries, left by failed loads, are skipped but still erased, so the next lookup tries to
  // load those libraries again.
  void free_all() {
    std::lock_guard lock(mutex);
    for (auto& [name, module] : modules)
      if (module) FreeLibrary(module);
    modules.clear();
  }
};

// Null until loaded_modules() first runs, so rebind_functions can free modules without
// constructing the registry when platform_lookup was never used.
LoadedModules*& loaded_modules_pointer() {
  static LoadedModules* modules = nullptr;
  return modules;
}

LoadedModules& loaded_modules() {
  static LoadedModules modules;
  loaded_modules_pointer() = &modules;
  return modules;
}

// Lock order is this mutex first, then the LoadedModules mutex, because the accessors call the
// lookup while holding this one.
struct Binding {
  std::mutex mutex;
  FunctionLookup lookup = platform_lookup;
  bool system_bound = false;
  bool gx_bound = false;
  bool gxdma_bound = false;
  bool corelink_bound = false;
  SystemFunctions system{};
  GxFunctions gx{};
  GxDmaFunctions gxdma{};
  CoreLinkFunctions corelink{};
};

Binding& binding() {
  static Binding instance;
  return instance;
}

// Yields the fallback when there is no lookup or it finds nothing; the default null fallback
// leaves a missing hardware function null.
template <class Function>
Function find(FunctionLookup lookup, const char16_t* library, const char* name, Function fallback = nullptr) {
  void* found = lookup ? lookup(library, name) : nullptr;
  return found ? reinterpret_cast<Function>(found) : fallback;
}

// A null name makes platform_lookup answer with the module handle itself.
bool library_loads(FunctionLookup lookup, const char16_t* library) {
  return lookup && lookup(library, nullptr) != nullptr;
}

}  // namespace

void* platform_lookup(const char16_t* library, const char* name) {
  HMODULE module = nullptr;
  {
    LoadedModules& loaded = loaded_modules();
    std::lock_guard lock(loaded.mutex);
    auto found = loaded.modules.find(library);
    if (found == loaded.modules.end())
      found = loaded.modules.emplace(library, LoadLibraryW(reinterpret_cast<LPCWSTR>(library))).first;
    module = found->second;
  }
  if (!module || !name) return module;
  // GetProcAddressW takes a wide name, so the ASCII name is widened one character per code unit;
  // the registry lock is already released at this point.
  std::u16string wide(name, name + std::char_traits<char>::length(name));
  return reinterpret_cast<void*>(GetProcAddressW(module, reinterpret_cast<LPCWSTR>(wide.c_str())));
}

const SystemFunctions& system_functions() {
  Binding& state = binding();
  std::lock_guard lock(state.mutex);
  // Binds once; the returned reference stays valid, but the next call after a rebind overwrites
  // its contents.
  if (!state.system_bound) {
    SystemFunctions& f = state.system;
    f.AllKeys = find(state.lookup, u"coredll.dll", "AllKeys", fallback_all_keys);
    // Looked up with no fallback first so that its absence can be recorded before the fallback is
    // installed; callers can then always call SetKMode.
    f.SetKMode = find<SetKModeProc>(state.lookup, u"coredll.dll", "SetKMode");
    f.has_kernel_mode = f.SetKMode != nullptr;
    if (!f.SetKMode) f.SetKMode = fallback_set_kmode;
    f.ChangeDisplaySettingsEx =
        find(state.lookup, u"coredll.dll", "ChangeDisplaySettingsEx", fallback_change_display_settings);
    f.SHFullScreen = find(state.lookup, u"aygshell.dll", "SHFullScreen", fallback_full_screen);
    state.system_bound = true;
  }
  return state.system;
}

const GxFunctions& gx_functions() {
  Binding& state = binding();
  std::lock_guard lock(state.mutex);
  if (!state.gx_bound) {
    const char16_t* file = u"gx.dll";
    GxFunctions& f = state.gx;
    // Recorded apart from the functions, since the library may load while single exports are
    // missing.
    f.loaded = library_loads(state.lookup, file);
    // The library exports these under their decorated names.
    f.GXOpenDisplay = find<GXOpenDisplayProc>(state.lookup, file, "?GXOpenDisplay@@YAHPAUHWND__@@K@Z");
    f.GXCloseDisplay = find<GXVoidProc>(state.lookup, file, "?GXCloseDisplay@@YAHXZ");
    f.GXBeginDraw = find<GXBeginDrawProc>(state.lookup, file, "?GXBeginDraw@@YAPAXXZ");
    f.GXEndDraw = find<GXVoidProc>(state.lookup, file, "?GXEndDraw@@YAHXZ");
    f.GXOpenInput = find<GXVoidProc>(state.lookup, file, "?GXOpenInput@@YAHXZ");
    f.GXCloseInput = find<GXVoidProc>(state.lookup, file, "?GXCloseInput@@YAHXZ");
    f.GXGetDisplayProperties = find<GXGetDisplayPropertiesProc>(
        state.lookup, file, "?GXGetDisplayProperties@@YA?AUGXDisplayProperties@@XZ");
    f.GXGetDefaultKeys = find<GXGetDefaultKeysProc>(state.lookup, file, "?GXGetDefaultKeys@@YA?AUGXKeyList@@H@Z");
    f.GXSuspend = find<GXVoidProc>(state.lookup, file, "?GXSuspend@@YAHXZ");
    f.GXResume = find<GXVoidProc>(state.lookup, file, "?GXResume@@YAHXZ");
    f.GXSetViewport = find<GXSetViewportProc>(state.lookup, file, "?GXSetViewport@@YAHKKKK@Z");
    f.GXIsDisplayDRAMBuffer = find<GXVoidProc>(state.lookup, file, "?GXIsDisplayDRAMBuffer@@YAHXZ");
    state.gx_bound = true;
  }
  return state.gx;
}

const GxDmaFunctions& gxdma_functions() {
  Binding& state = binding();
  std::lock_guard lock(state.mutex);
  if (!state.gxdma_bound) {
    const char16_t* file = u"gxdma.dll";
    GxDmaFunctions& f = state.gxdma;
    f.loaded = library_loads(state.lookup, file);
    f.DmaVRAMtoDRAM = find<DmaCopyProc>(state.lookup, file, "DmaVRAMtoDRAM");
    f.DmaDRAMtoVRAM = find<DmaCopyProc>(state.lookup, file, "DmaDRAMtoVRAM");
    f.IsDMAReady = find(state.lookup, file, "IsDMAReady", fallback_dma_ready);
    state.gxdma_bound = true;
  }
  return state.gxdma;
}

const CoreLinkFunctions& corelink_functions() {
  Binding& state = binding();
  std::lock_guard lock(state.mutex);
  if (!state.corelink_bound) {
    const char16_t* file = u"CoreLinkLib.dll";
    CoreLinkFunctions& f = state.corelink;
    FunctionLookup lookup = state.lookup;
    f.loaded = library_loads(lookup, file);
// The export name is the member's own name, and the cast target is the member's declared type,
// whether FARPROC or typed.
#define BIND(name) f.name = find<decltype(f.name)>(lookup, file, #name)
    BIND(AtiCore_SetupGraphicWindow);
    BIND(AtiCore_GetFrontBufferPitchOffset);
    BIND(AtiCore_ProcessAttach);
    BIND(AtiCore_ProcessDetach);
    BIND(AtiCore_ProcessAttachMinimal);
    BIND(AtiCore_ProcessDetachMinimal);
    BIND(AtiCore_AllocOverlay);
    BIND(AtiCore_SetOverlayOnOff);
    BIND(AtiCore_SetupOverlay);
    BIND(AtiCore_SetupOverlayExtended);
    BIND(AtiCore_SetOverlayPos);
    BIND(AtiCore_ReleaseOverlay);
    BIND(AtiCore_AllocateSurface);
    BIND(AtiCore_DestroySurface);
    BIND(AtiCore_SetupMemoryTransfer);
    BIND(AtiCore_TerminateMemoryTransfer);
    BIND(AtiCore_BitBlt);
    BIND(AtiCore_BitBltFilpRotate);  // the library's own spelling
    BIND(AtiCore_DrawPixel);
    BIND(AtiCore_ReadMem);
    BIND(AtiCore_ReadReg);
    BIND(AtiCore_SetFrontBuffer);
    BIND(AtiCore_WaitComplete);
    BIND(AtiCore_SetSrcPitchOffset);
    BIND(AtiCore_SetDstPitchOffset);
    BIND(AtiCore_SetRopOperation);
    BIND(AtiCore_SetSrcType);
    BIND(AtiCore_SetDstType);
#undef BIND
    state.corelink_bound = true;
  }
  return state.corelink;
}

// The lock is dropped before rebinding because rebind_functions takes the same non-recursive
// mutex.
void set_function_lookup(FunctionLookup lookup) {
  {
    std::lock_guard lock(binding().mutex);
    binding().lookup = lookup;
  }
  rebind_functions();
}

void rebind_functions() {
  Binding& state = binding();
  std::lock_guard lock(state.mutex);
  state.system_bound = state.gx_bound = state.gxdma_bound = state.corelink_bound = false;
  all_keys_flag = FALSE;
  // The modules are freed while the binding lock is still held, which keeps the
  // binding-then-registry lock order.
  if (LoadedModules* loaded = loaded_modules_pointer()) loaded->free_all();
}

}  // namespace display
