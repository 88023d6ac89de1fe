// say: speaks a time as the clock program does, through the speech script and the sound
// queue. The tool acts as a program of the program folder, so "%app_path%" is
// "\Program Files\Marn\Bellwick\" and the settings there choose the script and the volume.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "base/FileSystem.h"
#include "base/Path.h"
#include "model/Settings.h"
#include "model/SoundQueue.h"
#include "model/SpeechScript.h"
#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "tools/device/Tool.h"
#include "win32/window.h"

namespace device_tool {
namespace {

// Exported below as BELLWICK_MODULE, so this process answers as the device program at that path.
constexpr char kModulePath[] = "\\Program Files\\Marn\\Bellwick\\bellwick-device.exe";

struct Time {
  int hour;
  int minute;
};

// "H:MM" or "HH:MM", 00:00 to 23:59.
std::optional<Time> parse_time(const std::string& text) {
  // The colon must be at index 1 or 2 and be followed by exactly two characters. "7:05" passes as
  // 7 h 5 min. "123:45" (colon at 3), ":30" (colon at 0) and "7:5" (size 3, not 4) all fail. The
  // digit check below runs before std::stoi, so stoi never throws, and its inputs have at most two
  // digits.
  std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != colon && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  Time time{std::stoi(text.substr(0, colon)), std::stoi(text.substr(colon + 1))};
  if (time.hour > 23 || time.minute > 59) return std::nullopt;
  return time;
}

// Ends the message loop once the queue has played everything.
class QueueWatcher final : public os::TimerListener {
 public:
  // The timer is started at once, so the first look at the queue comes 0.05 s after construction.
  explicit QueueWatcher(SoundQueue& queue) : queue_(queue) { timer_.start(kPollSeconds); }

  // The timer fires once per start, so it is restarted while the queue is busy. PostQuitMessage
  // makes GetMessageW return 0, which ends the loop in say_command.
  void on_event(os::Timer& source, int) override {
    if (queue_.is_busy())
      source.start(kPollSeconds);
    else
      PostQuitMessage(0);
  }

 private:
  static constexpr double kPollSeconds = 0.05;

  SoundQueue& queue_;
  // The timer is built with this watcher as its listener, after queue_ is bound, so on_event never
  // sees an unbound queue.
  os::Timer timer_{*this};
};

}  // namespace

int say_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device say HH:MM [--script DEVICE-PATH]\n"
                 "Speaks the time through a speech script (default: the settings' script, normally\n"
                 "%app_path%/data/en/roughly.script) at the settings' volume, as a program of\n"
                 "\\Program Files\\Marn\\Bellwick\\, and ends when the last phrase has played. Prints the\n"
                 "phrase files first. Run bellwick-device install before.\n";
    return 0;
  }
  std::optional<Time> time;
  std::optional<std::string> script_path;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "--script X" takes the next argument, and "--script=X" takes the text after its 9
    // characters. A missing next argument or "--script=" alone both give an empty value and fail.
    // Only the first argument without a dash is the time; any later one fails as unexpected.
    if (argument == "--script" || argument.starts_with("--script=")) {
      std::string value =
          argument == "--script" ? (i + 1 < arguments.size() ? arguments[++i] : "") : argument.substr(9);
      if (value.empty()) return fail(kBadInput, "say: --script needs a device path");
      script_path = value;
    } else if (!time && !argument.starts_with("-")) {
      time = parse_time(argument);
      if (!time) return fail(kBadInput, "say: invalid time '" + argument + "' (expected HH:MM, 00:00 to 23:59)");
    } else {
      return fail(kBadInput, "say: unexpected argument '" + argument + "' (see say --help)");
    }
  }
  if (!time) return fail(kBadInput, "say: missing the time HH:MM");

  // Without the device's profile.ini the settings and script paths below would have nothing to
  // resolve against.
  if (!std::filesystem::exists(platform::device::root() / "profile.ini"))
    return fail(kFailed, "say: no device at " + platform::device::root().string() +
                             " (run bellwick-device init and install first)");

  // Before anything asks for the module path.
  setenv("BELLWICK_MODULE", kModulePath, 1);
  Settings settings;
  // --script overrides the settings' script, and both paths are checked the same way below.
  std::u16string script_file = script_path ? platform::utf8_to_utf16(*script_path) : settings.get_script();
  if (script_file.empty()) return fail(kFailed, "say: no speech script installed (run bellwick-device install first)");
  if (!os::FileInfo(script_file).exists())
    return fail(kFailed, "say: no speech script at '" + platform::utf16_to_utf8(script_file) + "'");

  CActiveScheduler scheduler;
  scheduler.install();
  SoundQueue queue(settings.get_volume());
  SpeechScript script(queue, script_file);
  // The phrase files are asked for before speaking. A script with none for this time fails, and
  // its message pads the minute, e.g. "7:05".
  std::vector<std::u16string> files = script.phrase_files(time->hour, time->minute);
  if (files.empty())
    return fail(kFailed, "say: the script '" + platform::utf16_to_utf8(script_file) + "' says nothing at " +
                             std::to_string(time->hour) + ":" + (time->minute < 10 ? "0" : "") +
                             std::to_string(time->minute));
  for (const std::u16string& file : files) std::cout << platform::utf16_to_utf8(file) << "\n";
  std::cout.flush();

  script.say_time(time->hour, time->minute);
  // The watcher is made after say_time has queued the phrases, so its first look finds them.
  QueueWatcher watcher(queue);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace device_tool
