/*
 * Loads a compiled skin file into the store and picks form variants for the screen. The
 * constructor records the screen density and then runs load. load reads the whole file, checks the
 * block's state, sets the scale, and then loads every picture and every font. usable_ is set only
 * after all of these steps succeed, so any early return leaves the store unusable. The form choice
 * keeps its best variant in have_choice_, best_density_ and best_size_; start_form_choice clears
 * them so that a new round of consider_form calls starts with no variant taken.
 */
#include "clock_ui/PropertiesImpl.h"

#include <cstdlib>

#include "base/File.h"
#include "base/Log.h"
#include "base/Path.h"
#include "win32/kernel.h"

namespace skinner {
namespace {

// Unsigned subtraction keeps the difference correct across one wrap of the tick counter.
double seconds_since(DWORD start) { return static_cast<double>(GetTickCount() - start) / 1000.0; }

}  // namespace

// A density of 191 gives 1 and a density of 192 gives 2.
int skin_scale_for_dpi(int dpi) { return dpi > 191 ? 2 : 1; }

PropertiesImpl::PropertiesImpl() = default;

// dpi_ is set in the initializer list, so it is already set when load() in the body reads it for
// the scale.
PropertiesImpl::PropertiesImpl(std::u16string_view path, const ScreenMetrics& metrics)
    : SkinStore(path, {metrics.width, metrics.height}, {metrics.width, metrics.height}), dpi_(metrics.dpi) {
  load();
}

void PropertiesImpl::load() {
  std::vector<std::uint8_t> bytes;
  bool complete = false;
  {
    os::File file(path(), 0);
    if (!file.has_error()) {
      bytes.resize(file.size());
      // An empty file reads nothing and still counts as complete; the block's state check below
      // then judges its bytes.
      const std::uint32_t got = bytes.empty() ? 0 : file.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      complete = got == bytes.size();
    }
  }
  if (!complete) {
    os::Log::get() << "Error: skin [" << path() << "] failed to load\n";
    return;
  }
  block_ = SkinBlock(std::move(bytes));
  switch (block_.state()) {
    case SkinBlock::State::sound:
      break;
    case SkinBlock::State::damaged:
      os::Log::get() << "Error: skin [" << path() << "] is damaged: " << block_.fault() << "\n";
      return;
    // Any state other than sound or damaged is reported as a missing header.
    default:
      os::Log::get() << "Error: skin [" << path() << "] has no valid header\n";
      return;
  }
  scale_ = skin_scale_for_dpi(dpi_);
  // A missing picture stops the load here, so no fonts are made and usable_ stays false.
  if (!load_pictures()) return;
  load_fonts();
  usable_ = true;
}

bool PropertiesImpl::load_pictures() {
  const std::u16string folder = os::path_join(os::path_directory(path()), u"bin");
  const std::uint32_t count = block_.picture_count();
  pictures_.reserve(count);
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::u16string name = block_.picture_name(index);
    const DWORD start = GetTickCount();
    Picture565Handle handle = make_picture_handle(os::path_join(folder, name), 0, scale_);
    if (!handle.picture || !handle.picture->buffer()) {
      os::Log::get() << "PropertiesImpl::PropertiesImpl picture failed to load {" << name << "}\n";
      // Clearing drops the pictures already loaded, so pictures() is empty whenever the skin is
      // unusable.
      pictures_.clear();
      return false;
    }
    os::Log::get() << "PropertiesImpl::PropertiesImpl picture load time=" << seconds_since(start) << " {" << name
                   << "}\n";
    pictures_.push_back(std::move(handle));
  }
  return true;
}

void PropertiesImpl::load_fonts() {
  const DWORD start = GetTickCount();
  const std::uint32_t count = block_.font_count();
  fonts_.reserve(count);
  for (std::uint32_t index = 0; index < count; ++index) {
    FontDescription description;
    description.scale = scale_;
    // A description that does not parse keeps the defaults.
    parse_font_description(block_.font_description(index), description);
    fonts_.push_back(std::make_shared<FontRep>(description));
  }
  os::Log::get() << "PropertiesImpl::PropertiesImpl fonts create time=" << seconds_since(start) << "\n";
}

void PropertiesImpl::start_form_choice() {
  have_choice_ = false;
  best_density_ = 0;
  best_size_ = {};
}

bool PropertiesImpl::consider_form(RecordRef form, std::u16string& report) {
  // Size and density are both multiplied by the scale so they compare against the screen in its
  // own pixels. On a 240 dpi screen (scale 2), a variant with DPI 120 has density 240.
  const liba::Point size = scale_point(find_point(form, u"Size").value_or(liba::Point{}), scale_);
  const std::int64_t density = std::int64_t{find_integer(form, u"DPI").value_or(kDefaultFormDpi)} * scale_;
  report.append(u" Size=");
  liba::append(report, size.x);
  report.append(u" ");
  liba::append(report, size.y);
  // The size is appended to the report even for a variant that does not fit.
  if (size.x > full_screen_.x || size.y > full_screen_.y) return false;
  // The first variant that fits is taken whatever its density, so that a skin drawn only
  // for denser screens still shows; those after it must be nearer, or as near and larger.
  if (have_choice_) {
    // On a 240 dpi screen, densities 192 and 288 are equally far away. The later one is neither
    // nearer nor equal in density, so it is refused and the variant already kept stays.
    const bool nearer = std::llabs(density - dpi_) < std::llabs(best_density_ - dpi_);
    // Because of >=, a later variant with the same density and the same size replaces the earlier
    // one.
    const bool larger =
        density == best_density_ && (size.x > best_size_.x || (size.x == best_size_.x && size.y >= best_size_.y));
    if (!nearer && !larger) return false;
  }
  have_choice_ = true;
  best_density_ = density;
  best_size_ = size;
  return true;
}

}  // namespace skinner
