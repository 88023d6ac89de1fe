// The device's screen as a person meets it: `bellwick-device screen` under an X server of the
// test's own (Xvfb), looked at through Xlib and driven through XTest. The device is one X
// window, twice as large as the screen, whatever programs run there; its pixels are the
// device's screen; a click reaches the program's window under it, in client coordinates, and
// keys the program in front; the clock's road (hide, the home screen's item, Settings and back)
// shows in it.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/tests/PainterPicture.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/DevicePrograms.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/window.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the others declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using platform::testing::ChildProcess;
using platform::testing::wait_until;
using shot_support::Shot;
using namespace device_programs;

constexpr int scale = 2;  // the screen's factor for 240x320
constexpr char kProfile[] = "pocketpc-240x320";
constexpr char kMoment[] = "2030-12-12 10:10:00";
// The default skin's Hide and Settings buttons on a 240x320 face, and the home screen's item.
constexpr POINT kHide{58, 299}, kSettings{178, 299}, kItem{120, 52};

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The shown windows at the top of the X server's tree: with no window manager, every window
// a program opens.
std::vector<Window> shown_top_windows(Display* display) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> shown;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
      shown.push_back(children[i]);
  }
  if (children) XFree(children);
  return shown;
}

std::string name_of(Display* display, Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) && name) {
    text = name;
    XFree(name);
  }
  return text;
}

std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
  return static_cast<std::uint32_t>(value * 255 / top);
}

// The window's pixels as 0xRRGGBB, the top row first; empty while it is not shown at twice the
// screen's size.
std::vector<std::uint32_t> pixels_of(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
      attributes.width != 240 * scale || attributes.height != 320 * scale)
    return {};
  XImage* image = XGetImage(display, window, 0, 0, 240 * scale, 320 * scale, AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      pixels.push_back((channel(pixel, image->red_mask) << 16) | (channel(pixel, image->green_mask) << 8) |
                       channel(pixel, image->blue_mask));
    }
  XDestroyImage(image);
  return pixels;
}

// How many pixels of the window differ from the screen `expected` gives, scaled up; the first
// difference goes to `first`. -1 while the window does not show.
int differences(Display* display, Window window, const std::function<std::uint32_t(int, int)>& expected,
                std::string& first) {
  std::vector<std::uint32_t> pixels = pixels_of(display, window);
  if (pixels.empty()) return -1;
  int wrong = 0;
  for (int y = 0; y < 320 * scale; ++y)
    for (int x = 0; x < 240 * scale; ++x) {
      std::uint32_t shown = pixels[static_cast<std::size_t>(y) * 240 * scale + x];
      if (shown != expected(x / scale, y / scale) && wrong++ == 0)
        first = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(shown);
    }
  return wrong;
}

class ScreenDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Xvfb picks a free display itself and names it on the descriptor given.
    server_.emplace(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x720x24", "-nolisten", "tcp"});
    std::string number = server_->started() ? server_->read_line(10s) : "";
    if (number.empty()) GTEST_SKIP() << "Xvfb cannot start on this machine";
    display_name_ = ":" + number;
    XSetErrorHandler(ignore_errors);  // a window that goes away meanwhile is no failure
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr) << "Xvfb started on " << display_name_ << " but cannot be reached";
    int event_base, error_base, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) << "Xvfb lacks XTEST";
    // The device's screen and every program started on the device see the display and are
    // asked to show there.
    display_variable_.emplace("DISPLAY", display_name_.c_str());
    sdl_variable_.emplace("BELLWICK_DISPLAY", "sdl");
  }

  void TearDown() override {
    for (pid_t pid : {process_of(kSettingsClass), process_of(kClockClass)}) programs_.insert(pid);
    for (pid_t pid : programs_)
      if (pid > 0 && platform::testing::process_alive(pid)) kill(pid, SIGKILL);
    screen_.reset();
    if (display_) XCloseDisplay(display_);
  }

  // Starts the device's screen and finds its window.
  void show_screen() {
    screen_.emplace(std::vector<std::string>{"screen"});
    ASSERT_TRUE(screen_->started());
    ASSERT_TRUE(screen_->wait_for_line(std::string("screen: showing ") + kProfile, 20s)) << screen_->err();
    ASSERT_TRUE(wait_until([&] {
      std::vector<Window> shown = shown_top_windows(display_);
      if (shown.size() != 1) return false;
      window_ = shown[0];
      return true;
    })) << "the device's screen opened no window";
    EXPECT_EQ(name_of(display_, window_), kProfile);
  }

  // Waits until the window shows the screen `expected` gives; false with the difference.
  bool shows(const std::function<std::uint32_t(int, int)>& expected, std::string& first, int& wrong) {
    return wait_until([&] {
      wrong = differences(display_, window_, expected, first);
      return wrong == 0;
    });
  }

  // Waits until the window shows the program's own screen, as its shot saves it at the minute.
  bool shows_program(const char16_t* program_class, std::string& why) {
    const pid_t pid = process_of(program_class);
    programs_.insert(pid);
    const std::filesystem::path file = device_.root() / "own.png";
    int wrong = -1;
    std::string first;
    bool same = wait_until([&] {
      tool({"clock", "set", kMoment});
      if (tool_process::run_tool({"shot", "--pid", std::to_string(pid), file.string()}).status != 0) return false;
      const Shot own = shot_support::read_shot(file);
      if (own.width != 240 || own.height != 320) return false;
      wrong = differences(
          display_, window_,
          [&](int x, int y) {
            const std::array<int, 3> pixel = own.at(x, y);
            return static_cast<std::uint32_t>((pixel[0] << 16) | (pixel[1] << 8) | pixel[2]);
          },
          first);
      return wrong == 0;
    });
    why = std::to_string(wrong) + " pixels differ, the first at " + first;
    return same;
  }

  // A click of the first button at a point of the device's screen.
  void click(POINT at) {
    int root_x = 0, root_y = 0;
    Window ignored;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), at.x * scale + 1, at.y * scale + 1, &root_x,
                          &root_y, &ignored);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }

  void press(KeySym symbol) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), True, CurrentTime);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), False, CurrentTime);
    XFlush(display_);
  }

  platform::testing::ScopedVariable audio_{"BELLWICK_AUDIO", "null"};
  platform::testing::TempDevice device_{kProfile};
  std::optional<ChildProcess> server_;
  std::string display_name_;
  Display* display_ = nullptr;
  std::optional<platform::testing::ScopedVariable> display_variable_;
  std::optional<platform::testing::ScopedVariable> sdl_variable_;
  std::optional<tool_process::ToolProcess> screen_;
  Window window_ = 0;
  std::set<pid_t> programs_;
};

// The next line the painter prints that is not a pen move.
std::string next_report(ChildProcess& painter) {
  for (;;) {
    std::string line = painter.read_line(20s);
    if (line.find(" move ") == std::string::npos) return line;
  }
}

TEST_F(ScreenDisplayTest, a_program_shows_in_the_devices_window_and_a_click_reaches_its_window_under_it) {
  show_screen();
  // Started after the screen, it opens no window of its own and appears in the device's.
  ChildProcess painter({BELLWICK_PAINTER, "ScreenDisplayTest painter"});
  ASSERT_EQ(painter.read_line(), "ready");
  std::string first;
  int wrong = -1;
  EXPECT_TRUE(shows(painter::pixel, first, wrong)) << wrong << " pixels differ, the first at " << first;
  EXPECT_EQ(shown_top_windows(display_).size(), 1u);

  struct Click {
    POINT screen;
    std::string window;
    POINT client;
  } clicks[] = {
      {{80, 140}, "child", {80 - 20 - 50, 140 - 30 - 100}},
      {{30, 40}, "main", {10, 10}},
      {{219, 269}, "main", {199, 239}},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.window);
    click(c.screen);
    std::string at = " " + std::to_string(c.client.x) + " " + std::to_string(c.client.y);
    EXPECT_EQ(next_report(painter), c.window + " down" + at);
    EXPECT_EQ(next_report(painter), c.window + " up" + at);
  }

  // Keys go to the program in front, and its loop's TranslateMessage types them.
  for (KeySym symbol : {XK_a, XK_Return}) press(symbol);
  for (const char* expected : {"key 65", "char 97", "key 13", "char 13"}) EXPECT_EQ(next_report(painter), expected);

  // Stopped, the screen ends cleanly and its window goes.
  EXPECT_EQ(screen_->stop(SIGTERM), 0) << screen_->err();
  EXPECT_TRUE(wait_until([&] { return shown_top_windows(display_).empty(); }));
}

TEST_F(ScreenDisplayTest, the_clocks_road_shows_in_the_one_window_of_the_device) {
  ASSERT_TRUE(tool({"install"}));
  ASSERT_TRUE(tool({"clock", "set", kMoment}));
  show_screen();
  tool_process::ToolProcess home({"today"});
  ASSERT_TRUE(home.started());
  ASSERT_TRUE(home.wait_for_line("home screen: 1 item", 10s)) << home.out() << home.err();
  ASSERT_TRUE(tool({"start", kClockProgram}));
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the clock is not in front";
  std::string why;
  EXPECT_TRUE(shows_program(kClockClass, why)) << "not the clock: " << why;

  click(kHide);
  ASSERT_TRUE(wait_until([] { return in_front(kHomeScreenClass); })) << "Hide did not show the home screen";
  EXPECT_TRUE(shows_program(kHomeScreenClass, why)) << "not the home screen: " << why;

  click(kItem);
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the item did not bring the clock back";
  EXPECT_TRUE(shows_program(kClockClass, why)) << "not the clock: " << why;

  click(kSettings);
  ASSERT_TRUE(wait_until([] { return in_front(kSettingsClass); })) << "Settings did not open";
  EXPECT_TRUE(shows_program(kSettingsClass, why)) << "not the settings: " << why;
  const pid_t settings = process_of(kSettingsClass);
  // Its left soft key closes it.
  press(XK_F1);
  ASSERT_TRUE(wait_until([&] { return !platform::testing::process_alive(settings); })) << "the settings stay";
  ASSERT_TRUE(wait_until([] { return in_front(kClockClass); })) << "the clock did not come back";
  EXPECT_TRUE(shows_program(kClockClass, why)) << "not the clock: " << why;

  // However many programs ran, the device is one window.
  EXPECT_EQ(shown_top_windows(display_).size(), 1u);
  EXPECT_EQ(home.stop(SIGTERM), 0) << home.err();
}

}  // namespace
