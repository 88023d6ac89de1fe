/*
 * Checks the orientation helpers with small tables. orientation_from_steps classifies a layout by
 * the signs of its byte steps per x and per y. frame_layout turns the steps and a picture size
 * into the frame's orientation, size, pitch and start offset, and mode_list gives the modes a
 * record offers and whether a wanted orientation is supported. The shared layouts table feeds two
 * tests: one compares exact fields, and one checks by brute force that every pixel lies inside
 * pitch x height bytes from the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/Orientation.h"

namespace {

using display::FrameLayout;
using display::ModeList;
using display::ScreenMode;

TEST(OrientationTest, the_signs_of_the_steps_give_the_orientation) {
  struct Case {
    int x_step;
    int y_step;
    int orientation;
  };
  // By this table: x step > 0 with y step > 0 gives 0; x step > 0 with y step <= 0 gives 1; x step
  // <= 0 with y step < 0 gives 2; every other case, including (0, 0), gives 3.
  const Case cases[] = {
      {2, 480, 0},  {640, -2, 1}, {2, 0, 1},  {-2, -480, 2}, {0, -2, 2},
      {-640, 2, 3}, {0, 2, 3},    {0, 0, 3},  {-2, 0, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(display::orientation_from_steps(c.x_step, c.y_step), c.orientation) << c.x_step << ", " << c.y_step;
}

// A 240 x 320 picture on a portrait and on a landscape panel, laid out all four ways.
struct LayoutCase {
  int x_step;
  int y_step;
  int layout_width;
  int layout_height;
  FrameLayout expected;
};
// Worked examples: for steps (640, -2) the lowest offset is pixel (0, 319) at 319 x -2 = -638,
// with a 320 x 240 frame of 640-byte rows. For (-2, -480) it is 239 x -2 + 319 x -480 = -153598.
// For (-2, -512) over 318 rows it is -478 + 317 x -512 = -162782.
const LayoutCase layouts[] = {
    {2, 480, 240, 320, {0, 240, 320, 480, 0}},
    {640, -2, 240, 320, {1, 320, 240, 640, -638}},
    {-2, -480, 240, 320, {2, 240, 320, 480, -153598}},
    {-640, 2, 240, 320, {3, 320, 240, 640, -152960}},
    {2, 512, 240, 320, {0, 240, 320, 512, 0}},
    {-2, -512, 240, 318, {2, 240, 318, 512, -162782}},
};

std::string steps(const LayoutCase& c) { return std::to_string(c.x_step) + ", " + std::to_string(c.y_step); }

TEST(OrientationTest, a_layout_gives_the_frame_size_pitch_and_start) {
  for (const LayoutCase& c : layouts) {
    SCOPED_TRACE(steps(c));
    const FrameLayout got = display::frame_layout(c.x_step, c.y_step, c.layout_width, c.layout_height);
    EXPECT_EQ(got.orientation, c.expected.orientation);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    EXPECT_EQ(got.pitch, c.expected.pitch);
    EXPECT_EQ(got.start_offset, c.expected.start_offset);
  }
}

// Whatever the layout, every pixel lies within pitch x height bytes from the start: a start
// past the first byte would have drivers write outside the frame.
TEST(OrientationTest, every_pixel_lies_within_the_frame_from_its_start) {
  for (const LayoutCase& c : layouts) {
    SCOPED_TRACE(steps(c));
    const FrameLayout got = display::frame_layout(c.x_step, c.y_step, c.layout_width, c.layout_height);
    // Both bounds start at 0, the offset of pixel (0, 0), so the expected start offset is never
    // positive.
    std::int64_t lowest = 0, highest = 0;
    for (int y = 0; y < c.layout_height; ++y)
      for (int x = 0; x < c.layout_width; ++x) {
        const std::int64_t at = static_cast<std::int64_t>(x) * c.x_step + static_cast<std::int64_t>(y) * c.y_step;
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
      }
    EXPECT_EQ(got.start_offset, lowest);
    // The +2 adds the last pixel's two bytes: for steps (2, 480), highest is 239 x 2 + 319 x 480 =
    // 153598, plus 2 gives 153600 = 480 x 320.
    EXPECT_LE(highest + 2 - got.start_offset, static_cast<std::int64_t>(got.pitch) * got.height);
  }
}

TEST(OrientationTest, mode_list_offers_the_turns_only_for_whole_tiles) {
  struct Case {
    int width;
    int height;
    int orientation;
    std::vector<ScreenMode> modes;
  };
  // The list starts with the record's own mode and goes on through the orientations in turn,
  // swapping width and height on odd steps. The 240 x 318 record keeps its own mode plus
  // orientation 0, or only its own mode when that is already 0. The 176 x 220 record gets only its
  // own mode.
  const Case cases[] = {
      {240, 320, 0, {{240, 320, 0}, {320, 240, 1}, {240, 320, 2}, {320, 240, 3}}},
      {320, 240, 3, {{320, 240, 3}, {240, 320, 0}, {320, 240, 1}, {240, 320, 2}}},
      {240, 318, 1, {{240, 318, 1}, {318, 240, 0}}},
      {240, 318, 3, {{240, 318, 3}, {318, 240, 0}}},
      {240, 318, 2, {{240, 318, 2}, {240, 318, 0}}},
      {240, 318, 0, {{240, 318, 0}}},
      {176, 220, 0, {{176, 220, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " + std::to_string(c.orientation));
    display::DetectionRecord record;
    record.width = c.width;
    record.height = c.height;
    record.orientation = c.orientation;
    const ModeList list = display::mode_list(record);
    ASSERT_EQ(list.count, static_cast<int>(c.modes.size()));
    for (int i = 0; i < list.count; ++i) {
      EXPECT_EQ(list.modes[i].width, c.modes[i].width) << i;
      EXPECT_EQ(list.modes[i].height, c.modes[i].height) << i;
      EXPECT_EQ(list.modes[i].orientation, c.modes[i].orientation) << i;
    }
  }
}

TEST(OrientationTest, a_wanted_orientation_is_supported_only_when_listed_and_any_always_is) {
  struct Case {
    int width;
    int height;
    int orientation;
    int wanted;
    bool supported;
  };
  // A wanted orientation from 0 to 3 is supported only when mode_list lists it, while 4 and 9,
  // beyond the four turns, are supported even on the shortest list.
  const Case cases[] = {
      {240, 320, 0, 3, true},  {240, 318, 0, 0, true}, {240, 318, 0, 2, false}, {240, 318, 0, 1, false},
      {240, 318, 0, 4, true},  {240, 318, 0, 9, true}, {240, 318, 1, 0, true},  {240, 318, 1, 1, true},
      {240, 318, 1, 2, false}, {240, 318, 1, 3, false},
  };
  for (const Case& c : cases) {
    display::DetectionRecord record;
    record.width = c.width;
    record.height = c.height;
    record.orientation = c.orientation;
    EXPECT_EQ(display::mode_list(record).supports(c.wanted), c.supported)
        << c.width << "x" << c.height << " in " << c.orientation << ", wanted " << c.wanted;
  }
}

}  // namespace
