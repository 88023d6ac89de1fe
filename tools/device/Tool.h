// The subcommands of bellwick-device and what they share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace device_tool {

using Arguments = std::vector<std::string>;

// Exit statuses: the request failed (a missing value, a file that cannot be written), or
// the command line itself was wrong.
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for `bellwick-device --help`
  int (*run)(const Arguments& arguments);
};

// Prints "bellwick-device: <message>" as one line on stderr and returns `status`.
int fail(int status, std::string_view message);
// True when the arguments ask for help (--help or -h anywhere).
bool wants_help(const Arguments& arguments);

int where_command(const Arguments& arguments);
int init_command(const Arguments& arguments);
int clock_command(const Arguments& arguments);
int reg_command(const Arguments& arguments);
int run_command(const Arguments& arguments);
int wake_command(const Arguments& arguments);
int notifications_command(const Arguments& arguments);
int install_command(const Arguments& arguments);
int uninstall_command(const Arguments& arguments);
int say_command(const Arguments& arguments);
int play_command(const Arguments& arguments);
int record_command(const Arguments& arguments);
int shot_command(const Arguments& arguments);
int key_command(const Arguments& arguments);
int tap_command(const Arguments& arguments);
int drag_command(const Arguments& arguments);
int type_command(const Arguments& arguments);
int ps_command(const Arguments& arguments);
int start_command(const Arguments& arguments);
int stop_command(const Arguments& arguments);
int today_command(const Arguments& arguments);
int screen_command(const Arguments& arguments);

}  // namespace device_tool
