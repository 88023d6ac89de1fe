// The platform window behind a form: it turns window messages into form, container and
// menu-manager calls, keeps the dirty rectangle and paints through a back buffer, and runs
// the program's two message loops. Also the platform facts the whole engine relies on: the
// platform type, the engine key codes and the screen work area.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Point.h"
#include "win32/gdi.h"
#include "win32/window.h"

namespace skinner {

class Form;
class MenuManagerImpl;

// Lets any number of objects take part in one window's messages. Objects are called from
// the last attached to the first; one that clears `call_default` keeps the window's own
// procedure from running and its result becomes the answer. Attaching and detaching while a
// message is being handled is safe.
class ControlSubclass {
 public:
  ControlSubclass() = default;
  virtual ~ControlSubclass();
  ControlSubclass(const ControlSubclass&) = delete;
  ControlSubclass& operator=(const ControlSubclass&) = delete;

  void attach(HWND window);
  void detach();
  HWND hwnd() const { return window_; }

  virtual LRESULT window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) = 0;

 private:
  HWND window_ = nullptr;
};

// Private messages of the form window.
// Pocket PC: a key and its character merged. wParam: the virtual key, or the character with
// 0x10000 added when it came without a key; lParam: the character, 0 below 32 or for none.
constexpr UINT WM_SKIN_KEY = WM_USER + 2;
constexpr UINT WM_SKIN_SETTINGS = WM_USER + 4;    // as WM_SETTINGCHANGE
constexpr UINT WM_SKIN_END_LOOP = WM_USER + 33;   // wakes a loop whose form was closed
constexpr UINT WM_SKIN_HAND_OVER = WM_USER + 34;  // a queued command line from a second start
constexpr UINT WM_SKIN_REPORTS = WM_USER + 35;    // shows the reports queued while forms were built

class FormImpl : public ControlSubclass {
 public:
  // Creates the window: a top window, an owned popup (with an owner), or a drop-down list
  // (a child of the owner's window at the requested rectangle, later made top-level).
  FormImpl(Form& form, Form* owner, bool visible);
  FormImpl(Form& form, Form& owner, const liba::Point& position, const liba::Point& size);  // drop-down
  // Takes over a window made elsewhere (the home-screen item's).
  FormImpl(Form& form, HWND window);
  ~FormImpl() override;

  LRESULT window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) override;

  Form& form() const { return *form_; }
  MenuManagerImpl& menu_manager() const { return *menu_manager_; }
  bool is_drop_down() const { return drop_down_; }

  // Unites the rectangle with the dirty rectangle and invalidates the window there.
  void invalidate(const liba::Point& position, const liba::Point& size);
  // The whole client area becomes dirty and the back buffer is made again at the next paint.
  void drop_back_buffer();
  const liba::Point& dirty_position() const { return dirty_position_; }
  const liba::Point& dirty_size() const { return dirty_size_; }
  void start_timer(unsigned id, unsigned milliseconds);
  void kill_timer(unsigned id);
  // A plain OK box owned by the form window.
  int message_box(std::u16string_view caption, std::u16string_view text);
  // Queues an "Unsupported" box (the text is already in the log): boxes show when the window
  // handles its next message, never while a form is being built.
  void report_unsupported(std::u16string_view text);
  // Queues a plain OK box with its own caption, shown as the reports are.
  void queue_message_box(std::u16string_view caption, std::u16string_view text);
  // Moves and resizes the window (the full-screen call first when the form is the running
  // modal form in full-screen state).
  void move_window(const liba::Point& position, const liba::Point& size);
  void bring_to_front();
  void set_focus_if_activated();
  void show_input_panel(bool show);
  // The form's client size.
  liba::Point client_size() const;

  // The top-level loop: until WM_QUIT or a closed top form.
  int run_message_loop();
  // The modal loop of Form::do_modal: other forms are disabled meanwhile (with an owner);
  // ends when this window's form was closed.
  void run_modal_loop();

  // ---- Platform facts, computed once ----
  static bool is_smartphone();
  static bool has_new_menu_bar();
  static liba::Point get_screen_size();
  // (position, size) of the area forms may use.
  static std::pair<liba::Point, liba::Point> get_work_area(bool use_input_panel);
  static int get_action_key();
  // 1 Shift, 2 Control, 3 Alt.
  static bool is_modifier_down(int modifier);
  // The engine key code of a virtual key; 0 for keys the engine does not know.
  static int engine_key(UINT virtual_key);
  // Every live form's window is told (so each places itself again) when the state changes.
  static void set_full_screen_state(bool full_screen);
  static bool full_screen_state();
  // One program-wide counter, starting at 1; ids are never reused.
  static unsigned next_timer_id();

 protected:
  // The default handling of one message, for a derived window procedure to call.
  LRESULT handle_message(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default);

 private:
  void paint();
  void pointer_down(int button, const liba::Point& point, int flag);
  void pointer_up(int button, const liba::Point& point);
  // The form's up operation of the button.
  void release(int button, const liba::Point& point, int flag);
  void capture_changed(HWND new_capture);
  // A tap held on a control that asks for gestures: true when it became a context press.
  bool recognise_context_gesture(const liba::Point& point);
  void close_requested();
  void receive_hand_over(const COPYDATASTRUCT* data);
  void merged_key(WPARAM wParam, LPARAM lParam);
  void show_reports();
  bool step(const MSG& message);

  Form* form_;
  std::unique_ptr<MenuManagerImpl> menu_manager_;
  std::vector<std::u16string> command_lines_;
  std::array<bool, 3> pressed_{};
  std::array<int, 3> press_flags_{};
  liba::Point last_pointer_{-1, -1};
  bool direct_painting_ = false;
  bool drop_down_ = false;
  liba::Point dirty_position_;
  liba::Point dirty_size_;
  // The window holds the whole dirty rectangle as invalid: it was handed over since the last
  // paint, and, the window clipping its children, handing it over again would change
  // nothing.
  bool dirty_handed_over_ = false;
  bool clips_children_ = false;
  HBITMAP back_buffer_ = nullptr;
  // Not a window taken over from elsewhere: destroyed with this object.
  bool owns_window_ = false;
  // (caption, text) of the boxes waiting to show.
  std::vector<std::pair<std::u16string, std::u16string>> pending_reports_;
};

}  // namespace skinner
