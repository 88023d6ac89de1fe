/*
 * Drives the device tool's key, tap, drag, type and ps commands against logger programs and
 * checks, line by line, what each logger reports having received. The fixture starts each logger
 * and waits for its "ready" line; tests then run the tool to completion with run_tool, or in the
 * background with ToolProcess when a signal must stop a hold part way. A logger's window lies at
 * (10, 20), so screen points given to the tool come back shifted by that origin. A final table
 * pins down the exit status and one-line message of each refusal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/WindowTable.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

using platform::testing::ChildProcess;
using tool_process::Outcome;
using tool_process::run_tool;
using Lines = std::vector<std::string>;

// The fixture sets BELLWICK_DISPLAY, makes a temporary device and owns the logger processes
// started in one test.
class InputToolTest : public ::testing::Test {
 protected:
  // The logger's window lies at (10, 20) and becomes the foreground window.
  ChildProcess& start_logger(const std::string& title, const std::string& hidden_title = "") {
    std::vector<std::string> arguments{platform::testing::test_program("input_logger"), title};
    if (!hidden_title.empty()) arguments.push_back(hidden_title);
    // Each logger is kept behind a unique_ptr, so the reference returned below stays valid when
    // loggers_ grows and reallocates.
    loggers_.push_back(std::make_unique<ChildProcess>(arguments));
    // Waiting for "ready" keeps the tool from running before the logger's window exists.
    EXPECT_EQ(loggers_.back()->read_line(), "ready");
    return *loggers_.back();
  }

  // The logger's next lines, as many as expected (fewer when it stops reporting in time).
  static Lines next_lines(ChildProcess& logger, std::size_t count) {
    Lines lines;
    while (lines.size() < count) {
      std::string line = logger.read_line();
      // An empty line from read_line ends the reading, so a silent logger yields a shorter list
      // and the comparison fails instead of hanging.
      if (line.empty()) break;
      lines.push_back(line);
    }
    return lines;
  }

  // A tool run passes only with exit status 0 and nothing on stderr; stderr is streamed into the
  // failure message.
  static void expect_tool(const std::vector<std::string>& arguments) {
    Outcome outcome = run_tool(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
  }

  // Members are destroyed in reverse order, so loggers_ goes first, then device_, and the variable
  // is restored last.
  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;
  std::vector<std::unique_ptr<ChildProcess>> loggers_;
};

// One key press as the logger reports it: its down line, then its up line, with the key in
// decimal.
Lines press(int virtual_key) {
  return {"keydown " + std::to_string(virtual_key), "keyup " + std::to_string(virtual_key)};
}

TEST_F(InputToolTest, key_names_arrive_as_the_virtual_keys_of_the_device) {
  struct Name {
    const char* name;
    int virtual_key;
  };
  // Every name goes into a single key invocation, and the expected lines pile up press by press in
  // the same order; for instance "left" (0x25) must yield "keydown 37" then "keyup 37", and
  // "Enter" must give the same code as "enter".
  const Name names[] = {
      {"left", 0x25},     {"right", 0x27},      {"up", 0x26},        {"down", 0x28},   {"enter", 0x0D},
      {"back", 0x1B},     {"softleft", 0x70},   {"softright", 0x71}, {"call", 0x72},   {"callend", 0x73},
      {"volumeup", 0x75}, {"volumedown", 0x76}, {"star", 0x77},      {"hash", 0x78},   {"tab", 0x09},
      {"space", 0x20},    {"backspace", 0x08},  {"delete", 0x2E},    {"insert", 0x2D}, {"home", 0x24},
      {"end", 0x23},      {"pageup", 0x21},     {"pagedown", 0x22},  {"apps", 0x5D},   {"0", '0'},
      {"9", '9'},         {"a", 'A'},           {"z", 'Z'},          {"Enter", 0x0D},
  };
  ChildProcess& logger = start_logger("InputToolTest logger");
  std::vector<std::string> arguments{"key"};
  Lines expected;
  for (const Name& name : names) {
    arguments.push_back(name.name);
    for (const std::string& line : press(name.virtual_key)) expected.push_back(line);
  }
  expect_tool(arguments);
  EXPECT_EQ(next_lines(logger, expected.size()), expected);
}

TEST_F(InputToolTest, a_modifier_goes_down_before_its_key_and_up_after_it_and_alt_makes_system_keys) {
  ChildProcess& logger = start_logger("InputToolTest logger");
  expect_tool({"key", "shift+left", "ctrl+c", "shift+alt+x"});
  // Modifiers go down in the order written and come up in reverse, nesting around the key; once
  // alt is down, it and later keys arrive as sys lines, while shift, pressed before alt, stays a
  // plain keydown and keyup.
  const Lines expected{"keydown 16",    "keydown 37",  "keyup 37",    "keyup 16",   "keydown 17",
                       "keydown 67",    "keyup 67",    "keyup 17",    "keydown 16", "syskeydown 18",
                       "syskeydown 88", "syskeyup 88", "syskeyup 18", "keyup 16"};
  EXPECT_EQ(next_lines(logger, expected.size()), expected);
}

TEST_F(InputToolTest, a_held_key_repeats_after_500_ms_then_every_100_ms_and_its_modifier_does_not) {
  ChildProcess& logger = start_logger("InputToolTest logger");
  auto start = std::chrono::steady_clock::now();
  expect_tool({"key", "--hold", "650", "shift+up"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(650));
  // Held for 650 ms, up repeats at 500 ms and again at 600 ms, giving exactly two repeat lines
  // before the release; shift gets none.
  const Lines held{"keydown 16", "keydown 38", "keydown 38 repeat", "keydown 38 repeat", "keyup 38", "keyup 16"};
  EXPECT_EQ(next_lines(logger, held.size()), held);

  // Released before the first repeat is due.
  expect_tool({"key", "down", "--hold", "450"});
  // 450 ms is short of the 500 ms first repeat, so only the plain press arrives.
  EXPECT_EQ(next_lines(logger, 2), press(0x28));
}

TEST_F(InputToolTest, a_stopped_hold_still_lets_go_of_its_keys_and_its_pen) {
  ChildProcess& logger = start_logger("InputToolTest logger");
  // Both signals are tried against the same logger; SCOPED_TRACE labels any failure with the
  // signal's number.
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    tool_process::ToolProcess key({"key", "--hold", "60000", "ctrl+up"});
    // Seeing both down lines first proves the keys are held when the signal is sent.
    EXPECT_EQ(next_lines(logger, 2), (Lines{"keydown 17", "keydown 38"}));
    // A stopped hold ends with status 1, yet the keys still come up, in reverse order, after the
    // signal.
    EXPECT_EQ(key.stop(signal), 1);
    EXPECT_EQ(key.err(), "bellwick-device: key: interrupted (the held keys were released)\n");
    EXPECT_EQ(next_lines(logger, 2), (Lines{"keyup 38", "keyup 17"}));
  }
  tool_process::ToolProcess tap({"tap", "--hold", "60000", "10", "20"});
  // Screen (10, 20) is the window's origin, so the pen lands at client (0, 0).
  EXPECT_EQ(next_lines(logger, 1), Lines{"down 0 0"});
  EXPECT_EQ(tap.stop(SIGINT), 1);
  EXPECT_EQ(tap.err(), "bellwick-device: tap: interrupted (the pen was lifted)\n");
  EXPECT_EQ(next_lines(logger, 1), Lines{"up 0 0"});
}

TEST_F(InputToolTest, keys_go_to_the_program_of_the_foreground_window_else_of_the_topmost_shown_one) {
  ChildProcess& first = start_logger("InputToolTest first");
  ChildProcess& second = start_logger("InputToolTest second");
  expect_tool({"key", "a"});
  // The logger started last is in front, so it alone receives the key.
  EXPECT_EQ(next_lines(second, 2), press('A'));

  second.kill();
  // Waiting for the exit makes sure the second window has gone before the next key is routed.
  ASSERT_TRUE(second.wait_exit());
  expect_tool({"key", "b"});
  // The first program's first input is the second key: the first never reached it.
  EXPECT_EQ(next_lines(first, 2), press('B'));
}

TEST_F(InputToolTest, a_tap_puts_the_pen_down_and_up_at_the_point_in_client_coordinates) {
  ChildProcess& logger = start_logger("InputToolTest logger");
  expect_tool({"tap", "30", "50"});
  // Screen (30, 50) minus the window origin (10, 20) gives client (20, 30); likewise (209, 269)
  // below gives (199, 249).
  EXPECT_EQ(next_lines(logger, 2), (Lines{"down 20 30", "up 20 30"}));

  auto start = std::chrono::steady_clock::now();
  expect_tool({"tap", "--hold", "300", "209", "269"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(next_lines(logger, 2), (Lines{"down 199 249", "up 199 249"}));
}

TEST_F(InputToolTest, a_drag_moves_the_pen_in_even_steps_and_lifts_it_at_the_end) {
  ChildProcess& logger = start_logger("InputToolTest logger");
  expect_tool({"drag", "30", "50", "70", "130"});
  // From client (20, 30) to (60, 110) the pen moves in eight equal steps of (5, 10), so the eighth
  // move lands on the end and the pen lifts there.
  Lines expected{"down 20 30"};
  for (int step = 1; step <= 8; ++step)
    expected.push_back("move " + std::to_string(20 + 5 * step) + " " + std::to_string(30 + 10 * step));
  expected.push_back("up 60 110");
  EXPECT_EQ(next_lines(logger, expected.size()), expected);

  // Backwards, spread over the time asked for; steps that do not divide evenly round toward
  // the start, and the last move lands on the end.
  auto start = std::chrono::steady_clock::now();
  expect_tool({"drag", "--hold", "200", "13", "23", "10", "20"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  expected = {"down 3 3"};
  for (int step = 1; step <= 8; ++step) {
    // Integer division rounds each step toward the start: step 3 gives 3 - 9 / 8 = 2, and step 8
    // gives 0.
    int at = 3 - 3 * step / 8;
    expected.push_back("move " + std::to_string(at) + " " + std::to_string(at));
  }
  expected.push_back("up 0 0");
  EXPECT_EQ(next_lines(logger, expected.size()), expected);

  // Stopped on the way, it lifts the pen where the pen is.
  tool_process::ToolProcess drag({"drag", "--hold", "60000", "10", "20", "90", "20"});
  // With eight moves spread over 60000 ms, the pen is still at its start, client (0, 0), when the
  // signal arrives, so it is lifted there.
  EXPECT_EQ(next_lines(logger, 1), Lines{"down 0 0"});
  EXPECT_EQ(drag.stop(SIGTERM), 1);
  EXPECT_EQ(drag.err(), "bellwick-device: drag: interrupted (the pen was lifted)\n");
  EXPECT_EQ(next_lines(logger, 1), Lines{"up 0 0"});
}

TEST_F(InputToolTest, typed_text_arrives_as_one_wm_char_per_utf16_unit) {
  ChildProcess& logger = start_logger("InputToolTest logger");
  expect_tool({"type", "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 "});  // hé€😀 and a blank
  // Each UTF-16 unit comes as its own char line: the character outside the basic plane arrives as
  // the surrogate pair 55357, 56832.
  const Lines expected{"char 104", "char 233", "char 8364", "char 55357", "char 56832", "char 32"};
  EXPECT_EQ(next_lines(logger, expected.size()), expected);

  // After "--", "-x" is text rather than an option.
  expect_tool({"type", "--", "-x"});
  EXPECT_EQ(next_lines(logger, 2), (Lines{"char 45", "char 120"}));
}

TEST_F(InputToolTest, ps_lists_every_window_of_the_live_programs_the_top_first) {
  // The first logger also opens a hidden window, and its visible title holds quotes that ps must
  // escape.
  ChildProcess& first = start_logger("Say \"hi\"", "InputToolTest hidden");
  ChildProcess& second = start_logger("InputToolTest second");
  Outcome ps = run_tool({"ps"});
  ASSERT_EQ(ps.status, 0) << ps.err;

  struct Row {
    HWND handle;
    pid_t pid;
    std::string title;
    bool visible;
    bool foreground;
  };
  // The window table gives the handles the ps rows must show; three windows are expected, two of
  // the first logger and one of the second.
  std::vector<platform::window::WindowRecord> records = platform::window::table::list();
  ASSERT_EQ(records.size(), 3u);
  // Returns the handle of the window with this title, or a null HWND when none has it.
  auto handle_of = [&](const std::u16string& title) {
    for (const platform::window::WindowRecord& record : records)
      if (record.title == title) return record.handle;
    return HWND{};
  };
  // Expected order: the foreground second logger, then the first logger's visible window, then its
  // hidden one; titles are quoted with inner quotes backslash-escaped.
  const Row rows[] = {
      {handle_of(u"InputToolTest second"), second.pid(), "\"InputToolTest second\"", true, true},
      {handle_of(u"Say \"hi\""), first.pid(), "\"Say \\\"hi\\\"\"", true, false},
      {handle_of(u"InputToolTest hidden"), first.pid(), "\"InputToolTest hidden\"", false, false},
  };

  std::istringstream out(ps.out);
  std::string header;
  std::getline(out, header);
  // Runs of spaces collapse to one, so only the column names and their order are compared here.
  EXPECT_EQ(std::regex_replace(header, std::regex(" +"), " "), "HANDLE PID CLASS TITLE VISIBLE FOREGROUND");
  // The handle is lower-case hex after 0x, and the title is a quoted string in which a backslash
  // escapes any character.
  const std::regex line_form(R"(^0x([0-9a-f]+) +(\d+) +(\S+) +("(?:[^"\\]|\\.)*") +(yes|no) +(yes|no)$)");
  for (const Row& row : rows) {
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    SCOPED_TRACE(line);
    std::smatch fields;
    ASSERT_TRUE(std::regex_match(line, fields, line_form));
    EXPECT_EQ(std::stoull(fields[1].str(), nullptr, 16), reinterpret_cast<std::uintptr_t>(row.handle));
    EXPECT_EQ(fields[2].str(), std::to_string(row.pid));
    EXPECT_EQ(fields[3].str(), "InputLogger");
    EXPECT_EQ(fields[4].str(), row.title);
    EXPECT_EQ(fields[5].str(), row.visible ? "yes" : "no");
    EXPECT_EQ(fields[6].str(), row.foreground ? "yes" : "no");
    // The columns line up under the header.
    EXPECT_EQ(line.find('"'), header.find("TITLE"));
  }
  std::string rest;
  EXPECT_FALSE(std::getline(out, rest)) << rest;

  // Windows of ended programs are not listed.
  for (ChildProcess* logger : {&first, &second}) {
    logger->kill();
    ASSERT_TRUE(logger->wait_exit());
  }
  ps = run_tool({"ps"});
  EXPECT_EQ(ps.status, 0);
  // With no rows, each column is only as wide as its heading, separated by two spaces.
  EXPECT_EQ(ps.out, "HANDLE  PID  CLASS  TITLE  VISIBLE  FOREGROUND\n");
}

// One refusal: a label for the trace, the tool's arguments, its expected exit status and its
// message without the tool prefix and newline.
struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string message;
};

TEST_F(InputToolTest, it_says_in_one_line_why_no_input_was_given) {
  // No logger runs yet; usage errors exit with 2 even here, so arguments are checked before any
  // program is looked for, while only well-formed requests reach status 1 for having no program. A
  // negative coordinate reads as an option.
  const ErrorCase no_program[] = {
      {"key without a program", {"key", "left"}, 1, "key: no program is showing on the device"},
      {"tap without a program", {"tap", "1", "2"}, 1, "tap: no program is showing on the device"},
      {"type without a program", {"type", "x"}, 1, "type: no program is showing on the device"},
      {"an unknown key", {"key", "left", "escape"}, 2, "key: unknown key 'escape' (see bellwick-device key --help)"},
      {"a key that is no modifier", {"key", "a+b"}, 2, "key: 'a' in 'a+b' is not shift, ctrl or alt"},
      {"a modifier twice", {"key", "ctrl+ctrl+c"}, 2, "key: 'ctrl+ctrl+c' names ctrl twice"},
      {"a modifier without key", {"key", "shift+"}, 2, "key: unknown key 'shift+' (see bellwick-device key --help)"},
      {"no key", {"key"}, 2, "key: no key named (see bellwick-device key --help)"},
      {"a hold without time", {"key", "up", "--hold"}, 2, "key: --hold needs a time in milliseconds"},
      {"a hold that is no time", {"key", "--hold", "-5", "up"}, 2, "key: '-5' is not a time in milliseconds"},
      {"an unknown key option",
       {"key", "--repeat", "up"},
       2,
       "key: unknown option '--repeat' (see bellwick-device key --help)"},
      {"a missing coordinate", {"tap", "10"}, 2, "tap: missing the point X Y (see bellwick-device tap --help)"},
      {"a coordinate that is no number", {"tap", "10", "1O"}, 2, "tap: '1O' is not a screen coordinate"},
      {"a negative coordinate", {"tap", "10", "-1"}, 2, "tap: unknown option '-1' (see bellwick-device tap --help)"},
      {"a third coordinate", {"tap", "1", "2", "3"}, 2, "tap: unexpected argument '3'"},
      {"drag without a program", {"drag", "1", "2", "3", "4"}, 1, "drag: no program is showing on the device"},
      {"a drag without its end",
       {"drag", "1", "2", "3"},
       2,
       "drag: missing the points X1 Y1 X2 Y2 (see bellwick-device drag --help)"},
      {"a drag coordinate that is no number", {"drag", "1", "2", "x", "4"}, 2, "drag: 'x' is not a screen coordinate"},
      {"a fifth drag coordinate", {"drag", "1", "2", "3", "4", "5"}, 2, "drag: unexpected argument '5'"},
      {"no text", {"type"}, 2, "type: missing the text to type"},
      {"a type option",
       {"type", "--hold", "5", "x"},
       2,
       "type: unknown option '--hold' (see bellwick-device type --help)"},
      {"text in pieces", {"type", "a", "b"}, 2, "type: unexpected argument 'b' (quote the text)"},
      {"text that is no UTF-8", {"type", "a\xFF"}, 2, "type: the text is not UTF-8"},
      {"a ps argument", {"ps", "all"}, 2, "ps: unexpected argument 'all'"},
      {"a ps option", {"ps", "-a"}, 2, "ps: unknown option '-a' (see bellwick-device ps --help)"},
  };
  // A refusal writes exactly one prefixed line to stderr and nothing to stdout.
  auto check = [](const ErrorCase& c) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run_tool(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, "bellwick-device: " + c.message + "\n");
    EXPECT_EQ(outcome.out, "");
  };
  for (const ErrorCase& c : no_program) check(c);

  // A program whose socket is gone does not answer.
  ChildProcess& logger = start_logger("InputToolTest logger");
  const std::string pid = std::to_string(logger.pid());
  // The logger stays alive but its socket file is gone, so the tool finds the program yet cannot
  // reach it.
  std::filesystem::remove(device_.state() / "windows" / (pid + ".sock"));
  check({"no answer", {"key", "left"}, 1, "key: program " + pid + " does not answer"});
  // The --hold after the point shows options are accepted after the coordinates.
  check({"no answer", {"tap", "5", "5", "--hold", "1"}, 1, "tap: program " + pid + " does not answer"});

  for (const char* command : {"key", "tap", "drag", "type", "ps"}) {
    Outcome help = run_tool({command, "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind at position 0 checks that the help text starts with the usage line for that command.
    EXPECT_EQ(help.out.rfind(std::string("usage: bellwick-device ") + command, 0), 0u) << help.out;
  }
}

}  // namespace
