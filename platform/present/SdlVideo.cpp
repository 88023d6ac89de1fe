/*
 * Loads libSDL2 at run time with dlopen and fills one process-wide SdlVideo table of function
 * pointers by name, so SDL is needed only once a caller asks for it. The first call does the
 * loading under a mutex; every later call returns the same table or the same remembered error
 * without trying again.
 */
#include "platform/present/SdlVideo.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::present {
namespace {

// Casts dlsym's untyped result to the field's own pointer type; false when the library lacks the
// symbol.
template <class Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace

SdlVideo* sdl_video(std::string& error) {
  static std::mutex mutex;
  static SdlVideo video;
  static bool loaded = false;
  static std::string load_error;
  // The lock makes concurrent first callers load only once; the statics then live for the whole
  // process.
  std::lock_guard lock(mutex);
  if (!loaded) {
    // Set before the attempt, so a failed load is never retried: later callers get the same
    // load_error.
    loaded = true;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      load_error = std::string("cannot load SDL2: ") + dlerror();
    } else if (!resolve(library, "SDL_SetHint", video.set_hint) ||
               !resolve(library, "SDL_InitSubSystem", video.init_subsystem) ||
               !resolve(library, "SDL_QuitSubSystem", video.quit_subsystem) ||
               !resolve(library, "SDL_GetCurrentVideoDriver", video.current_video_driver) ||
               !resolve(library, "SDL_GetError", video.get_error) ||
               !resolve(library, "SDL_RegisterEvents", video.register_events) ||
               !resolve(library, "SDL_PushEvent", video.push_event) ||
               !resolve(library, "SDL_WaitEvent", video.wait_event) ||
               !resolve(library, "SDL_CreateWindow", video.create_window) ||
               !resolve(library, "SDL_SetWindowSize", video.set_window_size) ||
               !resolve(library, "SDL_GetWindowSurface", video.get_window_surface) ||
               !resolve(library, "SDL_UpdateWindowSurface", video.update_window_surface) ||
               !resolve(library, "SDL_CreateRGBSurfaceWithFormatFrom", video.surface_from) ||
               !resolve(library, "SDL_FreeSurface", video.free_surface) ||
               !resolve(library, "SDL_UpperBlit", video.blit)) {
      // The chain stops at the first missing symbol; fields resolved before it stay filled, but
      // the table is never handed out.
      load_error = "SDL2 lacks a video call";
    }
  }
  // An empty load_error means the library opened and every symbol resolved.
  if (!load_error.empty()) {
    error = load_error;
    return nullptr;
  }
  return &video;
}

}  // namespace platform::present
