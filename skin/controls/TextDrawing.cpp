#include "skin/controls/TextDrawing.h"

#include <optional>

namespace skinner {
namespace {

// Measuring lines with the flags the frame's line breaking expects: no prefix characters,
// line feeds break, no word wrap.
constexpr UINT kMeasureFlags = DT_CALCRECT | DT_NOPREFIX | DT_VCENTER;

// A prefix length that does not split a surrogate pair.
std::size_t whole_characters(std::u16string_view text, std::size_t length) {
  if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00) --length;
  return length;
}

// What measure_text gives for every prefix of a text with the ellipsis after it, from one
// measurement: the width of a line is the sum of its characters' advances, so this holds for
// a text of one line whose prefixes never split a surrogate pair.
struct PrefixWidths {
  std::vector<int> prefixes;  // of the first 1, 2, ... n units
  int ellipsis = 0;

  int whole() const { return prefixes.back(); }
  int with_ellipsis(std::size_t length) const { return (length == 0 ? 0 : prefixes[length - 1]) + ellipsis; }
};

// prefix_widths measured on a DC the caller holds: text measures the same on every DC.
std::vector<int> prefix_widths_on(HDC dc, HFONT font, std::u16string_view text) {
  std::vector<int> widths(text.size());
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  if (!GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), 0, nullptr, widths.data(), &size))
    widths.clear();
  if (previous) SelectObject(dc, previous);
  return widths;
}

// Measured on `dc`, or on the screen's without one.
std::optional<PrefixWidths> prefix_widths_with_ellipsis(const Font& font, std::u16string_view text, HDC dc = nullptr) {
  if (text.empty() || !font.gdi_font()) return std::nullopt;
  for (const char16_t unit : text)
    if (unit == u'\r' || unit == u'\n' || (unit >= 0xD800 && unit <= 0xDFFF)) return std::nullopt;
  std::u16string line(text);
  line += kEllipsis;
  PrefixWidths widths{dc ? prefix_widths_on(dc, font.gdi_font(), line) : prefix_widths(font, line)};
  if (widths.prefixes.size() != line.size()) return std::nullopt;
  widths.ellipsis = widths.prefixes[text.size()] - widths.prefixes[text.size() - 1];
  widths.prefixes.pop_back();
  return widths;
}

std::u16string cut(const Font& font, std::u16string_view text, int width, const std::optional<PrefixWidths>& widths) {
  // Halving [0, length]: `low` always fits (the empty prefix is taken even when the
  // ellipsis alone is too wide), `high` is the first length known not to fit.
  auto fits = [&](std::size_t length) {
    if (widths) return widths->with_ellipsis(length) <= width;
    std::u16string candidate(text.substr(0, length));
    candidate += kEllipsis;
    return measure_text(font, candidate).x <= width;
  };
  std::size_t low = 0;
  std::size_t high = text.size() + 1;
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    if (fits(middle))
      low = middle;
    else
      high = middle;
  }
  std::u16string result(text.substr(0, whole_characters(text, low)));
  result += kEllipsis;
  return result;
}

std::u16string fit(const Font& font, std::u16string_view text, int width, const std::optional<PrefixWidths>& widths) {
  if ((widths ? widths->whole() : measure_text(font, text).x) <= width) return std::u16string(text);
  return cut(font, text, width, widths);
}

}  // namespace

liba::Point measure_text(const Font& font, std::u16string_view text) {
  HFONT gdi_font = font.gdi_font();
  if (!gdi_font) return {0, 0};
  // The platform refuses a null text; an empty view may have no data.
  static constexpr char16_t kEmpty[] = u"";
  const char16_t* characters = text.empty() ? kEmpty : text.data();
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, gdi_font);
  RECT rect{0, 0, 1, 1};
  DrawTextW(dc, characters, static_cast<int>(text.size()), &rect, kMeasureFlags);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return {text.empty() ? 0 : rect.right - rect.left, rect.bottom - rect.top};
}

std::vector<int> prefix_widths(const Font& font, std::u16string_view text) {
  HFONT gdi_font = font.gdi_font();
  if (!gdi_font || text.empty()) return {};
  HDC dc = GetDC(nullptr);
  std::vector<int> widths = prefix_widths_on(dc, gdi_font, text);
  ReleaseDC(nullptr, dc);
  return widths;
}

void draw_text(const Canvas& canvas, const Font& font, std::u16string_view text, const liba::Point& position,
               const liba::Point& size, const Color& colour, int horizontal, int vertical) {
  font.draw_text(canvas, colour, text, position, size, horizontal, vertical, DT_NOPREFIX);
}

void draw_text_ellipsis(const Canvas& canvas, const Font& font, std::u16string_view text, const liba::Point& position,
                        const liba::Point& size, const Color& colour, int horizontal, int vertical) {
  // Measured on the canvas's DC, which is at hand, rather than on a screen DC made for it.
  const std::optional<PrefixWidths> widths = prefix_widths_with_ellipsis(font, text, canvas.dc());
  draw_text(canvas, font, fit(font, text, size.x, widths), position, size, colour, horizontal, vertical);
}

std::u16string fit_with_ellipsis(const Font& font, std::u16string_view text, int width) {
  return fit(font, text, width, prefix_widths_with_ellipsis(font, text));
}

std::u16string cut_with_ellipsis(const Font& font, std::u16string_view text, int width) {
  return cut(font, text, width, prefix_widths_with_ellipsis(font, text));
}

}  // namespace skinner
