#include <gtest/gtest.h>

#include <cstring>

#include "base/DeviceMemory.h"
#include "display/drivers/mediaq/MediaQ.h"
#include "display/drivers/mediaq/SlowFB.h"
#include "display/tests/DisplayTestSupport.h"
#include "platform/device/Hardware.h"

namespace {

using display::DisplayParameters;
using display::MediaQ;
using display::SlowFB;
using namespace display_test;

constexpr std::uint32_t frame_address = 0x0A042000;
constexpr std::uint64_t frame_words = 240 * 320 / 2;

// The frame as detection leaves it on the slow-memory device: the game display's layout.
display::DetectionRecord slow_record(int pitch = 480, int height = 320, std::uint32_t address = frame_address) {
  display::DetectionRecord record;
  record.width = 240;
  record.height = height;
  record.bits_per_pixel = 16;
  record.pitch = pitch;
  record.orientation = 0;
  record.frame_address = address;
  return record;
}

std::uint64_t slow_writes() { return platform::device::slow_writes("frame"); }

// The pixel at (x, y) of the chip's memory, read as the panel would with that pitch.
std::uint16_t screen_pixel(int x, int y, int pitch = 480) {
  std::uint16_t pixel = 0;
  std::memcpy(&pixel, platform::device::memory_object("frame") + y * pitch + x * 2, 2);
  return pixel;
}


// A pixel no encoded picture has at these places.
constexpr std::uint16_t changed = 0xF81F;

class SlowFrameBufferTest : public PresetFixture {
 protected:
  // A slow-memory driver whose first frame, (x, y)-encoded, is on the screen.
  std::unique_ptr<SlowFB> presenting(const DisplayParameters& parameters,
                                     const display::DetectionRecord& record = slow_record()) {
    auto driver = std::make_unique<SlowFB>();
    EXPECT_TRUE(driver->initialize(full_screen_window(), parameters, record));
    display::Surface* frame = driver->begin_frame();
    EXPECT_NE(frame, nullptr);
    if (!frame) return driver;
    draw_encoded(*frame);
    driver->present(0);
    return driver;
  }

  static constexpr DisplayParameters keep_frames{0, 0, 0, display::SWAP_COPY};
};

TEST_F(SlowFrameBufferTest, the_chip_is_told_by_how_long_clearing_the_frame_takes) {
  const struct {
    const char* readings;  // milliseconds: before, while waiting for a tick, after the clear
    bool detected;
    bool cleared = true;
  } cases[] = {
      {"100 100 101 121", true},      // 20 ms
      {"100 100 101 116", true},      // 15 ms
      {"100 100 101 115", false},     // 14 ms: ordinary memory
      {"100 100 101 106", false},     // 5 ms
      {"100 100 101 102", false},     // 1 ms
      {"100 100 101 101", false},     // under a millisecond: fast memory
      {"100 100 100 102 130", true},  // the wait lasts until the clock moves
      {"100 115 116", false},         // the time before the first tick does not count
      {"100", false, false},          // a clock that never moves measures nothing
  };
  for (const auto& c : cases) {
    use("display-mediaq", std::string("counter_readings = ") + c.readings + "\n");
    std::uint8_t* memory = platform::device::memory_object("frame");
    std::memset(memory, 0x5A, 153600);
    EXPECT_EQ(MediaQ::Detect(slow_record()), c.detected) << c.readings;
    // The whole frame is cleared through the slow memory.
    EXPECT_EQ(slow_writes(), c.cleared ? frame_words : 0) << c.readings;
    EXPECT_EQ(memory[0] == 0 && memory[153599] == 0, c.cleared) << c.readings;
  }
}

TEST_F(SlowFrameBufferTest, frames_out_of_the_chips_reach_are_rejected_without_being_touched) {
  const struct {
    const char* what;
    display::DetectionRecord record;
    const char* keys;
    bool detected;
  } cases[] = {
      {"address bits below 0x42000", slow_record(480, 320, 0x0A041FFE), "", false},
      {"no address", slow_record(480, 320, 0), "", false},
      {"larger than 0x40000 bytes", slow_record(480, 547), "memory.frame = 262560 slow\n", false},
      {"exactly 0x40000 bytes", slow_record(512, 512), "memory.frame = 262144 slow\n", true},
      {"nothing mapped there", slow_record(480, 320, 0x0B042000), "", false},
  };
  for (const auto& c : cases) {
    use("display-mediaq", std::string(c.keys) + "map.virtual.0x0A042000 = frame 0 " +
                              std::to_string(c.record.pitch * c.record.height) + "\n");
    bool detected = false;
    EXPECT_NO_THROW(detected = MediaQ::Detect(c.record)) << c.what;
    EXPECT_EQ(detected, c.detected) << c.what;
    EXPECT_EQ(slow_writes() != 0, c.detected) << c.what;
  }
}

TEST_F(SlowFrameBufferTest, a_presented_frame_is_what_the_panel_shows_pixel_for_pixel) {
  use("display-mediaq");
  auto driver = presenting(DisplayParameters{});
  EXPECT_EQ(slow_writes(), frame_words);
  EXPECT_EQ(panel_differences(encoded), 0);
}

TEST_F(SlowFrameBufferTest, only_the_words_that_changed_are_written_to_the_screen) {
  for (const DisplayParameters& parameters : {DisplayParameters{}, keep_frames}) {
    use("display-mediaq");
    auto driver = presenting(parameters);
    const std::uint64_t before = slow_writes();
    display::Surface* frame = driver->begin_frame();
    ASSERT_NE(frame, nullptr);
    // A discarding driver hands out the other surface, which the program draws anew.
    if (parameters.swap_effect != display::SWAP_COPY) draw_encoded(*frame);
    const POINT places[] = {{0, 0}, {1, 0}, {100, 200}, {239, 319}};  // the first two share a word
    for (POINT place : places) frame->row(place.y)[place.x] = changed;
    driver->present(0);
    EXPECT_EQ(slow_writes() - before, 3u) << parameters.swap_effect;
    EXPECT_EQ(panel_differences([&](int x, int y) {
                for (POINT place : places)
                  if (place.x == x && place.y == y) return changed;
                return encoded(x, y);
              }),
              0)
        << parameters.swap_effect;
  }
}

TEST_F(SlowFrameBufferTest, redrawn_areas_and_scattered_words_reach_the_screen_exactly) {
  // Pixels changed, as (x, y, width, height) areas; each pair of pixels is one word.
  const struct {
    const char* name;
    std::vector<RECT> areas;
    std::uint64_t words;
  } cases[] = {
      {"a band of whole rows", {{0, 10, 240, 14}}, 4 * 120},
      {"a band and the word after it", {{0, 10, 240, 14}, {0, 14, 2, 15}}, 4 * 120 + 1},
      {"a band with one word kept in it",
       {{0, 10, 240, 12}, {0, 12, 100, 13}, {102, 12, 240, 13}, {0, 13, 240, 18}},
       8 * 120 - 1},
      {"a block with one word kept", {{0, 0, 30, 1}}, 15},
      {"two runs in one block", {{0, 0, 4, 1}, {8, 0, 12, 1}}, 4},
      {"the last words of the frame", {{200, 319, 240, 320}}, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use("display-mediaq");
    auto driver = presenting(keep_frames);
    const std::uint64_t before = slow_writes();
    display::Surface* frame = driver->begin_frame();
    ASSERT_NE(frame, nullptr);
    auto inside = [&](int x, int y) {
      for (const RECT& area : c.areas)
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) return true;
      return false;
    };
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x)
        if (inside(x, y)) frame->row(y)[x] = changed;
    driver->present(0);
    EXPECT_EQ(slow_writes() - before, c.words);
    EXPECT_EQ(panel_differences([&](int x, int y) { return inside(x, y) ? changed : encoded(x, y); }), 0);
  }
}

TEST_F(SlowFrameBufferTest, the_whole_frame_is_written_again_after_resume_suspend_repaint_or_when_asked) {
  const struct {
    const char* what;
    void (*before)(SlowFB&);
    unsigned flags;
    std::uint64_t written;
  } cases[] = {
      {"nothing", [](SlowFB&) {}, 0, 0},
      {"resume", [](SlowFB& driver) { driver.resume(); }, 0, frame_words},
      {"suspend", [](SlowFB& driver) { driver.suspend(); }, 0, frame_words},
      {"repaint", [](SlowFB& driver) { driver.repaint(); }, 0, frame_words},
      {"whole frame", [](SlowFB&) {}, display::PRESENT_WHOLE_FRAME, frame_words},
  };
  for (const auto& c : cases) {
    use("display-mediaq");
    auto driver = presenting(keep_frames);
    // What the screen shows no longer matches what the driver last wrote.
    std::memset(platform::device::memory_object("frame"), 0x77, 153600);
    c.before(*driver);
    const std::uint64_t before = slow_writes();
    ASSERT_NE(driver->begin_frame(), nullptr);
    driver->present(c.flags);
    EXPECT_EQ(slow_writes() - before, c.written) << c.what;
    EXPECT_EQ(panel_differences(encoded) == 0, c.written != 0) << c.what;
  }
}

TEST_F(SlowFrameBufferTest, the_frame_is_kept_across_frames_only_when_asked_for_in_the_frames_own_orientation) {
  const struct {
    DisplayParameters parameters;
    int capability;
  } cases[] = {
      {keep_frames, display::SWAP_COPY},
      {DisplayParameters{0, 0, display::ORIENTATION_ANY, display::SWAP_COPY}, display::SWAP_DISCARD},
      {DisplayParameters{0, 0, 1, display::SWAP_COPY}, display::SWAP_DISCARD},
      {DisplayParameters{0, 0, 0, display::SWAP_DISCARD}, display::SWAP_DISCARD},
      {DisplayParameters{0, 0, 0, display::SWAP_NONE}, display::SWAP_DISCARD},
  };
  for (const auto& c : cases) {
    use("display-mediaq");
    auto driver = presenting(c.parameters);
    EXPECT_EQ(driver->swap_capability(), c.capability);
    EXPECT_EQ(driver->pitch(), 480);
    display::Surface* second = driver->begin_frame();
    ASSERT_NE(second, nullptr);
    if (c.capability != display::SWAP_COPY) continue;
    int wrong = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) wrong += second->row(y)[x] != encoded(x, y);
    EXPECT_EQ(wrong, 0);
    // And again after a frame of changed words only.
    second->row(10)[20] = changed;
    driver->present(0);
    display::Surface* third = driver->begin_frame();
    EXPECT_NE(third, second);
    EXPECT_EQ(third->row(10)[20], changed);
    EXPECT_EQ(third->row(10)[21], encoded(21, 10));
  }
}

TEST_F(SlowFrameBufferTest, the_update_rectangle_covers_whole_blocks_of_even_rows_where_its_own_rows_do_not) {
  const struct {
    int pitch;
    int height;
    RECT rect;
    std::vector<int> rows_written;  // of the rows 2..8 changed at their last pixel
  } cases[] = {
      {480, 320, {0, 4, 240, 6}, {4, 5}},  // 960 bytes: 15 blocks from row 4
      {480, 320, {0, 5, 240, 7}, {5, 6}},  // even count from an odd row: not widened
      {480, 320, {0, 5, 240, 6}, {4, 5}},  // one row of 480 bytes: rows 4-5
      {480, 320, {0, 3, 240, 6}, {2, 3, 4, 5}},
      {480, 320, {100, 5, 120, 6}, {4, 5}},  // the columns do not narrow the rows
      {480, 320, {0, 8, 240, 8}, {}},
      // Rows of 496 bytes end in half a block, which is copied too.
      {496, 308, {0, 4, 240, 6}, {4, 5}},
      {496, 308, {0, 5, 240, 6}, {4, 5}},
  };
  for (const auto& c : cases) {
    use("display-mediaq", "map.virtual.0x0A042000 = frame 0 " + std::to_string(c.pitch * c.height) + "\n");
    auto driver = presenting(keep_frames, slow_record(c.pitch, c.height));
    display::Surface* frame = driver->begin_frame();
    ASSERT_NE(frame, nullptr);
    for (int y = 2; y <= 8; ++y) frame->row(y)[239] = changed;
    driver->set_update_rect(c.rect);
    driver->present(0);
    std::vector<int> written;
    for (int y = 2; y <= 8; ++y)
      if (screen_pixel(239, y, c.pitch) == changed) written.push_back(y);
    EXPECT_EQ(written, c.rows_written) << c.pitch << " " << c.rect.top << "-" << c.rect.bottom;
  }
}

TEST_F(SlowFrameBufferTest, a_frame_whose_size_is_not_a_multiple_of_64_bytes_is_left_to_the_chip_driver) {
  use("display-mediaq");
  const display::DetectionRecord record = slow_record(480, 319);
  HWND window = full_screen_window();
  MediaQ chip;
  SlowFB wrapped;
  ASSERT_TRUE(chip.initialize(window, keep_frames, record));
  ASSERT_TRUE(wrapped.initialize(window, keep_frames, record));
  EXPECT_EQ(std::memcmp(&wrapped.record(), &chip.record(), sizeof(display::DetectionRecord)), 0);
  EXPECT_EQ(wrapped.swap_capability(), display::SWAP_NONE);

  display::Surface* frame = wrapped.begin_frame();
  ASSERT_NE(frame, nullptr);
  display::Surface* screen = chip.begin_frame();
  EXPECT_EQ(frame->pixels, screen->pixels);
  EXPECT_EQ(frame->pitch, 480);
  EXPECT_EQ(frame->height, 319);
  // The program (or its display object) writes the screen itself; the wrapper adds nothing.
  draw_encoded(*frame);
  const std::uint64_t before = slow_writes();
  wrapped.set_update_rect(RECT{0, 0, 240, 319});
  wrapped.resume();
  wrapped.present(display::PRESENT_WHOLE_FRAME);
  EXPECT_EQ(slow_writes(), before);
  EXPECT_EQ(wrapped.begin_frame(), frame);
}

TEST_F(SlowFrameBufferTest, the_drivers_need_a_window_and_a_frame_behind_the_address) {
  use("display-mediaq");
  HWND window = full_screen_window();
  SlowFB no_window;
  EXPECT_FALSE(no_window.initialize(nullptr, DisplayParameters{}, slow_record()));
  SlowFB unmapped;
  // The fault reaches driver choice, which counts it as a failure.
  EXPECT_THROW(unmapped.initialize(window, DisplayParameters{}, slow_record(480, 320, 0x0B042000)), os::ProcessorFault);
  SlowFB no_inner(nullptr);
  EXPECT_FALSE(no_inner.initialize(window, DisplayParameters{}, slow_record()));
}

}  // namespace
