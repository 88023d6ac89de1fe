/*
 * Exercises a game loop that draws through a display. It covers the frame-rate arithmetic and its
 * six-character text, the per-frame time step, idle-timer resets, the frame-rate overlay on the
 * screen, failed start-ups and the one-game-per-process rule. Most tests build a Probe from the
 * fixture's descriptor and set after_frame, which is called after each frame with the count so
 * far. That hook advances the fixture's virtual clock or calls quit, while the shared Record
 * collects each frame's step, tick and reset count for checks once run returns. GameScreenTest
 * instead sets up its own device, virtual clock and display for each screen profile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/LogTestSupport.h"
#include "clock_ui/GameWithDisplay.h"
#include "clock_ui/tests/GameTestSupport.h"
#include "display/DriverSource.h"
#include "platform/window/Screen.h"
#include "platform/window/tests/WindowTestSupport.h"

namespace {

using game_test::GameThread;
using game_test::Probe;
using game_test::Record;
using skinner::GameWithDisplay;

class GameWithDisplayTest : public game_test::GameFixture {};

// frame_rate gives frames per second times 100, truncated and capped at 99999. For example, 37
// frames in 500 ms is 37 * 100000 / 500 = 7400, and 1 frame in 503 ms is 198.8, cut to 198. 1000
// frames in 1000 ms would be 100000 but gives the cap, as does an elapsed time of zero.
// format_frame_rate writes three digits, a point and two decimals.
TEST(GameWithDisplayRate, frame_rate_and_its_text) {
  struct Case {
    std::uint32_t frames;
    std::uint32_t elapsed;
    std::uint32_t rate;
    const char* text;
  };
  const Case cases[] = {
      {37, 500, 7400, "074.00"},      {25, 1000, 2500, "025.00"},        {0, 600, 0, "000.00"},
      {1, 503, 198, "001.98"},        {12345, 100'000, 12345, "123.45"}, {999, 1000, 99'900, "999.00"},
      {1000, 1000, 99'999, "999.99"}, {5000, 500, 99'999, "999.99"},     {1, 0, 99'999, "999.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames in " + std::to_string(c.elapsed) + " ms");
    EXPECT_EQ(GameWithDisplay::frame_rate(c.frames, c.elapsed), c.rate);
    // Six characters and the terminating zero.
    char text[7];
    GameWithDisplay::format_frame_rate(c.rate, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(GameWithDisplayTest, each_frame_advances_by_the_time_since_the_last_clamped_to_a_millisecond_and_a_tenth) {
  // The pause after each frame; the first frame follows construction at once.
  const std::vector<DWORD> pauses = {0, 1, 16, 99, 100, 101, 300, 5000, 0};
  // Frames are timed from start to start: the second counts the first one's 10 ms yield.
  const std::vector<double> steps = {0.001, 0.01, 0.001, 0.016, 0.099, 0.1, 0.1, 0.1, 0.1, 0.001};
  Record record;
  Probe probe(descriptor(), record);
  // Each pause is added once the frame with that number has run, so a frame's step is the pause
  // after the frame before it, clamped to 0.001..0.1: 101, 300 and 5000 ms all become 0.1. The
  // trailing zero makes frame 10 another frame with no time passed; after it the count exceeds the
  // pauses and the callback quits.
  probe.after_frame = [&](Probe& self, int frames) {
    if (frames > static_cast<int>(pauses.size())) {
      self.quit();
      return;
    }
    clock_.advance(pauses[frames - 1]);
  };
  const DWORD start = GetTickCount();
  EXPECT_EQ(probe.run(), 1);
  ASSERT_EQ(record.steps.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_DOUBLE_EQ(record.steps[i], steps[i]) << "frame " << i + 1;
  // A frame with no time passed yields 10 ms first, so the loop does not spin on one tick.
  EXPECT_EQ(record.frame_ticks[0], start + 10);
  EXPECT_EQ(record.frame_ticks[1], start + 10);
  EXPECT_EQ(record.frame_ticks[2], start + 11);
}

TEST_F(GameWithDisplayTest, thirty_seven_frames_in_half_a_second_show_74_frames_per_second) {
  Record record;
  Probe probe(descriptor(), record);
  EXPECT_EQ(probe.frame_rate_text(), "000.00");
  // The first frame yields 10 ms; 36 frames of 13 ms and one of 22 ms make 500 ms.
  probe.after_frame = [&](Probe& self, int frames) {
    // The rate is worked out only after after_frame returns, so inside the 37th call the text
    // still reads 000.00. The 22 ms added here completes 10 + 36 * 13 + 22 = 500 ms, and 37 frames
    // over that give 7400.
    if (frames == 37) {
      EXPECT_EQ(self.frame_rate_text(), "000.00") << "counted after the frame";
      clock_.advance(22);
      self.quit();
    } else {
      clock_.advance(13);
    }
  };
  EXPECT_EQ(probe.run(), 1);
  EXPECT_EQ(probe.frame_rate_text(), "074.00");
  EXPECT_EQ(probe.frames_per_second_x100(), 7400u);
}

TEST_F(GameWithDisplayTest, the_idle_timer_is_reset_every_five_seconds_while_active_only) {
  Record record;
  DWORD resumed_at = 0;
  // The game thread reads resumed in after_frame while this thread sets it; storing it after
  // resumed_at also makes that earlier plain write visible to the game thread.
  std::atomic<bool> resumed{false};
  // The clock moves only with the game's frames, so the game starts counting now.
  const DWORD start = GetTickCount();
  GameThread game(descriptor(), record, [&](Probe& probe) {
    probe.after_frame = [&](Probe& self, int frames) {
      // Twelve seconds after the resume leaves room for two more 5 s resets before the loop ends.
      if (resumed && GetTickCount() - resumed_at >= 12'000) {
        self.quit();
        return;
      }
      clock_.advance(100);
      // Frame 120 comes about twelve seconds in, after two resets; minimizing its own window makes
      // the game inactive.
      if (frames == 120) self.minimize_self();
    };
  });
  ASSERT_NE(game.window(), nullptr);
  // The minute-long jump must happen while the game is suspended and its thread blocked, so no
  // frame runs during it.
  ASSERT_TRUE(game.wait_suspended());
  ASSERT_TRUE(window_test::asleep(game.thread_id()));
  const std::uint64_t resets_while_active = platform::kernel::idle_timer_resets();
  clock_.advance(60'000);
  // SendMessageW waits for the game thread to handle WM_NULL, so the suspended game is woken once
  // after the jump; the reset count must not move.
  EXPECT_EQ(SendMessageW(game.window(), WM_NULL, 0, 0), 0);
  EXPECT_EQ(platform::kernel::idle_timer_resets(), resets_while_active) << "none while inactive";
  resumed_at = GetTickCount();
  resumed = true;
  SetForegroundWindow(game.window());
  ASSERT_TRUE(game.ended());

  // The ticks at which the count went up.
  std::vector<DWORD> reset_ticks;
  for (std::size_t i = 0; i < record.resets.size(); ++i)
    if (record.resets[i] > (i ? record.resets[i - 1] : 0)) reset_ticks.push_back(record.frame_ticks[i]);
  // Frames are 100 ms apart; the first frame yields 10 ms.
  const std::vector<DWORD> expected = {start + 5010, start + 10'010, resumed_at + 5000, resumed_at + 10'000};
  ASSERT_EQ(reset_ticks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(reset_ticks[i], expected[i]) << "reset " << i;
  // Each rise in the record's count matches one idle-timer reset on the kernel side: four in all.
  EXPECT_EQ(platform::kernel::idle_timer_resets(), expected.size());
}

// What the screen shows, as 565 pixels.
std::vector<std::uint16_t> screen_565(int& width, int& height) {
  platform::window::screen::ScreenImage image = platform::window::screen::copy();
  width = image.width;
  height = image.height;
  std::vector<std::uint16_t> pixels;
  // Screen pixels hold red in bits 16-23, green in 8-15 and blue in 0-7; each is cut to a byte
  // before conversion.
  for (std::uint32_t rgb : image.pixels)
    pixels.push_back(skinner::rgb_to_565(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                         static_cast<std::uint8_t>(rgb)));
  return pixels;
}

// Varies between neighbouring pixels, so text drawn over it shows up as pixels that no longer
// match.
std::uint16_t pattern(int x, int y) { return static_cast<std::uint16_t>((x * 7) ^ (y * 13)); }

// One instance runs per named screen profile. The variable selects the headless display for the
// fixture's life, and TearDown rebinds the display functions as the test body does before it
// starts.
class GameScreenTest : public ::testing::TestWithParam<std::string> {
 protected:
  void TearDown() override { display::rebind_functions(); }

  platform::testing::ScopedVariable display_variable_{"BELLWICK_DISPLAY", "headless"};
};

TEST_P(GameScreenTest, a_drawn_frame_reaches_the_screen_with_the_frame_rate_only_when_the_log_is_on) {
  platform::testing::TempDevice device(GetParam());
  platform::testing::VirtualClock clock(game_test::morning(), 1000);
  display::VideoDetect::reset();
  display::rebind_functions();
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // The same picture is shown with the log off and then on. The only allowed change from the
  // pattern is the frame-rate text in the top-left box, six glyphs wide and one glyph high, which
  // after the first frame still reads 000.00.
  for (const bool log : {false, true}) {
    SCOPED_TRACE(log ? "log on" : "log off");
    log_test::set_log_switch(log ? 1 : 0);
    Record record;
    std::vector<std::uint16_t> shown;
    int shown_width = 0, shown_height = 0;
    Probe probe({u"GameScreen", display::ORIENTATION_ANY, nullptr}, record);
    ASSERT_NE(probe.get_display(), nullptr);
    probe.draw = [](skinner::RenderSurface& surface) {
      const display::Surface& pixels = *surface.buffer();
      for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) pixels.row(y)[x] = pattern(x, y);
    };
    // The screen is copied after the first frame and the loop quits, so exactly one frame is
    // checked.
    probe.after_frame = [&](Probe& self, int) {
      shown = screen_565(shown_width, shown_height);
      self.quit();
    };
    EXPECT_EQ(probe.run(), 1);
    ASSERT_EQ(shown_width, width);
    ASSERT_EQ(shown_height, height);
    int differing = 0, differing_outside_text = 0, green = 0;
    const int text_width = 6 * skinner::kGlyphWidth, text_height = skinner::kGlyphHeight;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint16_t pixel = shown[static_cast<std::size_t>(y) * width + x];
        if (pixel == pattern(x, y)) continue;
        ++differing;
        if (x >= text_width || y >= text_height) ++differing_outside_text;
        green += pixel == GameWithDisplay::FRAME_RATE_COLOUR;
      }
    EXPECT_EQ(differing_outside_text, 0);
    if (log) {
      EXPECT_GT(green, 40) << "the text 000.00";
      EXPECT_EQ(green, differing);
    } else {
      EXPECT_EQ(differing, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GameScreenTest,
                         ::testing::Values("pocketpc-240x320", "smartphone-176x220", "pocketpc-480x640"));

// Hands out no driver, so a probe using it gets a window but no display.
class FailingSource final : public display::DriverSource {
 public:
  std::unique_ptr<display::VideoDriver> initialize_driver(HWND, const display::DisplayParameters&) override {
    return nullptr;
  }
};

TEST_F(GameWithDisplayTest, without_a_window_or_a_display_run_ends_at_once) {
  FailingSource no_driver;
  Record record;
  {
    Probe probe({u"GameProbe", display::ORIENTATION_ANY, &no_driver}, record);
    // Without a display the probe has already asked to quit, and run gives 0 without drawing.
    EXPECT_NE(probe.window(), nullptr);
    EXPECT_EQ(probe.get_display(), nullptr);
    EXPECT_TRUE(probe.quit_requested());
    EXPECT_EQ(probe.run(), 0);
  }
  {
    // Another window already holds the class name.
    window_test::register_class(u"SkinnerClass_Taken", window_test::recording_procedure);
    Probe probe({u"Taken", display::ORIENTATION_ANY, nullptr}, record);
    // With its class name already registered, the probe gets no window and therefore no display.
    EXPECT_EQ(probe.window(), nullptr);
    EXPECT_EQ(probe.get_display(), nullptr);
    EXPECT_EQ(probe.run(), 0);
    UnregisterClassW(u"SkinnerClass_Taken", nullptr);
  }
  // Neither failed probe drew a single frame.
  EXPECT_EQ(record.frames, 0);
  MSG left;
  EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "a later loop of the thread must run";
}

TEST(GameDeathTest, a_second_game_in_the_process_is_fatal) {
  // Run afresh, not forked: a lock another thread holds at the fork would never be let go.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The third argument is a regular expression matched against the child's output, hence the
  // escaped parentheses. The second constructor must end the process with code 3.
  EXPECT_EXIT(
      {
        platform::testing::TempDevice device;
        Record record;
        Probe first({u"First", display::ORIENTATION_ANY, nullptr}, record);
        Probe second({u"Second", display::ORIENTATION_ANY, nullptr}, record);
      },
      ::testing::ExitedWithCode(3), "Vadav: GameBase::GameBase\\(\\) @ GameBase is already instantiated");
}

}  // namespace
