// The skin store: one compiled skin loaded once and kept as stored, its picture and font
// tables, the skin scale, the form variant that fits the screen, and record queries by
// name answered by binary searches behind three one-entry caches (form, control, kind),
// since a control reads all of its properties in a row under the same names. A skin that
// cannot be read, is damaged, or lacks a picture leaves the store without a usable skin;
// the first record query then ends the program with "report_no_skin".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Point.h"
#include "base/StringTranslator.h"
#include "skin/Font.h"
#include "skin/Picture.h"
#include "skin/core/SkinStore.h"

namespace skinner {

class PropertiesImpl final : public SkinStore, public liba::StringTranslator {
 public:
  // No skin, scale 1.
  PropertiesImpl();
  // Loads the skin; a work area of (0, 0) is the device's.
  PropertiesImpl(std::u16string_view path, const liba::Point& full_screen_size, const liba::Point& work_area_size);
  ~PropertiesImpl() override = default;

  // The skin's path, not the language file's.
  using SkinStore::path;

  // The five entry sizes, each twice, one line each.
  static void log_node_sizes();

  // In name-list order; empty without a usable skin.
  const std::vector<Picture>& pictures() const { return pictures_; }
  const std::vector<Font>& fonts() const { return fonts_; }

 private:
  void load();
  // Of the candidates, the widest (then highest) that fits its area and this device; the
  // later one in pre-order among equals.
  void start_form_choice() override;
  bool consider_form(RecordRef form, std::u16string& report) override;

  std::vector<Picture> pictures_;
  std::vector<Font> fonts_;
  bool smartphone_ = false;
  liba::Point best_;
};

}  // namespace skinner
