// The demonstration program on a device, driven from outside as a person would: keys, taps and
// typed text through bellwick-device, its screen read back with bellwick-device shot.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::TempDevice;

struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Whether any pixel of the rectangle differs from the other shot's.
  bool differs(const Shot& other, int left, int top, int right, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (at(x, y) != other.at(x, y)) return true;
    return false;
  }
};

class SkinDemoTest : public ::testing::Test {
 protected:
  void start(const std::string& profile) {
    device_ = std::make_unique<TempDevice>(profile);
    fs::path folder = device_->fs() / "Program Files" / "Bellwick Demo";
    fs::create_directories(folder);
    fs::copy_file(BELLWICK_DEMO_SKIN, folder / "demo.skin");
    fs::copy_file(fs::path(BELLWICK_SOURCE_DIR) / "tools/skin-demo/english.lng", folder / "english.lng");
    demo_ = std::make_unique<ChildProcess>(std::vector<std::string>{BELLWICK_DEMO_PROGRAM});
    ASSERT_EQ(demo_->read_line(), "ready");
  }

  static void tool(const std::vector<std::string>& arguments) {
    tool_process::Outcome outcome = tool_process::run_tool(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }

  // The demo's next report lines.
  std::vector<std::string> reports(std::size_t count) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
      std::string line = demo_->read_line();
      if (line.empty()) break;
      lines.push_back(line);
    }
    return lines;
  }

  Shot shot() {
    fs::path file = device_->root() / ("shot" + std::to_string(shots_++) + ".png");
    tool({"shot", file.string()});
    Shot result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return result;
    image.format = PNG_FORMAT_RGB;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr);
    return result;
  }

  std::unique_ptr<TempDevice> device_;
  std::unique_ptr<ChildProcess> demo_;
  int shots_ = 0;
};

bool bluish(const std::array<int, 3>& pixel) { return pixel[2] > 150 && pixel[0] < 110; }

TEST_F(SkinDemoTest, keys_taps_and_typed_digits_reach_the_controls_and_show_on_the_screen) {
  start("pocketpc-240x320");
  Shot before = shot();
  ASSERT_EQ(before.width, 240);
  // The work area starts below the 26-pixel title bar; the check box square is at (8, 78) in
  // the form (a point of its upper left, clear of the tick), the count button at (6, 134) and
  // its number beside it.
  EXPECT_FALSE(bluish(before.at(12, 26 + 81)));

  tool({"key", "down", "enter"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"loud 1"});
  tool({"tap", "46", std::to_string(26 + 147)});
  EXPECT_EQ(reports(1), std::vector<std::string>{"count 1"});
  Shot after = shot();
  EXPECT_TRUE(bluish(after.at(12, 26 + 81)));
  EXPECT_TRUE(after.differs(before, 92, 26 + 134, 170, 26 + 160));

  tool({"type", "42"});
  EXPECT_EQ(reports(2), (std::vector<std::string>{"count 14", "count 142"}));
  // Enter on the focused check box unticks it.
  tool({"key", "up", "up", "enter"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"loud 0"});
}

TEST_F(SkinDemoTest, soft_keys_open_the_dialog_and_its_answer_comes_back_to_the_main_form) {
  start("smartphone-176x220");
  tool({"key", "softleft"});
  EXPECT_EQ(reports(2), (std::vector<std::string>{"command mitOpen", "dialog open"}));
  Shot dialog = shot();
  ASSERT_EQ(dialog.width, 176);
  tool({"key", "softleft"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"dialog yes"});
  Shot closed = shot();
  EXPECT_TRUE(closed.differs(dialog, 8, 60, 168, 140));

  // Back on the dialog answers no.
  tool({"key", "softleft"});
  EXPECT_EQ(reports(2), (std::vector<std::string>{"command mitOpen", "dialog open"}));
  tool({"key", "back"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"dialog no"});
}

TEST_F(SkinDemoTest, the_right_soft_key_menu_runs_the_chosen_command) {
  start("smartphone-176x220");
  tool({"type", "7"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"count 7"});
  // Reset is the first entry of the right key's menu.
  tool({"key", "softright", "enter"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"command mitReset"});
  tool({"key", "softright", "down", "down", "enter"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"command mitQuit"});
  EXPECT_EQ(reports(1), std::vector<std::string>{"quit"});
  EXPECT_EQ(demo_->exit_code(), 0);
}

TEST_F(SkinDemoTest, a_second_start_hands_its_command_line_to_the_running_demo) {
  start("pocketpc-240x320");
  ChildProcess second({BELLWICK_DEMO_PROGRAM, "wake up"});
  EXPECT_EQ(second.read_line(), "handed over to the running demo");
  EXPECT_EQ(second.exit_code(), 0);
  EXPECT_EQ(reports(1), std::vector<std::string>{"handed over wake up"});
}

}  // namespace
