// The clock's skin holder: which skin a load leaves in use when the asked one cannot serve
// the clock, with the build's default skin installed or missing, and damaged copies of the
// default skin, each lacking one thing the clock reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "clock/ClockSkinHolder.h"
#include "skin/core/tests/DamagedSkin.h"
#include "clock_ui/tests/ClockFormFixture.h"
#include "model/tests/ModelTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Outcome = skinner::Properties::Outcome;

constexpr char16_t kFixtureSkin[] = u"%app_path%/skins/fixture/fixture.skin";
constexpr char16_t kMissingSkin[] = u"%app_path%/skins/gone/gone.skin";

class ClockSkinHolderTest : public ::testing::Test {
 protected:
  ClockSkinHolderTest() {
    // A usable skin of clock forms, but not of the clock's.
    clock_form_fixture::write_skin(app_.host("fixture-art"), app_.host("skins/fixture/fixture.skin"));
  }

  void install_default_skin() const {
    const fs::path folder = app_.host("skins/summer 1");
    fs::create_directories(folder);
    fs::copy(fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  model_test::AppFolder app_;
  ClockSkinHolder holder_{[] { return skinner::ScreenMetrics{240, 320, 96}; }};
};

TEST_F(ClockSkinHolderTest, a_skin_that_cannot_serve_the_clock_gives_way_to_the_default_skin) {
  install_default_skin();
  struct Case {
    const char* name;
    std::u16string skin;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"the default skin itself", std::u16string(kDefaultClockSkin), Outcome::asked},
      {"a missing file", kMissingSkin, Outcome::default_skin},
      {"a skin without the clock's forms", kFixtureSkin, Outcome::default_skin},
  };
  for (const Case& c : cases) {
    holder_.load(c.skin, u"");
    EXPECT_EQ(holder_.outcome(), c.outcome) << c.name;
    EXPECT_TRUE(holder_.has_skin()) << c.name;
    EXPECT_EQ(holder_.properties().store().first_missing(clock_skin_requirements()), u"") << c.name;
  }
}

TEST_F(ClockSkinHolderTest, without_the_default_skin_the_clock_keeps_the_skin_it_has_or_runs_without_one) {
  holder_.load(kFixtureSkin, u"");
  EXPECT_EQ(holder_.outcome(), Outcome::none);
  EXPECT_FALSE(holder_.has_skin());

  install_default_skin();
  holder_.load(kDefaultClockSkin, u"");
  ASSERT_TRUE(holder_.has_skin());
  fs::remove_all(app_.host("skins/summer 1"));
  holder_.load(kMissingSkin, u"");
  EXPECT_EQ(holder_.outcome(), Outcome::previous);
  EXPECT_TRUE(holder_.has_skin());
}

}  // namespace

namespace {

// A damage done to a copy of the default skin, and what it takes away.
struct Damage {
  std::string what;
  std::function<void(damaged_skin::Block&)> apply;
};

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Every way to take away one thing the shape of the form reads, in every variant of the form:
// the form itself, each control (made by the code or automatic), each kind, each panel's
// template, and then what the template's form must hold.
void damages_of(const damaged_skin::Block& skin, const std::u16string& form, const skinner::FormShape& shape,
                std::vector<Damage>& damages) {
  const std::string where = narrow(form);
  damages.push_back({"form " + where, [form](damaged_skin::Block& block) {
                       for (std::uint32_t variant : block.forms(form)) block.lose_name(variant);
                     }});
  std::vector<std::u16string> controls = shape.controls;
  for (const skinner::PanelShape& panel : shape.panels) controls.push_back(panel.control);
  for (std::uint32_t variant : skin.forms(form))
    for (const std::u16string& automatic : skin.automatic(variant))
      if (std::find(controls.begin(), controls.end(), automatic) == controls.end()) controls.push_back(automatic);
  for (const std::u16string& control : controls) {
    damages.push_back({"control " + where + "/" + narrow(control), [form, control](damaged_skin::Block& block) {
                         for (std::uint32_t variant : block.forms(form))
                           for (std::uint32_t record : block.controls(variant))
                             if (block.name(record) == control) block.lose_name(record);
                       }});
  }
  for (const std::u16string& kind : shape.kinds) {
    damages.push_back({"kind " + narrow(kind), [kind](damaged_skin::Block& block) {
                         for (std::uint32_t record : block.kinds())
                           if (block.name(record) == kind) block.lose_name(record);
                       }});
  }
  for (const skinner::PanelShape& panel : shape.panels) {
    std::u16string inside;
    for (std::uint32_t variant : skin.forms(form))
      for (std::uint32_t record : skin.controls(variant))
        if (skin.name(record) == panel.control) inside = skin.string_value(record, u"FormTemplate");
    ASSERT_FALSE(inside.empty()) << where << "/" << narrow(panel.control);
    damages.push_back({"template of " + where + "/" + narrow(panel.control), [form, panel](damaged_skin::Block& block) {
                         for (std::uint32_t variant : block.forms(form))
                           for (std::uint32_t record : block.controls(variant))
                             if (block.name(record) == panel.control) block.empty_string(record, u"FormTemplate");
                       }});
    damages_of(skin, inside, panel.inside, damages);
  }
}

struct Screen {
  const char* name;
  skinner::ScreenMetrics metrics;
};

// Whatever a damaged skin lacks of what the clock reads at any time (the face, the pop-up,
// the snooze panel, the calendar), it gives way to the default at load: the clock never
// meets the missing record when it makes a form or shows the pop-up.
TEST(ClockSkinCheckTest, a_skin_lacking_anything_the_clock_reads_gives_way_to_the_default_at_load) {
  model_test::AppFolder app;
  const fs::path built = fs::path(BELLWICK_DEFAULT_CLOCK_SKIN).parent_path();
  fs::create_directories(app.host("skins/summer 1"));
  fs::copy(built, app.host("skins/summer 1"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directories(app.host("skins/damaged"));
  fs::copy(built, app.host("skins/damaged"), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const damaged_skin::Block whole(built / "summer 1.skin");

  std::vector<Damage> damages = {
      // As found: the snooze panel's form name wiped out of the pool takes the panel's
      // template with it; the face's settings button left without its record.
      {"the snooze form's name", [](damaged_skin::Block& block) { block.lose_text(u"PopupSnooze"); }},
      {"an automatic control named like a control the face makes",
       [](damaged_skin::Block& block) {
         for (std::uint32_t variant : block.forms(u"FormMain")) block.rename_automatic(variant, 0, u"frmDecore");
       }},
  };
  for (const auto& [form, shape] : clock_skin_requirements().shaped_forms) damages_of(whole, form, shape, damages);
  ASSERT_GT(damages.size(), 30u);

  const Screen screens[] = {{"176x220", {176, 220, 96}}, {"240x320", {240, 320, 96}}};
  for (const Screen& screen : screens) {
    ClockSkinHolder holder([&] { return screen.metrics; });
    whole.save(app.host("skins/damaged/summer 1.skin"));
    holder.load(u"%app_path%/skins/damaged/summer 1.skin", u"");
    ASSERT_EQ(holder.outcome(), Outcome::asked) << screen.name << ": the undamaged copy serves";
    for (const Damage& damage : damages) {
      damaged_skin::Block block = whole;
      damage.apply(block);
      block.save(app.host("skins/damaged/summer 1.skin"));
      holder.load(u"%app_path%/skins/damaged/summer 1.skin", u"");
      EXPECT_EQ(holder.outcome(), Outcome::default_skin) << screen.name << ": " << damage.what;
      EXPECT_EQ(narrow(holder.properties().store().path()), narrow(kDefaultClockSkin)) << damage.what;
    }
  }
}

}  // namespace
