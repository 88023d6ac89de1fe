// libSDL2's video calls for the sdl presenter: loaded by name when first needed, so that a
// host without SDL still runs headless.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace platform::present {

struct SdlVideo {
  decltype(&SDL_SetHint) set_hint = nullptr;
  decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
  decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
  decltype(&SDL_GetCurrentVideoDriver) current_video_driver = nullptr;
  decltype(&SDL_GetError) get_error = nullptr;
  decltype(&SDL_RegisterEvents) register_events = nullptr;
  decltype(&SDL_PushEvent) push_event = nullptr;
  decltype(&SDL_WaitEvent) wait_event = nullptr;
  decltype(&SDL_CreateWindow) create_window = nullptr;
  decltype(&SDL_SetWindowSize) set_window_size = nullptr;
  decltype(&SDL_GetWindowSurface) get_window_surface = nullptr;
  decltype(&SDL_UpdateWindowSurface) update_window_surface = nullptr;
  decltype(&SDL_CreateRGBSurfaceWithFormatFrom) surface_from = nullptr;
  decltype(&SDL_FreeSurface) free_surface = nullptr;
  decltype(&SDL_UpperBlit) blit = nullptr;
};

// Loads SDL once per process; null with the reason when the library or a call is missing.
SdlVideo* sdl_video(std::string& error);

}  // namespace platform::present
