// Serves the built-in class "Edit" ("edit" and any other case): one line of text.
// Messages: WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, EM_GETSEL, EM_SETSEL, EM_SETREADONLY
// (and the ES_READONLY style), EM_SETINPUTMODE/EM_GETINPUTMODE (kept, nothing else changes),
// WM_KEYDOWN for Left, Right, Home and End (Shift extends the selection) and Delete, WM_CHAR
// (from U+0020 on a character replaces the selection; 8 deletes backwards, as TranslateMessage
// makes it from Backspace), WM_IME_COMPOSITION (the result string, less its control
// characters, replaces the selection), WM_SETFOCUS/WM_KILLFOCUS, the pen (a press places the
// caret at the nearest character boundary, Shift extending the selection, and captures; a drag
// selects), WM_PAINT.
// The text is the window's title, so GetWindowTextW and WM_GETTEXT read it as for any window.
// Every change of the text, typed or set, is made first and then told to the parent as
// WM_COMMAND with EN_CHANGE; a WM_SETTEXT that changes nothing tells nothing. The parent also
// hears EN_SETFOCUS and EN_KILLFOCUS. Read-only edits refuse typing and deleting, not
// WM_SETTEXT. The caret and the selection move by whole characters: a surrogate pair is never
// split by a key or the pen.
// Painting: white (grey when read-only or disabled), a one-pixel grey frame with WS_BORDER,
// the text in the controls' font, vertically centred and scrolled sideways so that the caret
// shows; while focused, the selection in white on navy and a one-pixel caret, which does not
// blink.
// Not supported: multi-line edits, ES_PASSWORD, ES_NUMBER, ES_CENTER/ES_RIGHT, text limits,
// undo, WM_CUT/WM_COPY/WM_PASTE, double-tap word selection. Without ES_AUTOHSCROLL the text
// scrolls all the same instead of refusing what does not fit.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/CommonControls.h"
#include "platform/controls/Controls.h"
#include "platform/window/WindowSystem.h"
#include "win32/controls.h"
#include "win32/kernel.h"

namespace platform::controls {
namespace {

constexpr COLORREF text_colour = RGB(0, 0, 0);
constexpr COLORREF disabled_text_colour = RGB(128, 128, 128);
constexpr COLORREF background = RGB(255, 255, 255);
constexpr COLORREF read_only_background = RGB(192, 192, 192);
constexpr COLORREF selection_background = RGB(0, 0, 128);
constexpr COLORREF selection_text = RGB(255, 255, 255);
// The platform's frame colour for edits, chosen to match the border of the fields our skins
// draw, so that a native edit among them does not stand out as a black box.
constexpr COLORREF frame_colour = RGB(0x9A, 0xA3, 0xAF);
constexpr int caret_width = 1;
// Between the frame and the text.
constexpr int margin = 1;

struct EditState {
  int anchor = 0;  // the end of the selection that stays put
  int caret = 0;   // the end that moves; the selection is [min, max) of the two
  int scroll = 0;  // how many pixels of the text lie left of what shows
  bool focused = false;
  bool dragging = false;
  LPARAM input_mode = EIM_TEXT;
};

struct States {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<EditState>> by_window;
};

States& states() {
  static auto* instance = new States;
  return *instance;
}

// Made on the first message; a window that went without its WM_DESTROY reaching here (a
// subclass kept it) is swept out when the next edit starts.
std::shared_ptr<EditState> state_of(HWND window) {
  States& all = states();
  std::lock_guard lock(all.mutex);
  auto found = all.by_window.find(window);
  if (found != all.by_window.end()) return found->second;
  std::erase_if(all.by_window, [](const auto& entry) { return !window::WindowSystem::get().find_window(entry.first); });
  auto made = std::make_shared<EditState>();
  all.by_window.emplace(window, made);
  return made;
}

void forget_state(HWND window) {
  std::lock_guard lock(states().mutex);
  states().by_window.erase(window);
}

std::u16string text_of(HWND handle) {
  window::WindowSystem& system = window::WindowSystem::get();
  std::shared_ptr<window::Window> found = system.find_window(handle);
  if (!found) return {};
  std::lock_guard lock(system.mutex());
  return found->title;
}

int length_of(const std::u16string& text) { return static_cast<int>(text.size()); }

bool high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character boundary before or after `at`, stepping over a surrogate pair whole.
int previous_boundary(const std::u16string& text, int at) {
  if (at <= 0) return 0;
  if (at >= 2 && low_surrogate(text[at - 1]) && high_surrogate(text[at - 2])) return at - 2;
  return at - 1;
}

int next_boundary(const std::u16string& text, int at) {
  const int length = length_of(text);
  if (at >= length) return length;
  if (at + 1 < length && high_surrogate(text[at]) && low_surrogate(text[at + 1])) return at + 2;
  return at + 1;
}

// Anchor and caret back inside the text, which WM_SETTEXT from a subclass may have shortened
// behind the edit's back.
void clamp(EditState& state, const std::u16string& text) {
  state.anchor = std::clamp(state.anchor, 0, length_of(text));
  state.caret = std::clamp(state.caret, 0, length_of(text));
}

int selection_start(const EditState& state) { return std::min(state.anchor, state.caret); }
int selection_end(const EditState& state) { return std::max(state.anchor, state.caret); }

bool read_only(HWND window) { return (style_of(window) & ES_READONLY) != 0; }

int control_id(HWND handle) {
  window::WindowSystem& system = window::WindowSystem::get();
  std::shared_ptr<window::Window> found = system.find_window(handle);
  if (!found || found->top_level()) return 0;
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(found->menu) & 0xFFFF);
}

void notify(HWND window, WORD code) {
  HWND parent = GetParent(window);
  if (!parent) return;
  const WPARAM command = (static_cast<WPARAM>(code) << 16) | static_cast<WPARAM>(control_id(window));
  SendMessageW(parent, WM_COMMAND, command, reinterpret_cast<LPARAM>(window));
}

void repaint(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// Where the text lies and how wide each of its starts is, in the DC's font.
struct Layout {
  RECT area{0, 0, 0, 0};  // what shows of the text, inside the frame
  int line_top = 0;
  int line_height = 0;
  std::vector<int> prefix;  // prefix[i]: the width of the first i units (inside a pair: that of the pair's start)
};

Layout lay_out(HWND window, HDC dc, const std::u16string& text) {
  Layout layout;
  GetClientRect(window, &layout.area);
  const int inset = ((style_of(window) & WS_BORDER) ? 1 : 0) + margin;
  layout.area.left += inset;
  layout.area.right = std::max(layout.area.left, layout.area.right - inset);
  layout.area.top += inset;
  layout.area.bottom = std::max(layout.area.top, layout.area.bottom - inset);
  layout.line_height = line_height(dc);
  layout.line_top = layout.area.top + (layout.area.bottom - layout.area.top - layout.line_height) / 2;
  // Text has no kerning here, so a start is as wide as its characters one by one.
  std::map<std::u16string_view, int> widths;
  layout.prefix.assign(text.size() + 1, 0);
  int width = 0;
  for (int at = 0; at < length_of(text);) {
    const int next = next_boundary(text, at);
    std::u16string_view character(text.data() + at, static_cast<std::size_t>(next - at));
    auto known = widths.find(character);
    if (known == widths.end()) known = widths.emplace(character, text_width(dc, character)).first;
    for (int inside = at + 1; inside < next; ++inside) layout.prefix[inside] = width;
    width += known->second;
    layout.prefix[next] = width;
    at = next;
  }
  return layout;
}

// The scroll that keeps the caret in view and leaves no room on the right that the text
// could fill.
int scroll_for(const Layout& layout, int scroll, int caret) {
  const int room = std::max(0, layout.area.right - layout.area.left - caret_width);
  const int full = layout.prefix.back();
  if (full - scroll < room) scroll = full - room;
  const int caret_x = layout.prefix[caret];
  if (caret_x - scroll < 0) scroll = caret_x;
  if (caret_x - scroll > room) scroll = caret_x - room;
  return std::max(scroll, 0);
}

// The character boundary nearest to a point of the client area, with the text scrolled as
// it was painted last.
int boundary_at(HWND window, const EditState& state, const std::u16string& text, int x) {
  MeasuringDc measuring;
  Layout layout = lay_out(window, measuring.get(), text);
  const int along = x - layout.area.left + state.scroll;
  if (along <= 0) return 0;
  for (int at = 0; at < length_of(text);) {
    const int next = next_boundary(text, at);
    if (along < (layout.prefix[at] + layout.prefix[next]) / 2) return at;
    at = next;
  }
  return length_of(text);
}

// Replaces [from, to) of the text with `inserted` and puts the caret after it; then tells the
// parent. Nothing is told when the text stays as it was.
void replace(HWND window, EditState& state, std::u16string text, int from, int to, std::u16string_view inserted) {
  if (from == to && inserted.empty()) return;
  text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), inserted);
  state.anchor = state.caret = from + static_cast<int>(inserted.size());
  DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  repaint(window);
  notify(window, EN_CHANGE);
}

void type(HWND window, EditState& state, std::u16string_view typed) {
  if (read_only(window) || typed.empty()) return;
  std::u16string text = text_of(window);
  clamp(state, text);
  replace(window, state, std::move(text), selection_start(state), selection_end(state), typed);
}

// Backspace (forwards false) or Delete: the selection, else the character beside the caret.
void erase(HWND window, EditState& state, bool forwards) {
  if (read_only(window)) return;
  std::u16string text = text_of(window);
  clamp(state, text);
  int from = selection_start(state), to = selection_end(state);
  if (from == to) {
    if (forwards)
      to = next_boundary(text, to);
    else
      from = previous_boundary(text, from);
  }
  replace(window, state, std::move(text), from, to, {});
}

void move_caret(HWND window, EditState& state, UINT key) {
  const std::u16string text = text_of(window);
  clamp(state, text);
  const bool extend = GetKeyState(VK_SHIFT) < 0;
  const bool selected = state.anchor != state.caret;
  int caret = state.caret;
  switch (key) {
    case VK_LEFT:
      caret = selected && !extend ? selection_start(state) : previous_boundary(text, caret);
      break;
    case VK_RIGHT:
      caret = selected && !extend ? selection_end(state) : next_boundary(text, caret);
      break;
    case VK_HOME:
      caret = 0;
      break;
    default:
      caret = length_of(text);
      break;
  }
  state.caret = caret;
  if (!extend) state.anchor = caret;
  repaint(window);
}

void set_selection(HWND window, EditState& state, WPARAM wParam, LPARAM lParam) {
  const std::u16string text = text_of(window);
  clamp(state, text);
  // The device passes 32-bit numbers: -1 comes as all ones in the low half.
  const int start = static_cast<std::int32_t>(wParam & 0xFFFFFFFF);
  const int end = static_cast<std::int32_t>(static_cast<std::uint64_t>(lParam) & 0xFFFFFFFF);
  if (start < 0) {
    state.anchor = state.caret;
  } else {
    state.anchor = std::min(start, length_of(text));
    state.caret = end < 0 ? length_of(text) : std::min(end, length_of(text));
  }
  repaint(window);
}

LRESULT get_selection(HWND window, EditState& state, WPARAM wParam, LPARAM lParam) {
  clamp(state, text_of(window));
  const auto start = static_cast<DWORD>(selection_start(state));
  const auto end = static_cast<DWORD>(selection_end(state));
  if (auto* out = reinterpret_cast<DWORD*>(wParam)) *out = start;
  if (auto* out = reinterpret_cast<DWORD*>(lParam)) *out = end;
  return static_cast<LRESULT>(std::min<DWORD>(start, 0xFFFF) | (std::min<DWORD>(end, 0xFFFF) << 16));
}

LRESULT set_text(HWND window, EditState& state, LPARAM lParam) {
  const std::u16string before = text_of(window);
  const LRESULT result = DefWindowProcW(window, WM_SETTEXT, 0, lParam);
  state.anchor = state.caret = 0;
  state.scroll = 0;
  repaint(window);
  if (text_of(window) != before) notify(window, EN_CHANGE);
  return result;
}

void compose(HWND window, EditState& state) {
  HIMC context = ImmGetContext(window);
  if (!context) return;
  const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
  std::u16string composed(static_cast<std::size_t>(std::max<LONG>(bytes, 0)) / sizeof(char16_t), u'\0');
  if (!composed.empty())
    ImmGetCompositionStringW(context, GCS_RESULTSTR, composed.data(),
                             static_cast<DWORD>(composed.size() * sizeof(char16_t)));
  ImmReleaseContext(window, context);
  std::erase_if(composed, [](char16_t unit) { return unit < 0x20; });
  type(window, state, composed);
}

void focus_changed(HWND window, EditState& state, bool focused) {
  state.focused = focused;
  repaint(window);
  notify(window, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

void press(HWND window, LPARAM lParam) {
  if (GetFocus() != window) SetFocus(window);
  // The parent, told of the focus, may have destroyed the edit.
  if (!alive(window)) return;
  std::shared_ptr<EditState> state = state_of(window);
  const std::u16string text = text_of(window);
  clamp(*state, text);
  state->caret = boundary_at(window, *state, text, point_of(lParam).x);
  if (GetKeyState(VK_SHIFT) >= 0) state->anchor = state->caret;
  state->dragging = true;
  SetCapture(window);
  repaint(window);
}

void drag(HWND window, EditState& state, LPARAM lParam, bool released) {
  if (!state.dragging) return;
  const std::u16string text = text_of(window);
  clamp(state, text);
  state.caret = boundary_at(window, state, text, point_of(lParam).x);
  repaint(window);
  if (!released) return;
  state.dragging = false;
  if (GetCapture() == window) ReleaseCapture();
}

void paint(HWND window, EditState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  {
    ControlFont font(dc);
    const DWORD style = style_of(window);
    const bool disabled = (style & WS_DISABLED) != 0;
    RECT client;
    GetClientRect(window, &client);
    fill(dc, client, disabled || (style & ES_READONLY) ? read_only_background : background);
    if (style & WS_BORDER) frame(dc, client, 1, frame_colour);

    const std::u16string text = text_of(window);
    clamp(state, text);
    Layout layout = lay_out(window, dc, text);
    state.scroll = scroll_for(layout, state.scroll, state.caret);
    const int origin = layout.area.left - state.scroll;
    // Room past the last advance for a glyph that overhangs it; the area clips.
    const RECT line{origin, layout.line_top, origin + layout.prefix.back() + layout.line_height,
                    layout.line_top + layout.line_height};
    auto draw_text = [&](const RECT& clip, COLORREF colour) {
      SelectClipRgn(dc, nullptr);
      IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, colour);
      RECT at = line;
      DrawTextW(dc, text.c_str(), length_of(text), &at, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
    };
    draw_text(layout.area, disabled ? disabled_text_colour : text_colour);

    if (state.focused && state.anchor != state.caret) {
      RECT band{origin + layout.prefix[selection_start(state)], layout.line_top,
                origin + layout.prefix[selection_end(state)], layout.line_top + layout.line_height};
      band.left = std::max(band.left, layout.area.left);
      band.right = std::min(band.right, layout.area.right);
      if (band.left < band.right) {
        SelectClipRgn(dc, nullptr);
        IntersectClipRect(dc, layout.area.left, layout.area.top, layout.area.right, layout.area.bottom);
        fill(dc, band, selection_background);
        draw_text(band, selection_text);
      }
    }
    if (state.focused) {
      SelectClipRgn(dc, nullptr);
      IntersectClipRect(dc, layout.area.left, layout.area.top, layout.area.right, layout.area.bottom);
      const int x = origin + layout.prefix[state.caret];
      fill(dc, {x, layout.line_top, x + caret_width, layout.line_top + layout.line_height}, text_colour);
    }
    SelectClipRgn(dc, nullptr);
  }
  EndPaint(window, &paint);
}

}  // namespace

LRESULT edit_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    forget_state(window);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  std::shared_ptr<EditState> state = state_of(window);
  switch (message) {
    case WM_SETTEXT:
      return set_text(window, *state, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text_of(window).size());
    case EM_GETSEL:
      return get_selection(window, *state, wParam, lParam);
    case EM_SETSEL:
      set_selection(window, *state, wParam, lParam);
      return 0;
    case EM_SETREADONLY: {
      std::shared_ptr<window::Window> found = window::WindowSystem::get().find_window(window);
      if (!found) return FALSE;
      if (wParam)
        found->style |= ES_READONLY;
      else
        found->style &= ~ES_READONLY;
      repaint(window);
      return TRUE;
    }
    case EM_SETINPUTMODE:
      if (lParam != EIM_TEXT && lParam != EIM_NUMBERS) return FALSE;
      state->input_mode = lParam;
      return TRUE;
    case EM_GETINPUTMODE:
      return state->input_mode;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
          move_caret(window, *state, static_cast<UINT>(wParam));
          return 0;
        case VK_DELETE:
          erase(window, *state, true);
          return 0;
        default:
          return DefWindowProcW(window, message, wParam, lParam);
      }
    case WM_CHAR:
      if (wParam == VK_BACK) {
        erase(window, *state, false);
      } else if (wParam >= 0x20 && wParam != 0x7F && wParam <= 0xFFFF) {
        const char16_t typed = static_cast<char16_t>(wParam);
        type(window, *state, std::u16string_view(&typed, 1));
      }
      return 0;
    case WM_IME_COMPOSITION:
      if (static_cast<DWORD>(lParam) & GCS_RESULTSTR) compose(window, *state);
      return 0;
    case WM_SETFOCUS:
      focus_changed(window, *state, true);
      return 0;
    case WM_KILLFOCUS:
      focus_changed(window, *state, false);
      return 0;
    case WM_LBUTTONDOWN:
      press(window, lParam);
      return 0;
    case WM_MOUSEMOVE:
      drag(window, *state, lParam, false);
      return 0;
    case WM_LBUTTONUP:
      drag(window, *state, lParam, true);
      return 0;
    case WM_CAPTURECHANGED:
      state->dragging = false;
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills it all
    case WM_PAINT:
      paint(window, *state);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform::controls
