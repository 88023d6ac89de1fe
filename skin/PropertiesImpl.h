// The skin store: one compiled skin loaded once and kept as stored, its picture and font
// tables, the skin scale, the form variant that fits the screen, and record queries by
// name answered by binary searches behind three one-entry caches (form, control, kind),
// since a control reads all of its properties in a row under the same names. A skin that
// cannot be read, is damaged, or lacks a picture leaves the store without a usable skin;
// the first record query then ends the program with "report_no_skin".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Point.h"
#include "base/StringTranslator.h"
#include "skin/Font.h"
#include "skin/Picture.h"
#include "skin/core/SkinBlock.h"

namespace skinner {

class PropertiesImpl final : public liba::StringTranslator {
 public:
  // No skin, scale 1.
  PropertiesImpl();
  // Loads the skin; a work area of (0, 0) is the device's.
  PropertiesImpl(std::u16string_view path, const liba::Point& full_screen_size, const liba::Point& work_area_size);
  ~PropertiesImpl() override = default;
  PropertiesImpl(const PropertiesImpl&) = delete;
  PropertiesImpl& operator=(const PropertiesImpl&) = delete;

  // The five entry sizes, each twice, one line each.
  static void log_node_sizes();

  bool usable() const { return usable_; }
  int scale() const { return scale_; }
  const std::u16string& path() const { return path_; }
  const liba::Point& work_area_size() const { return work_area_; }
  const liba::Point& full_screen_size() const { return full_screen_; }
  const SkinBlock& block() const { return block_; }

  // The form choice: of the forms whose names begin with the name, the widest (then
  // highest) that fits its area and this device; the later one in pre-order among equals.
  // Rebuilds the form-choice report unless the name is the cached one.
  bool select_form(std::u16string_view form_name);
  // The control record of the chosen form; none when there is no form or no such control.
  RecordRef select_control(std::u16string_view form_name, std::u16string_view control_name);
  // The record a control's properties are read from: the control of the form, or, with an
  // empty form name, the kind. Reports (and so ends the program) when the skin is unusable
  // or the record is missing; an empty kind name gives no record and no report.
  RecordRef find_record(std::u16string_view form_name, std::u16string_view name);
  // The chosen form's own record; reports when there is none.
  RecordRef find_form_record(std::u16string_view form_name);
  const std::u16string& form_choice_report() const { return report_; }

  // Entry lookups by property name; the values as stored.
  std::optional<std::int32_t> find_integer(RecordRef record, std::u16string_view key);
  std::optional<liba::Point> find_point(RecordRef record, std::u16string_view key);
  std::optional<std::u16string> find_string(RecordRef record, std::u16string_view key);
  std::optional<Color> find_color(RecordRef record, std::u16string_view key);
  std::optional<PictureNode> find_picture(RecordRef record, std::u16string_view key);
  std::optional<std::int32_t> find_font(RecordRef record, std::u16string_view key);

  // In name-list order; empty without a usable skin.
  const std::vector<Picture>& pictures() const { return pictures_; }
  const std::vector<Font>& fonts() const { return fonts_; }

  const SearchCounters& counters() const { return counters_; }
  void reset_counters() { counters_.reset(); }

 private:
  struct CachedRecord {
    std::u16string name;
    RecordRef record;
  };

  void load();

  liba::Point work_area_;
  liba::Point full_screen_;
  SkinBlock block_;
  bool usable_ = false;
  std::vector<Picture> pictures_;
  std::vector<Font> fonts_;
  CachedRecord form_;
  CachedRecord control_;
  CachedRecord kind_;
  std::u16string path_;
  int scale_ = 1;
  std::u16string report_;
  SearchCounters counters_;
};

}  // namespace skinner
