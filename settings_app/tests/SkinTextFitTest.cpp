// Every text of every shipped language shows whole on every form of every shipped skin of
// the settings engine (the settings program's and the home-screen item's), on each of the
// four screens: each form a program shows is laid out by the skin engine with every control
// its skin names (panels, tabs and their pages with the controls of their templates), and
// every label, button and check box text, every tab caption and the texts the programs put
// into named controls are measured with the fonts they are drawn in. No text may be wider or
// taller than the box it is drawn in (which cuts it or ends it in an ellipsis), and none may
// run onto another control. Skins, forms and languages are found by themselves.
//
// Left out, each for its reason: frames that wrap (the question of the change form and the
// alarm's subject run over lines by design), edit boxes (their text is the user's, and
// scrolls), list rows other than the main menu's (they hold the user's alarms and files, cut
// with an ellipsis by design), buttons the platform shows in its title bar or on its soft
// keys, and the tab captions on a Smartphone, where the pages are a menu of the platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/testing/support/TempDevice.h"
#include "settings_app/FormMain.h"
#include "skin/Form.h"
#include "skin/Properties.h"
#include "skin/controls/ControlButton.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlDropdown.h"
#include "skin/controls/ControlFrame.h"
#include "skin/controls/ControlPanel.h"
#include "skin/controls/ControlTab.h"
#include "skin/controls/TextDrawing.h"
#include "skin/core/tests/ShippedSkins.h"
#include "skin/menu/ControlButtonImpl.h"

namespace {

namespace fs = std::filesystem;
using shipped_skins::Box;
using shipped_skins::Fault;

std::string narrow(std::u16string_view text) { return platform::utf16_to_utf8(text); }
std::u16string wide(std::string_view text) { return platform::utf8_to_utf16(text); }

// Skins a program shows only on some devices: the home-screen item is installed on Pocket
// PCs alone.
bool shown_on(const shipped_skins::Skin& skin, const shipped_skins::Screen& screen) {
  return !(screen.smartphone && skin.name == "today/BellwickToday.xml");
}

// What a language key reads in the language the holder has loaded.
using Words = std::function<std::u16string(std::u16string_view)>;

// Texts the programs put into named controls of a form (or template), from the language.
struct CodeTexts {
  const char16_t* form;
  const char16_t* control;
  std::function<std::vector<std::u16string>(const Words&)> texts;
};

std::vector<std::u16string> keys(const Words& words, std::initializer_list<std::u16string_view> list) {
  std::vector<std::u16string> texts;
  for (std::u16string_view key : list) texts.push_back(words(key));
  return texts;
}

std::u16string number(int value) { return wide(std::to_string(value)); }

const std::vector<CodeTexts>& code_texts() {
  static const std::vector<CodeTexts> table = {
      // The home-screen item's line without alarms, and with alarms not yet answered.
      {u"Main", u"frmStatus",
       [](const Words& words) {
         return std::vector<std::u16string>{words(u"no_alarms"), words(u"waste_alarms") + u" : 99"};
       }},
      // The main menu's rows.
      {u"FormMain", u"listOptions",
       [](const Words& words) {
         return keys(words, {u"mitReminders", u"mitSkin", u"mitVoiceClock", u"mitAlarm", u"mitPreference"});
       }},
      // The repetitions of the alarm editor, and the period of the talking clock.
      {u"FormAlarm", u"cmbPerodicity",
       [](const Words& words) {
         return keys(words, {u"periodEveryDay", u"periodDayWeek", u"periodDayMonth", u"periodOnce"});
       }},
      {u"TplAnnounce", u"cmbPeriodicity",
       [](const Words& words) {
         return keys(words, {u"period_15", u"period_30", u"period_60"});
       }},
      // The repetition of the alarm in the change and delete question: every weekday, every
      // day of the month, and a date in every month.
      {u"FormMessageAlarmAction", u"frmPeriodicity",
       [](const Words& words) {
         std::vector<std::u16string> texts = {words(u"periodEveryDay")};
         for (int day = 0; day < 7; ++day) texts.push_back(words(u"everydayweek" + number(day)));
         for (int day = 1; day <= 31; ++day) texts.push_back(words(u"everydaymonth" + number(day)));
         for (int month = 1; month <= 12; ++month) texts.push_back(u"28 " + words(u"month" + number(month)) + u"2030");
         return texts;
       }},
  };
  return table;
}

using Made = std::vector<std::unique_ptr<skinner::Control>>;
using shipped_skins::add_holder;
using shipped_skins::chosen_form;

void make_controls(skinner::Container& container, const skin_compiler::SkinSource& source, Made& made);

// A control of a class whose pictures and rows the test does not look into (lists, edit
// boxes, tracks, calendars): laid out by its anchors as every control is.
class Placeholder final : public skinner::Control {
 public:
  Placeholder(skinner::Container& container, std::u16string_view name)
      : Control(container, name, skinner::Mode::named) {}
};

class Panel final : public skinner::ControlPanel {
 public:
  Panel(skinner::Container& container, std::u16string_view name, const skin_compiler::SkinSource& source, Made& made)
      : ControlPanel(container, name, skinner::Mode::named) {
    make_controls(inner(), source, made);
  }
};

class Page final : public skinner::ControlTabPage {
 public:
  Page(skinner::ControlTab& tab, std::u16string_view name, const skin_compiler::SkinSource& source, Made& made)
      : ControlTabPage(tab, name, skinner::Mode::named) {
    make_controls(inner(), source, made);
  }
};

// A tab with a page for each page of its template.
class Tab final : public skinner::ControlTab {
 public:
  Tab(skinner::Container& container, std::u16string_view name, const skin_compiler::SkinSource& source, Made& made)
      : ControlTab(container, name, skinner::Mode::named) {
    const skin_compiler::Form* form = chosen_form(inner().properties(), source, inner().form_name());
    if (!form) return;
    for (const skin_compiler::Record* record : shipped_skins::made_controls(*form))
      if (record->control_class == "TabPage")
        add_holder(made, [&] { return std::make_unique<Page>(*this, record->name16, source, made); });
  }
};

// Every control of the container's form that a program makes itself, of the class its
// source gives; records without a class are the menus a program makes in code.
void make_controls(skinner::Container& container, const skin_compiler::SkinSource& source, Made& made) {
  const skin_compiler::Form* form = chosen_form(container.properties(), source, container.form_name());
  if (!form) return;
  for (const skin_compiler::Record* record : shipped_skins::made_controls(*form)) {
    const std::string& kind = record->control_class;
    const std::u16string& name = record->name16;
    if (kind.empty() || kind == "TabPage") continue;
    if (kind == "Frame")
      made.push_back(std::make_unique<skinner::ControlFrame>(container, name, skinner::Mode::named));
    else if (kind == "Button")
      made.push_back(std::make_unique<skinner::ControlButton>(container, name, skinner::Mode::named));
    else if (kind == "CheckBox")
      made.push_back(std::make_unique<skinner::ControlCheckBox>(container, name, skinner::Mode::named));
    else if (kind == "DropDown")
      made.push_back(std::make_unique<skinner::ControlComboText>(container, name, skinner::Mode::named));
    else if (kind == "Panel")
      add_holder(made, [&] { return std::make_unique<Panel>(container, name, source, made); });
    else if (kind == "Tab")
      add_holder(made, [&] { return std::make_unique<Tab>(container, name, source, made); });
    else
      made.push_back(std::make_unique<Placeholder>(container, name));
  }
}

// One form of the skin as its program shows it, placed by the form's own rules.
class LaidOutForm final : public skinner::Form {
 public:
  LaidOutForm(skinner::Properties& properties, const skin_compiler::SkinSource& source, std::u16string_view name)
      : Form(nullptr, properties, name) {
    make_controls(*this, source, made_);
    // The controls came after the form placed itself; their needs count now.
    place_window();
  }
  // Taken from the back, controls inside panels and tabs go before what holds them.
  ~LaidOutForm() override {
    while (!made_.empty()) made_.pop_back();
  }

 private:
  Made made_;
};

Box box_of(const skinner::Control& control) {
  return {control.position().x, control.position().y, control.size().x, control.size().y};
}

// Whether the control puts pixels where it lies: buttons their platform part shows with a
// picture or a text, frames with either, and every other control but a panel over its whole
// container (a layer of its own). Controls without a size draw nothing.
bool draws(skinner::Control& control, const skinner::Container& container) {
  if (box_of(control).empty()) return false;
  if (auto* button = dynamic_cast<skinner::ControlButtonBase*>(&control)) {
    if (!button->platform_part() || !button->platform_part()->shown()) return false;
    return !button->get_state_looks().looks[skinner::StateLooks::NORMAL].picture.empty() || !button->text().empty();
  }
  if (auto* frame = dynamic_cast<skinner::ControlFrame*>(&control))
    return !frame->picture().empty() || !frame->text().empty();
  if (control.get_child_container())
    return !box_of(control).contains(
        {container.origin().x, container.origin().y, container.get_size().x, container.get_size().y});
  return true;
}

class Checker {
 public:
  Checker(const Fault& where, bool smartphone, std::vector<Fault>& faults)
      : where_(where), smartphone_(smartphone), faults_(faults) {}

  void check(skinner::Container& container) {
    const std::vector<skinner::Control*> children = container.children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      skinner::Control& control = *children[i];
      if (auto* tab = dynamic_cast<skinner::ControlTab*>(&control)) check_tab(*tab);
      if (skinner::Container* inner = control.get_child_container()) check(*inner);
      if (auto* check_box = dynamic_cast<skinner::ControlCheckBox*>(&control)) {
        check_button(container, i, *check_box);
        check_box->set_checked(!check_box->is_checked());
        check_button(container, i, *check_box);
        check_box->set_checked(!check_box->is_checked());
      } else if (auto* button = dynamic_cast<skinner::ControlButtonBase*>(&control)) {
        check_button(container, i, *button);
      } else if (auto* frame = dynamic_cast<skinner::ControlFrame*>(&control)) {
        check_frame(container, i, *frame, frame);
      }
    }
  }

  // The texts a program puts into the control, each measured where it would show.
  void check_code_texts(skinner::Container& container, const CodeTexts& entry, const Words& words) {
    const std::vector<skinner::Control*> children = container.children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      skinner::Control& control = *children[i];
      if (skinner::Container* inner = control.get_child_container()) check_code_texts(*inner, entry, words);
      if (container.form_name() != entry.form || control.id() != entry.control) continue;
      ++found_;
      for (const std::u16string& text : entry.texts(words)) {
        if (auto* combo = dynamic_cast<skinner::ControlComboText*>(&control)) {
          combo->frame().set_text(text);
          skinner::Container& inside = *combo->get_child_container();
          check_frame(inside, index_in(inside, combo->frame()), combo->frame(), combo);
        } else if (auto* frame = dynamic_cast<skinner::ControlFrame*>(&control)) {
          frame->set_text(text);
          check_frame(container, i, *frame, frame);
        } else if (control.id() == u"listOptions") {
          check_option_row(container, i, control, text);
        } else {
          fault(control, text, "is no control the test can put a text into");
        }
      }
    }
  }

  int found() const { return found_; }
  int texts() const { return texts_; }

 private:
  static std::size_t index_in(const skinner::Container& container, const skinner::Control& control) {
    const std::vector<skinner::Control*>& children = container.children();
    return static_cast<std::size_t>(std::find(children.begin(), children.end(), &control) - children.begin());
  }

  void fault(const skinner::Control& control, std::u16string_view text, const std::string& detail) {
    Fault fault = where_;
    fault.form +=
        control.container().form_name() == wide(where_.form) ? "" : " > " + narrow(control.container().form_name());
    fault.control = narrow(control.id());
    fault.text = text;
    fault.detail = detail;
    faults_.push_back(fault);
  }

  // One line of the text in each font, in the box, aligned as the control draws it.
  void check_line(skinner::Container& container, std::size_t index, const skinner::Control& control,
                  std::u16string_view text, const std::vector<const skinner::Font*>& fonts, const Box& box,
                  int horizontal, int vertical, const skinner::Control* named = nullptr) {
    ++texts_;
    const skinner::Control& reported = named ? *named : control;
    for (const skinner::Font* font : fonts) {
      const liba::Point extent = skinner::measure_text(*font, text);
      if (extent.x > box.w || extent.y > box.h) {
        std::ostringstream detail;
        detail << "is " << extent.x << "x" << extent.y << " in a box of " << box.w << "x" << box.h;
        fault(reported, text, detail.str());
        return;
      }
      check_neighbours(container, index, control, reported, text,
                       box.aligned(extent.x, extent.y, horizontal, vertical));
    }
  }

  // The text's pixels against the controls drawn above it, or below it without lying
  // wholly under it.
  void check_neighbours(skinner::Container& container, std::size_t index, const skinner::Control& control,
                        const skinner::Control& reported, std::u16string_view text_value, const Box& text) {
    const std::vector<skinner::Control*>& children = container.children();
    for (std::size_t j = 0; j < children.size(); ++j) {
      skinner::Control& other = *children[j];
      if (j == index || !draws(other, container) || !text.intersects(box_of(other))) continue;
      if (j < index && box_of(other).contains(box_of(control))) continue;
      std::ostringstream detail;
      detail << "at " << text << (j > index ? " is covered by " : " runs onto ") << narrow(other.id()) << " "
             << box_of(other);
      fault(reported, text_value, detail.str());
    }
  }

  void check_button(skinner::Container& container, std::size_t index, skinner::ControlButtonBase& button) {
    // The platform shows it in its title bar or on a soft key, or not at all.
    if (!button.platform_part() || !button.platform_part()->shown() || button.text().empty()) return;
    std::vector<const skinner::Font*> fonts;
    for (const skinner::StateLook& look : button.get_state_looks().looks) fonts.push_back(&look.font);
    const liba::Point at = button.text_position();
    const liba::Point size = button.text_size();
    check_line(container, index, button, button.text(), fonts, {at.x, at.y, size.x, size.y},
               button.horizontal_alignment(), button.vertical_alignment());
  }

  // `named` is the control reported: the frame, or the combo box it shows the text of.
  void check_frame(skinner::Container& container, std::size_t index, skinner::ControlFrame& frame,
                   const skinner::Control* named) {
    // Wrapping frames run over lines by design.
    if (frame.text().empty() || frame.wraps()) return;
    const auto [at, size] = frame.line_box();
    check_line(container, index, frame, frame.text(), {&frame.font()}, {at.x, at.y, size.x, size.y},
               frame.horizontal_alignment(), frame.vertical_alignment(), named);
  }

  // The main menu's caption beside the icon column, in the looks of its rows.
  void check_option_row(skinner::Container& container, std::size_t index, skinner::Control& list,
                        std::u16string_view text) {
    skinner::Properties& holder = container.properties();
    const std::u16string& form = container.form_name();
    std::vector<skinner::Font> fonts;
    for (const char16_t* key : {u"ItemNormal", u"ItemHighlight", u"ItemSelection", u"ItemSelectionHighlight"})
      fonts.push_back(holder.get_font(form, list.id(), key, {}));
    const int icon = holder.get_picture(form, list.id(), u"pReminder", {}).get_size().x;
    const liba::Point border_min = holder.get_point(form, list.id(), u"BorderMin", {0, 0});
    const liba::Point border_max = holder.get_point(form, list.id(), u"BorderMax", {0, 0});
    const int rows = FormMain::OptionList::kRowCount;
    const int left = icon + FormMain::OptionList::kIconColumnMargin + FormMain::OptionList::kCaptionInset;
    const Box box{list.position().x + border_min.x + left, list.position().y + border_min.y,
                  list.size().x - border_min.x - border_max.x - left,
                  (list.size().y - border_min.y - border_max.y) / rows};
    std::vector<const skinner::Font*> pointers;
    for (const skinner::Font& font : fonts) pointers.push_back(&font);
    check_line(container, index, list, text, pointers, box, skinner::horizontal::LEFT, skinner::vertical::CENTER);
  }

  void check_tab(skinner::ControlTab& tab) {
    // On a Smartphone the pages are the platform's menu.
    if (smartphone_ || !tab.header_visible()) return;
    if (tab.min_button().size().x == 0) return;
    std::u16string captions;
    int total = 0;
    for (std::size_t i = 0; i < tab.pages().size(); ++i) {
      captions += (i ? u", " : u"") + tab.pages()[i]->caption();
      total += tab.header_widths()[i];
    }
    fault(tab, captions,
          "need " + std::to_string(total) + " of a header " + std::to_string(tab.size().x) + " wide and scroll");
  }

  Fault where_;
  bool smartphone_;
  std::vector<Fault>& faults_;
  int found_ = 0;
  int texts_ = 0;
};

TEST(SkinTextFitTest, every_text_of_every_language_fits_every_form_of_every_settings_engine_skin_on_every_screen) {
  const std::vector<shipped_skins::Skin> skins = shipped_skins::skins(skin_compiler::Engine::settings);
  ASSERT_GE(skins.size(), 2u);
  const std::vector<fs::path> languages = shipped_skins::languages();
  ASSERT_GE(languages.size(), 2u);
  std::vector<Fault> faults;
  std::map<std::pair<std::u16string, std::u16string>, int> code_texts_found;
  int forms = 0;
  int texts = 0;
  for (const shipped_skins::Screen& screen : shipped_skins::kScreens) {
    platform::testing::TempDevice device(screen.preset);
    const platform::device::Profile& profile = platform::device::profile();
    const RECT area = profile.work_area();
    for (const shipped_skins::Skin& skin : skins) {
      if (!shown_on(skin, screen)) continue;
      const std::string skin_path = "\\skins\\" + skin.compiled.filename().string();
      fs::create_directories(device.host(skin_path).parent_path());
      fs::copy_file(skin.compiled, device.host(skin_path), fs::copy_options::overwrite_existing);
      for (const fs::path& language : languages) {
        const std::string language_path = "\\languages\\" + language.filename().string();
        fs::create_directories(device.host(language_path).parent_path());
        fs::copy_file(language, device.host(language_path), fs::copy_options::overwrite_existing);
        std::unique_ptr<skinner::Properties> holder = skinner::create_skin_engine();
        skinner::load_skin(*holder, wide(skin_path), wide(language_path), {profile.screen_width, profile.screen_height},
                           {area.right - area.left, area.bottom - area.top});
        ASSERT_TRUE(holder->store().usable()) << skin.name << " on " << screen.preset;
        const Words words = [&](std::u16string_view key) { return holder->translate(std::u16string(key), key); };
        for (const std::string& form_name : shipped_skins::top_forms(skin.source)) {
          if (!holder->store().select_form(wide(form_name))) {
            faults.push_back({skin.name, form_name, "", language.filename().string(), screen.preset, u"",
                              "has no variant for the work area"});
            continue;
          }
          {
            LaidOutForm form(*holder, skin.source, wide(form_name));
            Checker checker({skin.name, form_name, "", language.filename().string(), screen.preset, u"", ""},
                            screen.smartphone, faults);
            checker.check(form);
            texts += checker.texts();
            for (const CodeTexts& entry : code_texts()) {
              Checker finder({skin.name, form_name, "", language.filename().string(), screen.preset, u"", ""},
                             screen.smartphone, faults);
              finder.check_code_texts(form, entry, words);
              code_texts_found[{entry.form, entry.control}] += finder.found();
              texts += finder.texts();
            }
          }
          ++forms;
        }
        skinner::destroy_skin_engine(std::move(holder));
      }
    }
  }
  EXPECT_GT(forms, 0);
  EXPECT_GT(texts, forms);
  // Every control the programs write into is in a skin.
  for (const CodeTexts& entry : code_texts())
    EXPECT_GT((code_texts_found[{entry.form, entry.control}]), 0) << narrow(entry.form) << "/" << narrow(entry.control);
  EXPECT_EQ(shipped_skins::report(faults), "");
}

}  // namespace
