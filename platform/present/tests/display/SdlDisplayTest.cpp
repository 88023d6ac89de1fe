// The sdl presenter as a person meets it: under an X server of the test's own (Xvfb), the
// painting program's screen must show in its SDL window, twice as large, a click on that
// window must reach the program's window under it, in client coordinates, and keys its
// active window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/tests/PainterPicture.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the others declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using platform::testing::ChildProcess;

constexpr auto patience = 20s;  // SDL and Xvfb start slowly under the sanitizers
constexpr int scale = 2;        // the presenter's factor for a 240x320 screen
constexpr char title[] = "SdlDisplayTest painter";

int ignore_errors(Display*, XErrorEvent*) { return 0; }

std::vector<std::string> environment_for(const std::string& display) {
  std::vector<std::string> environment;
  for (const std::string& entry : platform::testing::inherited_environment())
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
        !entry.starts_with("BELLWICK_DISPLAY="))
      environment.push_back(entry);
  environment.push_back("DISPLAY=" + display);
  environment.push_back("BELLWICK_DISPLAY=sdl");
  return environment;
}

// The window named `name` at or below `window`, if any.
std::optional<Window> find_named(Display* display, Window window, const std::string& name) {
  char* window_name = nullptr;
  if (XFetchName(display, window, &window_name) && window_name) {
    bool found = name == window_name;
    XFree(window_name);
    if (found) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = find_named(display, children[i], name);
  if (children) XFree(children);
  return found;
}

// Repeats `attempt` until it gives an answer or patience runs out.
template <class Attempt>
auto wait_for(Attempt attempt) -> decltype(attempt()) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto answer = attempt();
    if (answer || std::chrono::steady_clock::now() > deadline) return answer;
    std::this_thread::sleep_for(20ms);
  }
}

std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
  return static_cast<std::uint32_t>(value * 255 / top);
}

// How many pixels of the window differ from the painter's picture scaled up; the first
// difference goes to `first`.
int differences(Display* display, Window window, std::string& first) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return -1;
  if (attributes.width != 240 * scale || attributes.height != 320 * scale) return -1;
  XImage* image = XGetImage(display, window, 0, 0, 240 * scale, 320 * scale, AllPlanes, ZPixmap);
  if (!image) return -1;
  int wrong = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      std::uint32_t shown = (channel(pixel, image->red_mask) << 16) | (channel(pixel, image->green_mask) << 8) |
                            channel(pixel, image->blue_mask);
      if (shown != painter::pixel(x / scale, y / scale) && wrong++ == 0)
        first = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(shown);
    }
  XDestroyImage(image);
  return wrong;
}

// The next line the painter prints that is not a pen move.
std::string next_report(ChildProcess& painter) {
  for (;;) {
    std::string line = painter.read_line(std::chrono::duration_cast<std::chrono::milliseconds>(patience));
    if (line.find(" move ") == std::string::npos) return line;
  }
}

class SdlDisplayTest : public ::testing::Test {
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
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  platform::testing::TempDevice device_;
  std::optional<ChildProcess> server_;
  std::string display_name_;
  Display* display_ = nullptr;
};

TEST_F(SdlDisplayTest, the_screen_shows_scaled_in_the_sdl_window_and_a_click_reaches_the_window_under_it) {
  ChildProcess painter({BELLWICK_PAINTER, title}, environment_for(display_name_));
  ASSERT_EQ(painter.read_line(), "ready");

  std::optional<Window> window = wait_for([&] { return find_named(display_, DefaultRootWindow(display_), title); });
  ASSERT_TRUE(window) << "no SDL window titled '" << title << "' appeared";
  std::string first;
  int wrong = -1;
  wait_for([&] {
    wrong = differences(display_, *window, first);
    return wrong == 0;
  });
  EXPECT_EQ(wrong, 0) << "first difference at " << first;

  int event_base, error_base, major, minor;
  ASSERT_TRUE(XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) << "Xvfb lacks XTEST";
  struct Click {
    POINT screen;
    std::string window;
    POINT client;
  } clicks[] = {
      {{80, 140}, "child", {80 - 20 - 50, 140 - 30 - 100}},
      {{30, 40}, "main", {10, 10}},
      {{219, 269}, "main", {199, 239}},
  };
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.window);
    int root_x = 0, root_y = 0;
    Window ignored;
    XTranslateCoordinates(display_, *window, DefaultRootWindow(display_), click.screen.x * scale + 1,
                          click.screen.y * scale + 1, &root_x, &root_y, &ignored);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    std::string at = " " + std::to_string(click.client.x) + " " + std::to_string(click.client.y);
    EXPECT_EQ(next_report(painter), click.window + " down" + at);
    EXPECT_EQ(next_report(painter), click.window + " up" + at);
  }

  // Keys go to the program's active window, and its loop's TranslateMessage types them.
  for (KeySym symbol : {XK_a, XK_Return}) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), True, CurrentTime);
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), False, CurrentTime);
  }
  XFlush(display_);
  for (const char* expected : {"key 65", "char 97", "key 13", "char 13"}) EXPECT_EQ(next_report(painter), expected);
}

}  // namespace
