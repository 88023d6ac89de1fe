/*
 * Ties a Form to its platform window. Each window's procedure is swapped, through a process-wide
 * map keyed by window handle, for one dispatcher that hands messages to every attached
 * ControlSubclass, and FormImpl is one such subclass. The window's messages become the form's
 * events: keys merged with their characters, pointer presses, paint, activation, settings changes
 * and command lines handed over by a later start. Painting keeps one dirty rectangle and, unless
 * direct painting is set, a back buffer. The loops run until the form's end_requested flag is set:
 * close_requested sets it and posts WM_SKIN_END_LOOP so a waiting GetMessageW returns. The list of
 * form windows, the full-screen flag and the timer counter are shared by all forms.
 */
#include "skin/FormImpl.h"

#include <algorithm>
#include <map>

#include "base/Application.h"
#include "base/Log.h"
#include "base/Registry.h"
#include "platform/device/Device.h"
#include "skin/Form.h"
#include "skin/HDCSelector.h"
#include "skin/menu/EngineResources.h"
#include "skin/menu/MenuManager.h"
#include "win32/aygshell.h"
#include "win32/kernel.h"
#include "win32/locale.h"
#include "win32/menu.h"
#include "win32/menubar.h"
#include "win32/resources.h"
#include "win32/shell.h"

namespace skinner {
namespace {

// Whether `window` lies inside `ancestor` (not `ancestor` itself).
bool is_descendant(HWND ancestor, HWND window) {
  // The walk starts at the window's parent, so a null window, a top-level window or the ancestor
  // itself all give false.
  for (HWND parent = window ? GetParent(window) : nullptr; parent; parent = GetParent(parent))
    if (parent == ancestor) return true;
  return false;
}

// ---- Subclassing ----

struct SubclassEntry {
  // The procedure the window had before the first object attached; restore_and_erase writes it
  // back.
  WNDPROC saved = nullptr;
  // Kept in attach order; the dispatcher calls them newest first.
  std::vector<ControlSubclass*> objects;
  // Dispatches of this window under way; the entry outlives them even when every object
  // has detached meanwhile.
  int depth = 0;
};

// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<HWND, SubclassEntry>& subclass_map() {
  static std::map<HWND, SubclassEntry> map;
  return map;
}

// IsWindow guards the write-back when the handle is already destroyed; `at` is invalid after the
// erase.
void restore_and_erase(std::map<HWND, SubclassEntry>::iterator at) {
  if (IsWindow(at->first)) SetWindowLongW(at->first, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(at->second.saved));
  subclass_map().erase(at);
}

// Every attached object sees the message, newest first. Any that clears its flag stops the saved
// procedure, and its answer becomes the result. If several clear it, the last one called wins:
// with objects [A, B], B runs first and A's answer is returned.
LRESULT subclass_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto at = subclass_map().find(window);
  // A window without an entry has no listener here, and no procedure to pass the message on to.
  if (at == subclass_map().end()) return 0;
  SubclassEntry& entry = at->second;
  const WNDPROC saved = entry.saved;
  // While depth is above zero, detach leaves the entry in place, so `entry` stays valid for the
  // rest of this dispatch.
  ++entry.depth;
  // A handler may attach or detach objects: walk the list as it was, skipping those gone.
  const std::vector<ControlSubclass*> objects = entry.objects;
  bool call_default = true;
  LRESULT result = 0;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    // Skips an object that an earlier handler of this same message detached.
    if (std::find(entry.objects.begin(), entry.objects.end(), *it) == entry.objects.end()) continue;
    bool call = true;
    const LRESULT answer = (*it)->window_proc(message, wParam, lParam, call);
    if (!call) {
      call_default = false;
      result = answer;
    }
  }
  // After WM_DESTROY every object still attached detaches, so none keeps a handle that is about to
  // die. The default procedure still runs below with the copied `saved`.
  if (message == WM_DESTROY) {
    const std::vector<ControlSubclass*> remaining = entry.objects;
    for (auto it = remaining.rbegin(); it != remaining.rend(); ++it) (*it)->detach();
  }
  // The saved procedure gets the message unless some object answered it.
  if (call_default) result = CallWindowProcW(saved, window, message, wParam, lParam);
  // Only the outermost dispatch, with depth back at zero, restores the procedure, and only if
  // every object has left.
  if (--entry.depth == 0 && entry.objects.empty()) restore_and_erase(subclass_map().find(window));
  return result;
}

// ---- Form windows ----

std::vector<FormImpl*>& form_windows() {
  // Each FormImpl constructor adds itself here and the destructor removes it; step uses the list
  // to tell skin windows from native ones.
  static std::vector<FormImpl*> windows;
  return windows;
}

// A linear search that gives null for native controls and foreign windows.
FormImpl* form_window_of(HWND window) {
  for (FormImpl* form : form_windows())
    if (form->hwnd() == window) return form;
  return nullptr;
}

// Compares the pointer with the live-forms list without dereferencing it, so it works after a
// handler may have destroyed the form.
bool is_live_form(const Form* form) {
  const std::vector<Form*>& forms = Form::all_forms();
  return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// Only WM_COPYDATA carrying this tag counts as a hand-over.
constexpr ULONG_PTR kHandOverTag = 111;
// A command line is short; anything longer is cut rather than queued whole.
constexpr std::size_t kHandOverLimit = 32 * 1024;
// Redraw on resizing in either direction; CS_DBLCLKS is what makes the window receive
// WM_LBUTTONDBLCLK.
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
constexpr DWORD kDropDownExStyle = 0x80;
constexpr COLORREF kFirstFill = 0x00FFFF00;
constexpr Color kDirectFill{255, 0, 255, 255};
constexpr WPARAM kWorkAreaChanged = 0x3002;
constexpr std::u16string_view kUnsupportedCaption = u"Unsupported";
// WM_SKIN_KEY's wParam for a character that came alone, without its key.
constexpr WPARAM kCharacterAlone = 0x10000;

// The same name registers the class, creates form windows and lets collect_owned recognise a form
// window.
std::u16string class_name() {
  if (os::Application* application = os::Application::get_instance()) return application->class_name();
  return u"SkinnerClass_";
}

// The class procedure is DefWindowProcW; the real handling begins when attach subclasses the
// window after creation, so messages sent during CreateWindowExW get the default.
void register_window_class(const std::u16string& name) {
  WNDCLASSW window_class{};
  window_class.style = kClassStyle;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = engine_module();
  window_class.hIcon = LoadIconW(engine_module(), MAKEINTRESOURCEW(kIconResource));
  window_class.lpszClassName = name.c_str();
  // Fails once the class exists, after the first form: that is fine.
  RegisterClassW(&window_class);
}

// Direct painting is on only when the registry value is non-zero; a failed read leaves 0 and the
// back buffer is used.
bool read_direct_painting() {
  std::uint32_t flicker = 0;
  os::registry_read_dword(u"HKEY_CURRENT_USER\\Software\\Marn", u"Flicker", flicker);
  return flicker != 0;
}

// The words are taken as signed 16-bit values, so a captured pen left of or above the client area
// gives negative coordinates: a low word of 0xFFFB gives x = -5.
liba::Point point_of(LPARAM lParam) {
  return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

// Lets the log print a handle as a pointer.
const void* handle(HWND window) { return window; }

// True only when all three buttons are released.
bool none_pressed(const std::array<bool, 3>& pressed) { return pressed == std::array<bool, 3>{}; }

// The first window owned by `owner` that can be brought to the front: the first enabled one,
// else one found below a disabled one. Only forms and message boxes count: a menu bar is
// owned by its form too, but is no place to bring the user to.
struct OwnedSearch {
  HWND owner;
  std::vector<HWND> found;
};

// EnumWindows callback. It keeps visible windows whose GetParent (the owner, for a popup) is the
// searched owner and whose class is the form class or the other listed class. It always returns
// TRUE so the enumeration goes on.
BOOL collect_owned(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<OwnedSearch*>(lParam);
  if (GetParent(window) != search->owner || !IsWindowVisible(window)) return TRUE;
  WCHAR name[64] = {};
  // A class name longer than the buffer is cut short and so matches neither name.
  GetClassNameW(window, name, 64);
  const std::u16string_view class_text(name);
  if (class_text == class_name() || class_text == u"#32770") search->found.push_back(window);
  return TRUE;
}

// An enabled window is shown and brought to the foreground. Otherwise an enabled owned window is
// tried first, then a search below each owned window. The depth check bounds the recursion at 17
// levels.
bool bring_window_to_front(HWND window, int depth) {
  if (IsWindowEnabled(window)) {
    ShowWindow(window, SW_SHOWDEFAULT);
    SetForegroundWindow(window);
    return true;
  }
  if (depth > 16) return false;
  OwnedSearch search{window, {}};
  EnumWindows(collect_owned, reinterpret_cast<LPARAM>(&search));
  for (HWND owned : search.found)
    if (IsWindowEnabled(owned)) return bring_window_to_front(owned, depth + 1);
  for (HWND owned : search.found)
    if (bring_window_to_front(owned, depth + 1)) return true;
  return false;
}

// ---- Platform facts ----

struct PlatformFacts {
  // The device generation the facts were computed for; when the generation changes they are
  // computed again.
  unsigned generation = 0;
  bool known = false;
  bool smartphone = false;
  bool new_menu_bar = false;
};

// Computed once per device: the device never changes under a program, but tests switch
// between devices of other kinds.
const PlatformFacts& platform_facts() {
  static PlatformFacts facts;
  const unsigned generation = platform::device::generation();
  if (facts.known && facts.generation == generation) return facts;
  facts.known = true;
  facts.generation = generation;
  WCHAR type[200] = {};
  // The platform type is lowercased before the comparison, so any spelling of its case matches.
  SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(type), type, 0);
  std::u16string text(type);
  os::Log::get() << "static_capability_is_smartphone=" << text << "\n";
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  facts.smartphone = text == u"smartphone";
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  const bool has_version = GetVersionExW(&version) != FALSE;
  // If GetVersionExW fails, the new menu bar is assumed only on a smartphone.
  facts.new_menu_bar = facts.smartphone || (has_version && version.dwMajorVersion >= 5);
  return facts;
}

// Shared by all forms and changed only by set_full_screen_state. It removes the bars from
// get_work_area and makes move_window hide the task bar.
bool full_screen = false;
// next_timer_id pre-increments, so the first id is 1 and no id is ever 0.
unsigned timer_counter = 0;

}  // namespace

// ---- ControlSubclass ----

ControlSubclass::~ControlSubclass() { detach(); }

// Detaches first, so an object listens to at most one window; a null window leaves it detached.
// The first object on a window saves the old procedure and installs the dispatcher; later ones
// only join the list.
void ControlSubclass::attach(HWND window) {
  detach();
  if (!window) return;
  window_ = window;
  auto [at, made] = subclass_map().try_emplace(window);
  if (made) {
    at->second.saved = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
    SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&subclass_procedure));
  }
  at->second.objects.push_back(this);
}

// window_ is cleared first, so a second call (the destructor after WM_DESTROY) returns at once.
void ControlSubclass::detach() {
  if (!window_) return;
  const HWND window = window_;
  window_ = nullptr;
  auto at = subclass_map().find(window);
  if (at == subclass_map().end()) return;
  std::erase(at->second.objects, this);
  // While the window's messages are being handled, the outermost dispatch puts the
  // procedure back.
  if (at->second.objects.empty() && at->second.depth == 0) restore_and_erase(at);
}

// ---- FormImpl ----

FormImpl::FormImpl(Form& form, Form* owner, bool visible) : form_(&form), menu_manager_(create_menu_manager()) {
  const std::u16string name = class_name();
  register_window_class(name);
  // A form with an owner is a popup; a top window gets a system menu except on a smartphone.
  DWORD style = owner ? WS_POPUP : is_smartphone() ? 0 : WS_SYSMENU;
  if (visible) style |= WS_VISIBLE;
  style |= WS_CLIPCHILDREN;
  // The owner's handle makes the popup owned by that window, which is what GetParent later reports
  // to collect_owned and close_requested.
  const HWND window = CreateWindowExW(0, name.c_str(), u"Loading...", style, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                      owner ? owner->hwnd() : nullptr, nullptr, engine_module(), nullptr);
  // A form without its window could neither be shown nor closed, nor found by a later start
  // of the program.
  if (!window) {
    std::u16string message = u"The form window cannot be created, error ";
    liba::append(message, static_cast<int>(GetLastError()));
    os::fatal_error(u"FormImpl::FormImpl", message);
  }
  // Painted once by the default procedure: the form is not built yet.
  UpdateWindow(window);
  // Attached after UpdateWindow, so that first paint never reaches the unbuilt form.
  attach(window);
  owns_window_ = true;
  // Set only by this constructor; invalidate and drop_back_buffer use it to decide whether a
  // marked rectangle counts as already handed to the window.
  clips_children_ = true;
  direct_painting_ = read_direct_painting();
  form_windows().push_back(this);
}

FormImpl::FormImpl(Form& form, Form& owner, const liba::Point& position, const liba::Point& size)
    : form_(&form), menu_manager_(create_menu_manager()), drop_down_(true) {
  // A child of the owner's window at the point of its client area; the list makes itself a
  // top-level window where it lies on the screen.
  HWND window = CreateWindowExW(kDropDownExStyle, u"STATIC", u"", WS_CHILD, position.x, position.y, size.x, size.y,
                                owner.hwnd(), nullptr, engine_module(), nullptr);
  // The form draws and handles everything itself: where the platform has no "STATIC" class,
  // the form class does as well.
  if (!window) {
    // The form class is registered here, in case this fallback runs before any form window has
    // registered it.
    const std::u16string name = class_name();
    register_window_class(name);
    window = CreateWindowExW(kDropDownExStyle, name.c_str(), u"", WS_CHILD, position.x, position.y, size.x, size.y,
                             owner.hwnd(), nullptr, engine_module(), nullptr);
  }
  attach(window);
  owns_window_ = true;
  direct_painting_ = read_direct_painting();
  form_windows().push_back(this);
}

// Wraps a window made elsewhere and does not set owns_window_, so the destructor leaves the window
// alive.
FormImpl::FormImpl(Form& form, HWND window) : form_(&form), menu_manager_(create_menu_manager()) {
  attach(window);
  direct_painting_ = read_direct_painting();
  form_windows().push_back(this);
}

// Leaves the list first, so step stops treating the handle as a skin window. It detaches before
// DestroyWindow, so WM_DESTROY never reaches an object being destroyed.
FormImpl::~FormImpl() {
  std::erase(form_windows(), this);
  const HWND window = hwnd();
  detach();
  if (owns_window_ && window) DestroyWindow(window);
  if (back_buffer_) DeleteObject(back_buffer_);
  command_lines_.clear();
  menu_manager_.reset();
}

LRESULT FormImpl::window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) {
  return handle_message(message, wParam, lParam, call_default);
}

LRESULT FormImpl::handle_message(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) {
  Form& form = *form_;
  const HWND window = hwnd();
  LRESULT result = 0;
  // Cleared for messages after which the menu must not be rebuilt.
  bool update_menu = true;
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        // The low and high words of lParam are the new client width and height.
        form.set_rect({0, 0}, {static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF)});
        // The back buffer no longer fits the client area, so it is dropped and the whole area
        // marked dirty.
        drop_back_buffer();
      }
      break;
    case WM_ACTIVATE: {
      // The high word says whether the window is minimised, not whether it is active.
      const bool active = (wParam & 0xFFFF) != WA_INACTIVE;
      if (active)
        form.on_activate();
      else
        form.on_deactivate();
      // Except on a smartphone, activation shows the form, places it again and shows its menu
      // unless the form is full screen; deactivation hides the form.
      if (!is_smartphone()) {
        if (active) {
          form.show(true);
          form.place_window();
          menu_manager_->set_visible(form, IsWindowVisible(window) && !form.is_full_screen());
        } else {
          form.show(false);
        }
      } else if (active) {
        // A native edit takes the focus back when asked whether it holds it.
        if (Control* focused = form.focused_control()) focused->has_native_focus();
      }
      // A native child window that took the focus back (an edit, a calendar) keeps it: the
      // default would give it to the form window.
      if (active && is_descendant(window, GetFocus())) call_default = false;
      break;
    }
    case WM_SETFOCUS:
      if (is_smartphone()) {
        const HWND parent = GetParent(reinterpret_cast<HWND>(wParam));
        os::Log::get() << "WM_SETFOCUS hwnd=" << handle(window)
                       << " old_hwnd=" << handle(reinterpret_cast<HWND>(wParam)) << " par=" << handle(parent) << "\n";
        os::Log::get() << (parent == window ? "WM_SETFOCUS from us\n" : "WM_SETFOCUS from another app\n");
      }
      // The default procedure does not run, and the menu is not rebuilt for a focus arrival.
      call_default = false;
      update_menu = false;
      break;
    case WM_KILLFOCUS:
      if (is_smartphone()) {
        const HWND parent = GetParent(reinterpret_cast<HWND>(wParam));
        os::Log::get() << "WM_KILLFOCUS hwnd=" << handle(window)
                       << " new_hwnd=" << handle(reinterpret_cast<HWND>(wParam)) << " par=" << handle(parent) << "\n";
        os::Log::get() << (parent == window ? "WM_KILLFOCUS to us\n" : "WM_KILLFOCUS to another app\n");
      }
      break;
    case WM_PAINT:
      paint();
      call_default = false;
      break;
    // Handled wholly by close_requested; the default procedure would destroy the window at once.
    case WM_CLOSE:
      close_requested();
      call_default = false;
      update_menu = false;
      break;
    // Answers that the background is erased: paint covers the whole client area itself.
    case WM_ERASEBKGND:
      result = 1;
      call_default = false;
      update_menu = false;
      break;
    case WM_SETTINGCHANGE:
    case WM_SKIN_SETTINGS:
      // The form hears the change as a command, then places itself again if that command did not
      // end it. set_full_screen_state sends SPI_SETSIPINFO to reach the second branch.
      if (wParam == kWorkAreaChanged || wParam == SPI_SETWORKAREA) {
        form.on_command(u"#ScreenResolution#");
        if (is_live_form(&form)) form.place_window();
      } else if (wParam == SPI_SETSIPINFO) {
        form.place_window();
      }
      break;
    case WM_COPYDATA:
      receive_hand_over(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // On a Pocket PC keys come merged with their characters (WM_SKIN_KEY).
      if (is_smartphone()) form.on_key_down(engine_key(static_cast<UINT>(wParam)));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Key releases always reach the form. Outside a smartphone, presses arrive merged through
      // WM_SKIN_KEY instead.
      form.on_key_up(engine_key(static_cast<UINT>(wParam)));
      break;
    case WM_CHAR:
      // Characters below 32 are control characters, which arrive as keys rather than text.
      if (is_smartphone() && wParam >= 32) {
        const std::u16string text(1, static_cast<char16_t>(wParam));
        form.on_char(text);
      }
      break;
    case WM_IME_COMPOSITION:
      if (lParam & GCS_RESULTSTR) {
        const HIMC context = ImmGetContext(window);
        // The first call gives the size in bytes: 6 bytes make 3 characters. After the copy, the
        // text is cut to what was actually copied.
        const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
        std::u16string text(bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(char16_t) : 0, u'\0');
        if (!text.empty()) {
          const LONG copied = ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(),
                                                       static_cast<DWORD>(text.size() * sizeof(char16_t)));
          text.resize(copied > 0 ? static_cast<std::size_t>(copied) / sizeof(char16_t) : 0);
        }
        ImmReleaseContext(window, context);
        if (!text.empty()) form.on_char(text);
      }
      update_menu = false;
      break;
    case WM_COMMAND:
      menu_manager_->on_command(form, wParam, lParam);
      break;
    case WM_TIMER:
      form.on_timer(static_cast<unsigned>(wParam));
      break;
    case WM_INITMENUPOPUP:
      menu_manager_->on_init_menu_popup(form, wParam, lParam);
      break;
    case WM_HOTKEY:
      menu_manager_->on_hotkey(form, wParam, lParam);
      break;
    case WM_MOUSEMOVE:
      form.on_pointer_move(point_of(lParam));
      break;
    case WM_LBUTTONDOWN: {
      const liba::Point point = point_of(lParam);
      // A press recognised as a context gesture does not also begin a pointer press.
      if (!recognise_context_gesture(point)) pointer_down(0, point, 0);
      break;
    }
    case WM_LBUTTONUP:
      pointer_up(0, point_of(lParam));
      break;
    // A double-click counts as a press with flag 1; the following WM_LBUTTONUP releases it with
    // that flag.
    case WM_LBUTTONDBLCLK:
      pointer_down(0, point_of(lParam), 1);
      break;
    case WM_CAPTURECHANGED:
      capture_changed(reinterpret_cast<HWND>(lParam));
      break;
    case WM_SKIN_KEY:
      if (!is_smartphone()) merged_key(wParam, lParam);
      break;
    case WM_SKIN_HAND_OVER:
      // Each posted WM_SKIN_HAND_OVER takes one queued command line; an empty queue ignores the
      // message.
      if (!command_lines_.empty()) {
        // The newest first: the latest start is what the user did last.
        const std::u16string command_line = std::move(command_lines_.back());
        command_lines_.pop_back();
        form.on_other_instance_started(command_line);
      }
      break;
    case WM_SKIN_REPORTS:
      show_reports();
      break;
    case WM_DESTROY:
      update_menu = false;
      break;
    default:
      break;
  }
  // A menu marked dirty is rebuilt at the next message. The form may have gone meanwhile.
  if (update_menu && is_live_form(&form) && form.main_menu()) menu_manager_->update(form);
  return result;
}

// A drop-down skips can_close and hiding: the focus returns to its owner and its loop is told to
// end. Any other form may refuse through can_close and then stays untouched. Otherwise the flag is
// set and WM_SKIN_END_LOOP is posted so a GetMessageW waiting in the loop returns and sees it.
void FormImpl::close_requested() {
  os::Log::get() << static_cast<std::uint64_t>(GetTickCount()) << " WM_CLOSE received\n";
  const HWND window = hwnd();
  if (drop_down_) {
    Form* owner = form_->owner();
    SetFocus(owner ? owner->hwnd() : nullptr);
    form_->set_end_requested(true);
    PostMessageW(window, WM_SKIN_END_LOOP, 0, 0);
    return;
  }
  if (!form_->can_close()) return;
  form_->set_end_requested(true);
  PostMessageW(window, WM_SKIN_END_LOOP, 0, 0);
  // The owner is brought to the foreground before this window hides.
  if (const HWND parent = GetParent(window)) SetForegroundWindow(parent);
  ShowWindow(window, SW_HIDE);
}

void FormImpl::receive_hand_over(const COPYDATASTRUCT* data) {
  // The data comes from another process: trust nothing about it.
  if (!data || data->dwData != kHandOverTag || !data->lpData || data->cbData % sizeof(char16_t) != 0) return;
  // For example, 100 bytes give 50 characters; anything past kHandOverLimit characters is cut.
  const std::size_t characters = std::min<std::size_t>(data->cbData / sizeof(char16_t), kHandOverLimit);
  command_lines_.emplace_back(static_cast<const char16_t*>(data->lpData), characters);
  // The form hears it from the posted message, after WM_COPYDATA has returned to the waiting
  // sender.
  PostMessageW(hwnd(), WM_SKIN_HAND_OVER, 0, 0);
}

// The character is offered first; if on_char takes it, no key press follows. A WM_KEYDOWN for
// Enter carries no character (lParam 0), so it goes straight on as key::ACTION.
void FormImpl::merged_key(WPARAM wParam, LPARAM lParam) {
  const auto character = static_cast<char16_t>(lParam & 0xFFFF);
  if (character != 0) {
    const std::u16string text(1, character);
    if (form_->on_char(text)) return;
  }
  // A character that came without its key is a key only when it is one of the control
  // characters (Enter, Backspace, Tab, Escape): '(' is not the Down key.
  UINT virtual_key = static_cast<UINT>(wParam & 0xFFFF);
  // A '(' typed alone has virtual key 40 and the alone bit, so it is dropped here.
  if ((wParam & kCharacterAlone) != 0 && virtual_key >= 32) return;
  form_->on_key_down(engine_key(virtual_key));
}

// Asks only for controls that accept gestures at that point. A gesture that ends in a context menu
// becomes a context press and release; the release is skipped if the press ended the form.
bool FormImpl::recognise_context_gesture(const liba::Point& point) {
  Control* hit = form_->hit_control(point);
  if (!hit || !hit->has_gestures(point)) return false;
  SHRGINFO info{};
  info.cbSize = sizeof(info);
  info.hwndClient = hwnd();
  info.ptDown = {point.x, point.y};
  info.dwFlags = SHRG_RETURNCMD;
  if (SHRecognizeGesture(&info) != GN_CONTEXTMENU) return false;
  form_->on_context_down(point, 0);
  if (is_live_form(form_)) form_->on_context_up(point, 0);
  return true;
}

void FormImpl::pointer_down(int button, const liba::Point& point, int flag) {
  const HWND window = hwnd();
  // While the list holds the pen, a press outside its window rectangle closes it rather than
  // reaching its controls.
  if (drop_down_) {
    POINT screen{point.x, point.y};
    ClientToScreen(window, &screen);
    RECT rect{};
    GetWindowRect(window, &rect);
    if (screen.x < rect.left || screen.x >= rect.right || screen.y < rect.top || screen.y >= rect.bottom) {
      form_->close();
      return;
    }
  } else if (none_pressed(pressed_)) {
    // Capture begins with the first button pressed, so a drag leaving the window still reports its
    // release.
    SetCapture(window);
  }
  // Reset to (-1, -1) so that a capture loss before any release releases at that point.
  last_pointer_ = {-1, -1};
  const auto index = static_cast<std::size_t>(button);
  pressed_[index] = true;
  press_flags_[index] = flag;
  switch (button) {
    case 0:
      form_->on_pointer_down(point, flag);
      break;
    case 1:
      form_->on_second_down(point, flag);
      break;
    default:
      form_->on_context_down(point, flag);
      break;
  }
}

// A release produces an event only if the button was recorded as pressed. An up that comes after
// capture_changed has already released gives nothing.
void FormImpl::pointer_up(int button, const liba::Point& point) {
  const auto index = static_cast<std::size_t>(button);
  if (!drop_down_) last_pointer_ = point;
  const bool was_pressed = pressed_[index];
  pressed_[index] = false;
  // The capture is let go only once all buttons are up and this window still holds it.
  if (!drop_down_ && none_pressed(pressed_) && GetCapture() == hwnd()) ReleaseCapture();
  if (was_pressed) release(button, point, press_flags_[index]);
}

void FormImpl::release(int button, const liba::Point& point, int flag) {
  switch (button) {
    case 0:
      form_->on_pointer_up(point, flag);
      break;
    case 1:
      form_->on_second_up(point, flag);
      break;
    default:
      form_->on_context_up(point, flag);
      break;
  }
}

// Releases every pressed button at the last known point, with its press flag. ReleaseCapture in
// pointer_up also brings this message, but by then nothing is pressed.
void FormImpl::capture_changed(HWND new_capture) {
  os::Log::get() << "WM_CAPTURECHANGED\n";
  for (int button = 0; button < 3; ++button) {
    const auto index = static_cast<std::size_t>(button);
    if (!pressed_[index]) continue;
    pressed_[index] = false;
    release(button, last_pointer_, press_flags_[index]);
  }
  // A list that lost the pen to anyone (its own close lets go with none) closes.
  if (drop_down_ && new_capture != hwnd()) {
    os::Log::get() << "ComboForm WM_CLOSE sent\n";
    // Sent, not posted: close_requested runs before this returns.
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
  }
}

// ---- Painting ----

void FormImpl::invalidate(const liba::Point& position, const liba::Point& size) {
  // The new area is joined to the dirty rectangle. A dirty rectangle at (0,0) of size 10x10 joined
  // with one at (5,5) of size 10x10 gives (0,0) of size 15x15.
  if (size.x <= 0 || size.y <= 0) return;
  const liba::Point old_position = dirty_position_;
  const liba::Point old_size = dirty_size_;
  if (dirty_size_.x <= 0 || dirty_size_.y <= 0) {
    dirty_position_ = position;
    dirty_size_ = size;
  } else {
    const liba::Point top_left = os::point_min(dirty_position_, position);
    const liba::Point bottom_right =
        os::point_max({dirty_position_.x + dirty_size_.x, dirty_position_.y + dirty_size_.y},
                      {position.x + size.x, position.y + size.y});
    dirty_position_ = top_left;
    dirty_size_ = {bottom_right.x - top_left.x, bottom_right.y - top_left.y};
  }
  // A form being built marks each of its controls inside the area it already marked whole.
  if (dirty_handed_over_ && dirty_position_ == old_position && dirty_size_ == old_size) return;
  const RECT rect{dirty_position_.x, dirty_position_.y, dirty_position_.x + dirty_size_.x,
                  dirty_position_.y + dirty_size_.y};
  InvalidateRect(hwnd(), &rect, FALSE);
  // Only a clipping window records that the window already holds this rectangle invalid.
  dirty_handed_over_ = clips_children_;
}

// The next paint makes a new buffer and repaints the whole client area.
void FormImpl::drop_back_buffer() {
  dirty_position_ = {0, 0};
  dirty_size_ = client_size();
  if (back_buffer_) DeleteObject(back_buffer_);
  back_buffer_ = nullptr;
  InvalidateRect(hwnd(), nullptr, FALSE);
  dirty_handed_over_ = clips_children_;
}

void FormImpl::paint() {
  const HWND window = hwnd();
  PAINTSTRUCT paint_info{};
  const HDC dc = BeginPaint(window, &paint_info);
  // The window has nothing invalid left, whatever this paint leaves dirty.
  dirty_handed_over_ = false;
  const liba::Point client = client_size();
  if (!dc || client.x <= 0 || client.y <= 0) {
    // Nothing to show: the area is painted once the window has one.
    if (dc) EndPaint(window, &paint_info);
    return;
  }
  const bool dirty = dirty_size_.x > 0 && dirty_size_.y > 0;
  // The painted area is the client area joined with the dirty rectangle; there is no buffer, so
  // every direct paint draws it all.
  if (direct_painting_) {
    liba::Point area_position{0, 0};
    liba::Point area_size = client;
    if (dirty) {
      area_position = os::point_min(area_position, dirty_position_);
      const liba::Point end =
          os::point_max(client, {dirty_position_.x + dirty_size_.x, dirty_position_.y + dirty_size_.y});
      area_size = {end.x - area_position.x, end.y - area_position.y};
    }
    Canvas canvas(dc, area_position, area_size);
    // The fill comes first, so any part the background and controls leave unpainted shows the fill
    // colour.
    canvas.fill_rect(area_position, area_size, kDirectFill);
    form_->background().draw(canvas, {0, 0}, form_->get_size());
    form_->on_paint(canvas, area_position, area_size);
    dirty_position_ = {0, 0};
    dirty_size_ = {0, 0};
    EndPaint(window, &paint_info);
    return;
  }
  // A new buffer marks the whole client area dirty and is prefilled before the form draws on it.
  if (!back_buffer_) {
    back_buffer_ = create_canvas_bitmap(dc, client);
    dirty_position_ = {0, 0};
    dirty_size_ = client;
    HDCSelector buffer(dc, back_buffer_);
    const RECT all{0, 0, client.x, client.y};
    const HBRUSH brush = CreateSolidBrush(kFirstFill);
    FillRect(buffer.dc(), &all, brush);
    DeleteObject(brush);
  }
  {
    HDCSelector buffer(dc, back_buffer_);
    if (dirty_size_.x > 0 && dirty_size_.y > 0) {
      const liba::Point position = dirty_position_;
      const liba::Point size = dirty_size_;
      // Emptied first: painting may invalidate again, and that must survive to the next paint.
      dirty_position_ = {0, 0};
      dirty_size_ = {0, 0};
      Canvas canvas(buffer.dc(), canvas_pixels(back_buffer_), position, size);
      form_->background().draw(canvas, {0, 0}, form_->get_size());
      form_->on_paint(canvas, position, size);
    }
    // The whole buffer is copied on every paint, dirty or not, so exposed areas come back from the
    // buffer.
    BitBlt(dc, 0, 0, client.x, client.y, buffer.dc(), 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint_info);
}

liba::Point FormImpl::client_size() const {
  RECT rect{};
  // A failed query gives an empty size, which paint treats as nothing to show.
  if (!GetClientRect(hwnd(), &rect)) return {0, 0};
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// ---- Timers, boxes, placement ----

void FormImpl::start_timer(unsigned id, unsigned milliseconds) { SetTimer(hwnd(), id, milliseconds, nullptr); }

// Stops a timer started by start_timer with the same id on this window.
void FormImpl::kill_timer(unsigned id) { KillTimer(hwnd(), id); }

// The views are copied into strings for their terminators. The box runs its own modal loop until
// dismissed.
int FormImpl::message_box(std::u16string_view caption, std::u16string_view text) {
  const std::u16string caption_text(caption);
  const std::u16string body(text);
  return MessageBoxW(hwnd(), body.c_str(), caption_text.c_str(), MB_OK);
}

void FormImpl::report_unsupported(std::u16string_view text) { queue_message_box(kUnsupportedCaption, text); }

void FormImpl::queue_message_box(std::u16string_view caption, std::u16string_view text) {
  // A box runs a loop that would hand messages to a form still being built: it shows when
  // the window handles its next message.
  if (pending_reports_.empty()) PostMessageW(hwnd(), WM_SKIN_REPORTS, 0, 0);
  pending_reports_.emplace_back(caption, text);
}

void FormImpl::show_reports() {
  // Moved out first: a box's loop may deliver a new report, which then starts its own batch and
  // post.
  const std::vector<std::pair<std::u16string, std::u16string>> reports = std::move(pending_reports_);
  pending_reports_.clear();
  for (const auto& [caption, text] : reports) message_box(caption, text);
}

void FormImpl::move_window(const liba::Point& position, const liba::Point& size) {
  const HWND window = hwnd();
  // In full-screen mode the task bar is hidden again at each move, but only for the innermost
  // modal form.
  if (full_screen && Form::current_modal_form() == form_) SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
  MoveWindow(window, position.x, position.y, size.x, size.y, TRUE);
}

void FormImpl::bring_to_front() { bring_window_to_front(hwnd(), 0); }

void FormImpl::set_focus_if_activated() {
  os::Log::get() << "FormImpl::set_focus_if_activated\n";
  // Only the active form takes the focus back: another program may be in front.
  if (GetActiveWindow() == hwnd()) SetFocus(hwnd());
}

void FormImpl::show_input_panel(bool show) {
  // Skipped on a smartphone.
  if (!is_smartphone()) SHSipPreference(hwnd(), show ? SIP_UP : SIP_DOWN);
}

// ---- Loops ----

bool FormImpl::step(const MSG& message) {
  // After dispatch, key presses to skin windows are sent again as WM_SKIN_KEY with their
  // character. Pressing 'a' gives WM_KEYDOWN 'A', and the WM_CHAR 'a' is removed from the queue.
  // The window then receives WM_SKIN_KEY('A', 'a'), and merged_key offers "a" before
  // key::LETTER_A.
  TranslateMessage(&message);
  DispatchMessageW(&message);
  if (is_smartphone()) return true;
  // Only the skin's own windows take keys merged with their characters: a native control
  // needs its characters, and a bar would read the private message as one of its own.
  if (!form_window_of(message.hwnd)) return true;
  if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
    MSG character{};
    WPARAM typed = 0;
    if (PeekMessageW(&character, message.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE)) typed = character.wParam;
    SendMessageW(message.hwnd, WM_SKIN_KEY, message.wParam, typed < 32 ? 0 : static_cast<LPARAM>(typed));
  } else if (message.message == WM_CHAR) {
    // A WM_CHAR still in the queue had no key press in front of it, so it carries kCharacterAlone.
    SendMessageW(message.hwnd, WM_SKIN_KEY, message.wParam | kCharacterAlone,
                 message.wParam < 32 ? 0 : static_cast<LPARAM>(message.wParam));
  }
  return true;
}

// Returns WM_QUIT's code. It returns 0 when the flag ends the loop, when the form is gone or when
// GetMessageW fails.
int FormImpl::run_message_loop() {
  Form* const form = form_;
  MSG message{};
  while (!form->end_requested()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got < 0) break;
    step(message);
    // The form may have gone with the message.
    if (!is_live_form(form)) break;
  }
  return 0;
}

// With an owner, every other enabled form that is not a drop-down is disabled for the loop's
// length; afterwards each one still alive is enabled again. A form without an owner disables
// nothing.
void FormImpl::run_modal_loop() {
  Form* const form = form_;
  Form* const owner = form->owner();
  std::vector<Form*> disabled;
  if (owner) {
    for (Form* other : Form::all_forms()) {
      if (other == form || other->window().is_drop_down() || !IsWindowEnabled(other->hwnd())) continue;
      disabled.push_back(other);
      EnableWindow(other->hwnd(), FALSE);
    }
  }
  // The menu is built once before the first message, since handle_message rebuilds it only after a
  // message.
  if (form->main_menu()) menu_manager_->update(*form);
  MSG message{};
  while (is_live_form(form) && !form->end_requested()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // Outer loops must end too.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got < 0) break;
    step(message);
  }
  for (Form* other : disabled)
    if (is_live_form(other)) EnableWindow(other->hwnd(), TRUE);
  // The owner comes to the front only if it is still alive and visible.
  if (owner && is_live_form(owner) && IsWindowVisible(owner->hwnd())) {
    bring_window_to_front(owner->hwnd(), 0);
    // A drop-down gave the focus to its owner while the owner was still disabled.
    if (IsWindowEnabled(owner->hwnd())) SetFocus(owner->hwnd());
  }
}

// ---- Platform facts ----

bool FormImpl::is_smartphone() { return platform_facts().smartphone; }

bool FormImpl::has_new_menu_bar() { return platform_facts().new_menu_bar; }

// The screen size in pixels, read from the screen's device context.
liba::Point FormImpl::get_screen_size() {
  const HDC screen = GetDC(nullptr);
  const liba::Point size{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  ReleaseDC(nullptr, screen);
  return size;
}

// Returns the position and size of the area below the top bar. On a smartphone the bar height
// follows the screen width and is taken off at top and bottom: a 240x320 screen gives (0,27) and
// 240x266. Elsewhere it is 26 below 480 pixels wide and 52 otherwise. A showing input panel bounds
// the area by the visible desktop instead. In full-screen mode the bar height is 0.
std::pair<liba::Point, liba::Point> FormImpl::get_work_area(bool use_input_panel) {
  const liba::Point screen = get_screen_size();
  if (is_smartphone()) {
    int bar = 0;
    if (!full_screen) {
      switch (screen.x) {
        case 176:
          bar = 20;
          break;
        case 240:
          bar = 27;
          break;
        case 352:
          bar = 40;
          break;
        case 480:
          bar = 54;
          break;
        default:
          bar = 0;
          break;
      }
    }
    return {{0, bar}, {screen.x, screen.y - 2 * bar}};
  }
  const int bar = full_screen ? 0 : screen.x < 480 ? 26 : 52;
  if (use_input_panel && !full_screen) {
    SIPINFO info{};
    info.cbSize = sizeof(info);
    if (SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) && (info.fdwFlags & SIPF_ON) != 0)
      return {{0, bar}, {info.rcVisibleDesktop.right, info.rcVisibleDesktop.bottom - bar}};
  }
  return {{0, bar}, {screen.x, screen.y - 2 * bar}};
}

int FormImpl::get_action_key() { return key::ACTION; }

// Modifier 1 is Shift, 2 Control, 3 Alt; a negative GetKeyState means the key is down.
bool FormImpl::is_modifier_down(int modifier) {
  switch (modifier) {
    case 1:
      return GetKeyState(VK_SHIFT) < 0;
    case 2:
      return GetKeyState(VK_CONTROL) < 0;
    case 3:
      return GetKeyState(VK_MENU) < 0;
    default:
      return false;
  }
}

// Letters and digits map by offset: 'C' gives key::LETTER_A + 2. Any key not listed gives
// key::NONE.
int FormImpl::engine_key(UINT virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z') return key::LETTER_A + static_cast<int>(virtual_key - 'A');
  if (virtual_key >= '0' && virtual_key <= '9') return key::DIGIT_0 + static_cast<int>(virtual_key - '0');
  switch (virtual_key) {
    case VK_SHIFT:
      return key::SHIFT;
    case VK_CONTROL:
      return key::CONTROL;
    case VK_MENU:
      return key::ALT;
    case VK_LEFT:
      return key::LEFT;
    case VK_RIGHT:
      return key::RIGHT;
    case VK_UP:
      return key::UP;
    case VK_DOWN:
      return key::DOWN;
    case VK_ESCAPE:
      return key::ESCAPE;
    case VK_RETURN:
      return key::ACTION;
    case VK_SPACE:
      return key::SPACE;
    case VK_BACK:
      return key::BACKSPACE;
    case VK_DELETE:
      return key::DELETE_KEY;
    case VK_INSERT:
      return key::INSERT;
    case VK_HOME:
      return key::HOME;
    case VK_END:
      return key::END;
    case VK_NEXT:
      return key::PAGE_DOWN;
    case VK_PRIOR:
      return key::PAGE_UP;
    case VK_TAB:
      return key::TAB;
    case VK_APPS:
      return key::APPS;
    case VK_F3:
      return key::CALL;
    case VK_F4:
      return key::CALL_END;
    default:
      return key::NONE;
  }
}

// The list is copied and each form checked again, since a form may end while handling the message.
void FormImpl::set_full_screen_state(bool state) {
  if (state == full_screen) return;
  full_screen = state;
  // Each form places itself again for the area it now has.
  const std::vector<Form*> forms = Form::all_forms();
  for (Form* form : forms)
    if (is_live_form(form)) SendMessageW(form->hwnd(), WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

bool FormImpl::full_screen_state() { return full_screen; }

// Ids grow without reuse for as long as the program runs.
unsigned FormImpl::next_timer_id() { return ++timer_counter; }

}  // namespace skinner
