/*
 * Runs the clock program's one window and its message loop. The constructor claims the
 * process-wide live_instance pointer, through which the static window_procedure routes the
 * window's messages to handle; Initialize must run before message_loop so window_ is set. When the
 * queue is empty, the loop either draws a frame at once, or arms a frame timer and a clock-jump
 * watch and blocks until a message, the timer or a jump ends the wait. handle turns window
 * messages into the virtual callbacks, with pen points rotated by the orientation_ that
 * refresh_orientation last read. Command lines handed over in WM_COPYDATA wait in command_lines_
 * until a posted WM_MY_COPYDATA hands one on.
 */
#include "clock_ui/GameBase.h"

#include <atomic>

#include "base/Application.h"
#include "base/Log.h"
#include "clock_ui/ScreenMetrics.h"
#include "display/SystemFunctions.h"
#include "platform/kernel/Clock.h"

namespace skinner {
namespace {

// The one GameBase allowed at a time: set by the constructor, cleared by the destructor.
std::atomic<GameBase*> live_instance{nullptr};

// The window whose loop waits for the moment of its next frame: a jump of the device clock
// moves that moment, so the loop is told to ask again.
std::atomic<HWND> clock_watcher{nullptr};

// Given to platform::clock::watch_jumps. It only posts to the stored window, so once the loop has
// cleared clock_watcher a jump does nothing.
void tell_clock_moved() {
  if (HWND window = clock_watcher.load()) PostMessageW(window, GameBase::WM_CLOCK_MOVED, 0, 0);
}

// Bit 30 of a key message's lParam is set when the key was already down, that is, for an
// auto-repeat.
constexpr LPARAM previous_key_state = LPARAM{1} << 30;

struct KeyMapping {
  UINT virtual_key;
  int engine_key;
};

// Virtual keys other than digits and letters. The scan takes the first match, and VK_BACK and
// VK_ESCAPE share one engine key.
constexpr KeyMapping key_table[] = {
    {VK_BACK, 11},  {VK_ESCAPE, 11}, {VK_TAB, 18},    {VK_RETURN, 9},  {VK_SHIFT, 1}, {VK_CONTROL, 2}, {VK_MENU, 3},
    {VK_SPACE, 10}, {VK_PRIOR, 17},  {VK_NEXT, 16},   {VK_END, 15},    {VK_HOME, 14}, {VK_LEFT, 4},    {VK_UP, 6},
    {VK_RIGHT, 5},  {VK_DOWN, 7},    {VK_INSERT, 13}, {VK_DELETE, 12}, {VK_APPS, 19}, {VK_F1, 61},     {VK_F2, 62},
    {VK_F3, 58},    {VK_F4, 59},     {VK_F6, 63},     {VK_F7, 64},
};

// The display orientations in turning order; 3 is no orientation of the platform.
int next_orientation(int orientation) {
  // 2 turns to 4, and 4 or any unknown value wraps to 0.
  switch (orientation) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 4;
    default:
      return 0;
  }
}

std::optional<std::u16string> system_text(UINT action) {
  // Zeroed, so a buffer the call leaves untouched reads as an empty text; a failed call gives no
  // text at all.
  WCHAR buffer[128] = {};
  if (!SystemParametersInfoW(action, sizeof(buffer), buffer, 0)) return std::nullopt;
  return std::u16string(buffer);
}

}  // namespace

GameBase::GameBase() {
  // The window procedure finds its game through the one pointer.
  GameBase* none = nullptr;
  // Installs this only when no instance is live; a second live GameBase is a fatal error.
  if (!live_instance.compare_exchange_strong(none, this))
    os::fatal_error(u"GameBase::GameBase()", u"GameBase is already instantiated");
}

GameBase::~GameBase() {
  if (window_ && IsWindow(window_)) {
    // WM_DESTROY's handling posts WM_QUIT; it is taken off the queue so that a later loop on this
    // thread does not end at once.
    DestroyWindow(window_);
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
  window_ = nullptr;
  if (class_registered_) UnregisterClassW(class_name_.c_str(), nullptr);
  live_instance.store(nullptr);
}

GameBase* GameBase::get_instance() { return live_instance.load(); }

bool GameBase::Initialize(std::u16string_view application_name) {
  HINSTANCE instance = nullptr;
  os::Application* application = os::Application::get_instance();
  // The class name and instance handle come from os::Application when it has a name; otherwise the
  // instance stays null.
  if (application && !application->application_name().empty()) {
    class_name_ = application->class_name();
    instance = application->instance();
  } else {
    class_name_ = u"SkinnerClass_";
    class_name_ += application_name;
  }
  WNDCLASSW window_class{};
  window_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  window_class.lpfnWndProc = &GameBase::window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ICON_RESOURCE));
  window_class.lpszClassName = class_name_.c_str();
  if (!RegisterClassW(&window_class)) return false;
  class_registered_ = true;

  screen_width_ = GetSystemMetrics(SM_CXSCREEN);
  screen_height_ = GetSystemMetrics(SM_CYSCREEN);
  const std::u16string title(application_name);
  // Lets window_procedure adopt the window for the messages CreateWindowExW sends before it
  // returns.
  creating_ = true;
  HWND made = CreateWindowExW(0, class_name_.c_str(), title.c_str(), WS_VISIBLE, 0, 0, screen_width_, screen_height_,
                              nullptr, nullptr, instance, nullptr);
  creating_ = false;
  os::Log::get() << "GameBase::Initialize hwnd=" << static_cast<const void*>(made) << "\n";
  if (!made) {
    window_ = nullptr;
    return false;
  }
  // window_procedure may already have stored this same handle.
  window_ = made;
  os::Log::get() << "GameBase::Initialize system " << build_system_info_query() << "\n";
  return true;
}

int GameBase::message_loop() {
  // What a message for the window did shows in the frame that follows it at once.
  bool frame_due = true;
  for (;;) {
    if (inactive_) {
      // While inactive no frames are drawn; GetMessageW's 0 for WM_QUIT or -1 for an error ends
      // the loop.
      if (GetMessageW(&message_, nullptr, 0, 0) <= 0) break;
    } else if (PeekMessageW(&message_, nullptr, 0, 0, PM_REMOVE)) {
      if (message_.message == WM_QUIT) break;
    } else {
      // Starting at 0 means a frame due after a message is drawn without asking frame_wait.
      std::optional<DWORD> wait = 0;
      if (!frame_due) {
        // Watched before the moment is read, so that no jump falls in between.
        clock_watcher.store(window_);
        platform::clock::watch_jumps(&tell_clock_moved);
        wait = frame_wait();
      }
      // Only an actual 0 draws now; none, or a positive wait, blocks in wait_for_message.
      if (wait == DWORD{0}) {
        clock_watcher.store(nullptr);
        frame_due = false;
        // With frame_due now false, the next empty queue asks frame_wait before another frame.
        if (frame() != 0) continue;
        if (window_) DestroyWindow(window_);
        // The quit message the destruction posted is taken as well, so that a later loop of
        // this thread (a message box on the way out) does not end at once.
        PeekMessageW(&message_, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        break;
      }
      // Ends the loop on WM_QUIT or when GetMessageW fails.
      if (!wait_for_message(wait)) break;
    }
    // Only messages for the window decide frame_due; thread messages and other windows' messages
    // are just dispatched.
    if (message_.hwnd && message_.hwnd == window_) {
      // Never dispatched: it only ends the wait, and with frame_due still false the next empty
      // queue asks frame_wait again.
      if (message_.message == WM_CLOCK_MOVED) continue;
      // The frame timer's tick makes the next empty queue draw at once and is not dispatched.
      if (message_.message == WM_TIMER && message_.wParam == FRAME_TIMER) {
        frame_due = true;
        continue;
      }
      frame_due = true;
    }
    TranslateMessage(&message_);
    DispatchMessageW(&message_);
  }
  clock_watcher.store(nullptr);
  return 1;
}

bool GameBase::wait_for_message(std::optional<DWORD> wait) {
  // With no wait, it blocks until any message at all.
  if (wait) SetTimer(window_, FRAME_TIMER, *wait, nullptr);
  const BOOL taken = GetMessageW(&message_, nullptr, 0, 0);
  // Cleared as soon as the wait ends, so later jumps post nothing.
  clock_watcher.store(nullptr);
  // window_ is checked because a sent message handled inside GetMessageW may have destroyed the
  // window and cleared it.
  if (wait && window_) KillTimer(window_, FRAME_TIMER);
  return taken > 0;
}

void GameBase::end_loop() {
  // handle destroys the window on WM_END_LOOP; the WM_QUIT from WM_DESTROY then ends message_loop.
  if (window_) PostMessageW(window_, WM_END_LOOP, 0, 0);
}

LRESULT GameBase::window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  GameBase* game = live_instance.load();
  // Messages that arrive while no game is live, or that are for other windows, go to
  // DefWindowProcW.
  if (!game) return DefWindowProcW(window, message, wParam, lParam);
  // The first messages arrive while CreateWindowExW has not returned yet.
  if (game->creating_ && !game->window_) game->window_ = window;
  if (window != game->window_) return DefWindowProcW(window, message, wParam, lParam);
  return game->handle(message, wParam, lParam);
}

LRESULT GameBase::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // Kept because WM_DESTROY clears window_ before DefWindowProcW is called below.
  HWND window = window_;
  switch (message) {
    case WM_DESTROY:
      // on_destroy runs while window_ still names the window.
      on_destroy(message, wParam);
      PostQuitMessage(0);
      window_ = nullptr;
      break;
    case WM_ACTIVATE:
      // The low word of wParam holds the activation state.
      if ((wParam & 0xFFFF) != WA_INACTIVE) {
        // An activation sent from elsewhere is served inside the blocking wait, which it
        // does not end; the posted message does, so frames start again at once.
        if (inactive_) PostMessageW(window_, WM_NULL, 0, 0);
        inactive_ = false;
        OnResume();
      } else {
        inactive_ = true;
        OnSuspend();
      }
      break;
    case WM_KEYDOWN:
      // Auto-repeats are dropped: a held key is one press.
      if (lParam & previous_key_state) break;
      os::Log::get() << "WM_KEYDOWN=" << static_cast<unsigned>(wParam) << " lParam=" << static_cast<long long>(lParam)
                     << " ticks=" << GetTickCount() << "\n";
      // Keys without an engine key still reach on_key_down, as 0.
      on_key_down(engine_key(static_cast<UINT>(wParam)));
      break;
    case WM_KEYUP:
      os::Log::get() << "WM_KEYUP=" << static_cast<unsigned>(wParam) << " lParam=" << static_cast<long long>(lParam)
                     << " ticks=" << GetTickCount() << "\n";
      on_key_up(engine_key(static_cast<UINT>(wParam)));
      break;
    case WM_CHAR:
      os::Log::get() << "WM_CHAR=" << static_cast<unsigned>(wParam) << " lParam=" << static_cast<long long>(lParam)
                     << " ticks=" << GetTickCount() << "\n";
      // One UTF-16 unit per call.
      on_char(static_cast<char16_t>(wParam & 0xFFFF));
      break;
    case WM_LBUTTONDOWN:
    // The window class asks for double clicks, which the platform sends in place of the second
    // press; the program has no use for them but must not lose that press.
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      pen(message, lParam);
      break;
    case WM_CLOSE:
      // Destroyed here; the default procedure would be handed a dead window.
      DestroyWindow(window);
      return 0;
    // Handled like WM_CLOSE, so it works from any state of the loop.
    case WM_END_LOOP:
      DestroyWindow(window);
      return 0;
    case WM_SETTINGCHANGE:
      refresh_orientation();
      break;
    case WM_CANCELMODE:
      minimize();
      break;
    case WM_TIMECHANGE:
      os::Log::get() << "WM_TIMECHANGE\n";
      on_time_change();
      break;
    case WM_COPYDATA: {
      // Only a handed-over command line answers TRUE; anything else falls through to
      // DefWindowProcW.
      LRESULT taken = take_copy_data(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      if (taken) return taken;
      break;
    }
    case WM_MY_COPYDATA:
      hand_on_command_line();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void GameBase::pen(UINT message, LPARAM lParam) {
  // Client coordinates are lParam's low and high words, read as unsigned.
  const int x = static_cast<int>(lParam & 0xFFFF);
  const int y = static_cast<int>((lParam >> 16) & 0xFFFF);
  const POINT point = rotate_pen(orientation_, screen_width_, screen_height_, x, y);
  // The time is the stamp of the message the loop took last.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
    on_pen_down(point.x, point.y, message_.time);
  else if (message == WM_MOUSEMOVE)
    on_pen_move(point.x, point.y, message_.time);
  else
    on_pen_up(point.x, point.y, message_.time);
}

LRESULT GameBase::take_copy_data(const COPYDATASTRUCT* data) {
  os::Log::get() << "WM_COPYDATA\n";
  // Anything without the hand-over tag is refused with FALSE.
  if (!data || data->dwData != HAND_OVER_TAG) return FALSE;
  std::u16string text;
  // cbData counts bytes, so an odd trailing byte is dropped: 11 bytes give 5 units.
  if (data->lpData) text.assign(static_cast<const char16_t*>(data->lpData), data->cbData / sizeof(char16_t));
  if (text == EMPTY_COMMAND_LINE) text.clear();
  command_lines_.push_back(std::move(text));
  // Handed on later from the loop: the sender is not kept waiting for what the program does.
  PostMessageW(window_, WM_MY_COPYDATA, 0, 0);
  return TRUE;
}

// Hands on one line per WM_MY_COPYDATA, newest first: with two queued, the later one goes first.
void GameBase::hand_on_command_line() {
  os::Log::get() << "WM_MY_COPYDATA\n";
  if (command_lines_.empty()) return;
  std::u16string line = std::move(command_lines_.back());
  command_lines_.pop_back();
  os::Log::get() << "Calling on_other_instance_started cmd_line=" << line << "\n";
  on_other_instance_started(line);
}

void GameBase::on_other_instance_started(const std::u16string&) {
  bring_to_front();
  os::Log::get() << "GameBase::on_other_instance_started\n";
}

bool GameBase::bring_to_front() {
  os::Log::get() << "GameBase::bring_to_front 1\n";
  // A missing or disabled window is left alone and reports false.
  if (!window_ || !IsWindowEnabled(window_)) return false;
  os::Log::get() << "GameBase::bring_to_front 2\n";
  ShowWindow(window_, 13);
  SetForegroundWindow(window_);
  return true;
}

void GameBase::minimize() {
  if (window_) ShowWindow(window_, SW_MINIMIZE);
}

void GameBase::set_visibility(bool visible) {
  if (!window_) return;
  if (visible) {
    // A minimised window still counts as visible, so it is restored whatever its state.
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
  } else if (IsWindowVisible(window_)) {
    ShowWindow(window_, SW_HIDE);
  }
}

bool GameBase::is_smartphone() {
  // The first answer is kept in smartphone_ and returned from then on.
  if (!smartphone_) smartphone_ = query_is_smartphone();
  return *smartphone_;
}

void GameBase::refresh_orientation() {
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  mode.dmFields = DM_DISPLAYORIENTATION | DM_PELSWIDTH | DM_PELSHEIGHT;
  // CDS_TEST reads the current settings into mode without changing them; the result is only
  // logged.
  const LONG result = display::system_functions().ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr);
  // Read even when the call failed; mode was zeroed, so the orientation is then 0.
  orientation_ = static_cast<int>(mode.dmDisplayOrientation);
  screen_width_ = GetSystemMetrics(SM_CXSCREEN);
  screen_height_ = GetSystemMetrics(SM_CYSCREEN);
  const std::optional<SIZE> shown = display_size();
  os::Log::get() << "ChangeDisplaySettingsEx result=" << static_cast<long>(result) << " Orientation=" << orientation_
                 << " Width=" << screen_width_ << " Heiht=" << screen_height_
                 << " DevWidth=" << static_cast<unsigned>(mode.dmPelsWidth)
                 << " DevHeiht=" << static_cast<unsigned>(mode.dmPelsHeight) << " BugWidth=" << (shown ? shown->cx : 0)
                 << " BugHeiht=" << (shown ? shown->cy : 0) << "\n";
  // When the display frame's shape disagrees with the screen's, the orientation turns one step: a
  // 320x240 screen with a 240x320 frame turns 0 into 1.
  if (shown && (screen_height_ < screen_width_) != (shown->cy < shown->cx)) {
    orientation_ = next_orientation(orientation_);
    os::Log::get() << "Orientation corrected=" << orientation_ << "\n";
  }
}

std::u16string GameBase::build_system_info_query() {
  std::u16string query = u"v=1";
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionExW(&version)) {
    liba::append(query += u"&OSmajor=", version.dwMajorVersion);
    liba::append(query += u"&OSminor=", version.dwMinorVersion);
    liba::append(query += u"&OSbuild=", version.dwBuildNumber);
    liba::append(query += u"&OSplatform=", version.dwPlatformId);
    query += u"&OSname=";
    query += version.szCSDVersion;
  }
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatus(&memory);
  // Shifting by 20 turns bytes into MiB, rounded down.
  liba::append(query += u"&RAMtotal=", memory.dwTotalPhys >> 20);
  liba::append(query += u"&RAMfree=", memory.dwAvailPhys >> 20);

  // Storage cards are the root's folders the file system marks as temporary.
  WIN32_FIND_DATAW found{};
  // Lists the entries of the root folder.
  HANDLE search = FindFirstFileW(u"\\*", &found);
  if (search != INVALID_HANDLE_VALUE) {
    int index = 0;
    do {
      const DWORD card = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY;
      if ((found.dwFileAttributes & card) != card) continue;
      const std::u16string folder = u"\\" + std::u16string(found.cFileName);
      ULARGE_INTEGER available{}, total{}, total_free{};
      // Folders whose space cannot be had are skipped and take no index, so card numbers stay
      // consecutive from 0.
      if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &total_free)) continue;
      std::u16string name = u"&card";
      liba::append(name, index++);
      // The first card gives "&card0=\Card&card0total=..&card0free=..".
      query += name + u"=" + folder;
      liba::append(query += name + u"total=", total.QuadPart >> 20);
      // The free size is the space available to the caller, not total_free.
      liba::append(query += name + u"free=", available.QuadPart >> 20);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }

  query += u"&OEM=";
  // OEM is always present, empty when the query fails; PFtype appears only when its query
  // succeeds.
  query += system_text(SPI_GETOEMINFO).value_or(u"");
  if (std::optional<std::u16string> type = system_text(SPI_GETPLATFORMTYPE)) query += u"&PFtype=" + *type;
  return query;
}

int GameBase::engine_key(UINT virtual_key) {
  // Digits and letters map by offset: '3' gives 49, 'C' gives 22.
  if (virtual_key >= '0' && virtual_key <= '9') return 46 + static_cast<int>(virtual_key - '0');
  if (virtual_key >= 'A' && virtual_key <= 'Z') return 20 + static_cast<int>(virtual_key - 'A');
  for (const KeyMapping& mapping : key_table)
    if (mapping.virtual_key == virtual_key) return mapping.engine_key;
  return 0;
}

POINT GameBase::rotate_pen(int orientation, int width, int height, int x, int y) {
  // On a 240x320 screen, orientation 1 turns (10, 20) into (20, 230).
  switch (orientation) {
    case 1:
      return POINT{y, width - x};
    case 2:
      return POINT{width - x, height - y};
    case 4:
      return POINT{height - y, x};
    default:
      return POINT{x, y};
  }
}

}  // namespace skinner
