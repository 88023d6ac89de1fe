/*
 * Loads one compiled skin into the store. The block is read whole and checked, a scale is chosen
 * from its header against the full screen, and then every named picture and every font is built at
 * that scale. The store is marked usable only once every picture has loaded. start_form_choice and
 * consider_form take part in the form-variant choice that the base store drives: the first clears
 * the best size, and the second accepts a candidate only when its devices fit, it fits its area,
 * and it is at least as wide (then as high) as the best so far.
 */
#include "skin/PropertiesImpl.h"

#include "base/Log.h"
#include "skin/PictureLoader.h"
#include "skin/SkinFile.h"
#include "skin/core/FontDescription.h"

namespace skinner {

PropertiesImpl::PropertiesImpl() { log_node_sizes(); }

PropertiesImpl::PropertiesImpl(std::u16string_view path, const liba::Point& full_screen_size,
                               const liba::Point& work_area_size)
    : SkinStore(path, full_screen_size, work_area_size) {
  log_node_sizes();
  // A work area of (0, 0) means none was given, so the device's own is taken before any form
  // variant is measured against it.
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
  BlockRead read = read_skin_block(path());
  if (!read.complete) {
    // The bytes past a short read cannot be trusted, and neither can the skin.
    os::Log::get() << "Error: skin [" << path()
                   << (read.source == BlockRead::Source::archive ? "] failed to load from archive\n"
                                                                 : "] failed to load\n");
    // Returning before usable_ is set leaves the store with no pictures or fonts.
    return;
  }
  block_ = SkinBlock(std::move(read.bytes));
  if (block_.state() == SkinBlock::State::damaged)
    os::Log::get() << "Error: skin [" << path() << "] is damaged: " << block_.fault() << "\n";
  // A damaged block was logged above; any block that is not sound stops here, logged or not.
  if (!block_.is_sound()) return;

  // The empty kind name skips the kind check. When no size entry suits, ScaleChoice keeps its
  // scale of 1.
  scale_ = choose_scale(block_.header(), u"", full_screen_).scale;

  const std::uint32_t picture_count = block_.picture_count();
  pictures_.reserve(picture_count);
  const ArchiveListing listing;
  for (std::uint32_t index = 0; index < picture_count; ++index) {
    const std::u16string name = block_.picture_name(index);
    Picture picture(path(), name, kMiddleTile, scale_);
    if (!picture.loaded()) {
      os::Log::get() << "PropertiesImpl::PropertiesImpl picture failed to load {" << name << "}\n";
      // A single missing picture empties the whole table and skips the fonts, so every picture
      // read falls back to its default instead of indexing a partial table.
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
    // Every font is added, even one left at defaults, so a stored font index still lines up with
    // the block's font numbers.
    fonts_.emplace_back(description);
  }
  usable_ = true;
}

void PropertiesImpl::start_form_choice() {
  smartphone_ = is_smartphone();
  best_ = {};
}

bool PropertiesImpl::consider_form(RecordRef form, std::u16string& report) {
  // A candidate without a Size counts as (0, 0) after scaling.
  const liba::Point size = scale_point(find_point(form, u"Size").value_or(liba::Point{}), scale_);
  const std::u16string devices = find_string(form, u"Devices").value_or(std::u16string());
  const std::int32_t fullscreen = find_integer(form, u"Fullscreen").value_or(0);
  // Size and devices go into the report before any rejection, so a rejected candidate still shows
  // what was read.
  report.append(u" Size=");
  liba::append(report, size.x);
  report.append(u" ");
  liba::append(report, size.y);
  report.append(u" Devices=").append(devices);
  if (!devices_fit(devices, smartphone_)) return false;
  report.append(u" good_for_device");
  // A non-zero Fullscreen measures the candidate against the full screen; otherwise it is measured
  // against the work area.
  const liba::Point& area = fullscreen != 0 ? full_screen_ : work_area_;
  if (size.x > area.x || size.y > area.y) return false;
  // An exact tie does not return false, so the later candidate replaces the earlier. With best
  // (240, 320), a candidate (240, 300) is rejected and another (240, 320) is accepted.
  if (size.x < best_.x || (size.x == best_.x && size.y < best_.y)) return false;
  best_ = size;
  return true;
}

}  // namespace skinner
