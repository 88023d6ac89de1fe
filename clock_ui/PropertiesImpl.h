// The clock program's skin store. It reads a plain compiled skin file (no archive), takes
// the skin scale from the screen's density (2 above 191 dots per inch), loads each picture
// as the 16-bit bitmap "bin/<name>.bmp" beside the skin, and chooses form variants by
// "Size" and "DPI": of the variants that fit the screen, the one whose density (DPI x
// scale) is nearest the screen's, then the widest, then the highest. A skin that cannot be
// read, is damaged or lacks a picture leaves the store without a usable skin, which is
// logged; the first record query then ends the program with "report_no_skin".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clock_ui/FontRep.h"
#include "clock_ui/Picture565.h"
#include "clock_ui/ScreenMetrics.h"
#include "skin/core/SkinStore.h"

namespace skinner {

// The density of a form without "DPI".
inline constexpr std::int32_t kDefaultFormDpi = 96;

// 2 on screens above 191 dots per inch, else 1.
int skin_scale_for_dpi(int dpi);

class PropertiesImpl final : public SkinStore {
 public:
  // No skin, scale 1.
  PropertiesImpl();
  // Loads the skin; forms must fit the metrics' width and height.
  PropertiesImpl(std::u16string_view path, const ScreenMetrics& metrics);
  ~PropertiesImpl() override = default;

  int dpi() const { return dpi_; }
  // In name-list order, with all points 0; empty without a usable skin.
  const std::vector<Picture565Handle>& pictures() const { return pictures_; }
  const std::vector<std::shared_ptr<FontRep>>& fonts() const { return fonts_; }

 private:
  void load();
  bool load_pictures();
  void load_fonts();
  void start_form_choice() override;
  bool consider_form(RecordRef form, std::u16string& report) override;

  int dpi_ = 96;
  std::vector<Picture565Handle> pictures_;
  std::vector<std::shared_ptr<FontRep>> fonts_;
  bool have_choice_ = false;
  std::int64_t best_density_ = 0;
  liba::Point best_size_;
};

}  // namespace skinner
