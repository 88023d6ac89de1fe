// The fixture clock form drawn by a program of the device through the display layer, on the
// Smartphone's and the Pocket PCs' screens, read back with bellwick-device shot and driven
// with its pen and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "clock_ui/tests/ClockFormFixture.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::TempDevice;
using shot_support::Shot;
using Pixel = std::array<int, 3>;

// A whole program starts, loads a skin and draws: under the sanitizers, beside other tests,
// that may take long. The wait only bounds a hang.
constexpr std::chrono::milliseconds kWait{30000};

struct Screen {
  const char* profile;
  int width;
  int height;
  int scale;
  bool smartphone;
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.profile; }

bool near(const Pixel& pixel, int r, int g, int b, int tolerance = 24) {
  return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance && std::abs(pixel[2] - b) <= tolerance;
}
bool night_blue(const Pixel& p) { return p[2] > p[0] + 40 && p[0] < 80 && p[2] > 60; }
bool dark_ink(const Pixel& p) { return p[0] < 90 && p[1] < 90 && p[2] < 110; }
bool amber(const Pixel& p) { return near(p, 0xF2, 0xB3, 0x3D, 40); }

class ClockFormTest : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    const Screen& screen = GetParam();
    device_ = std::make_unique<TempDevice>(screen.profile);
    clock_form_fixture::write_skin(device_->root() / "art", device_->fs() / "Skins" / "form" / "form.skin");
    program_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{std::string(BELLWICK_TEST_PROGRAMS) + "/clock_form", "\\Skins\\form\\form.skin"});
    ASSERT_EQ(program_->read_line(kWait), "ready");
    grid_ = clock_form_fixture::calendar_grid(screen.width / screen.scale, screen.height / screen.scale);
  }

  static void tool(const std::vector<std::string>& arguments) {
    const tool_process::Outcome outcome = tool_process::run_tool(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }

  Shot shot() {
    const fs::path file = device_->root() / ("shot" + std::to_string(shots_++) + ".png");
    tool({"shot", file.string()});
    return shot_support::read_shot(file);
  }

  // The centre of the calendar cell of the day (December 2026 begins on a Tuesday), in screen
  // pixels.
  std::pair<int, int> day_centre(int day) const {
    const int scale = GetParam().scale;
    const int column = day % 7;
    const int row = 1 + day / 7;
    return {(grid_.left + column * grid_.cell_width + grid_.cell_width / 2) * scale,
            (grid_.top + row * grid_.cell_height + grid_.cell_height / 2) * scale};
  }

  std::unique_ptr<TempDevice> device_;
  std::unique_ptr<ChildProcess> program_;
  clock_form_fixture::CalendarGrid grid_{};
  int shots_ = 0;
};

TEST_P(ClockFormTest, the_form_fills_the_screen_with_its_face_panel_texts_calendar_and_soft_keys) {
  const Screen& screen = GetParam();
  const Shot taken = shot();
  ASSERT_EQ(taken.width, screen.width);
  ASSERT_EQ(taken.height, screen.height);
  const int s = screen.scale;

  // The face shows around the panel and between it and the calendar: none of the white the
  // frame starts with is left there.
  const int panel_bottom = (screen.smartphone ? 68 : 102) * s;
  EXPECT_TRUE(night_blue(taken.at(2 * s, 120 * s))) << "left edge";
  EXPECT_EQ(taken.count(0, panel_bottom, screen.width, grid_.top * s,
                        [](const Pixel& p) { return !night_blue(p); }),
            0);
  // The light panel with the time's dark digits on it, and the date below.
  EXPECT_TRUE(near(taken.at(12 * s, 10 * s), 0xF4, 0xF6, 0xFA, 12));
  EXPECT_GT(taken.count(0, 8 * s, screen.width, (screen.smartphone ? 40 : 62) * s, dark_ink), 60 * s * s);
  EXPECT_GT(taken.count(0, (screen.smartphone ? 42 : 66) * s, screen.width, panel_bottom - 6 * s, dark_ink),
            20 * s * s);
  // Today's cell is amber, its neighbours are blue, and every cell has its number.
  const auto [today_x, today_y] = day_centre(13);
  EXPECT_GT(taken.count(today_x - 4 * s, today_y - 4 * s, today_x + 4 * s, today_y + 4 * s, amber), 0);
  const auto [other_x, other_y] = day_centre(20);
  EXPECT_TRUE(night_blue(taken.at(other_x - grid_.cell_width * s / 2 + 3 * s, other_y)));
  for (int day : {1, 7, 31}) {
    SCOPED_TRACE(day);
    const auto [x, y] = day_centre(day);
    EXPECT_GT(taken.count(x - 5 * s, y - 5 * s, x + 5 * s, y + 5 * s, [](const Pixel& p) { return p[0] > 200; }), 3);
  }
  // The soft-key buttons along the bottom; on a Smartphone each carries its key's badge.
  const int button_middle = screen.height - ((screen.smartphone ? 22 : 26) / 2 + 4) * s;
  EXPECT_TRUE(near(taken.at(30 * s, button_middle), 0xF0, 0xF2, 0xF5, 30));
  const int badges = taken.count(8 * s, button_middle - 8 * s, 30 * s, button_middle + 8 * s,
                                 [](const Pixel& p) { return near(p, 0x1C, 0x4A, 0x99, 16); });
  if (screen.smartphone)
    EXPECT_GT(badges, 60 * s * s);
  else
    EXPECT_EQ(badges, 0);
}

TEST_P(ClockFormTest, a_tapped_day_and_a_soft_key_click_their_buttons) {
  const auto [x, y] = day_centre(20);
  tool({"tap", std::to_string(x), std::to_string(y)});
  EXPECT_EQ(program_->read_line(kWait), "click 20");
  tool({"key", "softright"});
  EXPECT_EQ(program_->read_line(kWait), "click btnSettings");
  // A key nothing is bound to clicks nothing: the next line comes from the tap after it.
  tool({"key", "hash"});
  const auto [next_x, next_y] = day_centre(27);
  tool({"tap", std::to_string(next_x), std::to_string(next_y)});
  EXPECT_EQ(program_->read_line(kWait), "click 27");
}

INSTANTIATE_TEST_SUITE_P(Screens, ClockFormTest,
                         ::testing::Values(Screen{"smartphone-176x220", 176, 220, 1, true},
                                           Screen{"pocketpc-240x320", 240, 320, 1, false},
                                           Screen{"pocketpc-480x640", 480, 640, 2, false}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           std::string name = info.param.profile;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
