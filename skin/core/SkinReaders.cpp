/*
 * Each reader passes its request to the holder's store from reader_store. The name-based readers
 * find the record first and hand it to the record-based ones, which search one property array and
 * fall back to the caller's default. Strings go through the holder's language table and points
 * through the store's scale; the form readers use the record of the chosen form variant.
 */
#include "skin/core/SkinReaders.h"

namespace skinner {
namespace {

std::u16string translated(const liba::StringTranslator& language, const std::optional<std::u16string>& stored,
                          std::u16string_view default_value) {
  // A missing key gives the default as given, never translated.
  if (!stored) return std::u16string(default_value);
  // The stored text serves both as the lookup key and as the fallback, so a text the table lacks
  // comes back unchanged.
  return language.translate(*stored, *stored);
}

}  // namespace

Color SkinReaders::get_color(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                             const Color& default_value) {
  // find_record does not return when the record is missing, so a missing record never reaches the
  // key lookup.
  return get_color(find_record(form, name), key, default_value);
}

std::u16string SkinReaders::get_string(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                       std::u16string_view default_value) {
  return get_string(find_record(form, name), key, default_value);
}

std::int32_t SkinReaders::get_integer(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                      std::int32_t default_value) {
  return get_integer(find_record(form, name), key, default_value);
}

liba::Point SkinReaders::get_point(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                   const liba::Point& default_value) {
  return get_point(find_record(form, name), key, default_value);
}

RecordRef SkinReaders::find_record(std::u16string_view form, std::u16string_view name) {
  return reader_store().find_record(form, name);
}

Color SkinReaders::get_color(RecordRef record, std::u16string_view key, const Color& default_value) {
  // The colour bytes come back as stored, alpha included; only a missing key gives the default.
  return reader_store().find_color(record, key).value_or(default_value);
}

std::u16string SkinReaders::get_string(RecordRef record, std::u16string_view key, std::u16string_view default_value) {
  return translated(reader_language(), reader_store().find_string(record, key), default_value);
}

std::int32_t SkinReaders::get_integer(RecordRef record, std::u16string_view key, std::int32_t default_value) {
  return reader_store().find_integer(record, key).value_or(default_value);
}

liba::Point SkinReaders::get_point(RecordRef record, std::u16string_view key, const liba::Point& default_value) {
  SkinStore& store = reader_store();
  const std::optional<liba::Point> stored = store.find_point(record, key);
  // Only the stored point is scaled: with scale 2 a stored (3, -4) becomes (6, -8), while a
  // default of (3, -4) comes back unchanged.
  return stored ? scale_point(*stored, store.scale()) : default_value;
}

std::int32_t SkinReaders::get_form_integer(std::u16string_view form, std::u16string_view key,
                                           std::int32_t default_value) {
  // find_form_record does not return when no variant of the form is chosen, so a missing key is
  // the only way to the default.
  return get_integer(reader_store().find_form_record(form), key, default_value);
}

liba::Point SkinReaders::get_form_point(std::u16string_view form, std::u16string_view key,
                                        const liba::Point& default_value) {
  return get_point(reader_store().find_form_record(form), key, default_value);
}

std::u16string SkinReaders::get_form_string(std::u16string_view form, std::u16string_view key,
                                            std::u16string_view default_value) {
  return get_string(reader_store().find_form_record(form), key, default_value);
}

std::uint32_t SkinReaders::auto_control_count(std::u16string_view form) {
  SkinStore& store = reader_store();
  // The count comes from the variant the store's form choice picked.
  return store.block().auto_control_count(store.find_form_record(form));
}

std::pair<std::u16string, std::u16string> SkinReaders::auto_control(std::u16string_view form, std::uint32_t index) {
  SkinStore& store = reader_store();
  return store.block().auto_control(store.find_form_record(form), index);
}

}  // namespace skinner
