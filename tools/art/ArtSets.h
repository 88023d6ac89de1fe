// The art of each skin we ship, by set: every picture is drawn at 1x and at 2x from one
// description (NAME.png and NAME@2x.png), or only at 1x for a clock skin, whose engine
// doubles its pictures itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/art/Painter.h"

namespace art {

struct ArtPicture {
  std::string name;
  int width;  // design units
  int height;
  std::function<void(Picture&)> draw;
};

struct ArtSet {
  std::string_view name;
  std::vector<ArtPicture> (*pictures)();
  bool double_size = true;
};

// The looks of the richer controls that differ between our skins.
struct ControlArt {
  Rgba list_border;
  double list_radius;
  int slider_height;  // the volume bar and its thumb
  int slider_thumb_width;
};

// The richer controls: text fields, lists, scroll bars, tabs, combo boxes, sliders and the
// file browser's icons.
void add_control_pictures(std::vector<ArtPicture>& pictures, const ControlArt& looks);

const std::vector<ArtSet>& art_sets();
const ArtSet* find_art_set(std::string_view name);

// Writes every picture of the set into the folder (made when missing); false with the reason.
bool write_art_set(const ArtSet& set, const std::string& folder, std::string& error);

}  // namespace art
