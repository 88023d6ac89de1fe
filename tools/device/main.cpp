// bellwick-device: creates and drives an emulated device from the command line.
// Global option --device DIR (before the subcommand); then one subcommand from the table.
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "platform/device/Device.h"
#include "tools/device/Tool.h"

namespace device_tool {
namespace {

// Every subcommand is one line here.
constexpr Command kCommands[] = {
    {"where", "print the device folder", where_command},
    {"init", "lay out a device with a profile; list the profiles", init_command},
    {"clock", "print, set or reset the device clock", clock_command},
    {"reg", "read, write or delete registry values and keys", reg_command},
    {"run", "serve run-at-time registrations until stopped", run_command},
    {"wake", "start the programs registered for the wake-up event", wake_command},
    {"start", "start a device program with a command word, as the shell does", start_command},
    {"stop", "end every program running on the device, whoever started it", stop_command},
    {"notifications", "list, add and clear run-at-time and wake-up registrations", notifications_command},
    {"install", "install the built programs and the data into the program folder", install_command},
    {"uninstall", "remove what install placed, through the setup library's hooks", uninstall_command},
    {"say", "speak a time through the speech script and the sound queue", say_command},
    {"play", "play a sound file on the device's audio", play_command},
    {"record", "record a voice memo as the alarm editor does", record_command},
    {"shot", "save the device's screen, or a program's, as a PNG file", shot_command},
    {"screen", "show the device's screen in one window until stopped", screen_command},
    {"key", "press keys in the foreground program", key_command},
    {"tap", "tap the pen on the foreground program's screen", tap_command},
    {"drag", "drag the pen across the foreground program's screen", drag_command},
    {"type", "type text into the foreground program", type_command},
    {"ps", "list the windows of the device's running programs", ps_command},
    {"today", "show the home screen with its registered items", today_command},
};

// Writes the usage text, then one line per kCommands entry in table order, the name left-aligned
// in 15 columns so the summaries line up, e.g. "  where          print the device folder".
void print_help(std::ostream& out) {
  out << "usage: bellwick-device [--device DIR] SUBCOMMAND [ARGUMENTS]\n"
         "\n"
         "Creates and drives an emulated Bellwick device. The device folder is DIR, else\n"
         "$BELLWICK_DEVICE, else $XDG_DATA_HOME/bellwick/device (~/.local/share/bellwick/device).\n"
         "Every subcommand takes --help. Exit status: 0 done, 1 failed, 2 bad command line.\n"
         "\n"
         "subcommands:\n";
  for (const Command& command : kCommands)
    out << "  " << std::left << std::setw(15) << command.name << command.summary << "\n";
}

}  // namespace

// Prints one prefixed line to stderr and hands back `status`, so a caller can write `return
// fail(...)`.
int fail(int status, std::string_view message) {
  std::cerr << "bellwick-device: " << message << "\n";
  return status;
}

// Looks at every argument, not only the first, so "reg set --help" counts as asking for help.
bool wants_help(const Arguments& arguments) {
  for (const std::string& argument : arguments)
    if (argument == "--help" || argument == "-h") return true;
  return false;
}

}  // namespace device_tool

int main(int argc, char** argv) {
  using namespace device_tool;
  // The program name is dropped: words[0] is the first argument the user typed.
  Arguments words(argv + 1, argv + argc);
  std::size_t next = 0;
  // Leading words that start with "-" are global options; the first word that does not is the
  // subcommand. --device may be given more than once, and each one sets the root again, so the
  // last one wins.
  for (; next < words.size() && words[next].starts_with("-"); ++next) {
    const std::string& word = words[next];
    if (word == "--help" || word == "-h") {
      print_help(std::cout);
      return 0;
    }
    // Only --device and --device=FOLDER are accepted here; any other option fails with kBadInput.
    if (word != "--device" && !word.starts_with("--device="))
      return fail(kBadInput, "unknown option '" + word + "' (see bellwick-device --help)");
    std::string folder;
    if (word == "--device") {
      // When --device is the last word, folder stays empty and fails just below.
      if (next + 1 < words.size()) folder = words[++next];
    } else {
      // Skips the 9 characters of "--device=": "--device=/tmp/d" gives "/tmp/d", and a bare
      // "--device=" gives empty.
      folder = word.substr(9);
    }
    if (folder.empty()) return fail(kBadInput, "--device needs a folder");
    std::error_code failure;
    // A relative folder is made absolute against the current directory now, so that programs
    // started later from elsewhere reach the same place.
    std::filesystem::path absolute = std::filesystem::absolute(folder, failure);
    if (failure) return fail(kBadInput, "--device: " + failure.message());
    // Programs the tool starts later find the same device.
    setenv("BELLWICK_DEVICE", absolute.c_str(), 1);
    platform::device::set_root(absolute);
  }
  // Only options were given, or there were no words at all.
  if (next == words.size()) return fail(kBadInput, "no subcommand given (see bellwick-device --help)");

  // Looks up the exact name in kCommands; the words after the subcommand go to its handler, and
  // its return value becomes the exit status.
  for (const Command& command : kCommands)
    if (command.name == words[next]) return command.run(Arguments(words.begin() + next + 1, words.end()));
  return fail(kBadInput, "unknown subcommand '" + words[next] + "' (see bellwick-device --help)");
}
