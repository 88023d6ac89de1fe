// The game window with its display: a 16-bit back buffer presented once per frame, the time
// step of each frame, the frame counter and its frames-per-second text, the quit flag, and the
// idle-timer reset that keeps the device awake while frames run. A derived application draws
// its frame in draw_frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "clock_ui/GameBase.h"
#include "display/Display.h"

namespace skinner {

class RenderSurface;

class GameWithDisplay : public GameBase {
 public:
  struct Descriptor {
    std::u16string application_name;
    // The orientation asked of the display; ORIENTATION_ANY takes the panel's own.
    int orientation = display::ORIENTATION_ANY;
    // Where the display's driver comes from (borrowed); none: the device's detection.
    display::DriverSource* driver_source = nullptr;
  };

  // The overlay's colour, and the bounds of a frame's time step in seconds.
  static constexpr std::uint16_t FRAME_RATE_COLOUR = 0x07E0;
  static constexpr double MIN_TIME_STEP = 0.001;
  static constexpr double MAX_TIME_STEP = 0.1;
  static constexpr DWORD RATE_PERIOD = 500;
  static constexpr DWORD IDLE_RESET_PERIOD = 5000;

  explicit GameWithDisplay(const Descriptor& descriptor);
  ~GameWithDisplay() override;

  // 0 at once when there is no window or display, else the message loop's result.
  int run();
  // Ends the loop after the current turn, also while the window is inactive.
  void quit();
  bool quit_requested() const { return quit_.load(); }

  display::Display* get_display() const { return display_.get(); }
  const std::u16string& application_name() const { return application_name_; }
  // "025.00" for 25 frames per second.
  std::string_view frame_rate_text() const { return std::string_view(frame_rate_text_, 6); }
  std::uint32_t frames_per_second_x100() const { return rate_; }
  // The time step of the frame in progress (or of the last one), drawn or not.
  double frame_step() const { return frame_step_; }

  // Frames in `elapsed` milliseconds as frames per second x 100, at most 99,999.
  static std::uint32_t frame_rate(std::uint32_t frames, std::uint32_t elapsed);
  // Three digits, a point and two digits, into seven characters (with the terminating zero).
  static void format_frame_rate(std::uint32_t rate, char (&text)[7]);
  // The seconds a frame advances after `elapsed` milliseconds: at least MIN_TIME_STEP (0 means
  // the frame came too soon), at most MAX_TIME_STEP, so a stall does not jump animations.
  static double time_step(DWORD elapsed);

 protected:
  void on_destroy(UINT message, WPARAM wParam) override;
  // Time step, begin, draw_frame, the frame-rate text when the log is on, present; then the
  // frame counter. A frame that cannot begin draws nothing, but time and counter advance.
  int frame() override;
  void OnResume() override;
  std::optional<SIZE> display_size() const override;

  // Whether frames come when frame_wait says rather than one after the other; such a frame
  // never yields when it comes in the millisecond of the one before.
  virtual bool frames_on_demand() const { return false; }
  // The tick count at the start of the last frame.
  DWORD previous_frame_start() const { return previous_frame_; }

  // Draws the frame into the display's back buffer.
  virtual void draw_frame(RenderSurface&, double) {}
  // After every frame, drawn or not, before it is counted.
  virtual void frame_done() {}

  // Counts the frame, keeps the device awake; 0 once quit was asked for.
  int on_idle();

 private:
  std::u16string application_name_;
  int wanted_orientation_;
  std::atomic<bool> quit_{true};
  std::unique_ptr<display::Display> display_;
  DWORD five_second_mark_ = 0;
  DWORD rate_mark_ = 0;
  std::uint32_t frame_count_ = 0;
  std::uint32_t rate_ = 0;
  char frame_rate_text_[7] = "000.00";
  DWORD previous_frame_ = 0;
  double frame_step_ = 0.0;
};

}  // namespace skinner
