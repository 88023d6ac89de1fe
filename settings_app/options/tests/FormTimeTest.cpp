/*
 * Tests for FormTime, which picks the speaking script from the script files under data. It also
 * shows announcements in a panel with a switch, a workdays box, start and stop hour combos of 24
 * entries and a period combo, and keeps a frame with the current time. The fixture writes two
 * small scripts and a file that is not a script, stores the announcement settings, then opens the
 * form and snapshots the clock's word count. Most fixtures use a virtual clock the test advances;
 * FormTimeSpeaking plays real speech on the player's thread. Done stores the script, the switch
 * and the announcements, each told once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/DateTime.h"
#include "base/Path.h"
#include "platform/testing/support/Times.h"
#include "settings_app/options/FormTime.h"
#include "settings_app/options/tests/OptionsTestSupport.h"

namespace {

using options_test::narrow;
using options_test::press;

class FormTimeTest : public options_test::OptionsFixture {
 protected:
  // The two scripts are "roughly" in data/en and "exact" in data/de; readme.txt lacks the script
  // extension and must not be listed.
  FormTimeTest(const char* preset, bool virtual_clock) : OptionsFixture(preset, virtual_clock) {
    script("en/roughly");
    script("de/exact");
    write("data/readme.txt", "not a script");
  }

  // A script "data/NAME.script" that says "its" whatever the time.
  void script(const std::string& name) {
    // The folder is the part before the slash, e.g. "en/roughly" gives "data/en"; the script loads
    // words.xml from its folder and outputs the "now" word.
    const std::string folder = "data/" + name.substr(0, name.find('/'));
    write(folder + "/words.xml", "<Dictionary><now value=\"its\"/></Dictionary>");
    write("data/" + name + ".script", "words.xml\nout(now)");
    // A real recording from the source tree is copied in, so speaking produces actual samples;
    // overwrite keeps a second call for the same folder from failing.
    std::filesystem::copy_file(std::filesystem::path(BELLWICK_SOURCE_DIR) / "data" / "en" / "its.mp3",
                               host(folder + "/its.mp3"), std::filesystem::copy_options::overwrite_existing);
  }

  // Announcements as stored, then the form on them; the clock's starts so far are forgotten.
  FormTime& open_on(bool enabled, int start, int stop, int periodicity, bool workdays) {
    // Minutes since midnight: start 480 is hour 8 and stop 1320 is hour 22; the count is taken
    // after these stores so they are not counted.
    settings().set_enabled(enabled);
    settings().set_announce(start, stop, periodicity, workdays);
    told_ = clock_words().size();
    return open<FormTime>();
  }
  std::size_t told_since_open() const { return clock_words().size() - told_; }

  // The order here is the order of every expected vector below: periodicity, workdays, start hour,
  // stop hour.
  static std::vector<bool> dependents_enabled(PanelAnnounce& panel) {
    return {panel.periodicity().is_enabled(), panel.work_days().is_enabled(), panel.time_from().is_enabled(),
            panel.time_to().is_enabled()};
  }

  // Opens the combo with the action key, moves down (up for a negative count) in its list and
  // closes it with the action key, as a Smartphone user does.
  static void choose_by_keys(FormTime& form, skinner::ControlComboText& combo, int moves) {
    // The hook is set up before the opening Return and runs inside the combo's loop; a move count
    // of -20 sends 20 Up presses before the closing Return.
    combo.set_focus();
    options_test::InsideNextLoop inside(form, WM_KEYDOWN, [&] {
      ASSERT_TRUE(combo.is_open());
      for (int i = 0; i < std::abs(moves); ++i) {
        options_test::input::key(moves > 0 ? VK_DOWN : VK_UP, true);
        options_test::input::key(moves > 0 ? VK_DOWN : VK_UP, false);
      }
      options_test::input::key(VK_RETURN, true);
      options_test::input::key(VK_RETURN, false);
    });
    press(VK_RETURN);
    EXPECT_TRUE(inside.done());
    EXPECT_FALSE(combo.is_open());
  }

  std::size_t told_ = 0;
};

class FormTimeOnPocket : public FormTimeTest {
 protected:
  // A virtual clock, so the time frame only changes when the test advances it.
  FormTimeOnPocket() : FormTimeTest(options_test::kPocket, true) {}
};

class FormTimeOnSmartphone : public FormTimeTest {
 protected:
  FormTimeOnSmartphone() : FormTimeTest(options_test::kSmartphone, true) {}
};

// The test speech plays on the player's thread in real time.
class FormTimeSpeaking : public FormTimeTest {
 protected:
  // A real clock, so the test speech is played and written out in real time.
  FormTimeSpeaking() : FormTimeTest(options_test::kPocket, false) {}
};

TEST_F(FormTimeOnPocket, lists_the_scripts_shows_the_announcements_and_keeps_the_time_current) {
  FormTime& form = open_on(true, 480, 1320, 30, true);
  // Script names are sorted, and the stored roughly script is current at index 1.
  EXPECT_EQ(form.script_names(), (std::vector<std::u16string>{u"exact", u"roughly"}));
  EXPECT_EQ(form.script_combo().current_index(), 1);
  EXPECT_EQ(narrow(form.script_combo().frame().text()), "roughly");
  PanelAnnounce& panel = form.announce_panel();
  // 480 / 60 = 8 and 1320 / 60 = 22 give the selected hours, and each entry's text is the locale
  // time of that hour.
  EXPECT_EQ(panel.time_from().current_index(), 8);
  EXPECT_EQ(panel.time_to().current_index(), 22);
  EXPECT_EQ(panel.time_from().texts().size(), 24u);
  EXPECT_EQ(panel.time_from().texts()[8],
            os::DateTime(platform::testing::system_time(2024, 1, 1, 8, 0, 0)).time_text(false));
  EXPECT_EQ(narrow(panel.periodicity().frame().text()), "Every 30 minutes");
  EXPECT_TRUE(panel.announce().is_checked());
  EXPECT_TRUE(panel.work_days().is_checked());
  EXPECT_EQ(dependents_enabled(panel), (std::vector<bool>{true, true, true, true}));

  EXPECT_EQ(form.time_frame().text(), os::DateTime::now().time_text(false));
  // The clock is moved on by 61000, pumping delivers the form's timer, and the frame must then
  // show the new current time.
  clock_->advance(61000);
  options_test::pump();
  EXPECT_EQ(form.time_frame().text(), os::DateTime::now().time_text(false));
  EXPECT_EQ(narrow(form.time_frame().text()).find("13:09"), std::string::npos) << "a minute later";
}

// The period entries are 15, 30 and 60 minutes; 0 and -15 show as 15, 20 as 30, and 45 and 120 as
// 60. Cancel must leave the stored number as it was and tell nothing.
TEST_F(FormTimeOnPocket, a_stored_period_shows_as_the_nearest_entry_at_most_its_length_and_stays_stored) {
  const struct {
    int periodicity;
    int index;
  } cases[] = {{15, 0}, {30, 1}, {60, 2}, {0, 0}, {-15, 0}, {20, 1}, {45, 2}, {120, 2}};
  for (const auto& c : cases) {
    FormTime& form = open_on(true, 0, 0, c.periodicity, false);
    EXPECT_EQ(form.announce_panel().periodicity().current_index(), c.index) << c.periodicity;
    press(VK_F2);
    EXPECT_TRUE(form.end_requested());
    EXPECT_EQ(stored("periodicity"), std::to_string(c.periodicity));
    EXPECT_EQ(told_since_open(), 0u);
    // Forms are dropped between cases, so each case opens a fresh form.
    forms_.clear();
  }
}

// A start of -60 clamps to the first hour and a stop of 1500 to the last.
TEST_F(FormTimeOnPocket, hours_outside_the_day_show_as_its_first_and_last_hour) {
  FormTime& form = open_on(true, -60, 1500, 60, false);
  EXPECT_EQ(form.announce_panel().time_from().current_index(), 0);
  EXPECT_EQ(form.announce_panel().time_to().current_index(), 23);
}

// Tapping the switch enables the four dependent choices; a stop hour earlier than the start is
// stored as is: 22 × 60 = 1320 and 6 × 60 = 360, and period index 0 stores 15.
TEST_F(FormTimeOnPocket, taps_choose_the_announcements_and_apply_stores_a_range_across_midnight) {
  FormTime& form = open_on(false, 480, 1200, 60, false);
  PanelAnnounce& panel = form.announce_panel();
  EXPECT_EQ(dependents_enabled(panel), (std::vector<bool>{false, false, false, false}));
  options_test::run_modal(form, [&] {
    options_test::tap(form, panel.announce());
    EXPECT_TRUE(panel.announce().is_checked());
    EXPECT_EQ(dependents_enabled(panel), (std::vector<bool>{true, true, true, true}));
    // The tap turns workdays from false, as opened, to true.
    options_test::tap(form, panel.work_days());
    panel.time_from().on_current_changed(22);
    panel.time_to().on_current_changed(6);
    panel.periodicity().on_current_changed(0);
    press(VK_F1);
  });
  EXPECT_EQ(stored("enabled"), "true");
  EXPECT_EQ(stored("range_start"), "1320");
  EXPECT_EQ(stored("range_stop"), "360");
  EXPECT_EQ(stored("periodicity"), "15");
  EXPECT_EQ(stored("workdays"), "true");
  EXPECT_TRUE(os::path_equal(settings().get_script(), u"%app_path%/data/en/roughly.script"));
  // The script, the switch and the announcements: each saved and told.
  EXPECT_EQ(told_since_open(), 3u);
}

// Turning the switch off disables the dependents, but Done still stores their values unchanged
// with enabled false.
TEST_F(FormTimeOnSmartphone, switching_announcements_off_by_keys_disables_the_choices_and_keeps_them_stored) {
  FormTime& form = open_on(true, 420, 1260, 30, true);
  PanelAnnounce& panel = form.announce_panel();
  options_test::run_modal(form, [&] {
    panel.announce().set_focus();
    press(VK_RETURN);
    EXPECT_FALSE(panel.announce().is_checked());
    EXPECT_EQ(dependents_enabled(panel), (std::vector<bool>{false, false, false, false}));
    press(VK_F1);
  });
  EXPECT_EQ(stored("enabled"), "false");
  EXPECT_EQ(stored("range_start"), "420");
  EXPECT_EQ(stored("range_stop"), "1260");
  EXPECT_EQ(stored("periodicity"), "30");
  EXPECT_EQ(stored("workdays"), "true");
}

// Script -1 moves from roughly to exact, period -1 from 60 to 30, start +2 from hour 8 to 10
// (600), and stop -20 from hour 20 to 0.
TEST_F(FormTimeOnSmartphone, keys_choose_the_script_the_period_and_the_hours) {
  FormTime& form = open_on(true, 480, 1200, 60, false);
  PanelAnnounce& panel = form.announce_panel();
  options_test::run_modal(form, [&] {
    choose_by_keys(form, form.script_combo(), -1);
    choose_by_keys(form, panel.periodicity(), -1);
    choose_by_keys(form, panel.time_from(), 2);
    choose_by_keys(form, panel.time_to(), -20);
    EXPECT_EQ(narrow(panel.periodicity().frame().text()), "Every 30 minutes");
    press(VK_F1);
  });
  EXPECT_TRUE(os::path_equal(settings().get_script(), u"%app_path%/data/de/exact.script"));
  EXPECT_EQ(stored("periodicity"), "30");
  EXPECT_EQ(stored("range_start"), "600");
  EXPECT_EQ(stored("range_stop"), "0");
  EXPECT_EQ(told_since_open(), 3u);
}

// With the data folder gone no script is listed, so Test loads nothing and plays nothing, and Done
// keeps the stored script and tells only two changes.
TEST_F(FormTimeOnPocket, without_scripts_the_test_says_nothing_and_apply_keeps_the_stored_script) {
  settings().set_script(u"%app_path%/data/en/roughly.script");
  std::filesystem::remove_all(host("data"));
  FormTime& form = open_on(false, 0, 0, 60, false);
  EXPECT_TRUE(form.script_names().empty());
  options_test::run_modal(form, [&] {
    options_test::tap(form, form.test_button());
    EXPECT_EQ(form.test_script(), nullptr);
    press(VK_F1);
  });
  EXPECT_EQ(sounds_opened(), 0u);
  EXPECT_EQ(stored("script"), "%app_path%/data/en/roughly.script");
  // The switch and the announcements only.
  EXPECT_EQ(told_since_open(), 2u);
}

// Test loads the chosen script once and speaks; a second Test reuses the same object, and a change
// of script loads another one.
TEST_F(FormTimeSpeaking, the_test_speaks_the_time_with_the_chosen_script_loading_it_once) {
  FormTime& form = open_on(false, 0, 0, 60, false);
  options_test::run_modal(form, [&] {
    options_test::tap(form, form.test_button());
    const SpeechScript* first = form.test_script();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->is_loaded());
    // The phrase is heard to its end: its samples fill the first output file.
    EXPECT_TRUE(options_test::serve_until([&] { return !form.sound_queue().is_busy(); }));
    EXPECT_EQ(sounds_opened(), 1u);
    // The first output file must hold over 1000 bytes beyond 44, so real samples were written.
    EXPECT_GT(std::filesystem::file_size(device_.state() / "audio-out" / "0001.wav"), 44u + 1000u);
    options_test::tap(form, form.test_button());
    EXPECT_EQ(form.test_script(), first) << "the same script is not loaded again";
    // Index 0 is exact, which Done then stores.
    form.script_combo().on_current_changed(0);
    options_test::tap(form, form.test_button());
    EXPECT_NE(form.test_script(), nullptr);
    press(VK_F1);
  });
  EXPECT_TRUE(os::path_equal(settings().get_script(), u"%app_path%/data/de/exact.script"));
}

// A full device must report the failure, restore the switch and its dependents as stored, and
// store and tell nothing.
TEST_F(FormTimeOnSmartphone, done_on_a_full_device_says_the_announcements_were_not_saved_and_shows_them_as_stored) {
  FormTime& form = open_on(false, 420, 1260, 30, false);
  const std::string before = read("settings.ini");
  PanelAnnounce& panel = form.announce_panel();
  options_test::run_modal(form, [&] {
    panel.announce().set_focus();
    press(VK_RETURN);
    ASSERT_TRUE(panel.announce().is_checked());
    options_test::press_done_on_a_full_device();
    EXPECT_TRUE(options_test::said_not_saved_and_stayed(form));
    EXPECT_FALSE(panel.announce().is_checked()) << "the announcements as stored";
    EXPECT_EQ(dependents_enabled(panel), (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(settings().get_enabled());
    EXPECT_EQ(read("settings.ini"), before);
    EXPECT_EQ(told_since_open(), 0u);

    // Once there is room, the choice made again is stored.
    press(VK_RETURN);
    press(VK_F1);
    EXPECT_TRUE(form.end_requested());
  });
  EXPECT_EQ(stored("enabled"), "true");
  EXPECT_EQ(stored("range_start"), "420");
  EXPECT_EQ(stored("periodicity"), "30");
}

}  // namespace
