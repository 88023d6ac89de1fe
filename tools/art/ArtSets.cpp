#include "tools/art/ArtSets.h"

#include <filesystem>
#include <string>
#include <utility>

#include "tools/art/ClockArt.h"
#include "tools/art/PhoneArt.h"
#include "tools/art/SettingsArt.h"
#include "tools/art/TodayArt.h"

namespace art {
namespace {

using phone::ButtonState;
using phone::Direction;
using phone::FileIcon;
using phone::RowState;

// The demonstration program's skin: every basic control in its usual look.
std::vector<ArtPicture> demo_pictures() {
  // Each entry is a name, a design width and height, and a draw lambda. The drawing runs only
  // later, when write_art_set creates the Picture at the chosen scale.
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
  // waves runs 0 to 2, giving speaker0, speaker1 and speaker2, each as a normal and a pressed
  // button: six pictures.
  for (int waves = 0; waves < 3; ++waves) {
    std::string name = "speaker" + std::to_string(waves);
    // waves is captured by value because the lambda runs long after this loop iteration ends.
    pictures.push_back({name, 24, 24, [waves](Picture& p) {
                          phone::button(p, ButtonState::normal);
                          phone::speaker(p, waves, false);
                        }});
    pictures.push_back({name + "_pressed", 24, 24, [waves](Picture& p) {
                          phone::button(p, ButtonState::pressed);
                          phone::speaker(p, waves, true);
                        }});
  }
  // The demo's looks: border colour kBorder, list radius 2, a slider 16 units high and a thumb 14
  // units wide.
  add_control_pictures(pictures, ControlArt{phone::kBorder, 2, 16, 14});
  return pictures;
}

}  // namespace

// Appends and never clears, so the caller's own pictures stay first in the list.
void add_control_pictures(std::vector<ArtPicture>& pictures, const ControlArt& looks) {
  const std::pair<const char*, ButtonState> fields[] = {
      {"edit", ButtonState::normal}, {"edit_focus", ButtonState::focused}, {"edit_disabled", ButtonState::disabled}};
  // The const char* names convert to the std::string name of ArtPicture, and the state is copied
  // into each lambda.
  for (const auto& [name, state] : fields)
    pictures.push_back({name, 24, 22, [state](Picture& p) { phone::text_field(p, state); }});
  pictures.push_back({"field_focus", 24, 22, [](Picture& p) { phone::field_focus_ring(p); }});
  pictures.push_back({"selection", 4, 4, [](Picture& p) { p.fill_all(Paint::solid(phone::kAccent)); }});

  const std::pair<const char*, RowState> rows[] = {{"row", RowState::normal},
                                                   {"row_selected", RowState::selected},
                                                   {"row_highlighted", RowState::highlighted},
                                                   {"row_selected_highlighted", RowState::selected_highlighted}};
  for (const auto& [name, state] : rows)
    pictures.push_back({name, 16, 20, [state](Picture& p) { phone::list_row(p, state); }});
  // looks is captured by value, so the lambda keeps its own copy after this function returns and
  // its reference parameter is gone.
  pictures.push_back(
      {"list", 24, 24, [looks](Picture& p) { phone::panel(p, phone::kWhite, looks.list_border, looks.list_radius); }});

  const std::pair<const char*, Direction> arrows[] = {
      {"up", Direction::up}, {"down", Direction::down}, {"left", Direction::left}, {"right", Direction::right}};
  for (const auto& [name, direction] : arrows) {
    // The stems are scroll_up, scroll_down, scroll_left and scroll_right, each with a _pressed
    // twin: eight pictures.
    std::string stem = std::string("scroll_") + name;
    pictures.push_back({stem, 12, 12, [direction](Picture& p) { phone::scroll_arrow(p, direction, false); }});
    pictures.push_back(
        {stem + "_pressed", 12, 12, [direction](Picture& p) { phone::scroll_arrow(p, direction, true); }});
  }
  pictures.push_back({"scroll_track", 16, 16, [](Picture& p) { phone::scroll_track(p); }});
  // The thumb's long side follows its axis: scroll_thumb_v is 12 x 24 and scroll_thumb_h is 24 x
  // 12.
  for (bool vertical : {true, false}) {
    std::string stem = vertical ? "scroll_thumb_v" : "scroll_thumb_h";
    int width = vertical ? 12 : 24;
    int height = vertical ? 24 : 12;
    pictures.push_back({stem, width, height, [vertical](Picture& p) { phone::scroll_thumb(p, vertical, false); }});
    pictures.push_back(
        {stem + "_pressed", width, height, [vertical](Picture& p) { phone::scroll_thumb(p, vertical, true); }});
  }

  const std::pair<const char*, RowState> tabs[] = {
      {"tab", RowState::normal}, {"tab_selected", RowState::selected}, {"tab_highlighted", RowState::highlighted}};
  for (const auto& [name, state] : tabs)
    pictures.push_back({name, 16, 22, [state](Picture& p) { phone::tab_cell(p, state); }});
  pictures.push_back({"tab_strip", 8, 22, [](Picture& p) { phone::tab_strip(p); }});
  pictures.push_back({"tab_page", 24, 24, [](Picture& p) { phone::tab_page(p); }});
  // Only left and right get tab scroll buttons, as tab_left and tab_right plus their pressed
  // forms.
  for (Direction direction : {Direction::left, Direction::right}) {
    std::string stem = direction == Direction::left ? "tab_left" : "tab_right";
    pictures.push_back({stem, 14, 22, [direction](Picture& p) { phone::tab_scroll_button(p, direction, false); }});
    pictures.push_back(
        {stem + "_pressed", 14, 22, [direction](Picture& p) { phone::tab_scroll_button(p, direction, true); }});
  }

  const std::pair<const char*, ButtonState> drops[] = {{"combo_button", ButtonState::normal},
                                                       {"combo_button_focus", ButtonState::focused},
                                                       {"combo_button_pressed", ButtonState::pressed}};
  for (const auto& [name, state] : drops)
    pictures.push_back({name, 20, 22, [state](Picture& p) { phone::combo_button(p, state); }});
  pictures.push_back({"dropdown", 24, 24, [](Picture& p) { phone::panel(p, phone::kWhite, rgb(0x7D8794), 0); }});

  // The sliders take their height from looks. With the demo's values the bar and its fill are 24 x
  // 16 and the thumbs are 14 x 16.
  const int bar = looks.slider_height;
  const int thumb = looks.slider_thumb_width;
  pictures.push_back(
      {"slider", 24, bar, [](Picture& p) { phone::groove(p, rgb(0xDDE2E9), rgb(0xE9EDF2), rgb(0xC3CAD3)); }});
  pictures.push_back(
      {"slider_fill", 24, bar, [](Picture& p) { phone::groove(p, rgb(0x4785E6), phone::kAccent, rgb(0x1F56B5)); }});
  pictures.push_back({"slider_thumb", thumb, bar, [](Picture& p) { phone::slider_thumb(p, true); }});
  pictures.push_back({"slider_thumb_disabled", thumb, bar, [](Picture& p) { phone::slider_thumb(p, false); }});

  const std::pair<const char*, FileIcon> icons[] = {{"icon_up", FileIcon::up},
                                                    {"icon_folder", FileIcon::folder},
                                                    {"icon_file", FileIcon::file},
                                                    {"icon_audio", FileIcon::audio},
                                                    {"icon_image", FileIcon::image}};
  for (const auto& [name, icon] : icons)
    pictures.push_back({name, 16, 16, [icon](Picture& p) { phone::file_icon(p, icon); }});
}

const std::vector<ArtSet>& art_sets() {
  // Built once, on the first call. pictures is a function pointer, so each write_art_set rebuilds
  // the set's list. summer1 sets double_size to false, so it gets 1x files only.
  static const std::vector<ArtSet> sets = {
      {"demo", demo_pictures},
      {"summer1", summer::pictures, false},
      {"settings", settings::pictures},
      {"today", today::pictures},
  };
  return sets;
}

// Linear search in table order, so the first match wins. The pointer refers into the static table
// and stays valid for the rest of the program. An unknown name gives nullptr.
const ArtSet* find_art_set(std::string_view name) {
  for (const ArtSet& set : art_sets())
    if (set.name == name) return &set;
  return nullptr;
}

bool write_art_set(const ArtSet& set, const std::string& folder, std::string& error) {
  std::error_code code;
  // Only the error code is checked, so a folder that already exists passes.
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot make " + folder + ": " + code.message();
    return false;
  }
  // set.pictures() runs once here, producing a fresh vector for this write.
  for (const ArtPicture& art : set.pictures()) {
    for (int scale : {1, 2}) {
      if (scale == 2 && !set.double_size) break;
      // The pixel size is the design size times the scale. For example, button at scale 2 is 48 x
      // 48 pixels.
      Picture picture(art.width, art.height, scale);
      art.draw(picture);
      std::string file = art.name + (scale == 2 ? "@2x.png" : ".png");
      // The first failed file stops the whole set, and write_png has already filled error. Files
      // written before it stay in the folder.
      if (!picture.write_png(std::filesystem::path(folder) / file, error)) return false;
    }
  }
  return true;
}

}  // namespace art
