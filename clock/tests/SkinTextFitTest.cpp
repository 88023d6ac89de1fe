// Every text of every shipped language shows whole on every form of every shipped clock skin,
// on each of the four screens: each form the clock shows is laid out by the clock's own skin
// engine with every control its skin names (panels with the controls of their templates),
// each button's label is laid out and measured with the fonts of its looks, and no line may
// be wider or taller than its box, lose a part, or run under a key badge (drawn on a
// Smartphone) or onto another control. Skins, forms and languages are found by themselves.
//
// Left out, each for its reason: buttons without a text from the skin (the time and date
// labels show the locale's texts, the calendar's cells are the locale's day names and
// numbers, the memo is the alarm's own subject and wraps by design), and what a panel over a
// whole form hides (the pop-up is a layer shown instead of the face, never beside it).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clock_ui/Container.h"
#include "clock_ui/ControlButton.h"
#include "clock_ui/ControlPanel.h"
#include "clock_ui/Properties.h"
#include "skin/core/tests/ShippedSkins.h"
#include "skin/core/tests/SkinDeviceSupport.h"

namespace {

namespace fs = std::filesystem;
using shipped_skins::Box;
using shipped_skins::Fault;

constexpr char kFolder[] = "\\Program Files\\Marn\\Bellwick";
constexpr char16_t kProgram[] = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

std::string narrow(std::u16string_view text) { return platform::utf16_to_utf8(text); }

using Made = std::vector<std::unique_ptr<skinner::Control>>;
using shipped_skins::add_holder;
using shipped_skins::chosen_form;

void make_controls(skinner::Container& container, const skin_compiler::SkinSource& source, Made& made);

// A panel, as the clock makes its pop-ups and the calendar: its template's controls inside.
class Panel final : public skinner::ControlPanel {
 public:
  Panel(skinner::Container& container, std::u16string_view name, const skin_compiler::SkinSource& source, Made& made)
      : ControlPanel(container, name, skinner::Mode::named) {
    make_controls(inner(), source, made);
  }
};

// Every control of the container's form that the clock makes itself; buttons stand for the
// time and date labels, whose class only adds their texts.
void make_controls(skinner::Container& container, const skin_compiler::SkinSource& source, Made& made) {
  const skin_compiler::Form* form = chosen_form(container.holder(), source, container.form_name());
  if (!form) return;
  for (const skin_compiler::Record* record : shipped_skins::made_controls(*form)) {
    if (record->control_class == "Panel" || record->control_class == "CalendarPanel")
      add_holder(made, [&] { return std::make_unique<Panel>(container, record->name16, source, made); });
    else
      made.push_back(std::make_unique<skinner::ControlButton>(container, record->name16, skinner::Mode::named));
  }
}

// One form of the skin as the clock shows it, on the whole screen.
class LaidOutForm {
 public:
  LaidOutForm(skinner::Properties& holder, const skin_compiler::SkinSource& source, std::u16string_view name,
              liba::Point screen)
      : form_(holder, name, skinner::Mode::named, nullptr, {0, 0}, screen) {
    make_controls(form_, source, made_);
    form_.set_shown(true);
  }
  // Taken from the back, controls inside panels go before their panels.
  ~LaidOutForm() {
    while (!made_.empty()) made_.pop_back();
  }

  skinner::Container& form() { return form_; }

 private:
  skinner::Container form_;
  Made made_;
};

Box box_of(const skinner::Control& control) {
  return {control.position().x, control.position().y, control.size().x, control.size().y};
}

// Whether the control puts pixels on the screen where it lies: buttons with a picture or a
// text, and panels that do not cover their whole form (one that does is a layer of its own).
bool draws(const skinner::Control& control, const skinner::Container& container) {
  if (const auto* button = dynamic_cast<const skinner::ControlButton*>(&control))
    return button->looks()[skinner::ControlButton::NORMAL].picture.picture != nullptr || !button->text().empty();
  const Box box = box_of(control);
  return !box.contains({container.origin().x, container.origin().y, container.size().x, container.size().y});
}

// A Smartphone button's key badge; empty where none is drawn.
Box badge_of(skinner::ControlButton& button) {
  const SIZE size = button.hint_surface().size();
  return {button.position().x + button.hint_position().x, button.position().y + button.hint_position().y, size.cx,
          size.cy};
}

class Checker {
 public:
  Checker(const Fault& where, std::vector<Fault>& faults) : where_(where), faults_(faults) {}

  void check(skinner::Container& container) {
    const std::vector<skinner::Control*>& children = container.children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (skinner::Container* inner = children[i]->get_child_container()) check(*inner);
      auto* button = dynamic_cast<skinner::ControlButton*>(children[i]);
      if (button && !button->text().empty()) check_label(container, i, *button);
    }
  }

 private:
  void fault(const skinner::ControlButton& button, const std::string& detail) {
    Fault fault = where_;
    fault.control = narrow(button.id());
    fault.text = button.text();
    fault.detail = detail;
    faults_.push_back(fault);
  }

  void check_label(skinner::Container& container, std::size_t index, skinner::ControlButton& button) {
    const Box at = box_of(button);
    std::set<const skinner::FontRep*> fonts;
    for (const skinner::ButtonLook& look : button.looks()) {
      if (!look.font || !fonts.insert(look.font.get()).second) continue;
      const auto measure = [&](std::u16string_view part) { return look.font->measure(part); };
      const std::vector<skinner::LabelLine> lines =
          skinner::lay_out_label(button.text(), {at.w, at.h}, button.label_format(), measure);
      std::u16string shown;
      for (const skinner::LabelLine& line : lines) {
        shown += line.text;
        const SIZE extent = measure(line.text);
        const Box box{at.x + line.box.position.x, at.y + line.box.position.y, line.box.size.cx, line.box.size.cy};
        if (extent.cx > box.w || extent.cy > box.h) {
          fault(button, "\"" + narrow(line.text) + "\" is " + std::to_string(extent.cx) + "x" +
                            std::to_string(extent.cy) + " in a box of " + std::to_string(box.w) + "x" +
                            std::to_string(box.h) + " (font " + std::to_string(look.font->description().size) + ")");
          continue;
        }
        const Box text = box.aligned(extent.cx, extent.cy, static_cast<int>(line.box.horizontal),
                                     static_cast<int>(line.box.vertical));
        check_neighbours(container, index, button, text);
      }
      std::u16string whole = button.text();
      std::erase(whole, u' ');
      std::erase(shown, u' ');
      if (shown != whole) fault(button, "shows only \"" + narrow(shown) + "\"");
    }
  }

  // The text's pixels against the key badges of the container's buttons and the controls
  // drawn above it, or below it without lying wholly under it.
  void check_neighbours(skinner::Container& container, std::size_t index, skinner::ControlButton& button,
                        const Box& text) {
    const std::vector<skinner::Control*>& children = container.children();
    for (std::size_t j = 0; j < children.size(); ++j) {
      skinner::Control& other = *children[j];
      if (auto* other_button = dynamic_cast<skinner::ControlButton*>(&other)) {
        const Box badge = badge_of(*other_button);
        if (text.intersects(badge)) {
          std::ostringstream detail;
          detail << "at " << text << " runs under the key badge " << badge << " of " << narrow(other.id());
          fault(button, detail.str());
        }
      }
      if (j == index || !draws(other, container) || !text.intersects(box_of(other))) continue;
      if (j < index && box_of(other).contains(box_of(button))) continue;
      std::ostringstream detail;
      detail << "at " << text << (j > index ? " is covered by " : " runs onto ") << narrow(other.id()) << " "
             << box_of(other);
      fault(button, detail.str());
    }
  }

  Fault where_;
  std::vector<Fault>& faults_;
};

TEST(SkinTextFitTest, every_text_of_every_language_fits_every_form_of_every_clock_skin_on_every_screen) {
  const std::vector<shipped_skins::Skin> skins = shipped_skins::skins(skin_compiler::Engine::clock);
  ASSERT_FALSE(skins.empty());
  const std::vector<fs::path> languages = shipped_skins::languages();
  ASSERT_GE(languages.size(), 2u);
  std::vector<Fault> faults;
  int forms = 0;
  for (const shipped_skins::Screen& screen : shipped_skins::kScreens) {
    skin_device_test::ProgramDevice device(kProgram, "locale = en-US", screen.preset);
    for (const shipped_skins::Skin& skin : skins) {
      const std::string folder = std::string(kFolder) + "\\skins\\" + skin.compiled.parent_path().filename().string();
      fs::create_directories(device.host(folder));
      fs::copy(skin.compiled.parent_path(), device.host(folder),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      const std::u16string skin_path = platform::utf8_to_utf16(folder + "\\" + skin.compiled.filename().string());
      for (const fs::path& language : languages) {
        const std::string language_path = std::string(kFolder) + "\\languages\\" + language.filename().string();
        fs::create_directories(device.host(language_path).parent_path());
        fs::copy_file(language, device.host(language_path), fs::copy_options::overwrite_existing);
        skinner::Properties holder;
        ASSERT_EQ(
            holder.load(platform::utf8_to_utf16(language_path), skin_path, {screen.width, screen.height, screen.dpi}),
            skinner::Properties::Outcome::asked)
            << skin.name << " on " << screen.preset;
        for (const std::string& form_name : shipped_skins::top_forms(skin.source)) {
          LaidOutForm form(holder, skin.source, platform::utf8_to_utf16(form_name), {screen.width, screen.height});
          Checker(Fault{skin.name, form_name, "", language.filename().string(), screen.preset, u"", ""}, faults)
              .check(form.form());
          ++forms;
        }
      }
    }
  }
  EXPECT_GT(forms, 0);
  EXPECT_EQ(shipped_skins::report(faults), "");
}

}  // namespace
