// The clock program's application window, run like a game: one full-screen window whose
// message loop drains the queue and then draws a frame, again and again, while the window is
// active, and blocks in the queue while it is not. A game may instead draw on demand: after a
// message for its window, and when frame_wait says the next frame is due; in between the loop
// waits in the queue. Keys reach the program as engine keys, pen points turned into the
// display's orientation, and the command lines of later starts (handed over in WM_COPYDATA)
// as on_other_instance_started. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/win32.h"

namespace skinner {

class GameBase {
 public:
  // A handed-over command line waits in the queue.
  static constexpr UINT WM_MY_COPYDATA = WM_USER + 34;
  // Ends the loop from any state: the window is destroyed and WM_QUIT follows.
  static constexpr UINT WM_END_LOOP = WM_USER + 35;
  // The device clock jumped while the loop waited: it asks frame_wait again.
  static constexpr UINT WM_CLOCK_MOVED = WM_USER + 36;
  // The timer that ends the loop's wait when the next frame is due.
  static constexpr UINT_PTR FRAME_TIMER = 0x4657;
  // WM_COPYDATA's dwData for a command line, and the text that stands for an empty one.
  static constexpr ULONG_PTR HAND_OVER_TAG = 111;
  static constexpr std::u16string_view EMPTY_COMMAND_LINE = u"%CommandLineEmpty%";
  static constexpr WORD ICON_RESOURCE = 116;

  GameBase();
  virtual ~GameBase();
  GameBase(const GameBase&) = delete;
  GameBase& operator=(const GameBase&) = delete;

  // The live object, or null.
  static GameBase* get_instance();

  // Registers the window class ("SkinnerClass_" + the name the program's os::Application
  // checked its single instance with, else this application name) and creates the visible
  // full-screen window titled with the application name. False when either fails.
  bool Initialize(std::u16string_view application_name);

  // Until WM_QUIT, or until frame() answers 0 (the window is then destroyed). Always 1.
  // While the window is active, a frame follows every message for the window at once, and
  // otherwise comes when frame_wait says; the loop waits in the queue meanwhile.
  int message_loop();

  // Reads the display orientation and the screen size again.
  void refresh_orientation();
  // Shows the window and makes it the foreground window; false when it is disabled.
  bool bring_to_front();
  void minimize();
  // Showing always restores a minimised window and brings it to the front.
  void set_visibility(bool visible);
  // Whether the platform type is "SmartPhone"; asked once.
  bool is_smartphone();

  // "v=1&OSmajor=..&OSminor=..&OSbuild=..&OSplatform=..&OSname=..&RAMtotal=..&RAMfree=.."
  // with "&cardN=folder&cardNtotal=..&cardNfree=.." for each storage card whose space can be
  // had, then "&OEM=.." and "&PFtype=..". Sizes in MiB.
  static std::u16string build_system_info_query();

  // The engine key of a virtual key; 0 ("None") for a key without one.
  static int engine_key(UINT virtual_key);
  // A pen point of the physical screen (width x height) in the display's orientation
  // (0, 1 = 90, 2 = 180, 4 = 270 degrees; any other value leaves it alone).
  static POINT rotate_pen(int orientation, int width, int height, int x, int y);

  HWND window() const { return window_; }
  bool inactive() const { return inactive_; }
  int orientation() const { return orientation_; }
  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }
  const std::vector<std::u16string>& command_line_queue() const { return command_lines_; }

 protected:
  virtual void on_destroy(UINT, WPARAM) {}
  // One idle turn of the loop; 0 ends it.
  virtual int frame() = 0;
  // Milliseconds until the next frame is due when no message comes first: 0 now, none only
  // after a message. Asked whenever the queue is empty; 0 here, a frame after the other.
  virtual std::optional<DWORD> frame_wait() { return 0; }
  virtual void OnSuspend() {}
  virtual void OnResume() {}
  virtual void on_key_down(int) {}
  virtual void on_char(char16_t) {}
  virtual void on_key_up(int) {}
  virtual void on_pen_down(int, int, DWORD) {}
  virtual void on_pen_move(int, int, DWORD) {}
  virtual void on_pen_up(int, int, DWORD) {}
  // Logs the line and brings the window to the front.
  virtual void on_other_instance_started(const std::u16string& command_line);
  // The device clock was set (WM_TIMECHANGE).
  virtual void on_time_change() {}

  // The size of the display's frame, when there is a display; refresh_orientation corrects
  // the orientation when its shape differs from the screen's.
  virtual std::optional<SIZE> display_size() const { return std::nullopt; }

  // Asks the loop to end, also while it waits for messages.
  void end_loop();

 private:
  static LRESULT window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT take_copy_data(const COPYDATASTRUCT* data);
  void hand_on_command_line();
  void pen(UINT message, LPARAM lParam);
  // Waits for the next message, at most `wait` milliseconds when given (the frame timer's
  // WM_TIMER then comes). False on WM_QUIT.
  bool wait_for_message(std::optional<DWORD> wait);

  MSG message_{};
  HWND window_ = nullptr;
  bool inactive_ = false;
  int orientation_ = 0;
  int screen_width_ = 0;
  int screen_height_ = 0;
  std::vector<std::u16string> command_lines_;
  std::u16string class_name_;
  bool class_registered_ = false;
  bool creating_ = false;
  std::optional<bool> smartphone_;
};

}  // namespace skinner
