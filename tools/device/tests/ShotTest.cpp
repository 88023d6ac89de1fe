/*
 * Checks the `shot` tool end to end on a temporary device with a headless display. A painter
 * process is started and waited on until it reports "ready"; the tool is then run against it by
 * process id, by window title and for the whole device, and each PNG it writes is read back with
 * libpng and compared pixel by pixel with `painter::pixel`. A second test runs bad command lines
 * and missing targets in two phases, first with no program running and then with the painter up,
 * and checks the exit status and the one-line message on stderr.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/tests/PainterPicture.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

using tool_process::Outcome;
using tool_process::run_tool;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // Packs the pixel as 0xRRGGBB, so bytes (0x12, 0x34, 0x56) give 0x123456, the form compared with
  // `painter::pixel` and printed in hex on a mismatch; x and y must lie inside the picture, as
  // nothing checks them.
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// Unlike a reader that only checks the header, this gives nothing when either the header or the
// pixel read fails, so a truncated file fails the test's ASSERT_TRUE.
std::optional<Picture> read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // The format is set to RGB before PNG_IMAGE_SIZE, so the buffer is width * height * 3 bytes,
  // matching the layout `at` reads.
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

class ShotTest : public ::testing::Test {
 protected:
  // The painter started on the test's device, its window shown.
  void start_painter() {
    painter_.emplace(std::vector<std::string>{BELLWICK_PAINTER, "ShotTest painter"});
    // Waiting for "ready" makes sure the window is shown before any shot is taken.
    ASSERT_EQ(painter_->read_line(), "ready");
  }

  platform::testing::ScopedVariable display_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::TempDevice device_;
  std::optional<platform::testing::ChildProcess> painter_;
};

TEST_F(ShotTest, the_png_holds_the_screen_of_the_program_named_by_process_id_or_title_or_of_the_device) {
  start_painter();
  const std::string pid = std::to_string(painter_->pid());
  // The empty choice asks for the device's whole screen; both the --pid and --title runs are
  // expected to report "process <pid>".
  const std::vector<std::string> choices[] = {{"--pid", pid}, {"--title", "ShotTest painter"}, {}};
  for (const std::vector<std::string>& choice : choices) {
    SCOPED_TRACE(choice.empty() ? "device" : choice[0]);
    std::filesystem::path file = device_.root() / "shot.png";
    std::vector<std::string> arguments{"shot"};
    arguments.insert(arguments.end(), choice.begin(), choice.end());
    arguments.push_back(file.string());
    Outcome shot = run_tool(arguments);
    ASSERT_EQ(shot.status, 0) << shot.err;
    EXPECT_EQ(shot.out,
              file.string() + ": 240x320 screen of " + (choice.empty() ? "the device" : "process " + pid) + "\n");

    std::optional<Picture> picture = read_png(file);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 240);
    ASSERT_EQ(picture->height, 320);
    // Every mismatch is counted, but the post-increment reports only the first five, while `wrong`
    // still holds the full count.
    int wrong = 0;
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x)
        if (picture->at(x, y) != painter::pixel(x, y) && wrong++ < 5)
          ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << picture->at(x, y);
    EXPECT_EQ(wrong, 0);
    // Removing the file keeps the next choice from reading this run's picture if the tool fails to
    // write.
    std::filesystem::remove(file);
  }
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string message;
};

TEST_F(ShotTest, it_says_in_one_line_why_there_is_no_shot) {
  const std::string out = (device_.root() / "shot.png").string();
  const std::string self = std::to_string(::getpid());
  // These run before the painter starts, which "nothing runs" depends on.
  const ErrorCase no_program[] = {
      {"nothing runs", {"shot", out}, 1, "shot: no program shows a window on this device"},
      {"no output", {"shot"}, 2, "shot: missing the PNG file to write (see bellwick-device shot --help)"},
      {"a process id that is no number", {"shot", "--pid", "12x", out}, 2, "shot: '12x' is not a process id"},
      {"a missing value", {"shot", out, "--title"}, 2, "shot: --title needs a value"},
      {"both choices", {"shot", "--pid", "1", "--title", "x", out}, 2, "shot: give --pid or --title, not both"},
      {"an unknown option",
       {"shot", "--all", out},
       2,
       "shot: unknown option '--all' (see bellwick-device shot --help)"},
  };
  const ErrorCase with_program[] = {
      {"a process without windows",
       {"shot", "--pid", self, out},
       1,
       "shot: no program with process id " + self + " has a window on this device"},
      {"an unknown title", {"shot", "--title", "Nobody", out}, 1, "shot: no window titled 'Nobody' on this device"},
      {"a file that cannot be written",
       {"shot", "/nonexistent-folder/shot.png"},
       1,
       "shot: cannot write /nonexistent-folder/shot.png"},
  };
  auto check = [](const ErrorCase& c) {
    SCOPED_TRACE(c.name);
    Outcome shot = run_tool(c.arguments);
    EXPECT_EQ(shot.status, c.status);
    // Each failure is one stderr line with the tool's prefix, and stdout stays empty.
    EXPECT_EQ(shot.err, "bellwick-device: " + c.message + "\n");
    EXPECT_EQ(shot.out, "");
  };
  for (const ErrorCase& c : no_program) check(c);
  start_painter();
  for (const ErrorCase& c : with_program) check(c);
  EXPECT_FALSE(std::filesystem::exists(out));

  // A program whose socket is gone does not answer.
  std::filesystem::remove(device_.state() / "windows" / (std::to_string(painter_->pid()) + ".sock"));
  check({"no answer",
         {"shot", "--pid", std::to_string(painter_->pid()), out},
         1,
         "shot: program " + std::to_string(painter_->pid()) + " does not answer"});
  // The device's screen leaves it out, and then nothing shows.
  check({"no program answers", {"shot", out}, 1, "shot: no program shows a window on this device"});
  EXPECT_FALSE(std::filesystem::exists(out));

  Outcome help = run_tool({"shot", "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind from position 0 tests only whether the output starts with the usage line.
  EXPECT_EQ(help.out.rfind("usage: bellwick-device shot", 0), 0u) << help.out;
}

}  // namespace
