#include "today_plugin/FormMainTodayImpl.h"

#include "skin/Canvas.h"
#include "skin/Form.h"
#include "skin/HDCSelector.h"
#include "today_plugin/FormMainToday.h"
#include "win32/today.h"

namespace {

// The home screen activates a selected item by a tap at (1, 1).
constexpr LPARAM kActivationTap = 0x00010001;

}  // namespace

FormMainTodayImpl::FormMainTodayImpl(skinner::Form& form, HWND window) : FormImpl(form, window) {}

FormMainTodayImpl::~FormMainTodayImpl() {
  drop_composition();
  if (background_) DeleteObject(background_);
}

LRESULT FormMainTodayImpl::window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) {
  switch (message) {
    case WM_PAINT:
      call_default = false;
      paint();
      return 0;
    case WM_ERASEBKGND: {
      call_default = false;
      // The home screen paints its watermark now; the next paint takes it as the snapshot.
      drop_composition();
      TODAYDRAWWATERMARKINFO info{};
      info.hdc = reinterpret_cast<HDC>(wParam);
      GetClientRect(hwnd(), &info.rc);
      info.hwnd = hwnd();
      SendMessageW(GetParent(hwnd()), TODAYM_DRAWWATERMARK, 0, reinterpret_cast<LPARAM>(&info));
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      if (lParam != kActivationTap) break;
      call_default = false;
      if (message == WM_LBUTTONDOWN)
        form().on_key_down(skinner::key::ACTION);
      else
        form().on_key_up(skinner::key::ACTION);
      return 1;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE:
      call_default = false;
      return query_refresh(wParam);
    case WM_DESTROY:
      // The home screen destroyed the item: the subclass lets go of the window (after this
      // message), so nothing destroys or paints it again.
      call_default = false;
      drop_composition();
      return 0;
    default:
      break;
  }
  return handle_message(message, wParam, lParam, call_default);
}

LRESULT FormMainTodayImpl::query_refresh(WPARAM wParam) {
  if (auto* today = dynamic_cast<FormMainToday*>(&form())) today->refresh();
  auto* item = reinterpret_cast<TODAYLISTITEM*>(wParam);
  if (!item || item->cyp != 0) return 0;
  item->cyp = static_cast<DWORD>(form().design_size().y);
  return 1;
}

void FormMainTodayImpl::drop_composition() {
  if (composition_) DeleteObject(composition_);
  composition_ = nullptr;
}

void FormMainTodayImpl::paint() {
  const HWND window = hwnd();
  PAINTSTRUCT paint_info{};
  const HDC dc = BeginPaint(window, &paint_info);
  if (!dc) return;
  SetBkMode(dc, TRANSPARENT);
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width > 0 && height > 0) {
    if (!composition_) {
      if (background_) DeleteObject(background_);
      // What the window shows now is the watermark the home screen has just drawn.
      background_ = CreateCompatibleBitmap(dc, width, height);
      {
        skinner::HDCSelector snapshot(dc, background_);
        if (snapshot) BitBlt(snapshot.dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
      }
      composition_ = CreateCompatibleBitmap(dc, width, height);
    }
    skinner::HDCSelector composition(dc, composition_);
    if (composition) {
      {
        skinner::HDCSelector snapshot(dc, background_);
        if (snapshot) BitBlt(composition.dc(), 0, 0, width, height, snapshot.dc(), 0, 0, SRCCOPY);
      }
      // The whole form, every time: the snapshot was laid over all of it.
      skinner::Form& form = this->form();
      const liba::Point size{width, height};
      skinner::Canvas canvas(composition.dc(), {0, 0}, size);
      form.background().draw(canvas, {0, 0}, form.get_size());
      form.on_paint(canvas, {0, 0}, size);
      BitBlt(dc, 0, 0, width, height, composition.dc(), 0, 0, SRCCOPY);
    }
  }
  EndPaint(window, &paint_info);
}
