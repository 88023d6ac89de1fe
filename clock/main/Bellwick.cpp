// The clock program "Bellwick". One instance stays resident; every later start hands its
// command line to it and ends:
//   Bellwick [WORD]
// A first start loads and then serves its own word as well, so that a start by the device at
// an alarm's minute rings that alarm. "close" with no resident instance ends at once.
#include <string>

#include "base/Application.h"
#include "base/DateTime.h"
#include "base/Log.h"
#include "clock/ClockApplication.h"
#include "platform/kernel/Utf.h"
#include "scheduling/AlarmQueue.h"

namespace {

int WinMain(HINSTANCE instance, const std::u16string& command_line) {
  os::Application single_instance(instance);
  if (single_instance.show_running_instance_open_bracket(command_line, u"Bellwick")) return 0;
  if (command_line == u"close") return 0;
  os::Log::get() << "start logging = '" << log_text(os::DateTime::now()) << "'\n";
  {
    ClockApplication application(command_line);
    // Only now: a second start during loading waits for the window, the document and the face.
    single_instance.release_instance_mutex();
    application.dispatch(command_line);
    application.run();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::u16string command_line = argc > 1 ? platform::utf8_to_utf16(argv[1]) : std::u16string();
  return WinMain(nullptr, command_line);
}
