// The typed readers both property holders share, over the holder's current store and
// language table. A property is named by the form, the record and the key: with a form name
// the record is that control of the chosen form variant, with an empty form name it is the
// kind of that name. A missing record ends the program through the store's reports; a
// missing key gives the caller's default. Points are multiplied by the skin scale, integers
// are not; defaults never are, since callers give them in screen units. Each holder adds
// the readers of its own picture and font types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/Point.h"
#include "base/StringTranslator.h"
#include "skin/core/SkinStore.h"

namespace skinner {

class SkinReaders {
 public:
  Color get_color(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                  const Color& default_value);
  // The stored text looked up as a key of the language table, itself when the table lacks it.
  std::u16string get_string(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                            std::u16string_view default_value);
  std::int32_t get_integer(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                           std::int32_t default_value);
  liba::Point get_point(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                        const liba::Point& default_value);

  // The record (form, name) names, for a run of reads of one record through the readers
  // below, which then skip the record search; meant for one load, not to be kept, since a
  // new skin takes its records with it.
  RecordRef find_record(std::u16string_view form, std::u16string_view name);
  Color get_color(RecordRef record, std::u16string_view key, const Color& default_value);
  std::u16string get_string(RecordRef record, std::u16string_view key, std::u16string_view default_value);
  std::int32_t get_integer(RecordRef record, std::u16string_view key, std::int32_t default_value);
  liba::Point get_point(RecordRef record, std::u16string_view key, const liba::Point& default_value);

  // The chosen variant's own record.
  std::int32_t get_form_integer(std::u16string_view form, std::u16string_view key, std::int32_t default_value);
  liba::Point get_form_point(std::u16string_view form, std::u16string_view key, const liba::Point& default_value);
  // Translated, as get_string.
  std::u16string get_form_string(std::u16string_view form, std::u16string_view key, std::u16string_view default_value);

  // The chosen variant's automatic controls: (control name, class name), untranslated;
  // empty texts for an index past the count.
  std::uint32_t auto_control_count(std::u16string_view form);
  std::pair<std::u16string, std::u16string> auto_control(std::u16string_view form, std::uint32_t index);

 protected:
  SkinReaders() = default;
  ~SkinReaders() = default;
  SkinReaders(const SkinReaders&) = delete;
  SkinReaders& operator=(const SkinReaders&) = delete;

  virtual SkinStore& reader_store() = 0;
  virtual const liba::StringTranslator& reader_language() const = 0;
};

}  // namespace skinner
