// What the layout tests of both skin engines share: the skins the project ships (every source
// under data/skins/, as the build compiles it), every language file under data/languages/,
// the four screens, the forms a program shows on their own, rectangles, and the report of a
// text that does not fit. The tests find new skins, forms and languages here by themselves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/Utf.h"
#include "tools/skin-compiler/Refusal.h"
#include "tools/skin-compiler/SkinSource.h"
#include "tools/skin-compiler/SourceReader.h"

namespace shipped_skins {

namespace fs = std::filesystem;

struct Screen {
  const char* preset;
  int width;
  int height;
  int dpi;
  bool smartphone;
};

inline constexpr Screen kScreens[] = {
    {"pocketpc-240x320", 240, 320, 96, false},
    {"pocketpc-480x640", 480, 640, 192, false},
    {"smartphone-176x220", 176, 220, 96, true},
    {"smartphone-240x320", 240, 320, 96, true},
};

struct Skin {
  std::string name;   // the source's path under data/skins/, for reports
  fs::path compiled;  // what the build made of it
  skin_compiler::SkinSource source;
};

// Every skin source of the engine under data/skins/, read from the copy the build drew its
// art beside when there is one (the source then names pictures the build made).
inline std::vector<Skin> skins(skin_compiler::Engine engine) {
  const fs::path sources = fs::path(BELLWICK_SOURCE_DIR) / "data" / "skins";
  const fs::path build = BELLWICK_BUILD_DIR;
  std::vector<Skin> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources)) {
    if (entry.path().extension() != ".xml") continue;
    const fs::path relative = fs::relative(entry.path(), sources);
    const fs::path drawn = build / "skin-art" / relative;
    const fs::path read_from = fs::exists(drawn) ? drawn : entry.path();
    std::ifstream in(read_from, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Skin skin;
    skin.name = relative.generic_string();
    skin.compiled = build / "data" / "skins" / relative.parent_path() / (relative.stem().string() + ".skin");
    try {
      skin.source = skin_compiler::SourceReader(read_from.string(), read_from.parent_path()).read(xml);
    } catch (const skin_compiler::RefusalError& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    if (skin.source.engine == engine) found.push_back(std::move(skin));
  }
  std::sort(found.begin(), found.end(), [](const Skin& a, const Skin& b) { return a.name < b.name; });
  return found;
}

// Every language file the project ships.
inline std::vector<fs::path> languages() {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(BELLWICK_SOURCE_DIR) / "data" / "languages"))
    if (entry.path().extension() == ".lng") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

inline const skin_compiler::Property* property(const skin_compiler::Record& record, std::string_view name,
                                               skin_compiler::PropertyType type) {
  for (const skin_compiler::Property& p : record.properties)
    if (p.type == type && p.name == name) return &p;
  return nullptr;
}

inline std::optional<std::string> string_property(const skin_compiler::Record& record, std::string_view name) {
  const skin_compiler::Property* p = property(record, name, skin_compiler::PropertyType::string);
  if (!p) return std::nullopt;
  return p->text;
}

// The forms a program shows by themselves: every form that is no variant of another and no
// control's template or drop-down.
inline std::vector<std::string> top_forms(const skin_compiler::SkinSource& source) {
  std::set<std::string> named;
  const auto note = [&](const skin_compiler::Record& record) {
    for (const char* key : {"FormTemplate", "DropdownForm"})
      if (std::optional<std::string> target = string_property(record, key)) named.insert(*target);
  };
  for (const skin_compiler::Form& form : source.forms)
    for (const skin_compiler::Record& control : form.controls) note(control);
  for (const skin_compiler::Record& kind : source.kinds) note(kind);
  std::vector<std::string> forms;
  for (const skin_compiler::Form& form : source.forms)
    if (!form.variant_of && !named.count(form.record.name)) forms.push_back(form.record.name);
  return forms;
}

inline const skin_compiler::Form* form_named(const skin_compiler::SkinSource& source, std::u16string_view name) {
  for (const skin_compiler::Form& form : source.forms)
    if (form.record.name16 == name) return &form;
  return nullptr;
}

// The controls of the form that the program makes itself: every control record but the
// automatic ones, which the container makes.
inline std::vector<const skin_compiler::Record*> made_controls(const skin_compiler::Form& form) {
  std::vector<const skin_compiler::Record*> controls;
  for (const skin_compiler::Record& control : form.controls) {
    const bool automatic = std::any_of(form.auto_controls.begin(), form.auto_controls.end(),
                                       [&](const skin_compiler::AutoControl& a) { return a.name == control.name; });
    if (!automatic) controls.push_back(&control);
  }
  return controls;
}

// A rectangle on the screen; right and bottom exclusive.
struct Box {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  bool empty() const { return w <= 0 || h <= 0; }
  bool intersects(const Box& other) const {
    return !empty() && !other.empty() && x < other.x + other.w && other.x < x + w && y < other.y + other.h &&
           other.y < y + h;
  }
  bool contains(const Box& other) const {
    return x <= other.x && y <= other.y && other.x + other.w <= x + w && other.y + other.h <= y + h;
  }
  // The box of a text `extent` large, aligned (0 left/top, 1 centre, 2 right/bottom) in this
  // one, as the engines place a single line.
  Box aligned(int text_w, int text_h, int horizontal, int vertical) const {
    const auto offset = [](int room, int used, int alignment) {
      return alignment == 1 ? (room - used) / 2 : alignment == 2 ? room - used : 0;
    };
    return {x + offset(w, text_w, horizontal), y + offset(h, text_h, vertical), text_w, text_h};
  }
  friend std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.x << "," << b.y << " " << b.w << "x" << b.h << ")";
  }
};

// Where one text shows wrongly: the skin, the form, the control, the language, the screen,
// the text, and what is wrong with its widths.
struct Fault {
  std::string skin;
  std::string form;
  std::string control;
  std::string language;
  std::string screen;
  std::u16string text;
  std::string detail;

  friend std::ostream& operator<<(std::ostream& out, const Fault& f) {
    return out << f.skin << " " << f.form << "/" << f.control << " in " << f.language << " on " << f.screen << ": \""
               << platform::utf16_to_utf8(f.text) << "\" " << f.detail;
  }
};

inline std::string report(const std::vector<Fault>& faults) {
  std::string text;
  for (const Fault& fault : faults) {
    std::ostringstream line;
    line << fault << "\n";
    text += line.str();
  }
  return text;
}

// The variant of the form the engine's store chose for this screen, as the source names it.
// Both engines' holders give their store the same way.
template <class Holder>
const skin_compiler::Form* chosen_form(Holder& holder, const skin_compiler::SkinSource& source,
                                       std::u16string_view requested) {
  auto& store = holder.store();
  if (!store.select_form(requested)) return nullptr;
  return form_named(source, store.block().record_name(store.find_form_record(requested)));
}

// Adds a control whose constructor makes controls inside it: it takes its place in the list
// before them, so that they are destroyed first.
template <class Made, class Make>
void add_holder(Made& made, Make make) {
  made.emplace_back();
  const std::size_t at = made.size() - 1;
  auto control = make();
  made[at] = std::move(control);
}

}  // namespace shipped_skins
