#include "skin/PropertiesImpl.h"

#include "base/Log.h"
#include "skin/SkinFile.h"
#include "skin/core/FontDescription.h"
#include "skin/core/SkinReports.h"

namespace skinner {

PropertiesImpl::PropertiesImpl() { log_node_sizes(); }

PropertiesImpl::PropertiesImpl(std::u16string_view path, const liba::Point& full_screen_size,
                               const liba::Point& work_area_size)
    : work_area_(work_area_size), full_screen_(full_screen_size), path_(path) {
  log_node_sizes();
  if (work_area_.x == 0 && work_area_.y == 0) work_area_ = skinner::work_area_size();
  load();
}

void PropertiesImpl::log_node_sizes() {
  const os::LogStream log = os::Log::get();
  log << "sizeof(IntegerNode)=" << sizeof(IntegerNode) << "\n";
  log << "IntegerNode::Size=" << IntegerNode::Size << "\n";
  log << "sizeof(PointNode)=" << sizeof(PointNode) << "\n";
  log << "PointNode::Size=" << PointNode::Size << "\n";
  log << "sizeof(ColorNode)=" << sizeof(ColorNode) << "\n";
  log << "ColorNode::Size=" << ColorNode::Size << "\n";
  log << "sizeof(StringNode)=" << sizeof(StringNode) << "\n";
  log << "StringNode::Size=" << StringNode::Size << "\n";
  log << "sizeof(PictureNode)=" << sizeof(PictureNode) << "\n";
  log << "PictureNode::Size=" << PictureNode::Size << "\n";
}

void PropertiesImpl::load() {
  BlockRead read = read_skin_block(path_);
  if (!read.complete) {
    // The bytes past a short read cannot be trusted, and neither can the skin.
    os::Log::get() << "Error: skin [" << path_
                   << (read.source == BlockRead::Source::archive ? "] failed to load from archive\n"
                                                                 : "] failed to load\n");
    return;
  }
  block_ = SkinBlock(std::move(read.bytes));
  if (block_.state() == SkinBlock::State::damaged)
    os::Log::get() << "Error: skin [" << path_ << "] is damaged: " << block_.fault() << "\n";
  if (!block_.is_sound()) return;

  scale_ = choose_scale(block_.header(), u"", full_screen_).scale;

  const std::uint32_t picture_count = block_.picture_count();
  pictures_.reserve(picture_count);
  for (std::uint32_t index = 0; index < picture_count; ++index) {
    const std::u16string name = block_.picture_name(index);
    Picture picture(path_, name, kMiddleTile, scale_);
    if (!picture.loaded()) {
      os::Log::get() << "PropertiesImpl::PropertiesImpl picture failed to load {" << name << "}\n";
      pictures_.clear();
      return;
    }
    pictures_.push_back(std::move(picture));
  }
  const std::uint32_t font_count = block_.font_count();
  fonts_.reserve(font_count);
  for (std::uint32_t index = 0; index < font_count; ++index) {
    FontDescription description;
    description.scale = scale_;
    // A description that does not parse keeps the defaults.
    parse_font_description(block_.font_description(index), description);
    fonts_.emplace_back(description);
  }
  usable_ = true;
}

bool PropertiesImpl::select_form(std::u16string_view form_name) {
  if (form_name == form_.name) return static_cast<bool>(form_.record);
  form_ = {};
  control_ = {};
  report_.clear();
  if (form_name.empty() || !usable_) return false;

  const bool smartphone = is_smartphone();
  liba::Point best;
  RecordRef chosen;
  block_.visit_pre_order(block_.form_root(), [&](RecordRef form) {
    const std::u16string name = block_.record_name(form);
    if (!block_.record_name_starts_with(form, form_name)) {
      report_.append(u"-").append(name).append(u"\n");
      return;
    }
    const liba::Point size = scale_point(find_point(form, u"Size").value_or(liba::Point{}), scale_);
    const std::u16string devices = find_string(form, u"Devices").value_or(std::u16string());
    const std::int32_t fullscreen = find_integer(form, u"Fullscreen").value_or(0);
    report_.append(u"+").append(name).append(u" Size=");
    liba::append(report_, size.x);
    report_.append(u" ");
    liba::append(report_, size.y);
    report_.append(u" Devices=").append(devices);
    const liba::Point& area = fullscreen != 0 ? full_screen_ : work_area_;
    if (devices_fit(devices, smartphone)) {
      report_.append(u" good_for_device");
      if (size.x <= area.x && size.y <= area.y && (size.x > best.x || (size.x == best.x && size.y >= best.y))) {
        chosen = form;
        best = size;
      }
    }
    report_.append(u"\n");
  });
  if (!chosen) return false;
  form_ = {std::u16string(form_name), chosen};
  return true;
}

RecordRef PropertiesImpl::select_control(std::u16string_view form_name, std::u16string_view control_name) {
  if (!select_form(form_name)) return {};
  if (control_name == control_.name && control_.record) return control_.record;
  control_ = {};
  const RecordRef record = block_.find_record(block_.control_root(form_.record), control_name, counters_);
  if (record) control_ = {std::u16string(control_name), record};
  return record;
}

RecordRef PropertiesImpl::find_record(std::u16string_view form_name, std::u16string_view name) {
  ++counters_.queries;
  if (!usable_) report_no_skin(path_);
  if (!form_name.empty()) {
    const RecordRef record = select_control(form_name, name);
    if (!record) report_no_control(path_, form_name, name);
    return record;
  }
  if (name.empty()) return {};
  if (name == kind_.name && kind_.record) return kind_.record;
  kind_ = {};
  const RecordRef record = block_.find_record(block_.kind_root(), name, counters_);
  if (!record) report_no_kind(path_, name);
  kind_ = {std::u16string(name), record};
  return record;
}

RecordRef PropertiesImpl::find_form_record(std::u16string_view form_name) {
  ++counters_.queries;
  if (!usable_) report_no_skin(path_);
  if (select_form(form_name)) return form_.record;
  report_no_form(path_, form_name, work_area_, report_);
}

std::optional<std::int32_t> PropertiesImpl::find_integer(RecordRef record, std::u16string_view key) {
  const std::optional<IntegerNode> node = block_.find_integer(record, key, counters_);
  if (!node) return std::nullopt;
  return node->value;
}

std::optional<liba::Point> PropertiesImpl::find_point(RecordRef record, std::u16string_view key) {
  const std::optional<PointNode> node = block_.find_point(record, key, counters_);
  if (!node) return std::nullopt;
  return liba::Point{node->x, node->y};
}

std::optional<std::u16string> PropertiesImpl::find_string(RecordRef record, std::u16string_view key) {
  const std::optional<StringNode> node = block_.find_string(record, key, counters_);
  if (!node) return std::nullopt;
  return block_.text(node->text);
}

std::optional<Color> PropertiesImpl::find_color(RecordRef record, std::u16string_view key) {
  const std::optional<ColorNode> node = block_.find_color(record, key, counters_);
  if (!node) return std::nullopt;
  return Color{node->rgba[0], node->rgba[1], node->rgba[2], node->rgba[3]};
}

std::optional<PictureNode> PropertiesImpl::find_picture(RecordRef record, std::u16string_view key) {
  return block_.find_picture(record, key, counters_);
}

std::optional<std::int32_t> PropertiesImpl::find_font(RecordRef record, std::u16string_view key) {
  const std::optional<FontNode> node = block_.find_font(record, key, counters_);
  if (!node) return std::nullopt;
  return node->value;
}

}  // namespace skinner
