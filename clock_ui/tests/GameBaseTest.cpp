/*
 * Tests of GameBase: its static key table, pen rotation and system-info query, and how its loop
 * handles keys, characters, pen input, settings changes, handed-over command lines and
 * deactivation. The fixture gives each test a fresh device and a virtual clock, so posted pen
 * times follow clock_.advance. A Probe writes what reaches it into a Record. Tests that must act
 * while the loop sleeps run it through GameThread on a thread of its own and steer it through
 * after_frame and on_line.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <fstream>
#include <string>

#include "clock_ui/GameBase.h"
#include "clock_ui/tests/GameTestSupport.h"
#include "display/tests/DisplayTestSupport.h"
#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/window/Input.h"
#include "platform/window/tests/WindowTestSupport.h"

namespace {

using game_test::GameThread;
using game_test::Probe;
using game_test::Record;
using skinner::GameBase;

class GameBaseTest : public game_test::GameFixture {
 protected:
  // Hands the line to the running game the way a second start of the program does.
  static void second_start(const std::string& line) {
    // The helper program gets the game's name, which is the descriptor's default, and the line to
    // hand over; the test expects its report line and exit code 5.
    platform::testing::ChildProcess start({platform::testing::test_program("second_start"), "GameProbe", line});
    EXPECT_EQ(start.read_line(), "handed over");
    EXPECT_EQ(start.exit_code(), 5);
  }
};

// The table is regular: letters count up from 20 ('M' is 12 past 'A', so 32; 'Z' is 45) and digits
// from 46 ('5' gives 51). VK_BACK and VK_ESCAPE share 11, and the function keys are not in order
// (F3 58, F1 61, F6 63).
TEST(GameBaseKeys, every_key_of_the_keyboard_table_gives_its_engine_key_and_any_other_gives_none) {
  struct Case {
    UINT virtual_key;
    int engine_key;
  };
  const Case cases[] = {
      {VK_BACK, 11},
      {VK_ESCAPE, 11},
      {VK_TAB, 18},
      {VK_RETURN, 9},
      {VK_SHIFT, 1},
      {VK_CONTROL, 2},
      {VK_MENU, 3},
      {VK_SPACE, 10},
      {VK_PRIOR, 17},
      {VK_NEXT, 16},
      {VK_END, 15},
      {VK_HOME, 14},
      {VK_LEFT, 4},
      {VK_UP, 6},
      {VK_RIGHT, 5},
      {VK_DOWN, 7},
      {VK_INSERT, 13},
      {VK_DELETE, 12},
      {VK_APPS, 19},
      {VK_F1, 61},
      {VK_F2, 62},
      {VK_F3, 58},
      {VK_F4, 59},
      {VK_F6, 63},
      {VK_F7, 64},
      {'0', 46},
      {'5', 51},
      {'9', 55},
      {'A', 20},
      {'M', 32},
      {'Z', 45},
      // Keys without an engine key: F5, the keypad's * and #, neighbours of the digit and
      // letter ranges, lower-case codes (the number pad), nothing and the top of the range.
      {0x74, 0},
      {VK_F8, 0},
      {VK_F9, 0},
      {'/', 0},
      {':', 0},
      {'@', 0},
      {'[', 0},
      {0x61, 0},
      {0, 0},
      {0xFF, 0},
  };
  // The failure message names the virtual key, since one loop covers every case.
  for (const Case& c : cases)
    EXPECT_EQ(GameBase::engine_key(c.virtual_key), c.engine_key) << "virtual key " << c.virtual_key;
}

// On 240 x 320, orientation 1 maps (x, y) to (y, 240 - x), 2 to (240 - x, 320 - y) and 4 to (320 -
// y, x). So (10, 20) goes to (20, 230), (230, 300) and (300, 10). Edge points reach 240 or 320,
// not 239 or 319.
TEST(GameBasePen, pen_points_turn_into_every_display_orientation) {
  struct Case {
    int orientation;
    POINT in;
    POINT out;
  };
  // A 240 x 320 screen; 3 is no orientation of the platform and leaves points alone.
  const Case cases[] = {
      {0, {10, 20}, {10, 20}}, {1, {10, 20}, {20, 230}}, {2, {10, 20}, {230, 300}}, {4, {10, 20}, {300, 10}},
      {3, {10, 20}, {10, 20}}, {7, {10, 20}, {10, 20}},  {1, {0, 0}, {0, 240}},     {1, {240, 320}, {320, 0}},
      {2, {0, 0}, {240, 320}}, {4, {0, 0}, {320, 0}},    {4, {240, 320}, {0, 240}},
  };
  for (const Case& c : cases) {
    const POINT turned = GameBase::rotate_pen(c.orientation, 240, 320, c.in.x, c.in.y);
    EXPECT_EQ(turned.x, c.out.x) << "orientation " << c.orientation << " at " << c.in.x << ", " << c.in.y;
    EXPECT_EQ(turned.y, c.out.y) << "orientation " << c.orientation << " at " << c.in.x << ", " << c.in.y;
  }
}

TEST_F(GameBaseTest, keys_characters_and_pen_reach_the_game_once_each_with_their_time) {
  Record record;
  Probe probe(descriptor(), record);
  ASSERT_NE(probe.window(), nullptr);
  probe.after_frame = [](Probe& game, int) { game.quit(); };
  HWND window = probe.window();
  // Taken before any advance; the pen times below are expected at start, start + 5 and start + 10.
  const DWORD start = GetTickCount();
  PostMessageW(window, WM_KEYDOWN, VK_LEFT, 1);
  // Bit 30 set says the key was already down; keys_down holds VK_LEFT only once, so the repeat is
  // dropped.
  PostMessageW(window, WM_KEYDOWN, VK_LEFT, (LPARAM{1} << 30) | 1);  // auto-repeat
  // Bits 30 and 31 set mark a real release.
  PostMessageW(window, WM_KEYUP, VK_LEFT, (LPARAM{3} << 30) | 1);
  PostMessageW(window, WM_KEYDOWN, 'A', 1);  // translated into 'a'
  PostMessageW(window, WM_KEYUP, 'A', (LPARAM{3} << 30) | 1);
  // VK_F5 has no engine key, yet the press still reaches the game as key 0; no key-up is posted
  // for it.
  PostMessageW(window, WM_KEYDOWN, 0x74, 1);
  // The value is above 16 bits; only U+00E9 is expected, so the low 16 bits are kept.
  PostMessageW(window, WM_CHAR, 0x100E9, 1);
  // Shift binds tighter than or: x is in the low word and y in the high word.
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 10 | 20 << 16);
  clock_.advance(5);
  // Low word 0xFFFF and high word 0x8000 must come out as 65535 and 32768, so the words are read
  // unsigned, not sign-extended.
  PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, static_cast<LPARAM>(0x8000FFFFu));
  clock_.advance(5);
  // The last pixel of the 240 x 320 screen.
  PostMessageW(window, WM_LBUTTONUP, 0, 239 | 319 << 16);

  // Every posted message is served before the first frame, whose after_frame quits with result 1.
  EXPECT_EQ(probe.run(), 1);
  MSG left;
  // Quitting must not leave a WM_QUIT in the queue that would end a later loop at once.
  EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "a later loop of the thread must run";
  EXPECT_EQ(record.keys_down, (std::vector<int>{4, 20, 0}));
  EXPECT_EQ(record.keys_up, (std::vector<int>{4, 20}));
  // The character typed from 'A' is posted behind the one already waiting.
  EXPECT_EQ(record.characters, u"\u00E9a");
  ASSERT_EQ(record.pens.size(), 3u);
  const game_test::PenEvent expected[] = {
      {WM_LBUTTONDOWN, 10, 20, start}, {WM_MOUSEMOVE, 0xFFFF, 0x8000, start + 5}, {WM_LBUTTONUP, 239, 319, start + 10}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(record.pens[i].message, expected[i].message) << i;
    EXPECT_EQ(record.pens[i].x, expected[i].x) << i;
    EXPECT_EQ(record.pens[i].y, expected[i].y) << i;
    EXPECT_EQ(record.pens[i].time, expected[i].time) << i;
  }
}

// The window class asks for double clicks: a second tap close to the first comes as one,
// and is a press like the first.
TEST_F(GameBaseTest, a_quick_second_tap_at_the_same_place_is_a_second_press) {
  using platform::window::input::Pen;
  Record record;
  Probe probe(descriptor(), record);
  ASSERT_NE(probe.window(), nullptr);
  probe.after_frame = [](Probe& game, int) { game.quit(); };
  for (int tap = 0; tap < 2; ++tap) {
    // The synthesized pen must land on the probe's window for the taps to count.
    ASSERT_EQ(platform::window::input::pen(Pen::down, {40, 50}), probe.window());
    platform::window::input::pen(Pen::up, {40, 50});
  }
  EXPECT_EQ(probe.run(), 1);
  std::vector<UINT> messages;
  for (const game_test::PenEvent& event : record.pens) {
    messages.push_back(event.message);
    EXPECT_EQ(event.x, 40);
    EXPECT_EQ(event.y, 50);
  }
  // The second down, which the system sends as a double click, must be recorded as a plain press.
  EXPECT_EQ(messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(GameBaseTest, the_orientation_follows_the_display_mode_and_turns_on_when_the_frame_has_the_other_shape) {
  struct Case {
    DWORD mode_orientation;
    bool landscape_frame;  // on the 240 x 320 screen
    int orientation;
    POINT pen;  // where (10, 20) arrives
  };
  // A landscape frame turns one step further along 0, 1, 2, 4 and back to 0: mode 1 with a
  // landscape frame gives 2, so (10, 20) arrives at (230, 300).
  const Case cases[] = {
      {0, false, 0, {10, 20}}, {1, false, 1, {20, 230}}, {2, false, 2, {230, 300}}, {4, false, 4, {300, 10}},
      {0, true, 1, {20, 230}}, {1, true, 2, {230, 300}}, {2, true, 4, {300, 10}},   {4, true, 0, {10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode_orientation) + (c.landscape_frame ? ", landscape" : ", portrait"));
    // Each case appends a new line to the profile and reloads it before the probe is made.
    std::ofstream(device_.root() / "profile.ini", std::ios::app)
        << "display_orientation = " << c.mode_orientation << "\n";
    platform::device::reload_profile();
    display_test::FakeSource source;
    source.screen = c.landscape_frame ? display_test::FakeScreen{320, 240, 640, 0, 2} : display_test::FakeScreen{};
    Record record;
    // The fake source stands in for the display.
    Probe probe({u"GameProbe", display::ORIENTATION_ANY, &source}, record);
    ASSERT_NE(probe.get_display(), nullptr);
    EXPECT_EQ(probe.orientation(), c.orientation);
    probe.after_frame = [](Probe& game, int) { game.quit(); };
    // The pen point is turned by the chosen orientation, matching the rotate_pen table.
    PostMessageW(probe.window(), WM_LBUTTONDOWN, MK_LBUTTON, 10 | 20 << 16);
    EXPECT_EQ(probe.run(), 1);
    ASSERT_EQ(record.pens.size(), 1u);
    EXPECT_EQ(record.pens[0].x, c.pen.x);
    EXPECT_EQ(record.pens[0].y, c.pen.y);
  }
}

TEST_F(GameBaseTest, a_settings_change_reads_the_orientation_again) {
  Record record;
  Probe probe(descriptor(), record);
  ASSERT_NE(probe.get_display(), nullptr);
  EXPECT_EQ(probe.orientation(), 0);
  std::ofstream(device_.root() / "profile.ini", std::ios::app) << "display_orientation = 2\n";
  platform::device::reload_profile();
  probe.after_frame = [](Probe& game, int) { game.quit(); };
  // Posted ahead of the pen, so the press is already turned by orientation 2: (10, 20) becomes
  // (230, 300).
  PostMessageW(probe.window(), WM_SETTINGCHANGE, 0, 0);
  PostMessageW(probe.window(), WM_LBUTTONDOWN, MK_LBUTTON, 10 | 20 << 16);
  EXPECT_EQ(probe.run(), 1);
  EXPECT_EQ(probe.orientation(), 2);
  ASSERT_EQ(record.pens.size(), 1u);
  EXPECT_EQ(record.pens[0].x, 230);
  EXPECT_EQ(record.pens[0].y, 300);
}

TEST_F(GameBaseTest, handed_over_lines_are_taken_latest_first_and_only_with_their_tag) {
  Record record;
  Probe probe(descriptor(), record);
  ASSERT_NE(probe.window(), nullptr);
  // A no-op replaces the default handling of a line, which brings the window to the front.
  probe.on_line = [](Probe&, const std::u16string&) {};
  probe.after_frame = [](Probe& game, int) { game.quit(); };
  struct Case {
    ULONG_PTR tag;
    std::u16string text;
    DWORD bytes;
    LRESULT answer;
  };
  // Byte counts are two per character: "first" is 10 and the 18-character placeholder is 36. It
  // arrives as an empty line. Tag 0 is refused with FALSE and never queued.
  const Case cases[] = {
      {111, u"first", 10, TRUE},
      {0, u"untagged", 16, FALSE},
      {111, u"%CommandLineEmpty%", 36, TRUE},
      {111, u"later!", 11, TRUE},  // an odd size holds whole characters only
  };
  for (const Case& c : cases) {
    // The structure needs a non-const pointer. Each copy dies at the end of its iteration, so the
    // game must keep its own copy of the text.
    std::u16string text = c.text;
    COPYDATASTRUCT data{c.tag, c.bytes, text.data()};
    // SendMessageW waits for the answer, so each line is queued or refused before the next is
    // sent.
    EXPECT_EQ(SendMessageW(probe.window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), c.answer);
  }
  EXPECT_EQ(probe.command_line_queue().size(), 3u) << "nothing handed on before the loop runs";
  EXPECT_EQ(probe.run(), 1);
  // Queued lines are handed over newest first; 11 bytes of "later!" hold five whole characters.
  EXPECT_EQ(record.command_lines, (std::vector<std::u16string>{u"later", u"", u"first"}));
}

TEST_F(GameBaseTest, an_inactive_game_draws_no_frame_and_sleeps_until_it_is_activated) {
  Record record;
  GameThread game(descriptor(), record, [&record](Probe& probe) {
    probe.after_frame = [&record](Probe& self, int frames) {
      // WM_CANCELMODE minimises the window, which deactivates the game; once resumed, the next
      // frame quits.
      if (frames == 2) self.minimize_self();
      if (record.resumes > 0) self.quit();
    };
  });
  ASSERT_NE(game.window(), nullptr);
  ASSERT_TRUE(game.wait_suspended());
  // The game must be blocked, not polling, once it has suspended.
  ASSERT_TRUE(window_test::asleep(game.thread_id()));
  EXPECT_TRUE(IsIconic(game.window())) << "WM_CANCELMODE minimises the window";
  const int frames = record.frames;
  const long switches = window_test::voluntary_switches(game.thread_id());

  // Ten minutes pass; the thread wakes once to see the clock move, and once to serve a
  // message sent to it, which proves it waits in its message queue.
  clock_.advance(600'000);
  // The reply shows the sleeping thread still serves sent messages.
  EXPECT_EQ(SendMessageW(game.window(), WM_NULL, 0, 0), 0);
  ASSERT_TRUE(window_test::asleep(game.thread_id()));
  EXPECT_EQ(record.frames, frames);
  // The count starts at zero in SetUp; a suspended game must not keep the device awake.
  EXPECT_EQ(platform::kernel::idle_timer_resets(), 0u);
  // Bounds the wake-ups over ten minutes of clock to a handful.
  EXPECT_LE(window_test::voluntary_switches(game.thread_id()) - switches, 4);

  // Activation is sent to the window, which its wait serves; the loop must not stay asleep.
  SetForegroundWindow(game.window());
  // After activation the game resumes, draws one more frame, and after_frame sees the resume and
  // quits.
  EXPECT_TRUE(game.ended());
  EXPECT_EQ(game.result(), 1);
  EXPECT_EQ(record.frames, frames + 1);
  EXPECT_EQ(record.resumes, 1);
}

TEST_F(GameBaseTest, a_second_start_hands_its_line_to_the_waiting_game_which_comes_to_the_front) {
  Record record;
  GameThread game(descriptor(), record, [&record](Probe& probe) {
    probe.after_frame = [&record](Probe& self, int frames) {
      if (frames == 1) self.minimize_self();
      if (record.resumes > 0) self.quit();
    };
  });
  ASSERT_NE(game.window(), nullptr);
  ASSERT_TRUE(game.wait_suspended());
  ASSERT_TRUE(window_test::asleep(game.thread_id()));
  // No on_line is set, so the default handling of the line brings the window forward, which
  // resumes the game for a second frame.
  second_start("alarms two");
  EXPECT_TRUE(game.ended());
  EXPECT_EQ(record.command_lines, std::vector<std::u16string>{u"alarms two"});
  EXPECT_EQ(record.resumes, 1);
  EXPECT_EQ(record.frames, 2);
}

TEST_F(GameBaseTest, quit_while_the_game_is_inactive_ends_the_loop_without_another_frame) {
  Record record;
  GameThread game(descriptor(), record, [](Probe& probe) {
    probe.after_frame = [](Probe& self, int frames) {
      if (frames == 1) self.minimize_self();
    };
    probe.on_line = [](Probe& self, const std::u16string& line) {
      // Quitting from inside the hand-over, while the game is suspended.
      if (line == u"close") self.quit();
    };
  });
  ASSERT_NE(game.window(), nullptr);
  ASSERT_TRUE(game.wait_suspended());
  ASSERT_TRUE(window_test::asleep(game.thread_id()));
  // Kept to check after the loop that its window was destroyed.
  HWND window = game.window();
  second_start("close");
  EXPECT_TRUE(game.ended());
  EXPECT_EQ(game.result(), 1);
  // No resume and no frame after the first: quit took effect while the loop slept.
  EXPECT_EQ(record.frames, 1);
  EXPECT_EQ(record.resumes, 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST(GameBaseSystemInfo, the_query_names_version_memory_every_storage_card_oem_and_platform) {
  struct Case {
    std::string profile;
    std::string extra;
    std::string start;
    std::vector<std::string> cards;
    std::string end;
  };
  // The second case checks only the start of the query and its platform end. Its empty card list
  // also proves no card field appears at all.
  const Case cases[] = {
      {"pocketpc-240x320",
       "storage_cards = Storage Card, SD Card\nram_total_mb = 128\nram_free_mb = 40\n",
       "v=1&OSmajor=4&OSminor=21&OSbuild=0&OSplatform=3&OSname=&RAMtotal=128&RAMfree=40",
       {"SD Card", "Storage Card"},
       "&OEM=Bellwick Emulated PocketPC&PFtype=PocketPC"},
      {"smartphone-176x220", "", "v=1&OSmajor=", {}, "&PFtype=SmartPhone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    // Each case has its own device and profile, as this test has no fixture.
    platform::testing::TempDevice device(c.profile);
    std::ofstream(device.root() / "profile.ini", std::ios::app) << c.extra;
    platform::device::reload_profile();
    // The card folders are created in the device's file system, so statvfs below can measure them.
    for (const std::string& card : c.cards) std::filesystem::create_directories(device.fs() / card);

    const std::string query = platform::utf16_to_utf8(GameBase::build_system_info_query());
    // rfind from position 0 is a starts-with check.
    EXPECT_EQ(query.rfind(c.start, 0), 0u) << query;
    EXPECT_TRUE(query.ends_with(c.end)) << query;
    // Cut before the OEM field so that card searches cannot match text after it.
    std::string cards_part = query.substr(0, query.find("&OEM="));
    for (std::size_t i = 0; i < c.cards.size(); ++i) {
      struct statvfs space {};
      ASSERT_EQ(statvfs((device.fs() / c.cards[i]).c_str(), &space), 0);
      // Bytes to megabytes by shifting out 20 bits. Only the total is compared; the free value is
      // not checked, only its name.
      const unsigned long long total = (static_cast<unsigned long long>(space.f_frsize) * space.f_blocks) >> 20;
      const std::string name = "&card" + std::to_string(i);
      // For card 0 this reads "&card0=\SD Card&card0total=N&card0free=". SD Card is card 0
      // although the profile lists Storage Card first.
      EXPECT_NE(cards_part.find(name + "=\\" + c.cards[i] + name + "total=" + std::to_string(total) + name + "free="),
                std::string::npos)
          << query;
    }
    // With two cards there must be no "&card2", so no card appears beyond the ones made.
    EXPECT_EQ(cards_part.find("&card" + std::to_string(c.cards.size())), std::string::npos) << query;
  }
}

}  // namespace
