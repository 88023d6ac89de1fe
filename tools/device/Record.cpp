// record: records a voice memo as the alarm editor does, through the memo recorder, into an
// MP3 file of the program folder named by the moment the recording started. The tool acts
// as a program of that folder, so "%app_path%" is "\Program Files\Marn\Bellwick\".
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/Path.h"
#include "model/SoundRecorder.h"
#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "tools/device/Tool.h"

namespace device_tool {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kModulePath[] = "\\Program Files\\Marn\\Bellwick\\bellwick-device.exe";
constexpr double kMostSeconds = 24 * 60 * 60;

std::optional<double> parse_seconds(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(seconds > 0.0 && seconds <= kMostSeconds)) return std::nullopt;
  return seconds;
}

// Returns once the time is up or a line (Enter) was read from standard input. Without a
// time limit the end of standard input stops too; with one, it only means that no Enter
// will come.
void wait_for_stop(std::optional<double> seconds) {
  const Clock::time_point deadline =
      seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds))
              : Clock::time_point::max();
  bool input_open = true;
  for (;;) {
    int timeout_ms = -1;
    if (seconds) {
      const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
      if (left <= 0) return;
      timeout_ms = static_cast<int>(std::min(std::ceil(left * 1000), static_cast<double>(INT_MAX)));
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, input_open ? 1 : 0, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    char buffer[256];
    const ssize_t got = ready > 0 && !(input.revents & POLLNVAL) ? read(STDIN_FILENO, buffer, sizeof buffer) : -1;
    if (got > 0) {
      if (std::memchr(buffer, '\n', static_cast<std::size_t>(got))) return;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    input_open = false;
    if (!seconds) return;
  }
}

}  // namespace

int record_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device record [--seconds N]\n"
                 "Records a voice memo as the alarm editor does: one channel, 16-bit, 22050 Hz, encoded as\n"
                 "MP3 at 32000 bit/s into the program folder \\Program Files\\Marn\\Bellwick\\, in a file\n"
                 "named by the moment the recording started. Stops after N seconds (N may have a\n"
                 "fraction) or when Enter is pressed; without --seconds also when standard input ends.\n"
                 "Prints the device path of the memo. BELLWICK_AUDIO chooses the input: sdl (the\n"
                 "default: the host's microphone), file (the device's state/audio-in.wav, then silence)\n"
                 "or null (silence). Run bellwick-device install before.\n";
    return 0;
  }
  std::optional<double> seconds;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--seconds" || argument.starts_with("--seconds=")) {
      if (seconds) return fail(kBadInput, "record: --seconds given twice");
      std::string text =
          argument == "--seconds" ? (i + 1 < arguments.size() ? arguments[++i] : "") : argument.substr(10);
      seconds = parse_seconds(text);
      if (!seconds)
        return fail(kBadInput,
                    "record: --seconds takes a number of seconds above 0 and up to 86400, not '" + text + "'");
    } else {
      return fail(kBadInput, "record: unexpected argument '" + argument + "' (see record --help)");
    }
  }

  if (!std::filesystem::exists(platform::device::root() / "profile.ini"))
    return fail(kFailed, "record: no device at " + platform::device::root().string() +
                             " (run bellwick-device init and install first)");
  // Before anything asks for the module path.
  setenv("BELLWICK_MODULE", kModulePath, 1);

  const std::u16string path = memo_path(os::DateTime::now());
  const std::string shown = platform::utf16_to_utf8(os::expand_path(path));
  {
    SoundRecorder recorder(path);
    if (!recorder.is_ready())
      return fail(kFailed, "record: cannot create the memo '" + shown +
                               "' (is the program installed? run bellwick-device install first)");
    if (!recorder.start())
      return fail(kFailed, "record: the device's audio input could not be opened (BELLWICK_AUDIO chooses it)");
    if (!seconds && isatty(STDIN_FILENO)) std::cerr << "recording; press Enter to stop\n";
    wait_for_stop(seconds);
    // As the alarm editor's stop button does.
    recorder.pause();
    recorder.stop();
  }
  if (!os::FileInfo(path).exists()) return fail(kFailed, "record: nothing was recorded");
  std::cout << shown << "\n";
  return 0;
}

}  // namespace device_tool
