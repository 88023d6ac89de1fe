// The device's screen, measured with Google Benchmark:
//   BM_ComposeDeviceScreen   one composition of a 240x320 screen from three programs' screens
//                            (a full-screen program, a full-screen one over it, and a dialog
//                            with its title bar and menu bar over both), as the device's screen
//                            composes after a change;
//   BM_FullScreenCopy        a copy of the same 240x320 words: the yardstick of the first;
//   BM_ChangeReachesScreen   under an X server of its own (Xvfb), from a key given to the program
//                            in front to `bellwick-device screen`'s window showing its new
//                            colour, read back through X;
//   BM_IdleScreenWakeups     the wake-ups and CPU of `bellwick-device screen`'s process over 30 s
//                            while its three programs change nothing.
// Started without arguments it makes a temporary device, starts Xvfb, the device's screen and
// three copies of itself as the programs ("--program LEFT TOP RIGHT BOTTOM": a window that
// fills itself with the next colour at every key). Pin it (taskset) for the first two.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/present/DeviceScreen.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ProgramFigures.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/WindowTable.h"
#include "win32/win32.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the others declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using platform::present::ProgramScreens;
using platform::present::ScreenImage;
using platform::testing::ChildProcess;
using platform::window::remote::ProgramScreen;
using namespace std::chrono_literals;

constexpr int width = 240, height = 320, scale = 2;
// The colours a program shows, one after another at each key; each survives the 16-bit screen.
constexpr std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// ---- The program the benchmark starts on the device ----

int shown_colour = 0;

LRESULT program_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      const std::uint32_t rgb = colours[shown_colour];
      HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
      RECT all{0, 0, width, height};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_KEYDOWN:
      shown_colour = (shown_colour + 1) % static_cast<int>(std::size(colours));
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int run_program(char** corners) {
  const RECT rect{std::atoi(corners[0]), std::atoi(corners[1]), std::atoi(corners[2]), std::atoi(corners[3])};
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = program_procedure;
  window_class.lpszClassName = u"ScreenBenchProgram";
  if (!RegisterClassW(&window_class)) return 1;
  HWND window = CreateWindowExW(0, u"ScreenBenchProgram", u"screen bench", WS_POPUP | WS_VISIBLE, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  if (!window) return 1;
  UpdateWindow(window);
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

// ---- Composition ----

HWND handle(int number) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + 4 * number)); }

platform::window::WindowRecord record(int number, int pid, const char16_t* class_name) {
  platform::window::WindowRecord made;
  made.handle = handle(number);
  made.process.pid = pid;
  made.visible = true;
  made.class_name = class_name;
  return made;
}

ProgramScreen program_screen(std::uint32_t colour, std::vector<ProgramScreen::ShownWindow> windows) {
  ProgramScreen screen;
  screen.image = ScreenImage{width, height, std::vector<std::uint32_t>(width * height, colour)};
  screen.windows = std::move(windows);
  return screen;
}

// The home screen, the clock's face over it, and the settings' dialog with its title bar and
// menu bar over both, in front.
struct Composition {
  std::vector<platform::window::WindowRecord> table = {record(6, 3, u"menu_worker"), record(5, 3, u"tray"),
                                                       record(4, 3, u"program"),     record(3, 2, u"tray"),
                                                       record(2, 2, u"program"),     record(1, 1, u"program")};
  ProgramScreens programs = {
      {1, program_screen(0x102030, {{handle(1), {0, 0, width, height}}})},
      {2, program_screen(0x405060, {{handle(2), {0, 0, width, height}}, {handle(3), {0, 0, width, 26}}})},
      {3, program_screen(
              0x708090,
              {{handle(4), {20, 60, 220, 260}}, {handle(5), {0, 0, width, 26}}, {handle(6), {0, 294, width, height}}})},
  };
  ScreenImage screen{width, height, std::vector<std::uint32_t>(width* height, 0)};
};

void BM_ComposeDeviceScreen(benchmark::State& state) {
  Composition composition;
  for (auto _ : state) {
    platform::present::compose(platform::present::arrange(composition.table, handle(4), composition.programs),
                               composition.screen);
    benchmark::DoNotOptimize(composition.screen.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_ComposeDeviceScreen);

void BM_FullScreenCopy(benchmark::State& state) {
  Composition composition;
  const std::vector<std::uint32_t>& from = composition.programs.at(2).image.pixels;
  for (auto _ : state) {
    std::copy(from.begin(), from.end(), composition.screen.pixels.begin());
    benchmark::DoNotOptimize(composition.screen.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_FullScreenCopy);

// ---- The device's screen under Xvfb ----

struct Shown {
  std::optional<platform::testing::TempDevice> device;
  std::optional<ChildProcess> server;
  std::optional<ChildProcess> screen;
  std::vector<std::unique_ptr<ChildProcess>> programs;
  Display* display = nullptr;
  Window window = 0;
  platform::window::WindowRecord front;  // the program in front, whose colour changes
  std::string why_not;                   // empty once everything runs
};

Shown shown;

std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  while (mask && !((mask >> shift) & 1)) ++shift;
  return mask ? static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / (mask >> shift)) : 0;
}

// The pixel of the device's window at a point of the device's screen.
std::uint32_t window_pixel(POINT at) {
  XImage* image = XGetImage(shown.display, shown.window, at.x * scale, at.y * scale, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  unsigned long pixel = XGetPixel(image, 0, 0);
  std::uint32_t rgb = (channel(pixel, image->red_mask) << 16) | (channel(pixel, image->green_mask) << 8) |
                      channel(pixel, image->blue_mask);
  XDestroyImage(image);
  return rgb;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

void show_device() {
  shown.device.emplace();
  shown.server.emplace(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x720x24", "-nolisten", "tcp"});
  const std::string number = shown.server->started() ? shown.server->read_line(10s) : "";
  if (number.empty()) {
    shown.why_not = "Xvfb cannot start here";
    return;
  }
  const std::string display = ":" + number;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("BELLWICK_DISPLAY", "sdl", 1);
  XSetErrorHandler(ignore_errors);
  shown.display = XOpenDisplay(display.c_str());
  shown.screen.emplace(std::vector<std::string>{BELLWICK_DEVICE_TOOL, "screen"});
  if (!shown.display || shown.screen->read_line(20s).rfind("screen: showing", 0) != 0) {
    shown.why_not = "the device's screen does not show";
    return;
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::vector<std::vector<std::string>> places = {
      {"0", "0", "240", "320"}, {"0", "40", "240", "320"}, {"20", "60", "220", "260"}};
  for (const std::vector<std::string>& place : places) {
    std::vector<std::string> arguments{self, "--program"};
    arguments.insert(arguments.end(), place.begin(), place.end());
    shown.programs.push_back(std::make_unique<ChildProcess>(arguments));
    if (shown.programs.back()->read_line(20s) != "ready") {
      shown.why_not = "a program did not start";
      return;
    }
  }
  const pid_t front = shown.programs.back()->pid();
  for (const platform::window::WindowRecord& record : platform::window::table::list())
    if (record.process.pid == front) shown.front = record;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(shown.display, DefaultRootWindow(shown.display), &root, &parent, &children, &count) && count > 0)
    shown.window = children[count - 1];
  if (children) XFree(children);
  // Shown once the front program's colour is in the window.
  if (!shown.window || !platform::testing::wait_until([] { return window_pixel({120, 160}) == colours[0]; })) {
    shown.why_not = "the device's window does not show the programs";
    return;
  }
}

void end_device() {
  for (std::unique_ptr<ChildProcess>& program : shown.programs) program->kill();
  shown.programs.clear();
  if (shown.display) XCloseDisplay(shown.display);
  shown.screen.reset();
  shown.server.reset();
  shown.device.reset();
}

void BM_ChangeReachesScreen(benchmark::State& state) {
  if (!shown.why_not.empty()) {
    state.SkipWithError(shown.why_not.c_str());
    return;
  }
  int colour = 0;
  double slowest = 0;
  using platform::window::remote::InputEvent;
  for (auto _ : state) {
    colour = (colour + 1) % static_cast<int>(std::size(colours));
    const auto begin = std::chrono::steady_clock::now();
    platform::window::remote::send_input(
        shown.front, {InputEvent{.kind = InputEvent::Kind::key, .virtual_key = 'A', .down = true},
                      InputEvent{.kind = InputEvent::Kind::key, .virtual_key = 'A', .down = false}});
    const bool seen = platform::testing::wait_until(
        [&] {
          return window_pixel({120, 160}) == colours[colour];
        },
        5s, std::chrono::milliseconds(0));
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin);
    if (!seen) {
      state.SkipWithError("the change did not reach the device's window");
      return;
    }
    state.SetIterationTime(took.count());
    slowest = std::max(slowest, took.count());
  }
  state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_ChangeReachesScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// Voluntary and involuntary context switches of every thread of the process.
long switches(pid_t pid) {
  long total = 0;
  for (const auto& [thread, count] : platform::testing::switches_by_thread(pid)) total += count;
  return total;
}

void BM_IdleScreenWakeups(benchmark::State& state) {
  if (!shown.why_not.empty()) {
    state.SkipWithError(shown.why_not.c_str());
    return;
  }
  const pid_t screen = shown.screen->pid();
  for (auto _ : state) {
    // Whatever the last change stirred has settled.
    std::this_thread::sleep_for(1s);
    const long switches_before = switches(screen);
    const double cpu_before = platform::testing::process_cpu_ms(screen);
    std::this_thread::sleep_for(30s);
    state.counters["wakeups_in_30s"] = static_cast<double>(switches(screen) - switches_before);
    state.counters["cpu_ms_in_30s"] = platform::testing::process_cpu_ms(screen) - cpu_before;
  }
}
BENCHMARK(BM_IdleScreenWakeups)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--program") == 0) return run_program(argv + 2);
  benchmark::Initialize(&argc, argv);
  show_device();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  end_device();
  return 0;
}
