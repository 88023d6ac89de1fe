/*
 * Shows the device's screen in an SDL window owned by one detached thread. start loads SDL,
 * launches run and blocks until open_window reports success or a reason. From then on only that
 * thread touches the window and loops on wait_event. Other threads reach it through
 * screen_changed, which pushes one custom event until handle consumes it. present pulls
 * DeviceScreen's latest image, scales it up and blits it; mouse and key events go back to
 * DeviceScreen's pen and key, with coordinates divided by the scale.
 */
#include "platform/present/SdlPresenter.h"

#include <cstdio>
#include <thread>

#include "platform/device/Device.h"
#include "platform/present/DeviceScreen.h"

namespace platform::present {
namespace {

// Screens up to 240x320 are shown twice as large, so that a person can read them.
int scale_for(int width, int height) { return width <= 240 && height <= 320 ? 2 : 1; }

// Letters map to 'A'..'Z' and digits to '0'..'9', because each SDL range is contiguous; left and
// right modifiers share one code. 0 means unmapped, and handle drops the key.
UINT virtual_key(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_F1:
      return VK_F1;
    case SDLK_F2:
      return VK_F2;
    case SDLK_F3:
      return VK_F3;
    case SDLK_F4:
      return VK_F4;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_APPLICATION:
      return VK_APPS;
    default:
      return 0;
  }
}

void report(const std::string& reason) { std::fprintf(stderr, "bellwick: sdl display: %s\n", reason.c_str()); }

}  // namespace

bool SdlPresenter::start(DeviceScreen& screen, std::function<void()> closed, std::string& error) {
  sdl_ = sdl_video(error);
  if (!sdl_) return false;
  screen_ = &screen;
  closed_ = std::move(closed);
  std::promise<std::string> opened;
  std::future<std::string> outcome = opened.get_future();
  // The window is opened on the thread that then waits for its events; start blocks on the future
  // until open_window has finished either way.
  std::thread([this, opened = std::move(opened)]() mutable { run(std::move(opened)); }).detach();
  error = outcome.get();
  // An empty string from open_window means the window opened.
  return error.empty();
}

void SdlPresenter::screen_changed() {
  // Nothing is pushed before the loop runs. exchange lets only one caller push until handle clears
  // pending_; if the push fails the flag is reset, so a later change can try again.
  if (!running_.load(std::memory_order_acquire) || pending_.exchange(true)) return;
  SDL_Event event{};
  event.type = changed_event_;
  if (sdl_->push_event(&event) < 0) pending_.store(false);
}

std::string SdlPresenter::open_window() {
  // The program's own signal handling stays as it is: SDL must not swallow Ctrl-C.
  sdl_->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A plain window framebuffer: the screen is small, and OpenGL would start a thread per core.
  sdl_->set_hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A pen has no focus to give first: the tap that focuses the window is a tap as well.
  sdl_->set_hint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Only drivers that show a window to a person (SDL_VIDEODRIVER still wins).
  sdl_->set_hint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (sdl_->init_subsystem(SDL_INIT_VIDEO) != 0) return std::string("no SDL video: ") + sdl_->get_error();
  // Without a display SDL falls back to drivers that show nothing and poll for events.
  const char* driver = sdl_->current_video_driver();
  std::string driver_name = driver ? driver : "none";
  if (driver_name != "x11" && driver_name != "wayland") {
    sdl_->quit_subsystem(SDL_INIT_VIDEO);
    return "no display for SDL (its video driver is " + driver_name + ")";
  }
  // One user event type is reserved for screen changes; SDL returns (Uint32)-1 when none is left.
  changed_event_ = sdl_->register_events(1);
  if (changed_event_ == static_cast<std::uint32_t>(-1)) return std::string("no SDL event: ") + sdl_->get_error();
  const device::Profile& profile = device::profile();
  width_ = profile.screen_width;
  height_ = profile.screen_height;
  // For example, 240x320 gives scale 2 and a 480x640 window, while 320x240 gives 1 because its
  // width exceeds 240.
  scale_ = scale_for(width_, height_);
  title_ = profile.name;
  window_ = sdl_->create_window(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width_ * scale_,
                                height_ * scale_, 0);
  if (!window_) return std::string("no SDL window: ") + sdl_->get_error();
  return {};
}

void SdlPresenter::run(std::promise<std::string> opened) {
  std::string error = open_window();
  bool failed = !error.empty();
  opened.set_value(std::move(error));
  if (failed) return;
  // Set only after a successful open, so screen_changed never pushes before changed_event_ is
  // registered.
  running_.store(true, std::memory_order_release);
  // The first frame is drawn without waiting for a change.
  present();
  for (;;) {
    SDL_Event event;
    // A failed wait ends the thread, and clearing running_ stops screen_changed from pushing
    // further events.
    if (!sdl_->wait_event(&event)) {
      report(std::string("SDL stopped delivering events: ") + sdl_->get_error());
      running_.store(false);
      return;
    }
    handle(event);
  }
}

void SdlPresenter::handle(const SDL_Event& event) {
  using window::input::Pen;
  if (event.type == changed_event_) {
    // Cleared first: a change while the screen is copied pushes the next event.
    pending_.store(false);
    present();
    return;
  }
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        present();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Only the left button acts as the pen. At scale 2, a click at 301,99 reaches the screen as
      // 150,49.
      if (event.button.button == SDL_BUTTON_LEFT)
        screen_->pen(event.type == SDL_MOUSEBUTTONDOWN ? Pen::down : Pen::up,
                     {event.button.x / scale_, event.button.y / scale_});
      break;
    case SDL_MOUSEMOTION:
      // Motion counts only while the left button is held; hovering sends nothing.
      if (event.motion.state & SDL_BUTTON_LMASK)
        screen_->pen(Pen::move, {event.motion.x / scale_, event.motion.y / scale_});
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (UINT key = virtual_key(event.key.keysym.sym))
        screen_->key(key, event.type == SDL_KEYDOWN, event.key.repeat != 0);
      break;
    case SDL_QUIT:
      // Closing only runs the callback; the event loop keeps running.
      if (closed_) closed_();
      break;
    default:
      break;
  }
}

void SdlPresenter::present() {
  ScreenImage image = screen_->image();
  // Nothing is drawn while the image has no size.
  if (image.width <= 0 || image.height <= 0) return;
  // An image of another size than the last one resizes the window and recomputes the scale.
  if (image.width != width_ || image.height != height_) {
    width_ = image.width;
    height_ = image.height;
    scale_ = scale_for(width_, height_);
    sdl_->set_window_size(window_, width_ * scale_, height_ * scale_);
  }
  SDL_Surface* target = sdl_->get_window_surface(window_);
  if (!target) return;
  int width = width_ * scale_, height = height_ * scale_;
  // Nearest-neighbour scaling: each output pixel reads source pixel (x/scale, y/scale), so at
  // scale 2 each source pixel fills a 2x2 block.
  scaled_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* from = image.pixels.data() + static_cast<std::size_t>(y / scale_) * width_;
    std::uint32_t* to = scaled_.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) to[x] = from[x / scale_];
  }
  // The pitch is width*4 bytes for 32-bit pixels; the surface is freed after the blit, before the
  // window surface is shown.
  SDL_Surface* source = sdl_->surface_from(scaled_.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
  if (!source) return;
  sdl_->blit(source, nullptr, target, nullptr);
  sdl_->free_surface(source);
  sdl_->update_window_surface(window_);
}

}  // namespace platform::present
