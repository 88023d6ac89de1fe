/*
 * Places a native edit window over a skinned edit on a Smartphone and keeps the two in step; on
 * other devices a part whose operations do nothing is used instead. The native part creates a
 * child "edit" window on the form window and attaches two subclasses: EditWindow hears the edit
 * window's focus and key messages, and FormWindow hears the form's WM_COMMAND notifications. Focus
 * arriving in the native window focuses the skinned edit, keys typed in it are handed to the form,
 * and EN_CHANGE copies the native text into the skinned edit before raising its change event.
 * Handlers that call back into the edit keep a local reference because those calls may rebuild and
 * destroy the part.
 */
#include "skin/controls/ControlEditImpl.h"

#include "base/Log.h"
#include "skin/Container.h"
#include "skin/Form.h"
#include "skin/controls/ControlEdit.h"
#include "skin/menu/EngineResources.h"
#include "win32/controls.h"
#include "win32/shell.h"

namespace skinner {
namespace {

// No WS_VISIBLE, so the window stays hidden until set_visible shows it.
constexpr DWORD kNativeEditStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// Placing the window keeps its z-order and activation as they are.
constexpr UINT kPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
// Parent chains are short; the bound only guards against a cycle.
constexpr int kMaximumDepth = 64;

// Turns a window handle into a plain pointer so the log prints its address.
const void* handle(HWND window) { return window; }

// May be null; every caller here checks it before use.
Form* form_of(const ControlEdit& edit) { return edit.container().owner_form(); }

}  // namespace

// ---- The plain part ----

void ControlEditImpl::set_input_mode(std::u16string_view) {}
void ControlEditImpl::set_text(std::u16string_view) {}
bool ControlEditImpl::take_focus() { return false; }
void ControlEditImpl::set_selection(int, int) {}
void ControlEditImpl::set_readonly(bool) {}
void ControlEditImpl::set_visible(bool) {}
void ControlEditImpl::on_focus_gained() {}
void ControlEditImpl::on_focus_lost() {}
void ControlEditImpl::set_rect(const liba::Point&, const liba::Point&) {}

// ---- The native part ----

ControlEditNativeImpl::ControlEditNativeImpl(ControlEdit& edit) : ControlEditImpl(false), edit_(edit) {
  Form* form = form_of(edit);
  const HWND form_window = form ? form->hwnd() : nullptr;
  // Hidden until the control shows; placed when the edit hands over its rectangle.
  const HWND window =
      CreateWindowExW(0, u"edit", u"", kNativeEditStyle, 0, 0, 100, 30, form_window, nullptr, engine_module(), nullptr);
  // edit_window() and form_window() read these handles back from the attachments.
  edit_window_.attach(window);
  form_window_.attach(form_window);
  os::Log::get() << "ControlEditNativeImpl::ControlEditNativeImpl hwnd=" << handle(window)
                 << " form_hwnd=" << handle(form_window) << "\n";
}

// The handle is read before detaching, and the window is destroyed only if it still exists, for
// instance when it went already with its parent.
ControlEditNativeImpl::~ControlEditNativeImpl() {
  const HWND window = edit_window_.hwnd();
  edit_window_.detach();
  form_window_.detach();
  if (window && IsWindow(window)) DestroyWindow(window);
}

void ControlEditNativeImpl::set_input_mode(std::u16string_view mode) {
  // Off a Smartphone, and for any mode other than the two named ones, no message is sent.
  if (!FormImpl::is_smartphone()) return;
  LPARAM value = 0;
  if (mode == u"TextDefault")
    value = EIM_TEXT;
  else if (mode == u"Numbers")
    value = EIM_NUMBERS;
  else
    return;
  SendMessageW(edit_window(), EM_SETINPUTMODE, 0, value);
}

void ControlEditNativeImpl::set_text(std::u16string_view text) {
  // A string_view need not end in a terminator, so the text is copied into a string for
  // SetWindowTextW.
  const std::u16string terminated(text);
  SetWindowTextW(edit_window(), terminated.c_str());
}

bool ControlEditNativeImpl::take_focus() {
  const HWND window = edit_window();
  // A failed window creation leaves no handle, and then the edit keeps the focus itself.
  if (!window) return false;
  SetFocus(window);
  return true;
}

void ControlEditNativeImpl::set_selection(int start, int end) {
  SendMessageW(edit_window(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void ControlEditNativeImpl::set_readonly(bool readonly) {
  SendMessageW(edit_window(), EM_SETREADONLY, readonly ? 1 : 0, 0);
}

void ControlEditNativeImpl::set_visible(bool visible) { ShowWindow(edit_window(), visible ? SW_SHOW : SW_HIDE); }

void ControlEditNativeImpl::on_focus_gained() {
  const HWND window = edit_window();
  SetFocus(window);
  // Selects the whole text, from 0 to its length in the skinned edit.
  SendMessageW(window, EM_SETSEL, 0, static_cast<LPARAM>(edit_.get_text().size()));
}

void ControlEditNativeImpl::on_focus_lost() {
  if (Form* form = form_of(edit_)) form->window().set_focus_if_activated();
}

void ControlEditNativeImpl::set_rect(const liba::Point& position, const liba::Point& size) {
  SetWindowPos(edit_window(), nullptr, position.x, position.y, size.x, size.y, kPlaceFlags);
}

// Climbs from the window through its parents, at most 64 steps; e.g. the native edit itself is
// ours on its first parent, the form window. A null window, or no form window, is never ours.
bool ControlEditNativeImpl::is_ours(HWND window) const {
  const HWND form = form_window();
  if (!form) return false;
  for (int depth = 0; window && depth < kMaximumDepth; ++depth, window = GetParent(window))
    if (window == form) return true;
  return false;
}

void ControlEditNativeImpl::focus_arrived(HWND previous) {
  os::Log::get() << "ControlEditNativeImpl::WM_SETFOCUS hwnd=" << handle(edit_window())
                 << " old_hwnd=" << handle(previous) << " par=" << handle(previous ? GetParent(previous) : nullptr)
                 << "\n";
  // The edit outlives its parts: what follows may rebuild this one.
  ControlEdit& edit = edit_;
  // previous is the window that lost the focus. From outside the form, the form is shown first and
  // only then focused.
  if (is_ours(previous)) {
    os::Log::get() << "ControlEditNativeImpl::WM_SETFOCUS from us\n";
    edit.set_focus();
    return;
  }
  os::Log::get() << "ControlEditNativeImpl::WM_SETFOCUS from another app\n";
  if (Form* form = form_of(edit)) form->show(true);
  edit.set_focus();
}

// Only logs where the focus went.
void ControlEditNativeImpl::focus_left(HWND next) const {
  os::Log::get() << "ControlEditNativeImpl::WM_KILLFOCUS hwnd=" << handle(edit_window()) << " new_hwnd=" << handle(next)
                 << " par=" << handle(next ? GetParent(next) : nullptr) << "\n";
  os::Log::get() << (is_ours(next) ? "ControlEditNativeImpl::WM_KILLFOCUS to us\n"
                                   : "ControlEditNativeImpl::WM_KILLFOCUS to another app\n");
}

void ControlEditNativeImpl::forward_key(UINT message, WPARAM virtual_key) const {
  Form* form = form_of(edit_);
  if (!form) return;
  // The virtual key is translated into the engine's key code; only WM_KEYDOWN and WM_KEYUP arrive
  // here, so anything else is treated as a key up.
  const int key = FormImpl::engine_key(static_cast<UINT>(virtual_key));
  if (message == WM_KEYDOWN)
    form->on_key_down(key);
  else
    form->on_key_up(key);
}

void ControlEditNativeImpl::text_changed() {
  const HWND window = edit_window();
  const int length = GetWindowTextLengthW(window);
  // One more than the length for the terminator: e.g. length 5 gives a buffer of 6, GetWindowTextW
  // copies at most 5 characters, and the string is cut back to what it copied. A failed length
  // call leaves a buffer of 1 and an empty text.
  std::u16string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, u'\0');
  const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  // Text already equal to the edit's raises no change, so writing the edit's own text into the
  // window does not echo back as an event.
  if (text == edit_.get_text()) return;
  // Listeners of the change may rebuild this part.
  ControlEdit& edit = edit_;
  edit.store_native_text(text);
  edit.on_text_changed();
  // Logs the local copy, not a member, since the part may be gone by now.
  os::Log::get() << "ControlEditNativeImpl::on_en_change text=" << text << "\n";
}

// Always answers 0 and leaves call_default as it came.
LRESULT ControlEditNativeImpl::EditWindow::window_proc(UINT message, WPARAM wParam, LPARAM, bool&) {
  switch (message) {
    case WM_SETFOCUS:
      // For WM_SETFOCUS wParam is the window that lost the focus; for WM_KILLFOCUS, the one that
      // gains it.
      owner_.focus_arrived(reinterpret_cast<HWND>(wParam));
      break;
    case WM_KILLFOCUS:
      owner_.focus_left(reinterpret_cast<HWND>(wParam));
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The edit window gets the key as well: Left, Right and typing edit its text.
      owner_.forward_key(message, wParam);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT ControlEditNativeImpl::FormWindow::window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  // The high word of wParam carries the notification; lParam is the sending control, so changes of
  // other edits on the form are ignored.
  const auto notification = static_cast<WORD>((wParam >> 16) & 0xFFFF);
  if (message == WM_COMMAND && notification == EN_CHANGE && reinterpret_cast<HWND>(lParam) == owner_.edit_window())
    owner_.text_changed();
  return 0;
}

std::unique_ptr<ControlEditImpl> create_edit_impl(ControlEdit& edit) {
  if (FormImpl::is_smartphone()) return std::make_unique<ControlEditNativeImpl>(edit);
  return std::make_unique<ControlEditPlainImpl>();
}

}  // namespace skinner
