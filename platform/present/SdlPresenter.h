// The device's screen in one SDL2 window, titled with the profile's name and scaled up by a
// whole factor on small screens; the left mouse button is the pen of the program whose window
// lies under it and the keyboard gives the foreground program's keys. A thread of its own
// owns the window and sleeps in SDL_WaitEvent: it wakes for the window's events and when the
// screen changed (screen_changed pushes an event, one at a time), never on a timer. Closing
// the window runs the `closed` of start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/present/Presenter.h"
#include "platform/present/SdlVideo.h"

namespace platform::present {

class SdlPresenter final : public Presenter {
 public:
  bool start(DeviceScreen& screen, std::function<void()> closed, std::string& error) override;
  void screen_changed() override;

 private:
  // Makes the window; the reason when it cannot.
  std::string open_window();
  void run(std::promise<std::string> opened);
  void present();
  void handle(const SDL_Event& event);

  SdlVideo* sdl_ = nullptr;
  DeviceScreen* screen_ = nullptr;
  std::function<void()> closed_;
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
