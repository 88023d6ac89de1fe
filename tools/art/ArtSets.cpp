#include "tools/art/ArtSets.h"

#include <filesystem>

#include "tools/art/PhoneArt.h"

namespace art {
namespace {

using phone::ButtonState;

// The demonstration program's skin: every basic control in its usual look.
std::vector<ArtPicture> demo_pictures() {
  std::vector<ArtPicture> pictures = {
      {"button", 24, 24, [](Picture& p) { phone::button(p, ButtonState::normal); }},
      {"button_focus", 24, 24, [](Picture& p) { phone::button(p, ButtonState::focused); }},
      {"button_pressed", 24, 24, [](Picture& p) { phone::button(p, ButtonState::pressed); }},
      {"button_disabled", 24, 24, [](Picture& p) { phone::button(p, ButtonState::disabled); }},
      {"check_off", 20, 18, [](Picture& p) { phone::check_box(p, false, false); }},
      {"check_off_focus", 20, 18, [](Picture& p) { phone::check_box(p, false, true); }},
      {"check_on", 20, 18, [](Picture& p) { phone::check_box(p, true, false); }},
      {"check_on_focus", 20, 18, [](Picture& p) { phone::check_box(p, true, true); }},
      {"title", 16, 26, [](Picture& p) { phone::title_strip(p); }},
      {"page", 4, 4, [](Picture& p) { p.fill_all(Paint::solid(phone::kBackground)); }},
      {"panel", 24, 24, [](Picture& p) { phone::panel(p, phone::kWhite, rgb(0xC9CED6)); }},
      {"dialog", 24, 24, [](Picture& p) { phone::panel(p, phone::kWhite, phone::kAccent, 0); }},
      {"focus", 24, 24, [](Picture& p) { phone::focus_ring(p); }},
      {"bell", 40, 40, [](Picture& p) { phone::bell(p); }},
  };
  for (int waves = 0; waves < 3; ++waves) {
    std::string name = "speaker" + std::to_string(waves);
    pictures.push_back({name, 24, 24, [waves](Picture& p) {
                          phone::button(p, ButtonState::normal);
                          phone::speaker(p, waves, false);
                        }});
    pictures.push_back({name + "_pressed", 24, 24, [waves](Picture& p) {
                          phone::button(p, ButtonState::pressed);
                          phone::speaker(p, waves, true);
                        }});
  }
  return pictures;
}

}  // namespace

const std::vector<ArtSet>& art_sets() {
  static const std::vector<ArtSet> sets = {
      {"demo", demo_pictures},
  };
  return sets;
}

const ArtSet* find_art_set(std::string_view name) {
  for (const ArtSet& set : art_sets())
    if (set.name == name) return &set;
  return nullptr;
}

bool write_art_set(const ArtSet& set, const std::string& folder, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot make " + folder + ": " + code.message();
    return false;
  }
  for (const ArtPicture& art : set.pictures()) {
    for (int scale : {1, 2}) {
      Picture picture(art.width, art.height, scale);
      art.draw(picture);
      std::string file = art.name + (scale == 2 ? "@2x.png" : ".png");
      if (!picture.write_png(std::filesystem::path(folder) / file, error)) return false;
    }
  }
  return true;
}

}  // namespace art
