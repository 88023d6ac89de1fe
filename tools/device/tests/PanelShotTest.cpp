/*
 * Checks that the tool's shot command captures what a helper program drew into emulated screen
 * memory, for two display presets with different memory layouts. For each preset, a child program
 * fills the screen with a known RGB565 pattern and prints ready. The tool then writes a PNG, and
 * libpng reads it back as 8-bit RGB so that every pixel can be compared with the pattern after
 * widening.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

// Widens RGB565 to 8 bits per channel by repeating each channel's top bits in its low bits. For
// example, red 0x1F becomes 0xF8 | 0x07 = 0xFF, so full intensity maps to 255 and zero stays 0.
std::uint32_t widened(std::uint16_t v) {
  std::uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// A program that writes its frame into emulated screen memory is seen by the shot as it
// wrote it, in the screen's orientation whatever the memory layout.
TEST(PanelShot, the_png_holds_what_the_program_wrote_into_screen_memory) {
  for (const char* preset : {"display-gapi-turned-1", "display-strongarm-h3800"}) {
    SCOPED_TRACE(preset);
    platform::testing::ScopedVariable display{"BELLWICK_DISPLAY", "headless"};
    platform::testing::TempDevice device(preset);
    platform::testing::ChildProcess writer(
        std::vector<std::string>{platform::testing::test_program("panel_writer"), "Panel writer"});
    ASSERT_EQ(writer.read_line(), "ready");
    std::filesystem::path file = device.root() / "shot.png";
    tool_process::Outcome shot = tool_process::run_tool({"shot", "--title", "Panel writer", file.string()});
    ASSERT_EQ(shot.status, 0) << shot.err;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // Both presets must produce a 240 by 320 portrait image, whatever their memory layout.
    ASSERT_EQ(image.width, 240u);
    ASSERT_EQ(image.height, 320u);
    int wrong = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) {
        const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * 240 + x) * 3;
        std::uint32_t seen = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        // The expected value is x*31 + y*257 truncated to 16 bits. Only the first three mismatches
        // are reported, but wrong counts them all.
        if (seen != widened(static_cast<std::uint16_t>(x * 31 + y * 257)) && wrong++ < 3)
          ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << seen;
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
