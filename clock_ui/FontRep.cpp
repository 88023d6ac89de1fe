/*
 * Draws single lines of skin text into RGB565 render surfaces through GDI. The constructor builds
 * one HFONT from the description's LOGFONTW. draw clips the box to the target, copies the covered
 * target pixels into a shared scratch DIB at the box's own offsets, lets DrawTextW paint there,
 * settles edge pixels that were colour key to either text or key, and copies the clipped area
 * back. The two cutting draws measure the text and bisect with longest_fitting to find how much
 * fits beside an ellipsis. The scratch surface lives in one function-local static and is replaced
 * by a larger one whenever a box outgrows it.
 */
#include "clock_ui/FontRep.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/Log.h"
#include "display/DIBSurface.h"

namespace skinner {
namespace {

// The smoothest quality the device offers for text.
constexpr BYTE kClearTypeQuality = 5;

// Shared by every font: labels draw one at a time on the main thread, and one surface as
// large as the largest box spares a DIB per label.
std::unique_ptr<display::DIBSurface>& scratch() {
  static std::unique_ptr<display::DIBSurface> surface;
  return surface;
}

// Returns the shared surface when it already holds width x height. Otherwise it makes one as wide
// and as tall as the larger of the old and requested sizes, so neither side ever shrinks: an 80x20
// surface asked for 40x30 becomes 80x30. The old surface is freed first, so earlier pointers from
// here dangle afterwards. A null result means creation failed and leaves no surface.
display::DIBSurface* scratch_for(LONG width, LONG height) {
  std::unique_ptr<display::DIBSurface>& surface = scratch();
  if (surface && width <= surface->width && height <= surface->height) return surface.get();
  const int new_width = std::max<int>(width, surface ? surface->width : 0);
  const int new_height = std::max<int>(height, surface ? surface->height : 0);
  surface.reset();
  surface = display::DIBSurface::create(new_width, new_height);
  return surface.get();
}

// The colour key is no background: an edge anti-aliased over it would mix the key's magenta
// into the text. Where the target held the key, a pixel the text changed becomes the text's
// colour when the text covers it at least half, else the key again.
void settle_over_colour_key(const display::Surface& drawn, int drawn_x, int drawn_y, int width, int height,
                            const display::Surface& before, int before_x, int before_y, const Color& colour) {
  // Expands a 565 pixel to 0–255 channels: 5-bit red and blue scale by 255/31, 6-bit green by
  // 255/63, so a full field maps to 255.
  const auto channels = [](std::uint16_t pixel) {
    return std::array<int, 3>{((pixel >> 11) & 0x1F) * 255 / 31, ((pixel >> 5) & 0x3F) * 255 / 63,
                              (pixel & 0x1F) * 255 / 31};
  };
  const std::array<int, 3> key = channels(kColourKey);
  // The vector from the key colour to the text colour; each changed pixel is projected onto it.
  const std::array<int, 3> ink{colour.red - key[0], colour.green - key[1], colour.blue - key[2]};
  const int ink_length = ink[0] * ink[0] + ink[1] * ink[1] + ink[2] * ink[2];
  // Text in the key's own colour gives no direction to project on, so the drawn pixels stay as
  // they are.
  if (ink_length == 0) return;
  const std::uint16_t text = rgb_to_565(colour.red, colour.green, colour.blue);
  for (int y = 0; y < height; ++y) {
    std::uint16_t* out = drawn.row(drawn_y + y) + drawn_x;
    const std::uint16_t* in = before.row(before_y + y) + before_x;
    for (int x = 0; x < width; ++x) {
      // Only pixels that were key before the text and that DrawTextW changed are settled; every
      // other pixel keeps its anti-aliased blend.
      if (in[x] != kColourKey || out[x] == kColourKey) continue;
      const std::array<int, 3> pixel = channels(out[x]);
      const int along = (pixel[0] - key[0]) * ink[0] + (pixel[1] - key[1]) * ink[1] + (pixel[2] - key[2]) * ink[2];
      // along / ink_length is how far the pixel moved from the key towards the text colour, so
      // doubling along tests for half or more. A pixel halfway in every channel gives along =
      // ink_length / 2 and becomes the text colour.
      out[x] = 2 * along >= ink_length ? text : kColourKey;
    }
  }
}

// UTF-16 high surrogates lie in D800–DBFF, low ones in DC00–DFFF.
bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// A DC with the font selected for as long as the guard lives.
class SelectedFont final {
 public:
  // A null font selects nothing, and when previous_ is null the destructor restores nothing.
  SelectedFont(HDC dc, HFONT font) : dc_(dc), previous_(font ? SelectObject(dc, font) : nullptr) {}
  ~SelectedFont() {
    if (previous_) SelectObject(dc_, previous_);
  }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Left and top need no flag, being DrawTextW's defaults; DT_VCENTER and DT_BOTTOM take effect only
// with the DT_SINGLELINE that draw adds.
UINT alignment_flags(const TextBox& box) {
  UINT flags = 0;
  if (box.horizontal == HorizontalAlignment::centre) flags |= DT_CENTER;
  if (box.horizontal == HorizontalAlignment::right) flags |= DT_RIGHT;
  if (box.vertical == VerticalAlignment::centre) flags |= DT_VCENTER;
  if (box.vertical == VerticalAlignment::bottom) flags |= DT_BOTTOM;
  return flags;
}

}  // namespace

FontRep::FontRep(const FontDescription& description) : description_(description) {
  log_font_ = logical_font(description);
  // Set after logical_font, so it replaces whatever quality that gave.
  log_font_.lfQuality = kClearTypeQuality;

  // The height ignores the screen's real density; it is only logged.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  os::Log::get() << "dpiy=" << dpi << " log_font.lfHeight=" << log_font_.lfHeight << "}\n";
  // On failure font_ stays null; drawing then uses whatever font the DC already holds, since
  // SelectedFont selects nothing.
  font_ = CreateFontIndirectW(&log_font_);
  if (!font_) os::Log::get() << "ERROR: FontRep::FontRep() Failed to create font\n";
}

FontRep::~FontRep() {
  if (font_) DeleteObject(font_);
}

void FontRep::draw(RenderSurface& target, const Color& colour, std::u16string_view text, const TextBox& box,
                   UINT flags) const {
  const display::Surface* pixels = target.buffer();
  if (text.empty() || !pixels || box.size.cx <= 0 || box.size.cy <= 0) return;
  // DrawTextW takes an int count, so longer texts are refused.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
  const RECT& clip = target.clip();
  // 64 bits: a box far off the surface must not wrap into it.
  const std::int64_t box_right = std::int64_t{box.position.x} + box.size.cx;
  const std::int64_t box_bottom = std::int64_t{box.position.y} + box.size.cy;
  // The drawn area is the box intersected with the clip and the surface bounds. A box at x = -10
  // and 50 wide, clip 0..30, on a 240-wide surface gives left 0 and right 30.
  const int left = std::max({box.position.x, clip.left, LONG{0}});
  const int top = std::max({box.position.y, clip.top, LONG{0}});
  const int right = static_cast<int>(std::min<std::int64_t>({box_right, clip.right, pixels->width}));
  const int bottom = static_cast<int>(std::min<std::int64_t>({box_bottom, clip.bottom, pixels->height}));
  if (left >= right || top >= bottom) return;

  // Sized to the whole box, not to the clipped area, so the text lays out in the box's own
  // coordinates; scratch_x and scratch_y place the clipped part at its offset inside the box.
  display::DIBSurface* surface = scratch_for(box.size.cx, box.size.cy);
  if (!surface) return;
  RenderSurface scratch_view(surface);
  const int width = right - left;
  const int height = bottom - top;
  const int scratch_x = left - box.position.x;
  const int scratch_y = top - box.position.y;
  // Putting the target's pixels under the text first lets GDI anti-alias against the real
  // background.
  blit(scratch_view, scratch_x, scratch_y, width, height, target, left, top, scratch_view.clip(), SpanRoutines::copy());

  HDC dc = surface->dc();
  // Colour and mode are put back afterwards because the DC belongs to the scratch surface that
  // every font reuses.
  const COLORREF previous_colour = SetTextColor(dc, RGB(colour.red, colour.green, colour.blue));
  const int previous_mode = SetBkMode(dc, TRANSPARENT);
  {
    const SelectedFont selected(dc, font_);
    RECT rect{0, 0, box.size.cx, box.size.cy};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, alignment_flags(box) | DT_SINGLELINE | flags);
  }
  SetBkMode(dc, previous_mode);
  SetTextColor(dc, previous_colour);
  // Compared with the untouched target pixels, not with the scratch copy.
  settle_over_colour_key(*surface, scratch_x, scratch_y, width, height, *pixels, left, top, colour);

  blit(target, left, top, width, height, scratch_view, scratch_x, scratch_y, target.clip(),
       SpanRoutines::mark_changed());
}

void FontRep::draw_cut_at_end(RenderSurface& target, const Color& colour, std::u16string_view text,
                              const TextBox& box) const {
  const LONG available = box.size.cx;
  // At most the width draws whole; draw_cut_at_start instead cuts a text exactly as wide as the
  // box.
  if (measure(text).cx <= available) {
    draw(target, colour, text, box, DT_NOPREFIX);
    return;
  }
  const LONG ellipsis = measure(std::u16string_view(&kEllipsis, 1)).cx;
  // Finds the most leading units whose width plus one ellipsis stays strictly below the box's
  // width, with the sum in 64 bits. longest_fitting relies on the test holding for every shorter
  // head as well.
  std::size_t count = longest_fitting(
      text.size(), [&](std::size_t n) { return std::int64_t{measure(text.substr(0, n)).cx} + ellipsis < available; });
  // Never half a surrogate pair.
  if (count > 0 && is_high_surrogate(text[count - 1])) --count;
  // For a 10-unit text where 6 units fit, cut is those 6 units plus the ellipsis, 7 units.
  std::u16string cut(text.substr(0, count));
  cut.push_back(kEllipsis);
  draw(target, colour, cut, box, DT_NOPREFIX);
}

void FontRep::draw_cut_at_start(RenderSurface& target, const Color& colour, std::u16string_view text,
                                const TextBox& box) const {
  const LONG available = box.size.cx;
  if (measure(text).cx < available) {
    draw(target, colour, text, box, DT_NOPREFIX);
    return;
  }
  const LONG ellipsis = measure(std::u16string_view(&kEllipsis, 1)).cx;
  // Room for two ellipses is kept, though only one is drawn.
  std::size_t count = longest_fitting(text.size(), [&](std::size_t n) {
    return std::int64_t{measure(text.substr(text.size() - n)).cx} + 2 * std::int64_t{ellipsis} < available;
  });
  // A tail that starts on a low surrogate has lost its high half; one unit fewer drops the orphan.
  if (count > 0 && is_low_surrogate(text[text.size() - count])) --count;
  std::u16string cut(1, kEllipsis);
  cut.append(text.substr(text.size() - count));
  draw(target, colour, cut, box, DT_NOPREFIX);
}

// Measured on the screen DC, not on the scratch, with DT_CALCRECT so nothing is drawn; the
// rectangle grows from (0, 0) to the text's extent. Texts beyond int range measure 0 x 0. For an
// empty text only the width is forced to 0; the height is whatever DrawTextW reports.
SIZE FontRep::measure(std::u16string_view text) const {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {0, 0};
  HDC screen = GetDC(nullptr);
  RECT rect{0, 0, 0, 0};
  {
    const SelectedFont selected(screen, font_);
    DrawTextW(screen, text.data(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_NOPREFIX);
  }
  ReleaseDC(nullptr, screen);
  return {text.empty() ? 0 : rect.right - rect.left, rect.bottom - rect.top};
}

// Any pointer scratch_for handed out before dangles afterwards.
void FontRep::release_scratch() { scratch().reset(); }

SIZE FontRep::scratch_size() {
  const std::unique_ptr<display::DIBSurface>& surface = scratch();
  return surface ? SIZE{surface->width, surface->height} : SIZE{0, 0};
}

}  // namespace skinner
