// key, tap, drag, type: input for the device's foreground program, handed to it over its message
// socket and queued there as the presenter queues the host's keyboard and mouse. Held keys
// and pens are held in real time.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/present/DeviceScreen.h"
#include "platform/window/RemoteInput.h"
#include "platform/window/WindowTable.h"
#include "tools/device/Tool.h"
#include "win32/window.h"

namespace device_tool {
namespace {

using platform::window::WindowRecord;
using platform::window::input::Pen;
using platform::window::remote::InputEvent;
using Clock = std::chrono::steady_clock;

// A held key repeats as the device's keyboard does.
constexpr std::chrono::milliseconds kFirstRepeat{500};
// Repeats follow a fixed schedule counted from the press, so a 750 ms hold sends repeats at 500,
// 600 and 700 ms; 800 ms would fall past the end of the hold.
constexpr std::chrono::milliseconds kRepeatInterval{100};
// A drag reaches its end in this many pen moves.
constexpr int kDragSteps = 8;

// Pairs a lowercase command-line name with the virtual key sent for it; names are matched only
// after the word has been lowercased.
struct KeyName {
  std::string_view name;
  UINT virtual_key;
};

// Back is Escape, as on the device. The keypad's * and # have no virtual keys of their own:
// the device's keypad reports them as F8 and F9, and so do we.
constexpr KeyName kKeyNames[] = {
    {"left", VK_LEFT},    {"right", VK_RIGHT},    {"up", VK_UP},         {"down", VK_DOWN},     {"enter", VK_RETURN},
    {"back", VK_ESCAPE},  {"softleft", VK_F1},    {"softright", VK_F2},  {"call", VK_F3},       {"callend", VK_F4},
    {"volumeup", VK_F6},  {"volumedown", VK_F7},  {"star", VK_F8},       {"hash", VK_F9},       {"tab", VK_TAB},
    {"space", VK_SPACE},  {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"insert", VK_INSERT}, {"home", VK_HOME},
    {"end", VK_END},      {"pageup", VK_PRIOR},   {"pagedown", VK_NEXT}, {"apps", VK_APPS},     {"shift", VK_SHIFT},
    {"ctrl", VK_CONTROL}, {"alt", VK_MENU},
};
// Each of these names also appears in kKeyNames, so looking one up with virtual_key always gives a
// value.
constexpr std::string_view kModifiers[] = {"shift", "ctrl", "alt"};

// Maps a lowercase key name to its virtual key. A single letter or digit maps by arithmetic, for
// example "c" to 'C', and other names are looked up in kKeyNames. Returns nothing for an unknown
// name.
std::optional<UINT> virtual_key(std::string_view name) {
  // Virtual keys for letters are the uppercase codes, so 'c' - 'a' + 'A' gives 'C'.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return static_cast<UINT>(name[0] - 'a' + 'A');
  // Virtual keys for digits are the digit characters themselves.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return static_cast<UINT>(name[0]);
  for (const KeyName& key : kKeyNames)
    if (key.name == name) return key.virtual_key;
  return std::nullopt;
}

// An exact, case-sensitive match against kModifiers; callers pass text that is already lowercase.
bool is_modifier(std::string_view name) {
  return std::find(std::begin(kModifiers), std::end(kModifiers), name) != std::end(kModifiers);
}

// One key of the command line, with the modifiers held around it in the order given.
struct Press {
  // Virtual keys in command-line order: pressed in this order, released in reverse.
  std::vector<UINT> modifiers;
  // Zero only until parse_press fills it from the last part of the word.
  UINT key = 0;
};

// Splits a word such as "Ctrl+Shift+X" at each '+' after lowercasing it. Every part but the last
// must be a distinct modifier, and the last must be a known key that is not one of those
// modifiers. On failure it records the error in status and returns nothing.
std::optional<Press> parse_press(const std::string& word, int& status) {
  // Lowercasing makes "Shift+A" the same as "shift+a"; case itself never selects a capital, only
  // the shift modifier does.
  std::string lower = word;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::vector<std::string_view> parts;
  // "ctrl+shift+x" gives the parts ctrl, shift, x; a word without '+' gives one part; "ctrl+"
  // gives ctrl and an empty last part, which no key name matches.
  for (std::size_t start = 0;;) {
    std::size_t plus = lower.find('+', start);
    // When no '+' is left, the length passed is npos, so substr takes the rest of the word.
    parts.push_back(std::string_view(lower).substr(start, plus == std::string::npos ? plus : plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  Press press;
  // Stops before the last part, which is the key itself.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!is_modifier(parts[i])) {
      status = fail(kBadInput, "key: '" + std::string(parts[i]) + "' in '" + word + "' is not shift, ctrl or alt");
      return std::nullopt;
    }
    UINT modifier = *virtual_key(parts[i]);
    // A modifier named twice, as in "shift+shift+a", is refused.
    if (std::count(press.modifiers.begin(), press.modifiers.end(), modifier)) {
      status = fail(kBadInput, "key: '" + word + "' names " + std::string(parts[i]) + " twice");
      return std::nullopt;
    }
    press.modifiers.push_back(modifier);
  }
  // A lone modifier such as "shift" is accepted as the key. "shift+shift" is refused here because
  // its key is already among the modifiers.
  std::optional<UINT> key = virtual_key(parts.back());
  if (!key || std::count(press.modifiers.begin(), press.modifiers.end(), *key)) {
    status = fail(kBadInput, "key: unknown key '" + word + "' (see bellwick-device key --help)");
    return std::nullopt;
  }
  press.key = *key;
  return press;
}

// Reads a whole non-negative decimal int. It rejects empty text, trailing characters ("12ms"), a
// leading '+', negative values and anything too large for an int; zero is accepted.
std::optional<int> parse_count(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The words of a command line and its --hold; "--" ends the options.
struct CommandLine {
  // Every argument that is not an option, in order.
  std::vector<std::string> words;
  // Zero when no --hold was given, which the commands treat as no hold at all.
  std::chrono::milliseconds hold{0};
};

// Separates options from words. Only --hold, and only when takes_hold is set, is understood; any
// other word starting with '-' before "--" is an unknown option. On error it records the message
// in status and returns nothing.
std::optional<CommandLine> read_command_line(const std::string& command, const Arguments& arguments, bool takes_hold,
                                             int& status) {
  CommandLine line;
  // Cleared by "--", after which every argument, "--hold" and "-5" included, is a word.
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options && word == "--") {
      options = false;
    } else if (options && takes_hold && word == "--hold") {
      // "--hold" as the last argument has no time after it.
      if (i + 1 == arguments.size()) {
        status = fail(kBadInput, command + ": --hold needs a time in milliseconds");
        return std::nullopt;
      }
      // Pre-incrementing i consumes the time, so it is not read again as a word.
      std::optional<int> hold = parse_count(arguments[++i]);
      if (!hold) {
        status = fail(kBadInput, command + ": '" + arguments[i] + "' is not a time in milliseconds");
        return std::nullopt;
      }
      // A later --hold replaces an earlier one, and --hold may stand anywhere before "--", even
      // after the coordinates.
      line.hold = std::chrono::milliseconds(*hold);
    } else if (options && word.starts_with("-") && word.size() > 1) {
      status =
          fail(kBadInput, command + ": unknown option '" + word + "' (see bellwick-device " + command + " --help)");
      return std::nullopt;
    } else {
      line.words.push_back(word);
    }
  }
  return line;
}

// The program the device shows in front, as the device's screen gives it keys. A hidden
// foreground window has no say, or a program that hid itself would swallow what is meant for
// the one on the screen.
std::optional<WindowRecord> find_program(const std::string& command, int& status) {
  std::optional<WindowRecord> program =
      platform::present::foreground_program(platform::window::table::list(), platform::window::table::foreground());
  // Status is set only when no program is found; otherwise it is left as it was.
  if (!program) status = fail(kFailed, command + ": no program is showing on the device");
  return program;
}

// Sends all the events in one call, so a batch such as press-and-release reaches the program
// together. On failure it names the program's pid in status.
bool deliver(const std::string& command, const WindowRecord& program, const std::vector<InputEvent>& events,
             int& status) {
  if (platform::window::remote::send_input(program, events)) return true;
  status = fail(kFailed, command + ": program " + std::to_string(program.process.pid) + " does not answer");
  return false;
}

// Blocks SIGINT and SIGTERM while input is held, so that an interrupted hold still lets go
// of what it holds: a key left down would stay down in the program (Shift would capitalise
// whatever comes next).
class Hold final {
 public:
  // The old mask is saved in previous_ so that the destructor can put it back.
  Hold() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals_, &previous_);
  }
  // A signal that came while no wait was running stays pending until this restores the mask, and
  // is then delivered as usual.
  ~Hold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // False when a stop signal came first; every later wait then ends at once.
  bool wait_until(Clock::time_point moment) {
    // Loops because sigtimedwait can return early. Each pass works out the remaining time again
    // from the clock.
    while (!interrupted_) {
      auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(moment - Clock::now());
      if (left.count() <= 0) return true;
      // Splits the nanoseconds into a timespec; for example, 1.5 s left gives 1 second and
      // 500000000 nanoseconds.
      timespec limit{static_cast<time_t>(left.count() / 1'000'000'000),
                     static_cast<long>(left.count() % 1'000'000'000)};
      // A positive result is the number of a stop signal, which is taken off the pending set. A
      // timeout or an interruption returns -1, and the loop then checks the time again.
      if (sigtimedwait(&signals_, nullptr, &limit) > 0) interrupted_ = true;
    }
    return false;
  }
  // Lets callers report the interruption after they have released what they held.
  bool interrupted() const { return interrupted_; }

 private:
  // SIGINT and SIGTERM, both blocked and waited on.
  sigset_t signals_;
  sigset_t previous_;
  // Once set it is never cleared, so every later wait on the same Hold returns false at once.
  bool interrupted_ = false;
};

// Fields not named here are left at their defaults.
InputEvent key_event(UINT virtual_key, bool down, bool repeat = false) {
  return InputEvent{.kind = InputEvent::Kind::key, .virtual_key = virtual_key, .down = down, .repeat = repeat};
}

InputEvent pen_event(Pen action, POINT point) {
  return InputEvent{.kind = InputEvent::Kind::pen, .pen = action, .point = point};
}

// Presses the key with its modifiers and releases them in the reverse order. While it is
// held only the key repeats, as only the last key pressed does on a keyboard.
bool press_key(const WindowRecord& program, const Press& press, std::chrono::milliseconds hold, Hold& held,
               int& status) {
  // Without a hold, the presses and releases all go out in a single delivery at the end.
  std::vector<InputEvent> events;
  for (UINT modifier : press.modifiers) events.push_back(key_event(modifier, true));
  events.push_back(key_event(press.key, true));
  // With a hold, the presses go out first so that the key is really down while the process waits.
  if (hold.count() > 0) {
    Clock::time_point start = Clock::now();
    if (!deliver("key", program, events, status)) return false;
    // Cleared so that the vector can be reused for the releases.
    events.clear();
    // The repeats follow the schedule from the press, however long each delivery took.
    for (auto repeat = start + kFirstRepeat; repeat < start + hold && held.wait_until(repeat);
         repeat += kRepeatInterval)
      if (!deliver("key", program, {key_event(press.key, true, true)}, status)) return false;
    // Waits out the rest of the hold after the last repeat; it returns at once if a signal already
    // came.
    held.wait_until(start + hold);
  }
  // Reached on interruption too, so the key and its modifiers are always released after a
  // successful press.
  events.push_back(key_event(press.key, false));
  for (auto modifier = press.modifiers.rbegin(); modifier != press.modifiers.rend(); ++modifier)
    events.push_back(key_event(*modifier, false));
  if (!deliver("key", program, events, status)) return false;
  // Returning false on interruption makes key_command stop before the next key.
  if (held.interrupted()) status = fail(kFailed, "key: interrupted (the held keys were released)");
  return !held.interrupted();
}

// The names printed here must match kKeyNames and the timing must match kFirstRepeat and
// kRepeatInterval.
void print_key_usage() {
  std::cout << "usage: bellwick-device key [--hold MS] NAME...\n"
               "Presses and releases the keys, in order, in the foreground program of the device (the\n"
               "program of the foreground window, else of the topmost shown window). With --hold each key\n"
               "stays down MS milliseconds and repeats as the device's keyboard does: first after 500 ms,\n"
               "then every 100 ms.\n"
               "names:\n"
               "  left right up down enter   the navigation keys and the action key\n"
               "  back                       Back (Escape)\n"
               "  softleft softright         the soft keys (F1, F2)\n"
               "  call callend               the call keys (F3, F4)\n"
               "  volumeup volumedown        the volume keys (F6, F7)\n"
               "  star hash                  the keypad's * and # (F8, F9, as the device's keypad sends them)\n"
               "  tab space backspace delete insert home end pageup pagedown apps\n"
               "  0 ... 9, a ... z           the keys themselves (shift+a types a capital)\n"
               "  shift ctrl alt             the modifiers alone\n"
               "A modifier joins a key with +: shift+left, ctrl+c, alt+x; it goes down first and up last.\n";
}

}  // namespace

// Parses every word before looking for the program, so a bad word sends nothing at all. It then
// presses the keys in order with the same --hold, stopping at the first failure.
int key_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    print_key_usage();
    return 0;
  }
  int status = 0;
  std::optional<CommandLine> line = read_command_line("key", arguments, true, status);
  if (!line) return status;
  // A command line made only of options, or nothing at all, names no key.
  if (line->words.empty()) return fail(kBadInput, "key: no key named (see bellwick-device key --help)");
  std::vector<Press> presses;
  for (const std::string& word : line->words) {
    std::optional<Press> press = parse_press(word, status);
    if (!press) return status;
    presses.push_back(*press);
  }
  std::optional<WindowRecord> program = find_program("key", status);
  if (!program) return status;
  // One Hold spans all the presses, so signals stay blocked from the first key to the last, even
  // without --hold.
  Hold held;
  for (const Press& press : presses)
    if (!press_key(*program, press, line->hold, held, status)) return status;
  return 0;
}

// Expects exactly two non-negative coordinates. Without a hold, pen down and up go in one
// delivery; with a hold, they are two deliveries with a wait between them.
int tap_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device tap X Y [--hold MS]\n"
                 "Puts the pen down at the point (X, Y) of the screen of the device's foreground program,\n"
                 "keeps it there MS milliseconds (default 0; a long hold is a tap-and-hold) and lifts it.\n";
    return 0;
  }
  int status = 0;
  std::optional<CommandLine> line = read_command_line("tap", arguments, true, status);
  if (!line) return status;
  if (line->words.size() < 2) return fail(kBadInput, "tap: missing the point X Y (see bellwick-device tap --help)");
  if (line->words.size() > 2) return fail(kBadInput, "tap: unexpected argument '" + line->words[2] + "'");
  POINT point{0, 0};
  // Axis 0 fills x and axis 1 fills y from the first and second words.
  for (int axis = 0; axis < 2; ++axis) {
    std::optional<int> value = parse_count(line->words[axis]);
    if (!value) return fail(kBadInput, "tap: '" + line->words[axis] + "' is not a screen coordinate");
    (axis == 0 ? point.x : point.y) = *value;
  }
  std::optional<WindowRecord> program = find_program("tap", status);
  if (!program) return status;
  if (line->hold.count() > 0) {
    // Signals are blocked only for a held tap; a plain tap has no wait to interrupt.
    Hold held;
    Clock::time_point start = Clock::now();
    if (!deliver("tap", *program, {pen_event(Pen::down, point)}, status)) return status;
    held.wait_until(start + line->hold);
    if (!deliver("tap", *program, {pen_event(Pen::up, point)}, status)) return status;
    // The pen has been lifted before the interruption is reported.
    if (held.interrupted()) return fail(kFailed, "tap: interrupted (the pen was lifted)");
  } else if (!deliver("tap", *program, {pen_event(Pen::down, point), pen_event(Pen::up, point)}, status)) {
    return status;
  }
  return 0;
}

// Sends pen down at the first point, then kDragSteps moves along the straight line and pen up at
// the last point reached. With --hold, step k waits until start + hold * k / kDragSteps; for
// example, 800 ms gives a move every 100 ms.
int drag_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device drag X1 Y1 X2 Y2 [--hold MS]\n"
                 "Puts the pen down at (X1, Y1) of the screen of the device's foreground program, moves it\n";
    std::cout << "in " << kDragSteps << " even steps to (X2, Y2), taking MS milliseconds over it (default 0),\n"
              << "and lifts it there.\n";
    return 0;
  }
  int status = 0;
  std::optional<CommandLine> line = read_command_line("drag", arguments, true, status);
  if (!line) return status;
  if (line->words.size() < 4)
    return fail(kBadInput, "drag: missing the points X1 Y1 X2 Y2 (see bellwick-device drag --help)");
  if (line->words.size() > 4) return fail(kBadInput, "drag: unexpected argument '" + line->words[4] + "'");
  // ends[0] is where the drag starts and ends[1] is where it ends.
  POINT ends[2]{};
  // Words 0 to 3 fill x1, y1, x2 and y2: i / 2 picks the point and i % 2 picks the axis.
  for (std::size_t i = 0; i < 4; ++i) {
    std::optional<int> value = parse_count(line->words[i]);
    if (!value) return fail(kBadInput, "drag: '" + line->words[i] + "' is not a screen coordinate");
    (i % 2 == 0 ? ends[i / 2].x : ends[i / 2].y) = *value;
  }
  std::optional<WindowRecord> program = find_program("drag", status);
  if (!program) return status;
  Hold held;
  Clock::time_point start = Clock::now();
  POINT point = ends[0];
  if (!deliver("drag", *program, {pen_event(Pen::down, point)}, status)) return status;
  // Each move is a separate delivery, so the program sees the pen travel rather than jump.
  for (int step = 1; step <= kDragSteps; ++step) {
    // An interrupted drag lifts the pen where it is.
    if (line->hold.count() > 0 && !held.wait_until(start + line->hold * step / kDragSteps)) break;
    // Integer arithmetic truncates toward zero: (0,0) to (100,50) gives (12,6) at step 1 and
    // exactly (100,50) at step 8.
    point = {ends[0].x + (ends[1].x - ends[0].x) * step / kDragSteps,
             ends[0].y + (ends[1].y - ends[0].y) * step / kDragSteps};
    if (!deliver("drag", *program, {pen_event(Pen::move, point)}, status)) return status;
  }
  // After a break, point still holds the last position delivered, so the pen lifts there.
  if (!deliver("drag", *program, {pen_event(Pen::up, point)}, status)) return status;
  if (held.interrupted()) return fail(kFailed, "drag: interrupted (the pen was lifted)");
  return 0;
}

// Sends the text as one character event per UTF-16 unit, all in a single delivery, with no key
// presses and no Hold.
int type_command(const Arguments& arguments) {
  if (wants_help(arguments)) {
    std::cout << "usage: bellwick-device type [--] TEXT\n"
                 "Gives each character of TEXT to the device's foreground program as one WM_CHAR, as the\n"
                 "input panel does (a character beyond U+FFFF as its two UTF-16 halves). The keys\n"
                 "themselves are not pressed: see bellwick-device key.\n";
    return 0;
  }
  int status = 0;
  std::optional<CommandLine> line = read_command_line("type", arguments, false, status);
  if (!line) return status;
  if (line->words.empty()) return fail(kBadInput, "type: missing the text to type");
  // A text that the shell split into several words is refused rather than joined.
  if (line->words.size() > 1)
    return fail(kBadInput, "type: unexpected argument '" + line->words[1] + "' (quote the text)");
  std::u16string text = platform::utf8_to_utf16(line->words[0]);
  // If converting the text to UTF-16 and back does not give the same bytes, the text is taken as
  // not being UTF-8.
  if (platform::utf16_to_utf8(text) != line->words[0]) return fail(kBadInput, "type: the text is not UTF-8");
  std::optional<WindowRecord> program = find_program("type", status);
  if (!program) return status;
  std::vector<InputEvent> events;
  // A character beyond U+FFFF is two char16_t units here, so it is sent as two events.
  for (char16_t character : text)
    events.push_back(InputEvent{.kind = InputEvent::Kind::character, .character = character});
  if (!deliver("type", *program, events, status)) return status;
  return 0;
}

}  // namespace device_tool
