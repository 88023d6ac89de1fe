#include "skin/controls/ControlDateTime.h"

#include <array>

#include "skin/Container.h"
#include "skin/Form.h"
#include "skin/FormImpl.h"
#include "skin/menu/EngineResources.h"
#include "win32/controls.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace skinner {
namespace {

constexpr std::array<NamedValue, 3> kAppearanceNames = {{
    {static_cast<int>(ControlDateTime::Appearance::calendar), u"Calendar"},
    {static_cast<int>(ControlDateTime::Appearance::date_picker), u"DatePicker"},
    {static_cast<int>(ControlDateTime::Appearance::time_picker), u"TimePicker"},
}};

constexpr DWORD kNativeStyle = WS_CHILD | WS_BORDER;
constexpr UINT kPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
// The calendar and the pickers answer their value under the same message number, and take it
// under another shared one.
static_assert(MCM_GETCURSEL == DTM_GETSYSTEMTIME && MCM_SETCURSEL == DTM_SETSYSTEMTIME);

}  // namespace

// The native window, subclassed to hear focus and Tab; every message still reaches the
// window's own procedure.
class ControlDateTime::NativeWindow final : public ControlSubclass {
 public:
  NativeWindow(ControlDateTime& owner, HWND window) : owner_(&owner) { attach(window); }
  ~NativeWindow() override {
    // Let go first: the window's last messages must not reach a control being taken apart.
    const HWND window = hwnd();
    detach();
    if (window) DestroyWindow(window);
  }

  LRESULT window_proc(UINT message, WPARAM wParam, LPARAM, bool&) override {
    if (message == WM_SETFOCUS) {
      // A tap into the native window moves the form's focus here.
      owner_->set_focus();
    } else if (message == WM_KEYDOWN && wParam == VK_TAB && !owner_->is_modifier_down(2)) {
      owner_->container().focus_next(!owner_->is_modifier_down(1));
    }
    return 0;
  }

 private:
  ControlDateTime* owner_;
};

ControlDateTime::ControlDateTime(Container& container, std::u16string_view name, Mode mode)
    : Control(container, name, mode) {
  load_date_time();
  apply_rect();
}

ControlDateTime::~ControlDateTime() { native_.reset(); }

HWND ControlDateTime::native_window() const { return native_ ? native_->hwnd() : nullptr; }

void ControlDateTime::load() {
  Control::load();
  load_date_time();
}

void ControlDateTime::load_date_time() {
  // What the user chose survives the new window.
  const os::DateTime value = get_value();
  const HWND old_window = native_window();
  const bool had_focus = old_window && GetFocus() == old_window;
  if (mode() != Mode::code) {
    appearance_ = static_cast<Appearance>(parse_named_value(
        kAppearanceNames, get_string_property(u"Appearance", u"Calendar"), static_cast<int>(Appearance::calendar)));
    background_ = get_color_property(u"Background", Color());
    title_background_ = get_color_property(u"TitleBackground", Color());
    text_ = get_color_property(u"Text", Color());
    title_text_ = get_color_property(u"TitleText", Color());
  }
  make_native_window();
  const HWND window = native_window();
  if (window) ShowWindow(window, is_visible() ? SW_SHOW : SW_HIDE);
  set_value(value);
  // Destroying the focused window left the keyboard with the form window, where only the form
  // hears keys and the control, still focused, could never be left by Tab.
  if (window && had_focus) SetFocus(window);
}

void ControlDateTime::make_native_window() {
  Form* form = container().owner_form();
  if (!form) {
    native_.reset();
    return;
  }
  INITCOMMONCONTROLSEX init{};
  init.dwSize = sizeof(init);
  init.dwICC = ICC_DATE_CLASSES;
  InitCommonControlsEx(&init);
  const bool calendar = appearance_ == Appearance::calendar;
  const DWORD style = kNativeStyle | (appearance_ == Appearance::time_picker ? DTS_TIMEFORMAT : 0);
  const HWND window = CreateWindowExW(0, calendar ? MONTHCAL_CLASSW : DATETIMEPICK_CLASSW, u"DateTime", style, 0, 0, 0,
                                      0, form->hwnd(), nullptr, engine_module(), nullptr);
  // The old window goes with its part, whether or not the new one could be made.
  native_ = window ? std::make_unique<NativeWindow>(*this, window) : nullptr;
  if (window) send_colours();
}

void ControlDateTime::send_colours() const {
  const std::array<std::pair<WPARAM, const Color*>, 4> colours = {{
      {MCSC_TEXT, &text_},
      {MCSC_TITLETEXT, &title_text_},
      {MCSC_MONTHBK, &background_},
      {MCSC_TITLEBK, &title_background_},
  }};
  // A picker keeps the colours for its calendar and applies them each time it drops down: a
  // freshly made picker has no calendar open to send them to.
  const UINT message = appearance_ == Appearance::calendar ? MCM_SETCOLOR : DTM_SETMCCOLOR;
  for (const auto& [index, colour] : colours)
    SendMessageW(native_window(), message, index, static_cast<LPARAM>(colorref(*colour)));
}

os::DateTime ControlDateTime::get_value() const {
  const HWND window = native_window();
  if (!window) return value_;
  // Cleared first: the time fields are ours to define even where the control leaves them.
  SYSTEMTIME fields{};
  const LRESULT answer = SendMessageW(window, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&fields));
  const bool valid = appearance_ == Appearance::calendar ? answer != FALSE : answer == GDT_VALID;
  FILETIME file_time{};
  os::DateTime value;
  if (!valid || !SystemTimeToFileTime(&fields, &file_time) || !value.set_file_time(file_time)) return os::DateTime();
  return value;
}

void ControlDateTime::set_value(const os::DateTime& value) {
  value_ = value;
  const HWND window = native_window();
  if (!window) return;
  SYSTEMTIME fields = value.system_time();
  const WPARAM flag = appearance_ == Appearance::calendar ? 0 : static_cast<WPARAM>(GDT_VALID);
  SendMessageW(window, MCM_SETCURSEL, flag, reinterpret_cast<LPARAM>(&fields));
}

void ControlDateTime::set_rect(const liba::Point& position, const liba::Point& size) {
  Control::set_rect(position, size);
  place_native_window();
}

void ControlDateTime::place_native_window() const {
  const HWND window = native_window();
  if (!window) return;
  liba::Point at = position();
  liba::Point extent = size();
  if (appearance_ == Appearance::calendar) {
    RECT needed{};
    SendMessageW(window, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&needed));
    const liba::Point wanted{needed.right - needed.left, needed.bottom - needed.top};
    at = {at.x + (extent.x - wanted.x) / 2, at.y + (extent.y - wanted.y) / 2};
    extent = wanted;
  }
  SetWindowPos(window, nullptr, at.x, at.y, extent.x, extent.y, kPlaceFlags);
}

void ControlDateTime::on_focus_gained() {
  if (const HWND window = native_window()) SetFocus(window);
  repaint();
}

void ControlDateTime::on_focus_lost() {
  if (Form* form = container().owner_form()) form->window().set_focus_if_activated();
  repaint();
}

void ControlDateTime::set_active(bool active) {
  if (const HWND window = native_window()) ShowWindow(window, active ? SW_SHOW : SW_HIDE);
}

}  // namespace skinner
