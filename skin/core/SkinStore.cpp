/*
 * Answers record and property queries on one skin block, caching the last chosen form variant,
 * control and kind by name so that repeated reads skip the tree searches. select_form walks the
 * whole form tree and keeps the record consider_form accepts, writing one line per form into
 * report_. select_control always goes through it first. find_record and find_form_record end the
 * program through the reports when something is missing; first_missing instead returns a
 * description of the first gap.
 */
#include "skin/core/SkinStore.h"

#include <algorithm>

#include "skin/core/SkinReports.h"

namespace skinner {

bool SkinStore::select_form(std::u16string_view form_name) {
  // Only a successful choice keeps its name, so a repeated name reuses the record, a failed name
  // is tried again, and an empty name matches the cleared cache and gives false.
  if (form_name == form_.name) return static_cast<bool>(form_.record);
  form_ = {};
  // A new form clears the cached control, which belongs to the old form's control tree.
  control_ = {};
  report_.clear();
  if (form_name.empty() || !usable_) return false;

  start_form_choice();
  RecordRef chosen;
  block_.visit_pre_order(block_.form_root(), [&](RecordRef form) {
    const std::u16string name = block_.record_name(form);
    if (!block_.record_name_starts_with(form, form_name)) {
      report_.append(u"-").append(name).append(u"\n");
      return;
    }
    report_.append(u"+").append(name);
    // Each prefix-matching form that consider_form accepts overwrites chosen, so the last accepted
    // one in pre-order wins.
    if (consider_form(form, report_)) chosen = form;
    report_.append(u"\n");
  });
  if (!chosen) return false;
  form_ = {std::u16string(form_name), chosen};
  return true;
}

RecordRef SkinStore::select_control(std::u16string_view form_name, std::u16string_view control_name) {
  if (!select_form(form_name)) return {};
  // select_form above has already cleared control_ if the form changed, so this cache holds only
  // within one form.
  if (control_name == control_.name && control_.record) return control_.record;
  control_ = {};
  const RecordRef record = block_.find_record(block_.control_root(form_.record), control_name, counters_);
  if (record) control_ = {std::u16string(control_name), record};
  return record;
}

std::u16string SkinStore::first_missing(const SkinRequirements& requirements, const liba::StringTranslator* language) {
  // Checks forms, controls, kinds, then shaped forms; an empty result means nothing is missing.
  // The checks leave the last checked form selected.
  if (!usable_) return u"skin";
  for (const std::u16string& form : requirements.forms)
    if (!select_form(form)) return u"form {" + form + u"}";
  for (const auto& [form, control] : requirements.controls)
    if (!select_control(form, control)) return u"control {" + form + u"/" + control + u"}";
  for (const std::u16string& kind : requirements.kinds)
    if (!block_.find_record(block_.kind_root(), kind, counters_)) return u"kind {" + kind + u"}";
  for (const auto& [form, shape] : requirements.shaped_forms)
    if (std::u16string missing = first_missing_in(form, shape, language); !missing.empty()) return missing;
  return {};
}

std::u16string SkinStore::first_missing_in(const std::u16string& form, const FormShape& shape,
                                           const liba::StringTranslator* language) {
  if (!select_form(form)) return u"form {" + form + u"}";
  const auto control_text = [&](std::u16string_view what, std::u16string_view name) {
    return std::u16string(what) + u" {" + form + u"/" + std::u16string(name) + u"}";
  };
  std::vector<std::u16string> names;
  const auto add_name = [&](const std::u16string& name) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
    return true;
  };
  for (const std::u16string& control : shape.controls) {
    if (!select_control(form, control)) return control_text(u"control", control);
    add_name(control);
  }
  for (const PanelShape& panel : shape.panels) {
    if (!select_control(form, panel.control)) return control_text(u"control", panel.control);
    add_name(panel.control);
  }
  // Read after the control checks, which keep this form selected, and before the panel recursion,
  // which selects other forms.
  const RecordRef chosen = form_.record;
  const std::uint32_t automatic = block_.auto_control_count(chosen);
  for (std::uint32_t index = 0; index < automatic; ++index) {
    const std::u16string name = block_.auto_control(chosen, index).first;
    if (!select_control(form, name)) return control_text(u"control", name);
    // Named and panel controls may repeat, but an automatic control whose name was already added
    // fails: an automatic Ok after a named Ok gives unique control {form/Ok}.
    if (!add_name(name)) return control_text(u"unique control", name);
  }
  for (const std::u16string& kind : shape.kinds)
    if (!block_.find_record(block_.kind_root(), kind, counters_)) return u"kind {" + kind + u"}";
  for (const PanelShape& panel : shape.panels) {
    // select_control reselects the outer form, which the recursion below may have replaced, so the
    // form choice may run again.
    const std::optional<std::u16string> stored = find_string(select_control(form, panel.control), u"FormTemplate");
    // The template name is translated only when a language table is given; a missing string and an
    // empty translation both count as no template.
    const std::u16string inside = stored && language ? language->translate(*stored, *stored) : stored.value_or(u"");
    if (inside.empty()) return control_text(u"template of control", panel.control);
    if (std::u16string missing = first_missing_in(inside, panel.inside, language); !missing.empty()) return missing;
  }
  return {};
}

RecordRef SkinStore::find_record(std::u16string_view form_name, std::u16string_view name) {
  ++counters_.queries;
  if (!usable_) report_no_skin(path_);
  if (!form_name.empty()) {
    const RecordRef record = select_control(form_name, name);
    if (!record) report_no_control(path_, form_name, name);
    return record;
  }
  // An empty form and an empty name give no record and no report.
  if (name.empty()) return {};
  if (name == kind_.name && kind_.record) return kind_.record;
  kind_ = {};
  const RecordRef record = block_.find_record(block_.kind_root(), name, counters_);
  if (!record) report_no_kind(path_, name);
  // report_no_kind does not return, so only a found kind reaches the cache.
  kind_ = {std::u16string(name), record};
  return record;
}

RecordRef SkinStore::find_form_record(std::u16string_view form_name) {
  ++counters_.queries;
  if (!usable_) report_no_skin(path_);
  if (select_form(form_name)) return form_.record;
  // Reached only when select_form fails; report_no_form does not return.
  report_no_form(path_, form_name, work_area_, report_);
}

std::optional<std::int32_t> SkinStore::find_integer(RecordRef record, std::u16string_view key) {
  const std::optional<IntegerNode> node = block_.find_integer(record, key, counters_);
  if (!node) return std::nullopt;
  return node->value;
}

std::optional<liba::Point> SkinStore::find_point(RecordRef record, std::u16string_view key) {
  const std::optional<PointNode> node = block_.find_point(record, key, counters_);
  if (!node) return std::nullopt;
  // Unscaled; the readers apply the skin scale.
  return liba::Point{node->x, node->y};
}

std::optional<std::u16string> SkinStore::find_string(RecordRef record, std::u16string_view key) {
  const std::optional<StringNode> node = block_.find_string(record, key, counters_);
  if (!node) return std::nullopt;
  return block_.text(node->text);
}

std::optional<Color> SkinStore::find_color(RecordRef record, std::u16string_view key) {
  const std::optional<ColorNode> node = block_.find_color(record, key, counters_);
  if (!node) return std::nullopt;
  // Bytes in stored order: red, green, blue, alpha.
  return Color{node->rgba[0], node->rgba[1], node->rgba[2], node->rgba[3]};
}

std::optional<PictureNode> SkinStore::find_picture(RecordRef record, std::u16string_view key) {
  return block_.find_picture(record, key, counters_);
}

std::optional<std::int32_t> SkinStore::find_font(RecordRef record, std::u16string_view key) {
  const std::optional<FontNode> node = block_.find_font(record, key, counters_);
  if (!node) return std::nullopt;
  return node->value;
}

PictureCorners scaled_corners(const PictureNode& node, int scale) {
  const auto corner = [&](int index) {
    // Corner i is the pair geometry[2i], geometry[2i + 1]; with scale 2 a pair (3, 4) becomes (6,
    // 8).
    return scale_point({node.geometry[2 * index], node.geometry[2 * index + 1]}, scale);
  };
  return {corner(0), corner(1), corner(2), corner(3)};
}

}  // namespace skinner
