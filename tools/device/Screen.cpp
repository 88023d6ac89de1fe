// screen: the device's one screen, shown until stopped (platform/present/Presenter.h).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/device/Device.h"
#include "platform/present/DeviceScreen.h"
#include "platform/present/Presenter.h"
#include "tools/device/Tool.h"

namespace device_tool {

int screen_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device screen\n"
                 "Shows the device's screen: every program of the device in one window at the profile's\n"
                 "size (twice as large for 240x320 and smaller), titled with the profile's name. Programs\n"
                 "cover each other in the device's z-order, hidden and minimised windows show nothing, the\n"
                 "title bar and soft keys are the foreground program's, and the home screen lies at the\n"
                 "bottom. The mouse is the pen of the program under it, the keyboard the keys of the\n"
                 "foreground program. BELLWICK_DISPLAY=headless composes the screen and shows nothing.\n"
                 "Prints \"screen: showing PROFILE (sdl)\" once shown and runs until its window is closed or\n"
                 "it is stopped (Ctrl-C, SIGTERM or SIGHUP). One device screen runs per device.\n";
    return 0;
  }
  if (!arguments.empty()) return fail(kBadInput, "screen: unexpected argument '" + arguments[0] + "'");
  // Blocked before any thread exists, so that every thread started later inherits it and the
  // signals wait for sigwait below.
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  if (pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0) return fail(kFailed, "screen: cannot block signals");

  // Both live until the process ends: the presenter's thread uses the screen to its last event.
  static auto* screen = new platform::present::DeviceScreen;
  static std::atomic<platform::present::Presenter*> shown{nullptr};
  std::string error;
  if (!screen->start(
          [] {
            if (platform::present::Presenter* presenter = shown.load()) presenter->screen_changed();
          },
          error))
    return fail(kFailed, "screen: " + error);
  std::string member;
  platform::present::Presenter* presenter = platform::present::start_presenter(
      *screen, [] { kill(getpid(), SIGTERM); }, member, error);
  if (!presenter) return fail(kFailed, "screen: " + error);
  shown.store(presenter);
  // A composition before the presenter was known is shown too.
  presenter->screen_changed();
  std::cout << "screen: showing " << platform::device::profile().name << " (" << member << ")" << std::endl;
  int signal = 0;
  sigwait(&stops, &signal);
  // Ends at once: the presenter's thread is still inside SDL, and the process holds nothing
  // that needs putting away (a device screen changes nothing on the device).
  std::cout.flush();
  std::_Exit(0);
}

}  // namespace device_tool
