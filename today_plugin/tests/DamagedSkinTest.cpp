// A damaged item skin leaves the item out: the item makes no window and says why, and the
// process that loaded it (the home screen) goes on; once the skin is sound again the item
// comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/core/tests/DamagedSkin.h"
#include "today_plugin/FormMain.h"
#include "today_plugin/tests/TodayTestSupport.h"

namespace {

using today_test::TodayFixture;

constexpr char kSkin[] = "\\Windows\\BellwickToday.skin";

struct Damage {
  std::string what;
  std::function<void(damaged_skin::Block&)> apply;
};

std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST_F(TodayFixture, a_skin_lacking_what_the_item_reads_leaves_the_item_out_and_the_process_goes_on) {
  const std::string sound = today_test::file_text(BELLWICK_TODAY_SKIN);
  // The form, each of its controls and automatic controls, and an automatic control named
  // like a control the form makes.
  const skinner::SkinRequirements requirements = FormMain::skin_requirements();
  const auto& [form, shape] = requirements.shaped_forms.at(0);
  std::vector<Damage> damages = {
      {"form " + narrow(form),
       [form](damaged_skin::Block& block) {
         for (std::uint32_t record : block.forms(form)) block.lose_name(record);
       }},
      {"an automatic control named like the status frame",
       [form](damaged_skin::Block& block) {
         for (std::uint32_t record : block.forms(form)) block.rename_automatic(record, 0, u"frmStatus");
       }},
  };
  std::vector<std::u16string> controls = shape.controls;
  for (std::uint32_t record : damaged_skin::Block::in_archive(sound).forms(form))
    for (const std::u16string& automatic : damaged_skin::Block::in_archive(sound).automatic(record))
      controls.push_back(automatic);
  for (const std::u16string& control : controls) {
    damages.push_back({"control " + narrow(control), [form, control](damaged_skin::Block& block) {
                         for (std::uint32_t record : block.forms(form))
                           for (std::uint32_t child : block.controls(record))
                             if (block.name(child) == control) block.lose_name(child);
                       }});
  }
  ASSERT_EQ(damages.size(), 5u);

  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::string damaged = sound;
    damaged_skin::Block block = damaged_skin::Block::in_archive(damaged);
    damage.apply(block);
    block.put_into(damaged);
    write(kSkin, damaged);
    TODAYLISTITEM record{};
    EXPECT_EQ(initialize_today_item(&record, home_), nullptr);
    EXPECT_EQ(TodayPlugin::get()->item_window(), nullptr);
  }
  // Not a skin at all.
  write(kSkin, "not a skin");
  TODAYLISTITEM record{};
  EXPECT_EQ(initialize_today_item(&record, home_), nullptr);

  write(kSkin, sound);
  item_ = initialize_today_item(&record_, home_);
  ASSERT_NE(item_, nullptr);
  EXPECT_EQ(query(), 1);
  EXPECT_EQ(record_.cyp, 24u);
}

}  // namespace
