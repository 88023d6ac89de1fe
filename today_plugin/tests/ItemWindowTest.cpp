// The item window as the home screen drives it: the refresh query hands over the item's height
// once, taps and the action key start the clock program, the form is drawn whole over the
// watermark on every paint, and the window may be destroyed or replaced by the home screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/Utf.h"
#include "today_plugin/tests/TodayTestSupport.h"

namespace {

using today_test::TodayFixture;

constexpr char16_t kClockProgram[] = u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe";

LPARAM at(int x, int y) { return static_cast<LPARAM>((y << 16) | x); }

std::uint32_t pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

// Some pixel of the line's area in the home screen's text colour.
bool shows_text(HWND window) {
  for (int y = 2; y < 22; ++y)
    for (int x = 26; x < 120; ++x)
      if (pixel(window, x, y) == today_test::kTextColour) return true;
  return false;
}

TEST_F(TodayFixture, the_first_refresh_query_sets_the_height_and_later_ones_only_update_the_text) {
  ASSERT_EQ(record_.cyp, 0u);
  EXPECT_EQ(query(), 1);
  EXPECT_EQ(record_.cyp, 24u);
  EXPECT_EQ(platform::utf16_to_utf8(form().status_frame().text()), "No alarms");

  write(today_test::kStatusFile, "<Status><Next name=\"Gym\" time=\"18:00\"/></Status>");
  EXPECT_EQ(query(), 0);
  EXPECT_EQ(record_.cyp, 24u);
  EXPECT_EQ(platform::utf16_to_utf8(form().status_frame().text()), "Gym  18:00");

  EXPECT_EQ(SendMessageW(item_, WM_TODAYCUSTOM_QUERYREFRESHCACHE, 0, 0), 0);
}

// The skin has one layout; a 192-dpi screen shows it doubled, and the item is twice as tall.
class VgaScreen : public TodayFixture {
 protected:
  VgaScreen() : TodayFixture("pocketpc-480x640") {}
};

TEST_F(VgaScreen, the_item_is_as_tall_as_the_skin_at_its_scale) {
  EXPECT_EQ(query(), 1);
  EXPECT_EQ(record_.cyp, 48u);
  EXPECT_EQ(platform::utf16_to_utf8(form().status_frame().text()), "No alarms");
}

TEST_F(TodayFixture, takes_the_home_screens_text_colour) {
  query();
  const skinner::Color colour = form().status_frame().text_colour();
  EXPECT_EQ((skinner::Color{0xFF, 0xFF, 0x00, 255}), colour);
}

struct Gesture {
  const char* what;
  std::vector<std::pair<UINT, LPARAM>> messages;
  bool starts_clock;
};

void PrintTo(const Gesture& c, std::ostream* out) { *out << c.what; }

class ItemGesture : public TodayFixture, public ::testing::WithParamInterface<Gesture> {};

TEST_P(ItemGesture, starts_the_clock_program_or_not) {
  query();
  for (const auto& [message, lParam] : GetParam().messages) SendMessageW(item_, message, 0, lParam);
  const std::vector<platform::testing::LaunchRecorder::Launch> started = launches_.launches();
  if (!GetParam().starts_clock) {
    EXPECT_TRUE(started.empty());
    return;
  }
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, kClockProgram);
  EXPECT_EQ(started[0].command_line, u"");
}

INSTANTIATE_TEST_SUITE_P(
    Taps, ItemGesture,
    ::testing::Values(
        // The home screen's activation of the selected item.
        Gesture{"activation_at_1_1", {{WM_LBUTTONDOWN, at(1, 1)}, {WM_LBUTTONUP, at(1, 1)}}, true},
        Gesture{"tap_on_the_line", {{WM_LBUTTONDOWN, at(120, 12)}, {WM_LBUTTONUP, at(120, 12)}}, true},
        Gesture{"tap_on_the_icon", {{WM_LBUTTONDOWN, at(10, 10)}, {WM_LBUTTONUP, at(10, 10)}}, true},
        // Pressed on the item, let go outside it: no click.
        Gesture{"pen_slid_off", {{WM_LBUTTONDOWN, at(120, 12)}, {WM_LBUTTONUP, at(120, 60)}}, false}),
    [](const ::testing::TestParamInfo<Gesture>& info) { return std::string(info.param.what); });

TEST_F(TodayFixture, the_action_key_starts_the_clock_program) {
  EXPECT_TRUE(form().on_key_down(skinner::key::ACTION));
  ASSERT_EQ(launches_.launches().size(), 1u);
  EXPECT_FALSE(form().on_key_down(skinner::key::LEFT));
  EXPECT_EQ(launches_.launches().size(), 1u);
}

TEST_F(TodayFixture, a_second_call_replaces_the_item_window) {
  query();
  const HWND first = item_;
  TODAYLISTITEM record{};
  const HWND second = initialize_today_item(&record, home_);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(SendMessageW(second, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&record), 0), 1);
  EXPECT_EQ(record.cyp, 24u);
}

// The home screen destroys its items before it loads them again; the item lets go of the window
// then, so replacing or unloading it later touches no window.
TEST_F(TodayFixture, a_window_the_home_screen_destroyed_is_let_go_of) {
  query();
  EXPECT_TRUE(DestroyWindow(item_));
  EXPECT_EQ(form().hwnd(), nullptr);
  // A window made meanwhile must survive the item's replacement.
  const HWND other =
      CreateWindowExW(0, u"TestHomeScreen", u"Other", WS_CHILD, 0, 0, 10, 10, home_, nullptr, nullptr, nullptr);
  TODAYLISTITEM record{};
  ASSERT_NE(initialize_today_item(&record, home_), nullptr);
  EXPECT_TRUE(IsWindow(other));
  TodayPlugin::detach();
  EXPECT_TRUE(IsWindow(other));
  EXPECT_EQ(initialize_today_item(&record, home_), nullptr);
}

TEST_F(TodayFixture, every_paint_draws_the_whole_form_over_the_watermark) {
  query();
  SetWindowPos(item_, nullptr, 0, 0, 240, static_cast<int>(record_.cyp), SWP_NOMOVE | SWP_NOZORDER);
  InvalidateRect(item_, nullptr, TRUE);
  UpdateWindow(item_);
  // Beyond the text, the watermark; in the icon's middle, the icon.
  EXPECT_EQ(pixel(item_, 236, 2), today_test::kWatermark);
  const std::uint32_t icon = pixel(item_, 12, 12);
  EXPECT_NE(icon, today_test::kWatermark);
  EXPECT_TRUE(shows_text(item_));

  // Repaints without an erase, of a small area and then of all of it (a window that covered
  // the item went away), keep the whole form.
  const RECT corner{200, 0, 240, 24};
  InvalidateRect(item_, &corner, FALSE);
  UpdateWindow(item_);
  InvalidateRect(item_, nullptr, FALSE);
  UpdateWindow(item_);
  EXPECT_EQ(pixel(item_, 12, 12), icon);
  EXPECT_EQ(pixel(item_, 236, 2), today_test::kWatermark);
  EXPECT_TRUE(shows_text(item_));
}

// The home screen asks twice a second all day: only a change of the line draws it again.
TEST_F(TodayFixture, refresh_queries_repaint_the_item_only_when_its_line_changed) {
  SetWindowPos(item_, nullptr, 0, 0, 240, 24, SWP_NOMOVE | SWP_NOZORDER);
  // The paints waiting for the item, each dispatched.
  const auto paints = [&] {
    int count = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_PAINT && message.hwnd == item_) ++count;
      DispatchMessageW(&message);
    }
    return count;
  };
  write(today_test::kStatusFile, "<Status><Next name=\"A rather long alarm name for the line\" time=\"18:00\"/></Status>");
  query();
  EXPECT_GE(paints(), 1) << "the first line is drawn";

  for (int i = 0; i < 5; ++i) query();
  EXPECT_EQ(paints(), 0) << "nothing changed";

  const std::u16string before = form().status_frame().text();
  const auto stamp = std::filesystem::last_write_time(status_host());
  write(today_test::kStatusFile, "<Status><Next name=\"Gym\" time=\"18:00\"/></Status>");
  std::filesystem::last_write_time(status_host(), stamp + std::chrono::seconds(1));
  query();
  ASSERT_NE(form().status_frame().text(), before);
  EXPECT_GE(paints(), 1) << "the line changed";
  query();
  EXPECT_EQ(paints(), 0);
}

}  // namespace
