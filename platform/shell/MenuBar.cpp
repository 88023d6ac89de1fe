// Serves: SHCreateMenuBar, CommandBar_AddBitmap, and on the bar window TB_BUTTONCOUNT,
// TB_DELETEBUTTON, TB_INSERTBUTTON, TB_SETBUTTONINFO, SHCMBM_OVERRIDEKEY, ShowWindow and
// DestroyWindow (a bar goes with its parent).
// Look: on a Smartphone a dark strip with the left soft key's caption at the left, the right
// one's at the right and a divider between them; on a Pocket PC a light strip with its
// buttons in a row from the left (two text-only buttons split it in halves, as soft keys) and
// the input-panel button, whose tap raises or lowers the panel. Sizes follow the profile's
// bar height and dpi. A tap acts on release over the button it went down on.
// Not supported: SHMENUBARINFO's flags, background colour and bitmap fields, button texts
// from a string table (iString below 0x10000 shows no text), check and separator buttons,
// TBIF_SIZE and TBIF_BYINDEX, keyboard navigation of the bar.
#include "platform/shell/MenuBar.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/shell/MenuBarDrawing.h"
#include "platform/shell/MenuBarTestHooks.h"
#include "platform/shell/Tray.h"
#include "platform/window/WindowSystem.h"
#include "win32/aygshell.h"
#include "win32/kernel.h"
#include "win32/menu.h"

namespace platform::shell {
namespace {

// Every bar window is created under this class name, which register_bar_class binds to
// bar_procedure.
constexpr const char16_t* bar_class = menu_bar_class;

// The device record is 36 bytes; ours has 8-byte handles.
constexpr DWORD device_record_size = 36;

// The input-panel button's place in pressed_.
constexpr int sip_press = -2;

// Toolbar images are drawn without the pixels of this colour.
constexpr gdi::Rgb transparent_colour = 0xFF00FF;

namespace colours {
// The phone colours paint the Smartphone strip: a gradient from top to bottom, a line one scale
// unit high along the top edge, the divider, and enabled and disabled caption text.
constexpr COLORREF phone_top = RGB(0x4A, 0x50, 0x59), phone_bottom = RGB(0x17, 0x1A, 0x1F);
constexpr COLORREF phone_edge = RGB(0x78, 0x7F, 0x8A), phone_divider = RGB(0x5E, 0x65, 0x6F);
constexpr COLORREF phone_text = RGB(0xFF, 0xFF, 0xFF), phone_disabled = RGB(0x7F, 0x86, 0x8F);
// The Pocket PC colours play the same roles on the light strip; pocket_separator is the dark half
// of each etched separator, and pocket_top is its light half.
constexpr COLORREF pocket_top = RGB(0xF8, 0xFA, 0xFC), pocket_bottom = RGB(0xD3, 0xDA, 0xE4);
constexpr COLORREF pocket_edge = RGB(0x8A, 0x95, 0xA5), pocket_separator = RGB(0xB2, 0xBB, 0xC8);
constexpr COLORREF pocket_text = RGB(0x1C, 0x22, 0x2B), pocket_disabled = RGB(0x9A, 0xA1, 0xAB);
// Either look uses these for a pressed button: a gradient or rounded face with white ink over it.
constexpr COLORREF pressed_top = RGB(0x3B, 0x86, 0xE0), pressed_bottom = RGB(0x1A, 0x5C, 0xB4);
constexpr COLORREF pressed_text = RGB(0xFF, 0xFF, 0xFF);
}  // namespace colours

// Holds every bar SHCreateMenuBar made until that bar's WM_DESTROY. The bars are shared pointers,
// so a bar still being handled outlives its removal from the list.
struct Registry {
  std::mutex mutex;
  // Lookups by owner or parent walk this from the back, so the newest live bar for a window wins.
  std::vector<std::shared_ptr<MenuBar>> bars;  // the oldest first
};

// Allocated on first use and never freed, so calls made while the process shuts down still find a
// registry.
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

// Returns false both for a handle the window system does not know and for a window already being
// destroyed. The destroying flag is read under the window system's own mutex.
bool alive(HWND window) {
  std::shared_ptr<window::Window> found = window::WindowSystem::get().find_window(window);
  if (!found) return false;
  std::lock_guard lock(window::WindowSystem::get().mutex());
  return !found->destroying;
}

// The low word is x and the high word is y, each read as signed 16 bits. A pen dragged left of or
// above the bar while it holds capture therefore gives negative coordinates: low word 0xFFFF is x
// = -1.
POINT point_of(LPARAM lParam) {
  return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

// Right and bottom edges are excluded, so two rects sharing an edge never both claim a point. An
// empty rect such as RECT{0,0,0,0} contains nothing, so hidden buttons and an absent panel button
// are never hit.
bool inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The bar fills the strip between the bottom of the work area and the bottom of the screen. With a
// screen 320 high and the work area ending at 294, the bar is 26 high.
int bar_height() {
  const device::Profile& profile = device::profile();
  return profile.screen_height - profile.work_area().bottom;
}

LRESULT CALLBACK bar_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Held for the whole call: the bar may be destroyed by what the message sets off.
  if (std::shared_ptr<MenuBar> bar = find_menu_bar(window)) return bar->handle(message, wParam, lParam);
  // Messages for a window not in the registry get default handling. These include those
  // CreateWindowExW sends before SHCreateMenuBar registers the bar.
  return DefWindowProcW(window, message, wParam, lParam);
}

void register_bar_class() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = bar_procedure;
  window_class.lpszClassName = bar_class;
  RegisterClassW(&window_class);  // registered once per process; later calls fail harmlessly
}

// A 32-bit top-down DIB section whose pixels (0x00RRGGBB) `pixel` gives.
template <class Pixel>
HBITMAP make_bitmap(int width, int height, Pixel pixel) {
  // A negative height makes the DIB top-down, so row y starts at word y*width. A 32-bit BI_RGB
  // pixel is laid out as 0x00RRGGBB, so the value pixel returns is stored unchanged.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The caller checks for null and abandons the whole image set.
  if (!bitmap) return nullptr;
  auto* words = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) words[static_cast<std::size_t>(y) * width + x] = pixel(x, y);
  return bitmap;
}

}  // namespace

// One toolbar image: the colour bitmap (black where transparent), its grey disabled form and
// the mask (white where transparent, black elsewhere), blitted as AND then OR.
struct MenuBar::Image {
  // width and height are the cell size passed to add_bitmap, used both to blit and to lay out the
  // button.
  int width = 0;
  int height = 0;
  HBITMAP colour = nullptr;
  HBITMAP grey = nullptr;
  HBITMAP mask = nullptr;

  // Any of the three may be null here when make_bitmap failed partway through add_bitmap.
  ~Image() {
    DeleteObject(colour);
    DeleteObject(grey);
    DeleteObject(mask);
  }
};

// Where the buttons lie in the bar's client area, by button index (empty for buttons that do
// not show).
struct MenuBar::Layout {
  // width and height are the bar's client size at the moment the layout was made.
  int width = 0;
  int height = 0;
  // font_pixels and bold are chosen in layout; paint must use them so its text matches the widths
  // layout measured.
  int font_pixels = 0;
  bool bold = false;
  // When halves is set, rects hold at most two halves and paint centres each button's content in
  // its half.
  bool halves = false;                 // two soft-key halves
  // This snapshot keeps rects and buttons index-aligned even if buttons_ changes before painting
  // finishes.
  std::vector<MenuBarButton> buttons;  // as they were when laid out
  // Parallel to buttons. A zero rect means the button is hidden, lies beyond the first two in
  // halves mode, or starts past the end of the row.
  std::vector<RECT> rects;
  // Stays zero when there is no input-panel button, which both hit and paint_pocket test with
  // right <= left.
  RECT sip{0, 0, 0, 0};
};

// Copies the template's buttons; the two trailing members start null and zero.
MenuBar::MenuBar(HWND window, HWND parent, HWND owner, std::vector<resources::BarButton> buttons)
    : window_(window), parent_(parent), owner_(owner) {
  for (const resources::BarButton& button : buttons)
    buttons_.push_back(
        MenuBarButton{button.command, button.text, button.state, button.style, button.image, nullptr, 0});
}

MenuBar::~MenuBar() = default;

// Returns a copy taken under the lock, so callers can walk it while the bar changes.
std::vector<MenuBarButton> MenuBar::buttons() const {
  std::lock_guard lock(mutex_);
  return buttons_;
}

// A key with no entry reports 0. SHCMBM_OVERRIDEKEY erases entries that fall to 0, so absence and
// zero mean the same thing.
WORD MenuBar::key_override(UINT virtual_key) const {
  std::lock_guard lock(mutex_);
  auto found = overrides_.find(virtual_key);
  return found == overrides_.end() ? 0 : found->second;
}

// Slots count shown buttons only. For buttons [hidden, A, B], slot 0 is index 1, slot 1 is index
// 2, and slot 2 is -1.
int MenuBar::soft_key_button(int slot) const {
  std::lock_guard lock(mutex_);
  int seen = 0;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].shown() && seen++ == slot) return static_cast<int>(i);
  return -1;
}

// Never shown on a Smartphone. On a Pocket PC it shows unless the tray hides it for this bar's
// owner.
bool MenuBar::sip_button_shown() const { return !drawing::smartphone() && !tray::sip_button_hidden(owner_); }

MenuBar::Layout MenuBar::layout(HDC dc) const {
  Layout out;
  RECT client{0, 0, 0, 0};
  GetClientRect(window_, &client);
  out.width = client.right;
  out.height = client.bottom;
  const int h = out.height, s = drawing::scale();
  const bool phone = drawing::smartphone();
  // Copies buttons and image sizes under mutex_, then measures without holding the lock during GDI
  // calls.
  std::vector<std::pair<int, int>> image_sizes;
  {
    std::lock_guard lock(mutex_);
    out.buttons = buttons_;
    for (const auto& image : images_) image_sizes.emplace_back(image->width, image->height);
  }
  const std::vector<MenuBarButton>& buttons = out.buttons;
  // An image index outside images_, such as a template index used before CommandBar_AddBitmap ran,
  // counts as no image for both width and drawing.
  auto has_image = [&](const MenuBarButton& b) {
    return b.image >= 0 && b.image < static_cast<int>(image_sizes.size());
  };
  out.rects.assign(buttons.size(), RECT{0, 0, 0, 0});
  std::vector<int> shown;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].shown()) shown.push_back(static_cast<int>(i));

  // The panel button is 5/4 of the bar height wide: 26 gives 32.
  int sip_width = !phone && sip_button_shown() ? h * 5 / 4 : 0;
  // Halves always apply on a phone. On a Pocket PC they apply only when exactly two buttons show
  // and neither has an image.
  out.halves = phone || (shown.size() == 2 && std::none_of(shown.begin(), shown.end(), [&](int i) {
                           return has_image(buttons[static_cast<std::size_t>(i)]);
                         }));
  out.bold = out.halves;
  // The font is at least 8 scale units, otherwise 50% (phone) or 46% of the height. With h = 26
  // and s = 1 the Pocket PC font is max(8, 11) = 11, and the phone font is 13.
  out.font_pixels = std::max(8 * s, h * (phone ? 50 : 46) / 100);
  if (out.halves) {
    int middle = out.width / 2;
    // The panel button is centred between the halves. Width 240 gives middle 120, a button at
    // 104..136, a left half 0..104 and a right half 136..240.
    if (sip_width) out.sip = {middle - sip_width / 2, 0, middle - sip_width / 2 + sip_width, h};
    int left_end = sip_width ? out.sip.left : middle, right_start = sip_width ? out.sip.right : middle;
    // A single shown button takes the left half. Shown buttons after the second keep empty rects
    // and cannot be drawn or hit.
    if (shown.size() > 0) out.rects[static_cast<std::size_t>(shown[0])] = {0, 0, left_end, h};
    if (shown.size() > 1) out.rects[static_cast<std::size_t>(shown[1])] = {right_start, 0, out.width, h};
    return out;
  }
  // In a row, the panel button sits at the right end and the buttons fill what is left of it.
  if (sip_width) out.sip = {out.width - sip_width, 0, out.width, h};
  int limit = out.width - sip_width;
  int pad = std::max(4 * s, h / 4), gap = 3 * s, arrow = 7 * s;
  // Selecting the bar font into dc makes text_width below measure with the font paint will use.
  drawing::Font font(dc, out.font_pixels, out.bold);
  int x = 0;
  for (int index : shown) {
    const MenuBarButton& b = buttons[static_cast<std::size_t>(index)];
    // A button's content is its text, plus the image and a gap when there is text too, plus a gap
    // and the arrow when it has a menu.
    int content = drawing::text_width(dc, b.text);
    if (has_image(b)) content += image_sizes[static_cast<std::size_t>(b.image)].first + (b.text.empty() ? 0 : gap);
    if (b.menu) content += gap + arrow;
    // Padding goes on both sides, and no button is narrower than the bar is high, so an empty
    // button is square.
    int width = std::max(content + 2 * pad, h);
    // Buttons starting at or past the limit get no rect. The last one that starts before the limit
    // is clipped to it.
    if (x >= limit) break;
    out.rects[static_cast<std::size_t>(index)] = {x, 0, std::min(x + width, limit), h};
    x += width;
  }
  return out;
}

// A memory DC compatible with the screen is made only so layout can measure text. The panel button
// is tested before the buttons, and -1 means neither was hit.
int MenuBar::hit(POINT point) const {
  HDC dc = CreateCompatibleDC(nullptr);
  Layout where = layout(dc);
  DeleteDC(dc);
  if (inside(where.sip, point)) return sip_press;
  for (std::size_t i = 0; i < where.rects.size(); ++i)
    if (inside(where.rects[i], point)) return static_cast<int>(i);
  return -1;
}

// The AND blit with the mask blacks out the opaque pixels and keeps the background where the mask
// is white. The OR blit then adds the colour bitmap, which is black where transparent, so only the
// image shows.
void MenuBar::draw_image(HDC dc, int index, POINT at, bool enabled) const {
  std::lock_guard lock(mutex_);
  // Held under mutex_ because add_bitmap may be appending to images_ on another thread.
  if (index < 0 || index >= static_cast<int>(images_.size())) return;
  const Image& image = *images_[static_cast<std::size_t>(index)];
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, image.mask);
  BitBlt(dc, at.x, at.y, image.width, image.height, memory, 0, 0, SRCAND);
  SelectObject(memory, enabled ? image.colour : image.grey);
  BitBlt(dc, at.x, at.y, image.width, image.height, memory, 0, 0, SRCPAINT);
  // The previous bitmap is put back so the image's bitmap is no longer selected when the memory DC
  // is deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
}

// The first laid-out button is the left soft key, with its caption left-aligned. Every later one
// is right-aligned.
void MenuBar::paint_smartphone(HDC dc, const Layout& where) {
  const std::vector<MenuBarButton>& buttons = where.buttons;
  const int s = drawing::scale(), h = where.height, w = where.width;
  drawing::gradient(dc, {0, 0, w, h}, colours::phone_top, colours::phone_bottom);
  drawing::fill(dc, {0, 0, w, s}, colours::phone_edge);
  int pad = std::max(4 * s, h / 4);
  int pressed;
  bool pressed_inside;
  {
    std::lock_guard lock(mutex_);
    pressed = pressed_;
    pressed_inside = pressed_inside_;
  }
  drawing::Font font(dc, where.font_pixels, true);
  int shown_keys = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const RECT& r = where.rects[i];
    if (r.right <= r.left) continue;
    bool left = shown_keys++ == 0;
    const MenuBarButton& b = buttons[i];
    // A button looks pressed only while the pen is still over it, or while it is held by a soft
    // key or its open menu.
    bool down = pressed == static_cast<int>(i) && pressed_inside;
    if (down)
      drawing::gradient(dc, {r.left, r.top + s, r.right, r.bottom}, colours::pressed_top, colours::pressed_bottom);
    COLORREF colour = down ? colours::pressed_text : b.enabled() ? colours::phone_text : colours::phone_disabled;
    drawing::text(dc, b.text, {r.left + pad, r.top + s, r.right - pad, r.bottom}, left ? DT_LEFT : DT_RIGHT, colour);
  }
  if (shown_keys > 1) {
    int x = w / 2 - s / 2;
    // The divider covers the middle 44% of the height: with h = 26 it runs from 7 to 19.
    drawing::fill(dc, {x, h * 28 / 100, x + s, h - h * 28 / 100}, colours::phone_divider);
  }
}

void MenuBar::paint_pocket(HDC dc, const Layout& where) {
  const std::vector<MenuBarButton>& buttons = where.buttons;
  const int s = drawing::scale(), h = where.height, w = where.width;
  drawing::gradient(dc, {0, 0, w, h}, colours::pocket_top, colours::pocket_bottom);
  drawing::fill(dc, {0, 0, w, s}, colours::pocket_edge);
  int pressed;
  bool pressed_inside;
  std::vector<std::pair<int, int>> image_sizes;
  {
    std::lock_guard lock(mutex_);
    pressed = pressed_;
    pressed_inside = pressed_inside_;
    for (const auto& image : images_) image_sizes.emplace_back(image->width, image->height);
  }
  const int pad = std::max(4 * s, h / 4), gap = 3 * s, arrow = 7 * s, radius = 3 * s;
  // Each separator is a dark line and a light line side by side, 2 scale units wide, spanning the
  // middle half of the height.
  auto separator = [&](int x) {
    drawing::fill(dc, {x, h / 4, x + s, h - h / 4}, colours::pocket_separator);
    drawing::fill(dc, {x + s, h / 4, x + 2 * s, h - h / 4}, colours::pocket_top);
  };
  auto pressed_face = [&](const RECT& r) {
    // Two nested rounded rects give the pressed face a border one scale unit wide in the darker
    // colour.
    RECT face{r.left + 2 * s, r.top + 3 * s, r.right - 2 * s, r.bottom - 2 * s};
    drawing::rounded(dc, face, radius, colours::pressed_bottom);
    drawing::rounded(dc, {face.left + s, face.top + s, face.right - s, face.bottom - s}, radius, colours::pressed_top);
  };
  drawing::Font font(dc, where.font_pixels, where.bold);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const RECT& r = where.rects[i];
    if (r.right <= r.left) continue;
    const MenuBarButton& b = buttons[i];
    bool down = pressed == static_cast<int>(i) && pressed_inside;
    if (down) pressed_face(r);
    COLORREF colour = down ? colours::pressed_text : b.enabled() ? colours::pocket_text : colours::pocket_disabled;
    bool image = b.image >= 0 && b.image < static_cast<int>(image_sizes.size());
    int image_width = image ? image_sizes[static_cast<std::size_t>(b.image)].first : 0;
    int image_height = image ? image_sizes[static_cast<std::size_t>(b.image)].second : 0;
    int text_width = drawing::text_width(dc, b.text);
    int content = text_width + (image ? image_width + (b.text.empty() ? 0 : gap) : 0) + (b.menu ? gap + arrow : 0);
    // In halves the content is centred; in a row it starts after the padding.
    int x = where.halves ? (r.left + r.right - content) / 2 : r.left + pad;
    // When the content is wider than its half, it still starts no further left than half the
    // padding.
    x = std::max(x, r.left + pad / 2);
    int middle = (r.top + s + r.bottom) / 2;
    if (image) {
      draw_image(dc, b.image, {x, middle - image_height / 2}, b.enabled());
      x += image_width + (b.text.empty() ? 0 : gap);
    }
    // The text is clipped so the menu arrow still fits inside the button's right edge.
    int text_end = std::min(x + text_width, r.right - pad / 2 - (b.menu ? gap + arrow : 0));
    drawing::text(dc, b.text, {x, r.top + s, text_end, r.bottom}, DT_LEFT, colour);
    if (b.menu) drawing::triangle(dc, {text_end + gap + arrow / 2, middle + s}, arrow, true, colour);
    // In a row, a separator follows each button that ends before the panel button or the bar's
    // end. The button clipped at the limit gets none.
    int row_end = where.sip.right > where.sip.left ? where.sip.left : w;
    if (!where.halves && r.right < row_end) separator(r.right - s);
  }
  // With no panel button, halves are split by a single separator at the middle.
  if (where.sip.right <= where.sip.left) {
    if (where.halves) separator(w / 2 - s);
    return;
  }
  const RECT& sip = where.sip;
  bool down = pressed == sip_press && pressed_inside;
  if (down) pressed_face(sip);
  // A separator always goes left of the panel button. In halves a second one goes on its right,
  // before the right half.
  separator(sip.left);
  if (where.halves) separator(sip.right - 2 * s);
  // A keyboard: a frame with two rows of keys and a space bar.
  COLORREF ink = down ? colours::pressed_text : colours::pocket_text;
  // The keyboard icon is 17 by 11 scale units, centred in the panel button below the top edge
  // line.
  int kw = 17 * s, kh = 11 * s;
  int kx = (sip.left + sip.right - kw) / 2, ky = (sip.top + s + sip.bottom - kh) / 2;
  drawing::fill(dc, {kx, ky, kx + kw, ky + s}, ink);
  drawing::fill(dc, {kx, ky + kh - s, kx + kw, ky + kh}, ink);
  drawing::fill(dc, {kx, ky, kx + s, ky + kh}, ink);
  drawing::fill(dc, {kx + kw - s, ky, kx + kw, ky + kh}, ink);
  for (int row = 0; row < 2; ++row)
    for (int key = 0; key < 4; ++key) {
      // Two rows of four keys, 2 units square at a 3-unit pitch, spanning kx+3s to kx+14s.
      int x = kx + 3 * s + key * 3 * s, y = ky + 2 * s + row * 3 * s;
      drawing::fill(dc, {x, y, x + 2 * s, y + 2 * s}, ink);
    }
  // The space bar is one unit high at ky+8s, running from 5 units in on the left to 5 units in on
  // the right.
  drawing::fill(dc, {kx + 5 * s, ky + 8 * s, kx + kw - 5 * s, ky + 9 * s}, ink);
}

void MenuBar::paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (!dc) return;
  // The layout is made with the paint DC, so text widths match exactly what is drawn on it.
  Layout where = layout(dc);
  if (drawing::smartphone())
    paint_smartphone(dc, where);
  else
    paint_pocket(dc, where);
  EndPaint(window_, &paint);
}

// The whole client area is invalidated without erasing, because WM_ERASEBKGND is already answered
// as done.
void MenuBar::redraw() { InvalidateRect(window_, nullptr, FALSE); }

int MenuBar::add_bitmap(HINSTANCE module, int id, int count, int width, int height) {
  // The id must fit a WORD because it is passed as an integer resource name.
  if (id < 0 || id > 0xFFFF || count <= 0 || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::optional<gdi::Picture> picture = resources::bitmap_picture(module, MAKEINTRESOURCEW(static_cast<WORD>(id)));
  if (!picture) return -1;
  // The strip is cut into cells of the given width, and count is capped to whole cells. A strip
  // 100 wide with width 16 and count 8 yields 6 images.
  int fitting = std::min(count, picture->width / width);
  // The call is rejected when not even one whole cell fits or the cells are taller than the strip.
  if (fitting <= 0 || height > picture->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::vector<std::unique_ptr<Image>> made;
  for (int n = 0; n < fitting; ++n) {
    auto at = [&](int x, int y) {
      // Pixel x of cell n is column n*width + x of the strip, in the same row.
      return picture->pixels[static_cast<std::size_t>(y) * picture->width + static_cast<std::size_t>(n * width + x)];
    };
    auto image = std::make_unique<Image>();
    image->width = width;
    image->height = height;
    image->colour =
        make_bitmap(width, height, [&](int x, int y) { return at(x, y) == transparent_colour ? 0 : at(x, y); });
    image->grey = make_bitmap(width, height, [&](int x, int y) -> std::uint32_t {
      gdi::Rgb c = at(x, y);
      if (c == transparent_colour) return 0;
      // Washed out towards the bar's face, as a disabled button's image shows.
      std::uint32_t luma = (((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11) / 100;
      // Maps luma 0..255 onto 0x90..0xE0, so black becomes 0x90 grey and white becomes 0xE0.
      std::uint32_t v = 0x90 + luma * 0x50 / 0xFF;
      return (v << 16) | (v << 8) | v;
    });
    image->mask =
        make_bitmap(width, height, [&](int x, int y) { return at(x, y) == transparent_colour ? 0xFFFFFFu : 0u; });
    // On any failure no image is kept. Those already made are freed along with made, and images_
    // is untouched.
    if (!image->colour || !image->grey || !image->mask) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return -1;
    }
    made.push_back(std::move(image));
  }
  // The result is the index of the new first image. Cells are appended in order, so cell k is
  // image first + k.
  int first;
  {
    std::lock_guard lock(mutex_);
    first = static_cast<int>(images_.size());
    for (auto& image : made) images_.push_back(std::move(image));
  }
  redraw();
  return first;
}

// The button is copied under the lock and then used without it, because this posts and sends
// messages and may run a modal menu.
bool MenuBar::press(int index) {
  MenuBarButton button;
  {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return false;
    button = buttons_[static_cast<std::size_t>(index)];
  }
  // Hidden or disabled buttons do nothing and report false.
  if (!button.enabled() || !button.shown()) return false;
  // A plain button, or a drop-down with no menu, posts WM_COMMAND with the command's low word and
  // the bar window as lParam.
  if (!(button.style & TBSTYLE_DROPDOWN) || !button.menu) {
    PostMessageW(parent_, WM_COMMAND, static_cast<WPARAM>(button.command & 0xFFFF), reinterpret_cast<LPARAM>(window_));
    return true;
  }
  // The menu opens above the button, towards the middle of the screen.
  POINT at{0, 0};
  UINT alignment = TPM_LEFTALIGN;
  {
    HDC dc = CreateCompatibleDC(nullptr);
    Layout where = layout(dc);
    DeleteDC(dc);
    // An index past the layout gives a zero rect, so the menu anchors at the bar's left edge.
    RECT r = static_cast<std::size_t>(index) < where.rects.size() ? where.rects[static_cast<std::size_t>(index)]
                                                                  : RECT{0, 0, 0, 0};
    RECT bar{0, 0, 0, 0};
    GetWindowRect(window_, &bar);
    // A button whose centre lies right of the bar's middle right-aligns the menu to its own right
    // edge. Anchored at the bar's top with TPM_BOTTOMALIGN, the menu opens above.
    bool right = (r.left + r.right) / 2 > where.width / 2;
    at = {bar.left + (right ? r.right : r.left), bar.top};
    if (right) alignment = TPM_RIGHTALIGN;
  }
  // The parent gets WM_INITMENUPOPUP first, so it can update the items before the menu shows.
  SendMessageW(parent_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(button.menu), index);
  {
    // The button shows as pressed while the menu is open. pen_press_ is cleared so the pen
    // handlers leave this state alone.
    std::lock_guard lock(mutex_);
    pressed_ = index;
    pressed_inside_ = true;
    pen_press_ = false;
  }
  redraw();
  // With TPM_RETURNCMD the chosen command is returned instead of posted; 0 means the menu was
  // dismissed.
  UINT chosen = static_cast<UINT>(
      TrackPopupMenuEx(button.menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | alignment, at.x, at.y, parent_, nullptr));
  {
    std::lock_guard lock(mutex_);
    // The press is cleared only if it still names this button, because an insert or delete while
    // the menu was open may have moved it.
    if (pressed_ == index) pressed_ = -1;
  }
  redraw();
  if (chosen) PostMessageW(parent_, WM_COMMAND, static_cast<WPARAM>(chosen & 0xFFFF), 0);
  return true;
}

// If SHSipInfo fails, the panel counts as down and a tap raises it. It is raised on behalf of this
// bar's owner.
void MenuBar::toggle_input_panel() {
  SIPINFO info{};
  info.cbSize = sizeof info;
  bool shown = SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) && (info.fdwFlags & SIPF_ON);
  SHSipPreference(owner_, shown ? SIP_DOWN : SIP_UP);
}

LRESULT MenuBar::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SETTINGCHANGE:
      // The profile may have changed the screen: the bar keeps to its bottom.
      if (wParam == SPI_SETWORKAREA) {
        const device::Profile& profile = device::profile();
        MoveWindow(window_, 0, profile.screen_height - bar_height(), profile.screen_width, bar_height(), FALSE);
      }
      redraw();
      return 0;
    case TB_BUTTONCOUNT: {
      std::lock_guard lock(mutex_);
      return static_cast<LRESULT>(buttons_.size());
    }
    case TB_DELETEBUTTON: {
      {
        std::lock_guard lock(mutex_);
        // wParam is unsigned, so this one test rejects every index past the end.
        if (wParam >= buttons_.size()) return FALSE;
        int index = static_cast<int>(wParam);
        buttons_.erase(buttons_.begin() + index);
        // pressed_ keeps naming the same button after the erase, or none if that button was
        // deleted.
        if (pressed_ == index)
          pressed_ = -1;
        else if (pressed_ > index)
          --pressed_;
      }
      redraw();
      return TRUE;
    }
    case TB_INSERTBUTTON: {
      const auto* given = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!given) return FALSE;
      MenuBarButton button;
      button.command = given->idCommand;
      button.state = given->fsState;
      button.style = given->fsStyle;
      button.image = given->iBitmap;
      button.data = given->dwData;
      // For a drop-down button, dwData is taken as its menu handle.
      if (given->fsStyle & TBSTYLE_DROPDOWN) button.menu = reinterpret_cast<HMENU>(given->dwData);
      auto text = reinterpret_cast<LPCWSTR>(given->iString);
      if (!IS_INTRESOURCE(text)) button.text = text;
      {
        std::lock_guard lock(mutex_);
        // An index past the end appends the button. A press on the slid button or any after it
        // shifts up with it.
        std::size_t index = std::min<std::size_t>(wParam, buttons_.size());
        buttons_.insert(buttons_.begin() + static_cast<std::ptrdiff_t>(index), std::move(button));
        if (pressed_ >= static_cast<int>(index)) ++pressed_;
      }
      redraw();
      return TRUE;
    }
    case TB_SETBUTTONINFO: {
      const auto* info = reinterpret_cast<const TBBUTTONINFO*>(lParam);
      // Only the exact structure size is accepted.
      if (!info || info->cbSize != sizeof(TBBUTTONINFO)) return FALSE;
      {
        std::lock_guard lock(mutex_);
        auto found = std::find_if(buttons_.begin(), buttons_.end(),
                                  [&](const MenuBarButton& b) { return b.command == static_cast<int>(wParam); });
        if (found == buttons_.end()) return FALSE;
        if (info->dwMask & TBIF_COMMAND) found->command = info->idCommand;
        if (info->dwMask & TBIF_IMAGE) found->image = info->iImage;
        if (info->dwMask & TBIF_STATE) found->state = info->fsState;
        if (info->dwMask & TBIF_STYLE) found->style = info->fsStyle;
        if (info->dwMask & TBIF_LPARAM) found->data = info->lParam;
        // A null pszText clears the text.
        if (info->dwMask & TBIF_TEXT) found->text = info->pszText ? info->pszText : u"";
      }
      redraw();
      return TRUE;
    }
    case SHCMBM_OVERRIDEKEY: {
      // The low word of lParam selects bits and the high word gives their values. With current
      // bits 0x3, mask 0x1 and bits 0, the result is 0x2.
      WORD mask = static_cast<WORD>(lParam & 0xFFFF), bits = static_cast<WORD>((lParam >> 16) & 0xFFFF);
      std::lock_guard lock(mutex_);
      WORD& now = overrides_[static_cast<UINT>(wParam)];
      now = static_cast<WORD>((now & ~mask) | (bits & mask));
      if (now == 0) overrides_.erase(static_cast<UINT>(wParam));
      return TRUE;
    }
    // wParam is a soft-key slot, and nonzero lParam means the key went down. Down only shows an
    // enabled button as pressed. Up clears that press unless the pen holds one, then presses the
    // slot's button, which press checks again.
    case soft_key_message: {
      int index = soft_key_button(static_cast<int>(wParam));
      if (lParam) {
        std::lock_guard lock(mutex_);
        if (index >= 0 && buttons_[static_cast<std::size_t>(index)].enabled()) {
          pressed_ = index;
          pressed_inside_ = true;
          pen_press_ = false;
        }
      } else {
        {
          std::lock_guard lock(mutex_);
          if (!pen_press_) pressed_ = -1;
        }
        redraw();
        if (index >= 0) press(index);
      }
      redraw();
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // Only the panel button or an enabled button starts a press. Capture keeps the release
      // coming even when it lands outside the bar.
      int index = hit(point_of(lParam));
      {
        std::lock_guard lock(mutex_);
        bool button = index >= 0 && index < static_cast<int>(buttons_.size());
        if (index != sip_press && (!button || !buttons_[static_cast<std::size_t>(index)].enabled())) return 0;
        pressed_ = index;
        pressed_inside_ = true;
        pen_press_ = true;
      }
      SetCapture(window_);
      redraw();
      return 0;
    }
    case WM_MOUSEMOVE: {
      int index = hit(point_of(lParam));
      {
        std::lock_guard lock(mutex_);
        // A repaint happens only when the pen crosses onto or off the pressed target.
        if (!pen_press_ || pressed_inside_ == (index == pressed_)) return 0;
        pressed_inside_ = index == pressed_;
      }
      redraw();
      return 0;
    }
    case WM_LBUTTONUP: {
      int index = hit(point_of(lParam));
      int released;
      {
        std::lock_guard lock(mutex_);
        // A release with no pen press pending is ignored, for example after a capture change
        // cancelled it.
        if (!pen_press_) return 0;
        released = pressed_;
        pressed_ = -1;
        pen_press_ = false;
      }
      ReleaseCapture();
      redraw();
      // A press acts only when released over the target it went down on; dragging off cancels it.
      if (index != released) return 0;
      if (released == sip_press)
        toggle_input_panel();
      else
        press(released);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      {
        std::lock_guard lock(mutex_);
        // lParam is the window gaining capture. The bar's own SetCapture is ignored, and losing
        // capture to any other window cancels the pen press.
        if (!pen_press_ || reinterpret_cast<HWND>(lParam) == window_) return 0;
        pressed_ = -1;
        pen_press_ = false;
      }
      redraw();
      return 0;
    }
    case WM_DESTROY:
      // The bar leaves the registry here. bar_procedure's shared pointer keeps the object alive
      // until this call returns.
      remove_menu_bar(window_);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void add_menu_bar(std::shared_ptr<MenuBar> bar) {
  std::lock_guard lock(registry().mutex);
  registry().bars.push_back(std::move(bar));
}

// Removes every entry for that window.
void remove_menu_bar(HWND window) {
  std::lock_guard lock(registry().mutex);
  std::erase_if(registry().bars, [&](const std::shared_ptr<MenuBar>& bar) { return bar->window() == window; });
}

std::shared_ptr<MenuBar> find_menu_bar(HWND window) {
  std::lock_guard lock(registry().mutex);
  for (const std::shared_ptr<MenuBar>& bar : registry().bars)
    if (bar->window() == window) return bar;
  return nullptr;
}

// Returns the newest live bar owned by that top-level window; dead or dying bars are skipped.
std::shared_ptr<MenuBar> menu_bar_owned_by(HWND top_level) {
  std::vector<std::shared_ptr<MenuBar>> bars = all_menu_bars();
  for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar)
    if ((*bar)->owner() == top_level && alive((*bar)->window())) return *bar;
  return nullptr;
}

// Returns a copy, so callers can call alive, which takes the window system's mutex, without
// holding the registry's.
std::vector<std::shared_ptr<MenuBar>> all_menu_bars() {
  std::lock_guard lock(registry().mutex);
  return registry().bars;
}

}  // namespace platform::shell

namespace platform::shell::testing {

// Returns the newest live bar whose parent is the given window, or null.
HWND menu_bar_of(HWND parent) {
  std::vector<std::shared_ptr<MenuBar>> bars = all_menu_bars();
  for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar)
    if ((*bar)->parent() == parent && alive((*bar)->window())) return (*bar)->window();
  return nullptr;
}

// Empty when the handle is not a bar.
std::vector<BarButtonView> bar_buttons(HWND bar) {
  std::vector<BarButtonView> views;
  if (std::shared_ptr<MenuBar> found = find_menu_bar(bar))
    for (const MenuBarButton& b : found->buttons())
      views.push_back(BarButtonView{b.command, b.text, b.state, b.style, b.image, b.menu});
  return views;
}

bool press_bar_button(HWND bar, int index) {
  std::shared_ptr<MenuBar> found = find_menu_bar(bar);
  return found && found->press(index);
}

// Presses the first button carrying the command; false when no button has it or the press is
// refused.
bool press_bar_command(HWND bar, int command) {
  std::shared_ptr<MenuBar> found = find_menu_bar(bar);
  if (!found) return false;
  std::vector<MenuBarButton> buttons = found->buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].command == command) return found->press(static_cast<int>(i));
  return false;
}

}  // namespace platform::shell::testing

using namespace platform::shell;

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  // Accepts either the device's 36-byte record or this build's own structure size.
  if (!info || (info->cbSize != device_record_size && info->cbSize != sizeof(SHMENUBARINFO))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // hwndMB is cleared before any check, so every failure leaves it null.
  info->hwndMB = nullptr;
  if (!info->hwndParent || !alive(info->hwndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Ids above 0xFFFF cannot be integer resource names.
  if (info->nToolBarId > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return FALSE;
  }
  std::optional<std::vector<platform::resources::BarButton>> buttons =
      platform::resources::menu_bar_template(info->hInstRes, MAKEINTRESOURCEW(static_cast<WORD>(info->nToolBarId)));
  // A template that fails to load returns FALSE without setting an error here.
  if (!buttons) return FALSE;
  register_bar_class();
  install_shell_input();
  tray::ensure();
  const platform::device::Profile& profile = platform::device::profile();
  int height = bar_height();
  // A non-activating popup across the bottom strip, owned by the parent so it stays above it.
  HWND window =
      CreateWindowExW(WS_EX_NOACTIVATE, bar_class, u"", WS_POPUP | WS_VISIBLE, 0, profile.screen_height - height,
                      profile.screen_width, height, info->hwndParent, nullptr, nullptr, nullptr);
  if (!window) return FALSE;
  HWND owner = nullptr;
  // The owner is read back from the window system's record of the new bar. It decides whether the
  // panel button shows and is the window the panel is raised for.
  if (auto made = platform::window::WindowSystem::get().find_window(window)) owner = made->owner;
  // The bar is registered only after the window exists. Messages sent during CreateWindowExW get
  // default handling.
  add_menu_bar(std::make_shared<MenuBar>(window, info->hwndParent, owner, std::move(*buttons)));
  info->hwndMB = window;
  return TRUE;
}

// An unknown bar gives -1 with ERROR_INVALID_WINDOW_HANDLE. Otherwise the result is add_bitmap's
// first new image index, or -1.
int CommandBar_AddBitmap(HWND bar, HINSTANCE hInst, int idBitmap, int iNumImages, int iImageWidth, int iImageHeight) {
  std::shared_ptr<MenuBar> found = find_menu_bar(bar);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return found->add_bitmap(hInst, idBitmap, iNumImages, iImageWidth, iImageHeight);
}
