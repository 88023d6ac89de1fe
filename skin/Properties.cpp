/*
 * Routes each typed read through a record: the name overloads find the record once with
 * find_record and hand it to the record overloads, which ask the store for the key and fall back
 * to the caller's default when it is missing or out of range. Integers are scaled with wrapping
 * 32-bit arithmetic. Pictures are copies of the store's table entry with the node's corners scaled
 * and its middle mode set. Fonts come from the store's font table by index. Language loading and
 * load_skin swap the owned tables, then call notify_language_changed so that every live form of
 * this holder reloads.
 */
#include "skin/Properties.h"

#include "skin/LiveForm.h"

namespace skinner {

Properties::Properties()
    : store_(std::make_unique<PropertiesImpl>()), language_(std::make_unique<liba::StringTranslator>()) {}

Properties::~Properties() {
  language_.reset();
  store_.reset();
}

std::int32_t Properties::get_scaled_integer(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                            std::int32_t default_value) {
  return get_scaled_integer(find_record(form, name), key, default_value);
}

std::int32_t Properties::get_scaled_integer(RecordRef record, std::u16string_view key, std::int32_t default_value) {
  // A stored 10 at scale 2 gives 20. A stored 0x40000000 at scale 2 gives the unsigned product
  // 0x80000000, which reads back as the lowest int32. The default is returned as given, unscaled.
  const std::optional<std::int32_t> stored = store_->find_integer(record, key);
  // Wraps as the device's 32-bit arithmetic does rather than overflowing.
  return stored ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*stored) *
                                            static_cast<std::uint32_t>(store_->scale()))
                : default_value;
}

Cursor Properties::get_cursor(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                              const Cursor& default_value) {
  return get_cursor(find_record(form, name), key, default_value);
}

Cursor Properties::get_cursor(RecordRef record, std::u16string_view key, const Cursor& default_value) {
  const std::optional<std::u16string> stored = store_->find_string(record, key);
  if (!stored) return default_value;
  // A stored text that parses to an empty cursor counts as missing, so a name no cursor has gives
  // the default.
  const Cursor cursor = Cursor::parse(*stored);
  return cursor.empty() ? default_value : cursor;
}

Picture Properties::picture_of(const PictureNode& node, const Picture& default_value) const {
  // The store's check keeps indexes inside the table; a store without a usable skin has
  // an empty one.
  if (node.picture >= store_->pictures().size()) return default_value;
  // The setters below act on this local Picture, so one table entry can be read with different
  // corners under different keys.
  Picture picture = store_->pictures()[node.picture];
  // Only the stored corners are scaled. The default returned above and below is left in screen
  // units.
  const PictureCorners corners = scaled_corners(node, store_->scale());
  picture.set_outer_top_left(corners.outer_top_left);
  picture.set_inner_top_left(corners.inner_top_left);
  picture.set_inner_bottom_right(corners.inner_bottom_right);
  picture.set_outer_bottom_right(corners.outer_bottom_right);
  picture.set_middle_mode(node.flag);
  return picture;
}

Picture Properties::get_picture(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                const Picture& default_value) {
  return get_picture(find_record(form, name), key, default_value);
}

Picture Properties::get_picture(RecordRef record, std::u16string_view key, const Picture& default_value) {
  const std::optional<PictureNode> node = store_->find_picture(record, key);
  return node ? picture_of(*node, default_value) : default_value;
}

Font Properties::get_font(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                          const Font& default_value) {
  return get_font(find_record(form, name), key, default_value);
}

Font Properties::get_font(RecordRef record, std::u16string_view key, const Font& default_value) {
  const std::optional<std::int32_t> index = store_->find_font(record, key);
  // A negative index, or one past the font table (an empty table when the skin is not usable),
  // gives the default.
  if (!index || *index < 0 || static_cast<std::size_t>(*index) >= store_->fonts().size()) return default_value;
  return store_->fonts()[static_cast<std::size_t>(*index)];
}

Picture Properties::get_form_picture(std::u16string_view form, std::u16string_view key, const Picture& default_value) {
  // The record is the chosen form variant's own, found by form name alone rather than by a
  // control's name.
  return get_picture(store_->find_form_record(form), key, default_value);
}

std::u16string Properties::translate(std::u16string_view key, std::u16string_view default_text) const {
  return language_->translate(key, default_text);
}

// The key is its own fallback text, so an untranslated key shows as itself.
std::u16string Properties::translate_key(std::u16string_view key) const { return language_->translate(key, key); }

bool Properties::load_language(std::u16string_view path) {
  // The file is read into a fresh table first, so a failed load leaves the current table and the
  // forms untouched.
  auto language = std::make_unique<liba::StringTranslator>();
  if (!language->load(path)) return false;
  language_ = std::move(language);
  notify_language_changed();
  return true;
}

void Properties::notify_language_changed() {
  store_->reset_counters();
  // By index: a form's load may open or close other forms.
  const std::vector<LiveForm*>& forms = live_forms();
  for (std::size_t index = 0; index < forms.size(); ++index)
    if (forms[index]->holder() == this) forms[index]->load();
}

std::unique_ptr<Properties> create_skin_engine() { return std::make_unique<Properties>(); }

void load_skin(Properties& holder, std::u16string_view skin_path, std::u16string_view language_path,
               const liba::Point& full_screen_size, const liba::Point& work_area_size) {
  // The language goes in before the store, and both are in place before the notice, so each
  // reloaded form reads the new pair together.
  holder.language_ = std::make_unique<liba::StringTranslator>(language_path);
  holder.store_ = std::make_unique<PropertiesImpl>(skin_path, full_screen_size, work_area_size);
  holder.notify_language_changed();
}

void destroy_skin_engine(std::unique_ptr<Properties> holder) { holder.reset(); }

}  // namespace skinner
