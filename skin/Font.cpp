/*
 * Keeps one shared cache entry per font description with a use count, so copies of a Font share
 * one GDI font that is made only when first asked for. Every Font, copies included, opens the
 * process-wide cache when it is built and closes it in its destructor, so the map is made with the
 * first handle and deleted with the last. Each handle holds a map iterator; std::map iterators
 * stay valid while other entries are added or erased.
 */
#include "skin/Font.h"

#include <optional>

namespace skinner {
namespace {

FontCache* cache = nullptr;
long live_handles = 0;
// The default description's entry while the cache holds it: every control starts out with
// default fonts, and finding the entry by its description costs more than the rest of
// making a handle.
std::optional<FontCache::iterator> default_entry;

FontCache& open_cache() {
  // Counts handles, not entries: the map is made when the count goes from 0 to 1.
  if (live_handles++ == 0) cache = new FontCache;
  return *cache;
}

void close_cache() {
  if (--live_handles == 0) {
    delete cache;
    cache = nullptr;
  }
}

constexpr UINT kHorizontalFlags[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
constexpr UINT kVerticalFlags[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};

// An index outside 0..2 falls back to the first flag; for example, horizontal 5 gives DT_LEFT.
UINT table_flag(const UINT (&table)[3], int index) { return index >= 0 && index < 3 ? table[index] : table[0]; }

}  // namespace

Font::Font() : position_(open_cache().end()) {
  // Fast path: reuse the remembered default entry and only raise its count.
  if (default_entry) {
    position_ = *default_entry;
    ++position_->second.uses;
    return;
  }
  acquire(FontDescription{});
  default_entry = position_;
}

Font::Font(const FontDescription& description) : position_(open_cache().end()) { acquire(description); }

void Font::acquire(const FontDescription& description) {
  position_ = cache->find(description);
  // Either found, or newly added with a count of 0; the increment below counts this handle in both
  // cases.
  if (position_ == cache->end()) position_ = cache->emplace(description, FontEntry{}).first;
  ++position_->second.uses;
}

Font::Font(const Font& other) : position_(open_cache().end()) {
  position_ = other.position_;
  if (position_ != cache->end()) ++position_->second.uses;
}

Font& Font::operator=(const Font& other) {
  // Assigning a handle to the same entry changes nothing, and releasing first could erase the
  // entry that the other handle still points to.
  if (position_ == other.position_) return *this;
  release();
  position_ = other.position_;
  if (position_ != cache->end()) ++position_->second.uses;
  return *this;
}

Font::~Font() {
  release();
  close_cache();
}

void Font::release() {
  if (position_ == cache->end()) return;
  if (--position_->second.uses == 0) {
    // The default shortcut is forgotten before the erase; otherwise the next Font() would use an
    // erased iterator.
    if (position_ == default_entry) default_entry.reset();
    cache->erase(position_);
  }
  position_ = cache->end();
}

bool Font::empty() const { return position_ == cache->end(); }

int Font::use_count() const { return empty() ? 0 : position_->second.uses; }

HFONT Font::gdi_font() const {
  if (empty()) return nullptr;
  std::unique_ptr<FontRep>& rep = position_->second.rep;
  if (!rep) rep = std::make_unique<FontRep>(position_->first);
  return rep->font();
}

void Font::draw_text(const Canvas& canvas, const Color& colour, std::u16string_view text, const liba::Point& position,
                     const liba::Point& size, int horizontal, int vertical, UINT extra_flags) const {
  HDC dc = canvas.dc();
  const COLORREF previous_colour = SetTextColor(dc, colorref(colour));
  HFONT font = gdi_font();
  HGDIOBJ previous_font = font ? SelectObject(dc, font) : nullptr;
  const int previous_mode = SetBkMode(dc, TRANSPARENT);
  RECT rect{position.x, position.y, position.x + size.x, position.y + size.y};
  DrawTextW(
      dc, text.data(), static_cast<int>(text.size()), &rect,
      table_flag(kHorizontalFlags, horizontal) | table_flag(kVerticalFlags, vertical) | extra_flags | DT_SINGLELINE);
  SetTextColor(dc, previous_colour);
  if (previous_font) SelectObject(dc, previous_font);
  SetBkMode(dc, previous_mode);
}

}  // namespace skinner
