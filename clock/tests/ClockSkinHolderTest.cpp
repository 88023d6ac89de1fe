// The clock's skin holder: which skin a load leaves in use when the asked one cannot serve
// the clock, with the build's default skin installed or missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clock/ClockSkinHolder.h"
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
