// Serves: CreateFontIndirectW, DrawTextW (DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM,
// DT_SINGLELINE, DT_WORDBREAK, DT_NOPREFIX, DT_CALCRECT, DT_END_ELLIPSIS),
// GetTextExtentExPointW, GetTextExtentPoint32W.
// Not served: DT_NOCLIP (text is always clipped to the rectangle), tabs, kerning, other
// DT_ flags (ignored), escapement, strike-out, SetBkColor (opaque text is backed in the
// default white).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontFace.h"

using namespace platform::gdi;

namespace {

struct Character {
  char32_t code;
  bool underlined;  // by a '&' prefix
};

using Line = std::vector<Character>;

// Turns UTF-16 text into code points and, when prefixes is true, consumes '&' markers. For
// example, "a&&b&c&" gives a, &, b and an underlined c, and the final '&' is dropped.
std::vector<Character> decode(const WCHAR* text, int count, bool prefixes) {
  // A negative count means the text runs to its terminating zero, so the caller must pass a
  // terminated string in that case.
  std::size_t length = count >= 0 ? static_cast<std::size_t>(count) : std::char_traits<char16_t>::length(text);
  std::vector<Character> characters;
  characters.reserve(length);
  bool prefixed = false;  // the character before was a prefix '&'
  for (std::size_t i = 0; i < length; ++i) {
    char32_t code = text[i];
    // A high surrogate joins the next unit only if that unit is a low surrogate within the counted
    // length; D800 DC00 becomes 0x10000 and i skips the low half.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    // "&&" shows one ampersand; "&x" shows x underlined; a final '&' shows nothing.
    if (prefixed) {
      // Only a character after '&' is underlined, so the second '&' of "&&" stays plain.
      characters.push_back({code, code != U'&'});
      prefixed = false;
    } else if (prefixes && code == U'&') {
      prefixed = true;
    } else {
      characters.push_back({code, false});
    }
  }
  return characters;
}

int width_of(FontFace& face, const Line& line) {
  int width = 0;
  for (const Character& c : line) width += face.glyph(c.code).advance;
  return width;
}

// Starts with one empty line so that empty text still gives one line. CR, LF and CRLF each end a
// line, so "a\r\nb\n" gives "a", "b" and an empty last line.
std::vector<Line> split_lines(const std::vector<Character>& characters) {
  std::vector<Line> lines(1);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    char32_t code = characters[i].code;
    if (code == U'\r' || code == U'\n') {
      if (code == U'\r' && i + 1 < characters.size() && characters[i + 1].code == U'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(characters[i]);
    }
  }
  return lines;
}

// Breaks at blanks so that lines fit `width`; a word wider than that keeps a line of its own.
std::vector<Line> wrap(FontFace& face, const Line& line, int width) {
  // Each pass emits one line beginning at start. With advances of 10 and a width of 50, "ab cd ef"
  // gives "ab cd" and "ef", breaking at the blank at index 5.
  std::vector<Line> wrapped;
  std::size_t start = 0, n = line.size();
  auto blank = [&](std::size_t i) { return line[i].code == U' '; };
  while (true) {
    int used = 0;
    std::size_t i = start, last_blank = n;
    // Blanks never cause a break, so trailing blanks may run past width. The i > start test puts
    // at least one character on every line, even for a zero or negative width.
    for (; i < n; ++i) {
      int advance = face.glyph(line[i].code).advance;
      if (blank(i)) last_blank = i;
      if (used + advance > width && i > start && !blank(i)) break;
      used += advance;
    }
    // Reached when the rest fits or only blanks overflowed. An empty input line also lands here
    // and is kept as an empty line.
    if (i == n) {
      wrapped.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start), line.end());
      return wrapped;
    }
    // Breaks after the last blank of this stretch. With no blank since start, the line runs to the
    // end of the current word, so a word wider than width is not split.
    std::size_t end = last_blank;
    if (last_blank == n || last_blank < start) {
      end = i;
      while (end < n && !blank(end)) ++end;
    }
    std::size_t trimmed = end;
    while (trimmed > start && blank(trimmed - 1)) --trimmed;
    wrapped.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(start),
                         line.begin() + static_cast<std::ptrdiff_t>(trimmed));
    start = end;
    while (start < n && blank(start)) ++start;
    // When only blanks remain, no empty line is added for them.
    if (start == n) return wrapped;
  }
}

// The longest start of the line that fits `width` together with "...", and the dots.
void cut_with_ellipsis(FontFace& face, Line& line, int width) {
  if (width_of(face, line) <= width) return;
  Line dots(3, Character{U'.', false});
  // The room can go negative when the dots alone are wider than width. Then keep stays 0 and the
  // line becomes just the dots, which overflow.
  int room = width - width_of(face, dots);
  // Example: with advances of 6, dots of 18 and a width of 40, the room is 22. Three characters
  // (18) are kept and the fourth (24) is not.
  std::size_t keep = 0;
  int used = 0;
  while (keep < line.size()) {
    int advance = face.glyph(line[keep].code).advance;
    if (used + advance > room) break;
    used += advance;
    ++keep;
  }
  line.resize(keep);
  line.insert(line.end(), dots.begin(), dots.end());
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logfont) {
  if (!logfont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<FontObject>();
  font->logfont = *logfont;
  // Zeroing the last face-name unit keeps the name terminated even when the caller filled the
  // whole array.
  font->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  std::lock_guard lock(gdi_mutex());
  return static_cast<HFONT>(add_object(std::move(font)));
}

int DrawTextW(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  FontObject* font = dc ? find_as<FontObject>(dc->font) : nullptr;
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The face is realized on first use and cached on the font object, so later calls through any DC
  // selecting this font reuse it.
  if (!font->face) font->face = FontFace::realize(font->logfont);
  FontFace& face = *font->face;

  // With DT_SINGLELINE, CR and LF do not break lines and DT_WORDBREAK has no effect; those codes
  // are measured and drawn as glyphs.
  bool single = (format & DT_SINGLELINE) != 0;
  int box_width = rect->right - rect->left, box_height = rect->bottom - rect->top;
  std::vector<Character> characters = decode(text, count, (format & DT_NOPREFIX) == 0);
  std::vector<Line> lines;
  if (single) {
    lines.push_back(std::move(characters));
  } else {
    for (const Line& line : split_lines(characters)) {
      if (format & DT_WORDBREAK) {
        for (Line& part : wrap(face, line, box_width)) lines.push_back(std::move(part));
      } else {
        lines.push_back(line);
      }
    }
  }
  if (format & DT_END_ELLIPSIS)
    for (Line& line : lines) cut_with_ellipsis(face, line, box_width);

  int line_height = face.height();
  int total_height = line_height * static_cast<int>(lines.size());
  std::vector<int> widths;
  widths.reserve(lines.size());
  int widest = 0;
  for (const Line& line : lines) {
    widths.push_back(width_of(face, line));
    widest = std::max(widest, widths.back());
  }
  // DT_CALCRECT moves only right and bottom and draws nothing. The incoming width still governs
  // wrapping and the ellipsis.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total_height;
    return total_height;
  }

  // Vertical placement applies only to single-line text. DT_BOTTOM is tested after DT_VCENTER, so
  // it wins when both are set; a 20-pixel box and a 14-pixel line centre it 3 pixels down.
  int top = rect->top;
  if (single && (format & DT_VCENTER)) top = rect->top + (box_height - line_height) / 2;
  if (single && (format & DT_BOTTOM)) top = rect->bottom - line_height;

  dc->prepare(false);
  Surface& surface = *dc->target.surface;
  Region clip = dc->drawable();
  clip.intersect(dc->to_surface(*rect));
  Rgb colour = rgb_of(dc->text_colour);
  const POINT origin = dc->target.origin;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    int left = rect->left;
    // DT_RIGHT is tested after DT_CENTER and wins. A line wider than the box gets a negative
    // offset and is cut by the clip.
    if (format & DT_CENTER) left = rect->left + (box_width - widths[n]) / 2;
    if (format & DT_RIGHT) left = rect->right - widths[n];
    // rect is in DC coordinates, while the surface is addressed with the target origin added.
    int x = left + origin.x, y = top + static_cast<int>(n) * line_height + origin.y;
    int baseline = y + face.ascent();
    if (dc->background_mode == OPAQUE)
      fill(surface, {x, y, x + widths[n], y + line_height}, rgb_of(dc->background_colour), clip);
    int pen = x;
    for (const Character& c : lines[n]) {
      const Glyph& glyph = face.glyph(c.code);
      if (glyph.width > 0)
        blend_coverage(surface, pen + glyph.left, baseline - glyph.top, glyph.coverage.data(), glyph.width, glyph.rows,
                       glyph.width, colour, clip);
      if (c.underlined)
        fill(surface,
             {pen, baseline + face.underline_offset(), pen + glyph.advance,
              baseline + face.underline_offset() + face.underline_thickness()},
             colour, clip);
      pen += glyph.advance;
    }
    // A font underline runs from the line's left edge to where the pen stopped, so it matches the
    // drawn width.
    if (font->logfont.lfUnderline)
      fill(
          surface,
          {x, baseline + face.underline_offset(), pen, baseline + face.underline_offset() + face.underline_thickness()},
          colour, clip);
  }
  dc->drawn(dc->to_surface(*rect));
  // For a vertically placed single line, the result is the line's bottom measured from rect's top.
  // A 14-pixel line centred in 20 pixels returns 3 + 14 = 17.
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top + line_height - rect->top;
  return total_height;
}

BOOL GetTextExtentExPointW(HDC handle, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT partial,
                           LPSIZE size) {
  // Unlike DrawTextW, a negative count is refused here. Null text is allowed only with count 0,
  // which reports a width of 0.
  if ((!text && count != 0) || count < 0 || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(gdi_mutex());
  DeviceContext* dc = find_dc(handle);
  FontObject* font = dc ? find_as<FontObject>(dc->font) : nullptr;
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!font->face) font->face = FontFace::realize(font->logfont);
  FontFace& face = *font->face;
  int width = 0;
  int fitting = 0;
  for (int i = 0; i < count; ++i) {
    char32_t code = text[i];
    const bool pair = code >= 0xD800 && code <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    if (pair)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    else if (code >= 0xD800 && code <= 0xDFFF)
      code = 0xFFFD;
    width += face.glyph(code).advance;
    // Both units of a surrogate pair get the same running width and are counted together. With
    // advances 7 and 8 and a maxExtent of 10, "ab" gives partial 7, 15, fit 1 and cx 15.
    const int units = pair ? 2 : 1;
    for (int unit = 0; unit < units; ++unit) {
      if (partial) partial[i + unit] = width;
      if (width <= maxExtent) ++fitting;
    }
    i += units - 1;
  }
  if (fit) *fit = fitting;
  size->cx = width;
  // The height is the face height whatever the text, even for a count of 0.
  size->cy = face.height();
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  // With a maxExtent of 0 and no fit or partial outputs, only size is filled.
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}
