// The demonstration program on a device, driven from outside as a person would: keys, taps,
// drags and typed text through bellwick-device, its screen read back with bellwick-device shot.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ShotSupport.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ChildProcess;
using platform::testing::TempDevice;
using Lines = std::vector<std::string>;

// A whole skinned program starts and answers: under the sanitizers, beside other tests, that
// may take far longer than a plain child's line. The wait only bounds a hang.
constexpr std::chrono::milliseconds kDemoWait{30000};

using shot_support::Shot;

bool bluish(const std::array<int, 3>& pixel) { return pixel[2] > 150 && pixel[0] < 110; }
// The ink of texts and icons.
bool dark(const std::array<int, 3>& pixel) { return pixel[0] < 90 && pixel[1] < 90 && pixel[2] < 90; }
// The grey of a scroll bar's thumb at rest.
bool thumb_grey(const std::array<int, 3>& pixel) {
  return std::abs(pixel[0] - 0xA9) < 12 && std::abs(pixel[1] - 0xB2) < 12 && std::abs(pixel[2] - 0xBE) < 12;
}

class SkinDemoTest : public ::testing::Test {
 protected:
  // With a clock, the device's date and time are set to it before the demo starts.
  void start(const std::string& profile, const std::string& clock = {}) {
    demo_.reset();
    device_.reset();
    device_ = std::make_unique<TempDevice>(profile);
    smartphone_ = profile.starts_with("smartphone");
    if (!clock.empty()) tool({"clock", "set", clock});
    fs::path folder = device_->fs() / "Program Files" / "Bellwick Demo";
    fs::create_directories(folder);
    fs::copy_file(BELLWICK_DEMO_SKIN, folder / "demo.skin");
    fs::copy_file(fs::path(BELLWICK_SOURCE_DIR) / "tools/skin-demo/english.lng", folder / "english.lng");
    demo_ = std::make_unique<ChildProcess>(std::vector<std::string>{BELLWICK_DEMO_PROGRAM});
    ASSERT_EQ(demo_->read_line(kDemoWait), "ready");
  }

  static void tool(const std::vector<std::string>& arguments) {
    tool_process::Outcome outcome = tool_process::run_tool(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  }

  // The demo's next report lines.
  Lines reports(std::size_t count) {
    Lines lines;
    while (lines.size() < count) {
      std::string line = demo_->read_line(kDemoWait);
      if (line.empty()) break;
      lines.push_back(line);
    }
    return lines;
  }

  // The demo's report lines up to and with the first that is `last`.
  Lines reports_until(const std::string& last) {
    Lines lines;
    for (;;) {
      std::string line = demo_->read_line(kDemoWait);
      if (line.empty()) break;
      lines.push_back(line);
      if (line == last) break;
    }
    return lines;
  }

  Shot shot() {
    fs::path file = device_->root() / ("shot" + std::to_string(shots_++) + ".png");
    tool({"shot", file.string()});
    return shot_support::read_shot(file);
  }

  // The program reports an event while handling it and paints afterwards: the first of a few
  // shots that shows what the test waits for (else the last one, for the test to judge).
  // Shots are retried for a while rather than a number of times: a loaded machine (the
  // thread sanitizer) can take a second or more to draw the next frame.
  Shot shot_showing(const std::function<bool(const Shot&)>& shows) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    Shot taken;
    do {
      taken = shot();
      if (taken.width > 0 && shows(taken)) break;
    } while (std::chrono::steady_clock::now() < give_up);
    return taken;
  }

  // A shot of the screen once the demo has drawn it and it has stopped changing: two shots in
  // a row alike, neither of them the screen of a window not painted yet.
  Shot settled_shot() {
    const RECT work = platform::device::profile().work_area();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    Shot last = shot();
    for (;;) {
      Shot next = shot();
      if ((shot_support::drawn(next, work.top, work.bottom) && next.rgb == last.rgb) ||
          std::chrono::steady_clock::now() >= give_up)
        return next;
      last = std::move(next);
    }
  }

  // Opens the form of the richer controls from the main form's menu: the bar's "Controls" on
  // a Pocket PC, the right soft key's second entry on a Smartphone.
  void open_controls() {
    if (smartphone_)
      tool({"key", "softright", "down", "enter"});
    else
      tool({"tap", "122", "310"});
    ASSERT_EQ(reports(2), (Lines{"command mitControls", "controls open"}));
  }

  // The tab page at the index (Text, List, Date, Files): its header cell on a Pocket PC
  // (240 x 320), the menu's "View" sub-menu on a Smartphone. A tap lands on what the screen
  // shows when it comes, so the page is waited for until it shows: its header cell drawn as
  // the chosen one (the header row from y 27 to 48 changed), then the screen settled (the
  // input panel of the name gone too).
  void show_page(int index) {
    if (smartphone_) {
      std::vector<std::string> keys{"key", "softright", "up", "right"};
      for (int i = 0; i < index; ++i) keys.push_back("down");
      keys.push_back("enter");
      tool(keys);
      return;
    }
    static constexpr int kHeaderCells[] = {24, 66, 110, 157};
    const Shot before = settled_shot();
    tool({"tap", std::to_string(kHeaderCells[index]), "37"});
    auto header_changed = [&](const Shot& s) { return s.width == before.width && s.differs(before, 0, 27, 240, 48); };
    ASSERT_TRUE(header_changed(shot_showing(header_changed))) << "page " << index << " did not show";
    settled_shot();
  }

  static std::string clipboard(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{BELLWICK_DEMO_CLIPBOARD};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::optional<std::string> out = platform::testing::run_for_output(command);
    return out ? *out : "(failed)";
  }

  void make_files(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      fs::path file = device_->fs() / path;
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "x";
    }
  }

  std::unique_ptr<TempDevice> device_;
  std::unique_ptr<ChildProcess> demo_;
  bool smartphone_ = false;
  int shots_ = 0;
};

TEST_F(SkinDemoTest, keys_taps_and_typed_digits_reach_the_controls_and_show_on_the_screen) {
  start("pocketpc-240x320");
  Shot before = settled_shot();
  ASSERT_EQ(before.width, 240);
  // The work area starts below the 26-pixel title bar; the check box square is at (8, 78) in
  // the form (a point of its upper left, clear of the tick), the count button at (6, 134) and
  // its number beside it.
  EXPECT_FALSE(bluish(before.at(12, 26 + 81)));

  // The first control takes the focus, so Enter at once ticks the box.
  tool({"key", "enter"});
  EXPECT_EQ(reports(1), Lines{"loud 1"});
  tool({"tap", "46", std::to_string(26 + 147)});
  EXPECT_EQ(reports(1), Lines{"count 1"});
  Shot after = shot_showing(
      [&](const Shot& s) { return bluish(s.at(12, 26 + 81)) && s.differs(before, 92, 26 + 134, 170, 26 + 160); });
  EXPECT_TRUE(bluish(after.at(12, 26 + 81)));
  EXPECT_TRUE(after.differs(before, 92, 26 + 134, 170, 26 + 160));

  tool({"type", "42"});
  EXPECT_EQ(reports(2), (Lines{"count 14", "count 142"}));
  // Down from the last control comes round to the check box past the status strip, which
  // takes no focus: Enter unticks the box.
  tool({"key", "down", "enter"});
  EXPECT_EQ(reports(1), Lines{"loud 0"});
  tool({"key", "up", "enter"});
  EXPECT_EQ(reports(1), Lines{"count 143"});
}

// A tapped control keeps the focus and shows it while the pen rests over it: the button its
// focused border, the volume button the ring around its speaker, which stays in sight.
TEST_F(SkinDemoTest, a_tapped_control_shows_its_focus_and_the_volume_button_its_icon) {
  start("pocketpc-240x320");
  // The count button lies at (6, 134) to (86, 160) in the form, below the 26-pixel title bar;
  // the volume button at (6, 100) to (34, 128).
  auto count_border_blue = [](const Shot& s) { return bluish(s.at(6, 26 + 147)); };
  Shot before = settled_shot();
  ASSERT_EQ(before.width, 240);
  EXPECT_FALSE(count_border_blue(before));
  const int speaker_ink = before.count(6, 26 + 100, 34, 26 + 128, dark);
  EXPECT_GT(speaker_ink, 10);

  tool({"tap", "46", std::to_string(26 + 147)});
  EXPECT_EQ(reports(1), Lines{"count 1"});
  Shot counted = shot_showing(count_border_blue);
  EXPECT_TRUE(count_border_blue(counted));

  tool({"tap", "20", std::to_string(26 + 114)});
  EXPECT_EQ(reports(1), Lines{"volume 1"});
  auto volume_focused = [](const Shot& s) { return s.count(6, 26 + 100, 9, 26 + 128, bluish) > 10; };
  Shot focused = shot_showing(volume_focused);
  EXPECT_TRUE(volume_focused(focused));
  EXPECT_FALSE(count_border_blue(focused)) << "the focus left the count button";
  // The speaker with its first wave: at least the ink it had without the focus.
  EXPECT_GE(focused.count(6, 26 + 100, 34, 26 + 128, dark), speaker_ink);
}

TEST_F(SkinDemoTest, soft_keys_open_the_dialog_and_its_answer_comes_back_to_the_main_form) {
  start("smartphone-176x220");
  const Shot main_form = settled_shot();
  ASSERT_EQ(main_form.width, 176);
  tool({"key", "softleft"});
  EXPECT_EQ(reports(2), (Lines{"command mitOpen", "dialog open"}));
  // The demo reports the dialog before it makes it: the shot waits for it to show.
  Shot dialog = shot_showing([&](const Shot& s) { return s.differs(main_form, 8, 60, 168, 140); });
  ASSERT_TRUE(dialog.differs(main_form, 8, 60, 168, 140)) << "the dialog did not show";
  tool({"key", "softleft"});
  EXPECT_EQ(reports(1), Lines{"dialog yes"});
  Shot closed = shot_showing([&](const Shot& s) { return s.differs(dialog, 8, 60, 168, 140); });
  EXPECT_TRUE(closed.differs(dialog, 8, 60, 168, 140));

  // Back on the dialog answers no.
  tool({"key", "softleft"});
  EXPECT_EQ(reports(2), (Lines{"command mitOpen", "dialog open"}));
  tool({"key", "back"});
  EXPECT_EQ(reports(1), Lines{"dialog no"});
}

TEST_F(SkinDemoTest, the_right_soft_key_menu_runs_the_chosen_command) {
  start("smartphone-176x220");
  tool({"type", "7"});
  EXPECT_EQ(reports(1), Lines{"count 7"});
  // Reset is the first entry of the right key's menu; Quit is in its "More" sub-menu.
  tool({"key", "softright", "enter"});
  EXPECT_EQ(reports(1), Lines{"command mitReset"});
  tool({"key", "softright", "down", "down", "right", "down", "enter"});
  EXPECT_EQ(reports(1), Lines{"command mitQuit"});
  EXPECT_EQ(reports(1), Lines{"quit"});
  EXPECT_EQ(demo_->exit_code(), 0);
}

TEST_F(SkinDemoTest, a_second_start_hands_its_command_line_to_the_running_demo) {
  start("pocketpc-240x320");
  ChildProcess second({BELLWICK_DEMO_PROGRAM, "wake up"});
  EXPECT_EQ(second.read_line(kDemoWait), "handed over to the running demo");
  EXPECT_EQ(second.exit_code(), 0);
  EXPECT_EQ(reports(1), Lines{"handed over wake up"});
}

// On a Pocket PC the skinned edit edits for itself; on a Smartphone the device's own edit
// window does, and hands Left and Right on without the page taking them.
TEST_F(SkinDemoTest, typed_text_and_caret_keys_edit_the_name_and_every_change_is_reported) {
  for (const char* profile : {"pocketpc-240x320", "smartphone-176x220"}) {
    SCOPED_TRACE(profile);
    start(profile);
    open_controls();
    tool({"type", "Wake up"});
    EXPECT_EQ(reports(7), (Lines{"event edtName text=W", "event edtName text=Wa", "event edtName text=Wak",
                                 "event edtName text=Wake", "event edtName text=Wake ", "event edtName text=Wake u",
                                 "event edtName text=Wake up"}));
    tool({"key", "left", "left"});
    tool({"type", "X"});
    EXPECT_EQ(reports(1), Lines{"event edtName text=Wake Xup"});
    // Done (the left soft key, or the bar's first entry) closes the form.
    if (smartphone_)
      tool({"key", "softleft"});
    else
      tool({"tap", "50", "310"});
    EXPECT_EQ(reports(1), Lines{"controls closed"});
  }
}

// The clipboard menu (the menu key or tap-and-hold on the name) copies to and pastes from the
// device's clipboard, which another program reads and fills.
TEST_F(SkinDemoTest, cut_copy_and_paste_share_the_clipboard_with_another_program) {
  start("pocketpc-240x320");
  open_controls();
  tool({"type", "Hello"});
  EXPECT_EQ(reports(5).back(), "event edtName text=Hello");
  // With the caret at the end only Paste and Select All are enabled; with everything selected
  // Cut, Copy, Paste and Delete are; with no text only Paste. The arrow keys pass over
  // disabled entries.
  tool({"key", "apps", "down", "down", "enter"});
  tool({"key", "apps", "down", "enter"});
  EXPECT_EQ(reports(1), Lines{"event edtName text="});
  EXPECT_EQ(clipboard({"get"}), "Hello\n");

  EXPECT_EQ(clipboard({"put", "World"}), "");
  tool({"key", "apps", "down", "enter"});
  EXPECT_EQ(reports(1), Lines{"event edtName text=World"});

  // Copy changes nothing the demo reports: the typing after it tells when it was done.
  tool({"key", "apps", "down", "down", "enter"});
  tool({"key", "apps", "down", "down", "enter"});
  tool({"key", "end"});
  tool({"type", "!"});
  EXPECT_EQ(reports(1), Lines{"event edtName text=World!"});
  EXPECT_EQ(clipboard({"get"}), "World\n");

  // Holding the pen on the name opens the same menu.
  tool({"tap", "--hold", "1200", "60", "81"});
  tool({"key", "down", "enter"});
  EXPECT_EQ(reports(1), Lines{"event edtName text=World!World"});
}

// The keyboard's shortcuts do the same: Shift and Ctrl go down before their key and up after
// it, all sent at once, and the demo still sees them held when it handles the key.
TEST_F(SkinDemoTest, shortcut_keys_sent_from_another_program_cut_and_paste) {
  start("pocketpc-240x320");
  open_controls();
  tool({"type", "Hello"});
  EXPECT_EQ(reports(5).back(), "event edtName text=Hello");
  tool({"key", "shift+home", "ctrl+x"});
  EXPECT_EQ(reports(1), Lines{"event edtName text="});
  EXPECT_EQ(clipboard({"get"}), "Hello\n");
  tool({"key", "ctrl+v", "shift+insert"});
  EXPECT_EQ(reports(2), (Lines{"event edtName text=Hello", "event edtName text=HelloHello"}));
}

// The calendar takes the keys and the pen itself; the form sees each new date. The month
// calendar sits at its own size centred in its rectangle: its first column starts at x 5 and
// its rows are 18 pixels high from y 71 (the title, the day names, then the weeks).
TEST_F(SkinDemoTest, a_date_is_picked_in_the_calendar_by_keys_and_by_taps) {
  start("pocketpc-240x320", "2026-12-12 09:00");
  open_controls();
  show_page(2);
  tool({"key", "right"});
  EXPECT_EQ(reports(1), Lines{"event dtDate date=2026-12-13"});
  tool({"key", "down"});
  EXPECT_EQ(reports(1), Lines{"event dtDate date=2026-12-20"});
  tool({"key", "pagedown"});
  EXPECT_EQ(reports(1), Lines{"event dtDate date=2027-01-20"});
  tool({"key", "pageup"});
  EXPECT_EQ(reports(1), Lines{"event dtDate date=2026-12-20"});
  // Thursday of the week of 21 December: the fourth week row, the fourth column.
  auto cell = [](int column, int row) {
    return std::vector<std::string>{"tap", std::to_string(5 + 33 * column + 16), std::to_string(71 + 18 * row + 9)};
  };
  tool(cell(3, 2 + 3));
  EXPECT_EQ(reports(1), Lines{"event dtDate date=2026-12-24"});
  // A day of the next month, greyed in the last week row, is chosen too.
  tool(cell(6, 2 + 5));
  EXPECT_EQ(reports(1), Lines{"event dtDate date=2027-01-10"});
}

// On the smallest screen the date is a picker: Up and Down change the field that shows.
TEST_F(SkinDemoTest, the_smallest_screen_picks_the_date_in_a_picker) {
  start("smartphone-176x220", "2026-12-12 09:00");
  open_controls();
  show_page(2);
  tool({"key", "up"});
  EXPECT_EQ(reports(1), Lines{"event dtDate date=2026-12-13"});
  tool({"key", "down", "down"});
  EXPECT_EQ(reports(2), (Lines{"event dtDate date=2026-12-12", "event dtDate date=2026-12-11"}));
}

// The combo box (240 x 320: the box at y 114 to 136, its drop button at the right) opens its
// drop-down below itself: 4 rows of 20 pixels from y 137, their texts at the left. The input
// panel, up while the name has the focus, covers the screen from y 214.
TEST_F(SkinDemoTest, the_combo_box_drops_down_scrolls_and_reports_the_chosen_item_once) {
  start("pocketpc-240x320");
  open_controls();
  Shot closed = settled_shot();
  tool({"key", "down", "enter"});
  // Open: the current item, the first, shows selected at the top of the drop-down.
  auto row_selected = [](int row) { return [row](const Shot& s) { return bluish(s.at(150, 147 + 20 * row)); }; };
  Shot open = shot_showing(row_selected(0));
  EXPECT_TRUE(row_selected(0)(open));
  EXPECT_FALSE(row_selected(0)(closed));
  EXPECT_TRUE(open.differs(closed, 8, 137, 232, 210));

  // Moving inside the drop-down announces nothing; closing it announces the item once.
  tool({"key", "down", "down", "down", "down", "down"});
  Shot scrolled = shot_showing(row_selected(3));
  EXPECT_TRUE(row_selected(3)(scrolled));
  EXPECT_FALSE(row_selected(0)(scrolled));
  tool({"key", "enter"});
  EXPECT_EQ(reports(1), Lines{"event cmbPeriod item=5"});

  // By pen: the drop button opens it scrolled to the current item (the last four show), and
  // a tap on a row chooses that row and closes it.
  tool({"tap", "222", "125"});
  EXPECT_TRUE(row_selected(3)(shot_showing(row_selected(3))));
  tool({"tap", "60", "147"});
  EXPECT_EQ(reports(1), Lines{"event cmbPeriod item=2"});
  Shot after = shot_showing([&](const Shot& s) { return !s.differs(closed, 8, 137, 232, 210); });
  EXPECT_FALSE(after.differs(closed, 8, 137, 232, 210));
}

// The list of 200 rows (240 x 320: rows from y 53, its scroll bar from x 222 to 234 with the
// thumb's rest below the 12-pixel arrow at y 66).
TEST_F(SkinDemoTest, the_long_list_scrolls_by_keys_and_by_dragging_its_thumb) {
  start("pocketpc-240x320");
  open_controls();
  show_page(1);
  Shot top = shot_showing([](const Shot& s) { return s.count(222, 66, 234, 82, thumb_grey) > 50; });
  tool({"key", "end"});
  EXPECT_EQ(reports(2), (Lines{"event lstRows current=199", "event lstRows top=190"}));
  tool({"key", "up"});
  EXPECT_EQ(reports(1), Lines{"event lstRows current=198"});
  tool({"key", "home"});
  EXPECT_EQ(reports(2), (Lines{"event lstRows current=0", "event lstRows top=0"}));

  tool({"drag", "228", "74", "228", "272"});
  Lines scrolled = reports_until("event lstRows top=190");
  EXPECT_EQ(scrolled.back(), "event lstRows top=190");
  EXPECT_GE(scrolled.size(), 3u) << "the list follows the thumb on the way";
  // The thumb rests at the bottom and other rows show.
  auto thumb_at_bottom = [](const Shot& s) { return s.count(222, 240, 234, 262, thumb_grey) > 50; };
  Shot bottom = shot_showing(thumb_at_bottom);
  EXPECT_TRUE(thumb_at_bottom(bottom));
  EXPECT_EQ(bottom.count(222, 66, 234, 82, thumb_grey), 0);
  EXPECT_TRUE(bottom.differs(top, 10, 53, 200, 260));
}

// The slider proposes whole percents under the pen (240 x 320: from x 92 to 232 with a
// 14-pixel thumb, at y 263).
TEST_F(SkinDemoTest, the_volume_slider_follows_the_pen) {
  start("pocketpc-240x320");
  open_controls();
  show_page(2);
  tool({"tap", "193", "263"});
  EXPECT_EQ(reports(1), Lines{"event ctrlVolume value=0.75"});
  tool({"drag", "193", "263", "40", "263"});
  Lines dragged = reports_until("event ctrlVolume value=0.00");
  EXPECT_EQ(dragged.back(), "event ctrlVolume value=0.00");
}

// The browser lists "\My Documents": its folders, then the sound files (mp3, wav, ogg) only.
TEST_F(SkinDemoTest, the_file_browser_walks_the_folders_and_chooses_a_sound_file) {
  for (const char* profile : {"pocketpc-240x320", "smartphone-176x220"}) {
    SCOPED_TRACE(profile);
    start(profile);
    make_files({"My Documents/Music/bells.mp3", "My Documents/Music/Chime.WAV", "My Documents/Music/notes.txt",
                "My Documents/a.wav", "My Documents/b.ogg", "My Documents/c.txt"});
    open_controls();
    show_page(3);
    // "...", Music, a.wav, b.ogg.
    tool({"key", "down", "enter"});
    EXPECT_EQ(reports(3),
              (Lines{"event fbSound current=\\My Documents\\Music", "event fbSound folder=\\My Documents\\Music",
                     "event fbSound current=\\My Documents"}));
    // "...", bells.mp3, Chime.WAV: case does not count in the order; notes.txt is not shown.
    tool({"key", "down", "down", "enter"});
    EXPECT_EQ(reports(3), (Lines{"event fbSound current=\\My Documents\\Music\\bells.mp3",
                                 "event fbSound current=\\My Documents\\Music\\Chime.WAV",
                                 "event fbSound file=\\My Documents\\Music\\Chime.WAV"}));
    // Back goes to the parent with the folder it left selected (on the way the new listing
    // starts at its first row, the up entry to the root).
    tool({"key", "back"});
    EXPECT_EQ(reports(3), (Lines{"event fbSound folder=\\My Documents", "event fbSound current=\\",
                                 "event fbSound current=\\My Documents\\Music"}));
    tool({"key", "down", "down", "enter"});
    EXPECT_EQ(reports(3),
              (Lines{"event fbSound current=\\My Documents\\a.wav", "event fbSound current=\\My Documents\\b.ogg",
                     "event fbSound file=\\My Documents\\b.ogg"}));
  }
}

// A tap on a folder's row opens it (240 x 320: rows of 20 pixels from y 53).
TEST_F(SkinDemoTest, a_tap_on_a_folder_opens_it) {
  start("pocketpc-240x320");
  make_files({"My Documents/Music/bells.mp3", "My Documents/a.wav"});
  open_controls();
  show_page(3);
  tool({"tap", "60", "83"});
  Lines opened = reports(2);
  EXPECT_EQ(opened.front(), "event fbSound current=\\My Documents\\Music");
  EXPECT_EQ(opened.back(), "event fbSound folder=\\My Documents\\Music");
}

}  // namespace
