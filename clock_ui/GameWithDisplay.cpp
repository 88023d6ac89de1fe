/*
 * Runs the game window's frame loop on a display. The constructor opens the window and the display
 * and clears the quit flag, and run enters the message loop. Each call to frame times its step,
 * draws through draw_frame into the back buffer, presents, and then counts itself in on_idle.
 * on_idle refreshes the frame-rate figure and its text every RATE_PERIOD, resets the system idle
 * timer every IDLE_RESET_PERIOD, and answers 0 once quit was asked for. The tick marks, the
 * counter and the text are shared by the constructor, frame, on_idle and OnResume.
 */
#include "clock_ui/GameWithDisplay.h"

#include "base/Log.h"
#include "base/Registry.h"
#include "clock_ui/RenderSurface.h"

namespace skinner {
namespace {

constexpr std::u16string_view log_switch_key = u"HKEY_CURRENT_USER\\Software\\Marn";
constexpr std::u16string_view log_switch_name = u"Log";
constexpr std::uint32_t highest_rate = 99'999;
// A frame that comes in the same millisecond as the one before yields this long first.
constexpr DWORD too_soon_pause = 10;

// The frame-rate text is for whoever reads the log; a user never sees it.
bool log_switched_on() {
  // Read on every frame, so changing the registry value shows or hides the overlay from the next
  // frame on.
  std::uint32_t value = 0;
  os::registry_read_dword(log_switch_key, log_switch_name, value);
  return value != 0;
}

}  // namespace

GameWithDisplay::GameWithDisplay(const Descriptor& descriptor)
    : application_name_(descriptor.application_name), wanted_orientation_(descriptor.orientation) {
  // quit_ starts true and is cleared only at the end of this constructor, so either early return
  // leaves run answering 0 without entering the loop.
  if (!Initialize(application_name_)) {
    os::Log::get() << "GameWithDisplay::GameWithDisplay no window\n";
    return;
  }
  // The descriptor's orientation is passed on; the size actually granted is read back through
  // get_params by display_size.
  display::DisplayParameters parameters{0, 0, wanted_orientation_, display::SWAP_DISCARD};
  display::Display::Options options;
  options.source = descriptor.driver_source;
  display_ = display::Display::Create(window(), parameters, options);
  if (!display_) {
    os::Log::get() << "GameWithDisplay::GameWithDisplay no display\n";
    return;
  }
  // All three marks start at the same tick, so the first rate period, the first idle reset and the
  // first time step are all measured from construction.
  const DWORD now = GetTickCount();
  five_second_mark_ = now;
  rate_mark_ = now;
  previous_frame_ = now;
  frame_count_ = 0;
  rate_ = 0;
  format_frame_rate(rate_, frame_rate_text_);
  refresh_orientation();
  quit_.store(false);
}

GameWithDisplay::~GameWithDisplay() { display_.reset(); }

int GameWithDisplay::run() {
  if (quit_.load()) return 0;
  return message_loop();
}

void GameWithDisplay::quit() {
  quit_.store(true);
  // While the window is inactive no frame runs to see the flag.
  end_loop();
}

// Drops the display when the window goes; frame then skips drawing and presenting because display_
// is null.
void GameWithDisplay::on_destroy(UINT, WPARAM) { display_.reset(); }

// Restarts the idle count, so the first idle-timer reset after resuming comes IDLE_RESET_PERIOD
// later.
void GameWithDisplay::OnResume() { five_second_mark_ = GetTickCount(); }

std::optional<SIZE> GameWithDisplay::display_size() const {
  if (!display_) return std::nullopt;
  const display::DisplayParameters parameters = display_->get_params();
  return SIZE{parameters.width, parameters.height};
}

int GameWithDisplay::frame() {
  // Frames are timed from start to start, so that the time a frame spends counts towards the
  // next one's step.
  const DWORD start = GetTickCount();
  // Unsigned subtraction stays correct across a tick-count wrap. A frame in the same millisecond
  // as the last gives 0, which yields too_soon_pause ms unless frames come on demand, and still
  // steps MIN_TIME_STEP.
  const DWORD elapsed = start - previous_frame_;
  if (elapsed == 0 && !frames_on_demand()) Sleep(too_soon_pause);
  const double step = time_step(elapsed);
  frame_step_ = step;
  // A display that cannot begin the frame is neither drawn nor presented, yet previous_frame_,
  // frame_done and the counter below still advance.
  if (display_ && display_->begin_frame()) {
    if (display::Surface* back_buffer = display_->get_back_buffer()) {
      RenderSurface surface(back_buffer);
      draw_frame(surface, step);
      if (log_switched_on()) draw_text(surface, 0, 0, frame_rate_text(), FRAME_RATE_COLOUR);
    }
    display_->swap(display::PRESENT_WAIT_FOR_REFRESH);
  }
  previous_frame_ = start;
  frame_done();
  return on_idle();
}

int GameWithDisplay::on_idle() {
  ++frame_count_;
  const DWORD now = GetTickCount();
  const DWORD since_rate = now - rate_mark_;
  // With 13 frames over 500 ms, rate_ becomes 2600 and the text "026.00". The counter and mark
  // then restart, so each figure covers one period only.
  if (since_rate >= RATE_PERIOD) {
    rate_ = frame_rate(frame_count_, since_rate);
    format_frame_rate(rate_, frame_rate_text_);
    frame_count_ = 0;
    rate_mark_ = now;
  }
  if (now - five_second_mark_ >= IDLE_RESET_PERIOD) {
    five_second_mark_ = now;
    // Keeps the device from suspending for as long as frames keep coming.
    SystemIdleTimerReset();
  }
  return quit_.load() ? 0 : 1;
}

std::uint32_t GameWithDisplay::frame_rate(std::uint32_t frames, std::uint32_t elapsed) {
  if (elapsed == 0) return highest_rate;
  // Widened to 64 bits before multiplying so a large count cannot overflow: 13 frames in 500 ms
  // give 13 * 100000 / 500 = 2600, that is 26.00 per second.
  const std::uint64_t rate = std::uint64_t{frames} * 100'000 / elapsed;
  return rate > highest_rate ? highest_rate : static_cast<std::uint32_t>(rate);
}

void GameWithDisplay::format_frame_rate(std::uint32_t rate, char (&text)[7]) {
  if (rate > highest_rate) rate = highest_rate;
  // Built digit by digit: 2600 gives '0', '2', '6', '.', '0', '0'. The clamp above keeps the
  // leading digit a single character.
  text[0] = static_cast<char>('0' + rate / 10'000);
  text[1] = static_cast<char>('0' + rate / 1'000 % 10);
  text[2] = static_cast<char>('0' + rate / 100 % 10);
  text[3] = '.';
  text[4] = static_cast<char>('0' + rate / 10 % 10);
  text[5] = static_cast<char>('0' + rate % 10);
  text[6] = '\0';
}

double GameWithDisplay::time_step(DWORD elapsed) {
  // 0 ms gives 0 s and so MIN_TIME_STEP; 250 ms after a stall gives 0.25 s, held to MAX_TIME_STEP.
  const double seconds = elapsed * 0.001;
  if (seconds < MIN_TIME_STEP) return MIN_TIME_STEP;
  if (seconds > MAX_TIME_STEP) return MAX_TIME_STEP;
  return seconds;
}

}  // namespace skinner
