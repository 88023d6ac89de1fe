// What the display tests share: a driver over plain memory that records what the display
// object asks of it, a source that hands it out, recording stand-ins for the functions the
// layer binds at run time, and (x, y)-encoded pictures.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/Display.h"
#include "display/SystemFunctions.h"
#include "display/VideoDetect.h"
#include "platform/device/Device.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/device/Panel.h"
#include "platform/window/tests/WindowTestSupport.h"

namespace display_test {

// A pixel that tells where it was drawn; it differs between neighbours in both directions.
inline std::uint16_t encoded(int x, int y) {
  return static_cast<std::uint16_t>((x * 0x0821) ^ (y * 0x2C1D) ^ (y >> 4));
}

inline void draw_encoded(const display::Surface& surface, int salt = 0) {
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) surface.row(y)[x] = encoded(x + salt, y);
}

struct DriverLog {
  std::vector<std::string> calls;
  std::vector<RECT> update_rects;
  std::vector<unsigned> present_flags;
  int count(const std::string& call) const {
    int n = 0;
    for (const std::string& made : calls) n += made == call;
    return n;
  }
};

struct FakeScreen {
  int width = 240;
  int height = 320;
  int pitch = 480;
  int orientation = 0;
  int swap_capability = display::SWAP_COPY;
};

// Its frame is a buffer of its own, filled with a value no picture uses, so that whatever a
// copy misses or overruns shows.
class FakeDriver final : public display::VideoDriver {
 public:
  static constexpr std::uint16_t untouched = 0xDEAD;

  FakeDriver(const FakeScreen& screen, DriverLog& log) : screen_spec_(screen), log_(log) {}

  void resume() override { log_.calls.push_back("resume"); }
  void suspend() override { log_.calls.push_back("suspend"); }
  void repaint() override { log_.calls.push_back("repaint"); }
  bool initialize(HWND, const display::DisplayParameters&, const display::DetectionRecord&) override {
    record_.width = screen_spec_.width;
    record_.height = screen_spec_.height;
    record_.pitch = screen_spec_.pitch;
    record_.bits_per_pixel = 16;
    record_.orientation = screen_spec_.orientation;
    record_.swap_capability = screen_spec_.swap_capability;
    // One spare row past the end catches a copy that runs over.
    memory_.assign(static_cast<std::size_t>(screen_spec_.pitch / 2) * (screen_spec_.height + 1), untouched);
    screen_.width = record_.width;
    screen_.height = record_.height;
    screen_.pitch = record_.pitch;
    screen_.pixels = memory_.data();
    return true;
  }
  display::Surface* begin_frame() override {
    log_.calls.push_back("begin_frame");
    return &screen_;
  }
  void present(unsigned flags) override {
    log_.calls.push_back("present");
    log_.present_flags.push_back(flags);
  }
  void set_update_rect(const RECT& rect) override { log_.update_rects.push_back(rect); }
  void wait_for_refresh() override { log_.calls.push_back("wait_for_refresh"); }

  std::uint16_t pixel(int x, int y) const {
    return memory_[static_cast<std::size_t>(y) * (screen_spec_.pitch / 2) + x];
  }
  // The spare row and the padding at the end of each row.
  bool margins_untouched() const {
    for (int y = 0; y <= screen_spec_.height; ++y)
      for (int x = y < screen_spec_.height ? screen_spec_.width : 0; x < screen_spec_.pitch / 2; ++x)
        if (pixel(x, y) != untouched) return false;
    return true;
  }

 private:
  FakeScreen screen_spec_;
  DriverLog& log_;
  std::vector<std::uint16_t> memory_;
};

class FakeSource final : public display::DriverSource {
 public:
  std::unique_ptr<display::VideoDriver> initialize_driver(HWND window,
                                                          const display::DisplayParameters& parameters) override {
    if (fail) return nullptr;
    auto made = std::make_unique<FakeDriver>(screen, log);
    made->initialize(window, parameters, display::DetectionRecord{});
    driver = made.get();
    return made;
  }

  FakeScreen screen;
  DriverLog log;
  bool fail = false;
  FakeDriver* driver = nullptr;  // the last one handed out
};

// What the layer's run-time functions were asked, in order.
struct SystemCalls {
  std::vector<BOOL> all_keys;
  std::vector<std::pair<HWND, DWORD>> full_screen;

  static SystemCalls& get() {
    static SystemCalls calls;
    return calls;
  }
  static BOOL AllKeys(BOOL all_keys) {
    get().all_keys.push_back(all_keys);
    return FALSE;
  }
  static BOOL SHFullScreen(HWND window, DWORD state) {
    get().full_screen.push_back({window, state});
    return TRUE;
  }
  static void* lookup(const char16_t* library, const char* name) {
    std::u16string_view file(library);
    if (!name) return file == u"coredll.dll" || file == u"aygshell.dll" ? &get() : nullptr;
    std::string_view function(name);
    if (file == u"coredll.dll" && function == "AllKeys") return reinterpret_cast<void*>(&AllKeys);
    if (file == u"aygshell.dll" && function == "SHFullScreen") return reinterpret_cast<void*>(&SHFullScreen);
    return nullptr;
  }
};

// A fresh device whose windows are 240 x 320 pop-ups at the origin, detection forgotten and
// the run-time functions recorded.
class DisplayFixture : public window_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    display::VideoDetect::reset();
    SystemCalls::get() = SystemCalls{};
    display::set_function_lookup(&SystemCalls::lookup);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    display::set_function_lookup(display::platform_lookup);
  }

  HWND screen_window(DWORD style = WS_POPUP | WS_VISIBLE) {
    HWND made = CreateWindowExW(0, window_test::recording_class, u"display", style, 0, 0, 240, 320, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    own(made);
    return made;
  }

  std::unique_ptr<display::Display> create(HWND window, display::DisplayParameters& parameters) {
    display::Display::Options options;
    options.source = &source_;
    return display::Display::Create(window, parameters, options);
  }

  FakeSource source_;
};

// A device of one of the display-hardware presets (with extra profile keys), its machine
// restarted, detection forgotten and the layer bound to the device's own libraries.
class PresetFixture : public DisplayFixture {
 protected:
  void use(const std::string& preset, const std::string& keys = {}) {
    close_windows();
    preset_device_.reset();
    preset_device_.emplace(preset);
    if (!keys.empty()) std::ofstream(preset_device_->root() / "profile.ini", std::ios::app) << keys;
    platform::device::reload_profile();
    platform::device::restart_hardware();
    display::VideoDetect::reset();
    display::set_function_lookup(display::platform_lookup);
  }
  void TearDown() override {
    close_windows();
    DisplayFixture::TearDown();
    SetKMode(FALSE);
  }

  // A full-screen pop-up window of the device's screen.
  HWND full_screen_window() {
    HWND made = CreateWindowExW(0, window_test::recording_class, u"display", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    preset_windows_.push_back(made);
    return made;
  }

  // Windows live on the device they were made on: they go before it does, their paints done.
  void close_windows() {
    for (HWND made : preset_windows_) DestroyWindow(made);
    preset_windows_.clear();
    window_test::drain_queue();
  }

  std::optional<platform::testing::TempDevice> preset_device_;
  std::vector<HWND> preset_windows_;
};

// What the emulated panel shows, back in 565 (the panel keeps 0xRRGGBB of 565 pixels).
inline std::vector<std::uint16_t> panel_565(int* width = nullptr, int* height = nullptr) {
  std::vector<std::uint16_t> pixels;
  std::optional<platform::device::PanelImage> image = platform::device::panel_image();
  if (!image) return pixels;
  if (width) *width = image->width;
  if (height) *height = image->height;
  for (std::uint32_t rgb : image->pixels)
    pixels.push_back(static_cast<std::uint16_t>((((rgb >> 16) & 0xFF) >> 3) << 11 | (((rgb >> 8) & 0xFF) >> 2) << 5 |
                                                ((rgb & 0xFF) >> 3)));
  return pixels;
}

// Panel pixels that differ from a frame drawn with encoded(u + salt, v) in memory-layout
// coordinates: the panel's pixel (x, y) lies at byte first + x * x_step + y * y_step of the
// frame's memory, whose rows are `pitch` bytes apart from its first byte on.
inline int panel_mismatches(std::int64_t first, int x_step, int y_step, int pitch, int salt = 0) {
  int width = 0, height = 0;
  std::vector<std::uint16_t> shown = panel_565(&width, &height);
  if (shown.empty()) return -1;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::int64_t byte = first + static_cast<std::int64_t>(x) * x_step + static_cast<std::int64_t>(y) * y_step;
      const int u = static_cast<int>(byte % pitch) / 2, v = static_cast<int>(byte / pitch);
      wrong += shown[static_cast<std::size_t>(y) * width + x] != encoded(u + salt, v);
    }
  return wrong;
}

// Pixels of the panel that differ from `expected(x, y)`.
template <class Expected>
int panel_differences(Expected expected) {
  int width = 0, height = 0;
  std::vector<std::uint16_t> shown = panel_565(&width, &height);
  if (shown.empty()) return -1;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) wrong += shown[static_cast<std::size_t>(y) * width + x] != expected(x, y);
  return wrong;
}

}  // namespace display_test
