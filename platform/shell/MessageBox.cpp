// Serves: MessageBoxW (MB_OK).
// The box is a top-level window of the dialog class "#32770", titled by the caption, so the
// device's window table lists it; it is owned by the owner's top-level window, which is
// disabled while the box shows and enabled and activated again afterwards. A nested loop
// dispatches the thread's messages until a button is chosen:
//   Enter          the default (first) button
//   Escape         Cancel or No where the box has one, else its only button
//   F1, F2         the soft keys: the first and the second button (F2 without a second
//                  button: as Escape)
//   a tap          the button under the pen, when the pen is lifted on the one it went down on
// A popup menu that is open is closed first: the box needs the pen and the keys. When the box
// goes without an answer (its owner destroyed) or WM_QUIT arrives (posted again for the
// caller), the answer is the one Escape gives.
// Not supported: button sets other than MB_OK, icons, default-button and modality flags.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device/Device.h"
#include "platform/shell/PopupMenu.h"
#include "platform/shell/ShellHooks.h"
#include "platform/shell/ShellLook.h"
#include "platform/window/WindowSystem.h"
#include "win32/kernel.h"
#include "win32/menu.h"
#include "win32/shell.h"

namespace platform::shell {
namespace {

constexpr char16_t dialog_class[] = u"#32770";
constexpr UINT button_set_mask = 0x0000000F;

// Sizes at 96 dpi.
constexpr int title_font_height = 12;
constexpr int body_font_height = 12;
constexpr int screen_margin = 8;
constexpr int title_height = 22;
constexpr int padding = 9;
constexpr int button_width = 72;
constexpr int button_height = 24;
constexpr int button_gap = 10;
constexpr int maximum_width = 300;

struct Button {
  int answer;
  std::u16string text;
  RECT rect{0, 0, 0, 0};
};

// The buttons of a box type, the first the default; nullopt for a set not served.
std::optional<std::vector<Button>> buttons_of(UINT type) {
  switch (type & button_set_mask) {
    case MB_OK:
      return std::vector<Button>{{IDOK, u"OK"}};
    default:
      return std::nullopt;
  }
}

class Box final {
 public:
  Box(std::u16string text, std::u16string caption, std::vector<Button> buttons)
      : text_(std::move(text)),
        caption_(std::move(caption)),
        buttons_(std::move(buttons)),
        title_font_(look::make_font(title_font_height, true)),
        body_font_(look::make_font(body_font_height)) {}
  ~Box() {
    DeleteObject(title_font_);
    DeleteObject(body_font_);
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  int run(HWND owner);
  LRESULT window_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The answer Escape gives.
  int cancel_answer() const { return buttons_.back().answer; }
  RECT lay_out();
  void paint(HWND window);
  void key(UINT virtual_key);
  int button_at(POINT point) const;
  void answer(int value) {
    answer_ = value;
    done_ = true;
  }

  std::u16string text_;
  std::u16string caption_;
  std::vector<Button> buttons_;
  HFONT title_font_;
  HFONT body_font_;
  HWND window_ = nullptr;
  RECT text_rect_{0, 0, 0, 0};
  int pressed_ = -1;
  bool done_ = false;
  int answer_ = 0;
};

// Boxes of this thread by window, for their window procedure.
thread_local std::unordered_map<HWND, Box*> boxes;

LRESULT box_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = boxes.find(window);
  if (found != boxes.end()) return found->second->window_message(window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Where the box goes: centred in the work area, as wide as a phone's dialog, as tall as its
// text needs (cut to the work area).
RECT Box::lay_out() {
  RECT work = platform::device::profile().work_area();
  int work_width = work.right - work.left, work_height = work.bottom - work.top;
  int width = std::min(work_width - 2 * look::scaled(screen_margin), look::scaled(maximum_width));
  width = std::max(width, look::scaled(button_width) + 2 * look::scaled(padding));
  int text_width = width - 2 * look::scaled(padding);
  int text_height = text_.empty() ? 0 : look::text_extent(text_, body_font_, text_width).height;
  int top = look::scaled(title_height) + look::scaled(padding);
  int buttons_top = top + text_height + (text_height ? look::scaled(padding) : 0);
  int height = buttons_top + look::scaled(button_height) + look::scaled(padding);
  if (height > work_height) {
    // The text gives way: the buttons stay reachable.
    buttons_top -= height - work_height;
    height = work_height;
  }
  text_rect_ = {look::scaled(padding), top, width - look::scaled(padding),
                std::max(top, buttons_top - look::scaled(padding))};
  int count = static_cast<int>(buttons_.size());
  int row = count * look::scaled(button_width) + (count - 1) * look::scaled(button_gap);
  int left = (width - row) / 2;
  for (Button& button : buttons_) {
    button.rect = {left, buttons_top, left + look::scaled(button_width), buttons_top + look::scaled(button_height)};
    left += look::scaled(button_width) + look::scaled(button_gap);
  }
  int x = work.left + (work_width - width) / 2, y = work.top + (work_height - height) / 2;
  return {x, y, x + width, y + height};
}

void Box::paint(HWND window) {
  PAINTSTRUCT paint_info;
  HDC dc = BeginPaint(window, &paint_info);
  if (!dc) return;
  RECT client;
  GetClientRect(window, &client);
  look::Painter painter(dc);
  painter.fill(client, look::window_colour);
  RECT title{0, 0, client.right, look::scaled(title_height)};
  painter.fill(title, look::accent_colour);
  painter.text(caption_, {look::scaled(padding), 0, client.right - look::scaled(padding), title.bottom}, title_font_,
               look::accent_text_colour, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  painter.text(text_, text_rect_, body_font_, look::text_colour, DT_LEFT | DT_TOP | DT_WORDBREAK);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const Button& button = buttons_[i];
    bool down = static_cast<int>(i) == pressed_;
    painter.fill(button.rect, down ? look::accent_colour : look::face_colour);
    // The default button wears the accent.
    painter.frame(button.rect, i == 0 ? look::accent_colour : look::border_colour, look::scaled(i == 0 ? 2 : 1));
    painter.text(button.text, button.rect, body_font_, down ? look::accent_text_colour : look::text_colour,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  painter.frame(client, look::border_colour);
  EndPaint(window, &paint_info);
}

void Box::key(UINT virtual_key) {
  switch (virtual_key) {
    case VK_RETURN:
    case VK_F1:
      answer(buttons_.front().answer);
      break;
    case VK_ESCAPE:
      answer(cancel_answer());
      break;
    case VK_F2:
      answer(buttons_.size() > 1 ? buttons_[1].answer : cancel_answer());
      break;
    default:
      break;
  }
}

int Box::button_at(POINT point) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const RECT& r = buttons_[i].rect;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

LRESULT Box::window_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT point{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      key(static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      pressed_ = button_at(point);
      if (pressed_ >= 0) {
        SetCapture(window);
        InvalidateRect(window, &buttons_[static_cast<std::size_t>(pressed_)].rect, FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      int pressed = pressed_;
      if (pressed < 0) return 0;
      pressed_ = -1;
      InvalidateRect(window, &buttons_[static_cast<std::size_t>(pressed)].rect, FALSE);
      if (GetCapture() == window) ReleaseCapture();
      if (button_at(point) == pressed) answer(buttons_[static_cast<std::size_t>(pressed)].answer);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (pressed_ >= 0) {
        InvalidateRect(window, &buttons_[static_cast<std::size_t>(pressed_)].rect, FALSE);
        pressed_ = -1;
      }
      return 0;
    case WM_CLOSE:
      answer(cancel_answer());
      return 0;
    case WM_DESTROY:
      if (!done_) answer(cancel_answer());
      window_ = nullptr;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int Box::run(HWND owner) {
  RECT rect = lay_out();
  HWND owner_top = owner ? platform::window::local_top_level(owner) : nullptr;
  // A window of another process may own the box, but cannot be disabled from here.
  HWND box_owner = owner_top ? owner_top : (owner && IsWindow(owner) ? owner : nullptr);
  window_ = CreateWindowExW(0, dialog_class, caption_.c_str(), WS_POPUP, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, box_owner, nullptr, nullptr, nullptr);
  if (!window_) return 0;
  HWND window = window_;
  boxes[window] = this;
  SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(box_procedure));
  bool owner_was_enabled = owner_top && IsWindowEnabled(owner_top);
  if (owner_was_enabled) EnableWindow(owner_top, FALSE);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  UpdateWindow(window);

  std::optional<WPARAM> quit;
  while (!done_) {
    MSG message;
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) quit = message.wParam;
      answer(cancel_answer());
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The owner is enabled before the box goes, so that it can take the activation back.
  if (owner_was_enabled && IsWindow(owner_top)) EnableWindow(owner_top, TRUE);
  if (window_) DestroyWindow(window_);
  boxes.erase(window);
  if (owner_top && IsWindow(owner_top)) SetForegroundWindow(owner_top);
  if (quit) PostQuitMessage(static_cast<int>(*quit));
  return answer_;
}

}  // namespace
}  // namespace platform::shell

using namespace platform::shell;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::u16string body = text ? text : u"";
  std::u16string title = caption ? caption : u"Error";
  if (std::optional<int> answer = hooks::answer_message_box(owner, body, title, type)) return *answer;
  std::optional<std::vector<Button>> buttons = buttons_of(type);
  if (!buttons) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  close_popup_menu();
  Box box(std::move(body), std::move(title), std::move(*buttons));
  return box.run(owner);
}
