// The process's screen in an SDL2 window of its own, scaled up by a whole factor on small
// screens; the left mouse button is the pen and the keyboard gives the device's keys.
// A thread of its own owns the window and sleeps in SDL_WaitEvent: it wakes for the
// window's events and when the screen changed (screen_changed pushes an event, one at a
// time), never on a timer, so an idle program stays asleep. Closing the window asks the
// active window to close (WM_CLOSE).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/present/Presenter.h"
#include "platform/present/SdlVideo.h"

namespace platform::present {

class SdlPresenter final : public Presenter {
 public:
  bool start(std::string& error) override;
  void screen_changed() override;

 private:
  void run();
  void present();
  void handle(const SDL_Event& event);

  SdlVideo* sdl_ = nullptr;
  std::atomic<bool> running_{false};  // the window exists; changed_event_ is set
  std::atomic<bool> pending_{false};  // a change event waits in SDL's queue
  std::uint32_t changed_event_ = 0;

  // The presenter thread's own.
  SDL_Window* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int scale_ = 1;
  std::string title_;
  std::vector<std::uint32_t> scaled_;
};

}  // namespace platform::present
