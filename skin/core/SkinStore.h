// What both skin stores share once a compiled skin is in memory: the block and its skin
// scale, the form choice's walk and report, record queries by name behind three one-entry
// caches (form, control, kind), since a control reads all of its properties in a row under
// the same names, and the entry lookups. Each engine derives its store from this one and
// adds what differs: where the block comes from, the scale, its picture and font tables and
// which variant of a form suits the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Point.h"
#include "base/StringTranslator.h"
#include "skin/core/SkinBlock.h"

namespace skinner {

struct PanelShape;

// What a program's code reads of one form, whatever the skin calls it: the controls it makes
// there, the panels among them, and the kinds it makes. The form's automatic controls are
// made too, so each needs its control record, and no two controls of the form (made by the
// code or automatic) may share a name.
struct FormShape {
  std::vector<std::u16string> controls;
  std::vector<PanelShape> panels;
  std::vector<std::u16string> kinds;
};

// A control of the form whose inside is built from the form its "FormTemplate" names (the
// text translated, as the program reads it).
struct PanelShape {
  std::u16string control;
  FormShape inside;
};

// What a program cannot run without: forms (a variant of each must fit the screen), controls
// of those forms, kinds, and forms with everything the program's code reads in them.
struct SkinRequirements {
  std::vector<std::u16string> forms;
  std::vector<std::pair<std::u16string, std::u16string>> controls;  // (form, control)
  std::vector<std::u16string> kinds;
  std::vector<std::pair<std::u16string, FormShape>> shaped_forms = {};  // (form, shape)
};

class SkinStore {
 public:
  virtual ~SkinStore() = default;
  SkinStore(const SkinStore&) = delete;
  SkinStore& operator=(const SkinStore&) = delete;

  bool usable() const { return usable_; }
  int scale() const { return scale_; }
  const std::u16string& path() const { return path_; }
  const liba::Point& work_area_size() const { return work_area_; }
  const liba::Point& full_screen_size() const { return full_screen_; }
  const SkinBlock& block() const { return block_; }

  // The form choice over the forms whose names begin with the name, visited in pre-order;
  // which of them wins is the store's own rule. Rebuilds the form-choice report (a line
  // "-name" for every other form, "+name" and the rule's remarks for every candidate)
  // unless the name is the cached one.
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
  // The first requirement the skin does not meet ("form {name}", "control {form/name}",
  // "kind {name}", "template of control {form/name}", "unique control {form/name}", or
  // "skin" when it is not usable), empty when it meets them all. Panel templates are
  // translated through the language when one is given. Reports nothing, so a program can
  // turn to another skin.
  std::u16string first_missing(const SkinRequirements& requirements, const liba::StringTranslator* language = nullptr);

  // Entry lookups by property name; the values as stored.
  std::optional<std::int32_t> find_integer(RecordRef record, std::u16string_view key);
  std::optional<liba::Point> find_point(RecordRef record, std::u16string_view key);
  std::optional<std::u16string> find_string(RecordRef record, std::u16string_view key);
  std::optional<Color> find_color(RecordRef record, std::u16string_view key);
  std::optional<PictureNode> find_picture(RecordRef record, std::u16string_view key);
  std::optional<std::int32_t> find_font(RecordRef record, std::u16string_view key);

  const SearchCounters& counters() const { return counters_; }
  void reset_counters() { counters_.reset(); }

 protected:
  SkinStore() = default;
  SkinStore(std::u16string_view path, const liba::Point& full_screen_size, const liba::Point& work_area_size)
      : work_area_(work_area_size), full_screen_(full_screen_size), path_(path) {}

  // A new form choice begins.
  virtual void start_form_choice() = 0;
  // One candidate, whose "+name" line is already in the report: appends the rule's remarks
  // (without the line's end) and answers whether it replaces the choice so far.
  virtual bool consider_form(RecordRef form, std::u16string& report) = 0;

  liba::Point work_area_;
  liba::Point full_screen_;
  SkinBlock block_;
  bool usable_ = false;
  int scale_ = 1;

 private:
  struct CachedRecord {
    std::u16string name;
    RecordRef record;
  };

  std::u16string first_missing_in(const std::u16string& form, const FormShape& shape,
                                  const liba::StringTranslator* language);

  CachedRecord form_;
  CachedRecord control_;
  CachedRecord kind_;
  std::u16string path_;
  std::u16string report_;
  SearchCounters counters_;
};

// The picture entry's four corners (outer top-left, inner top-left, inner bottom-right,
// outer bottom-right), each scaled.
struct PictureCorners {
  liba::Point outer_top_left;
  liba::Point inner_top_left;
  liba::Point inner_bottom_right;
  liba::Point outer_bottom_right;
};
PictureCorners scaled_corners(const PictureNode& node, int scale);

}  // namespace skinner
