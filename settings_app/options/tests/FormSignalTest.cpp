/*
 * Tests for FormSignal, the form that picks the attention sound from a folder listing of sound
 * files and subfolders. It also names the chosen sound in a file frame and plays a preview whose
 * indicator can stop and replay it. The fixture writes the files on the device and stores b.wav as
 * the attention sound before opening the form. It also snapshots the clock's word count, so each
 * test can tell how many changes were announced after opening. Smartphone tests drive the form
 * with keys inside run_modal; Pocket tests tap rows and the indicator, and read the log and timer
 * ticks.
 */
#include <gtest/gtest.h>

#include "settings_app/options/FormSignal.h"
#include "settings_app/options/tests/OptionsTestSupport.h"

namespace {

using options_test::press;
using options_test::serve_until;

// Every fixture file lies in this folder, and open_on_b joins it with a file name to build the
// stored attention path.
constexpr char16_t kFolder[] = u"\\My Documents\\sounds";

class FormSignalTest : public options_test::OptionsFixture {
 protected:
  // Previews play on the player's threads in real time.
  explicit FormSignalTest(const char* preset) : OptionsFixture(preset, false) {
    // a.wav and b.wav are playable tones; with broken.wav they make the three file rows, listed in
    // name order after the folder rows.
    write_device("\\My Documents\\sounds\\a.wav", tone(0.3));
    write_device("\\My Documents\\sounds\\b.wav", tone(0.3));
    // No reader takes it: its preview stays silent.
    write_device("\\My Documents\\sounds\\broken.wav", "not a sound at all");
    // A file that is not a sound, so the listing must leave it out.
    write_device("\\My Documents\\sounds\\notes.txt", "not listed");
    // Writing c.wav creates the subfolder "more", which shows as a row the action key can open;
    // c.wav itself does not appear at the top level.
    write_device("\\My Documents\\sounds\\more\\c.wav", tone(0.3));
  }

  // The form on the attention sound b.wav; the clock's starts so far are forgotten.
  FormSignal& open_on_b() {
    // The count is taken after set_attention, so whatever that call tells the clock is kept out of
    // told_since_open.
    settings().set_attention(std::u16string(kFolder) + u"\\b.wav");
    told_ = clock_words().size();
    return open<FormSignal>();
  }

  // Text of the list's current entry, used to check where the keys moved the selection.
  static std::string current(const FormSignal& form) {
    return options_test::narrow(form.file_list().get_current_entry().text);
  }
  // Clock words added since open_on_b: 0 means nothing was stored or told, 1 means one stored
  // change.
  std::size_t told_since_open() const { return clock_words().size() - told_; }

  // The middle of the row's name.
  static liba::Point row_point(FormSignal& form, int row) {
    // Column 1 is the name column; adding half the cell size to its corner gives the centre, e.g.
    // corner (10, 40) with size (100, 20) gives (60, 50).
    skinner::ControlFileList& list = form.file_list();
    const liba::Point cell = list.cell_position(1, row);
    const liba::Point size = list.cell_size(1, row);
    return {cell.x + size.x / 2, cell.y + size.y / 2};
  }
  // Searches the rows for an exact text match; on a miss it records a non-fatal failure and
  // returns -1, so the test goes on.
  int row_of(const FormSignal& form, std::u16string_view text) const {
    for (int row = 0; row < form.file_list().row_count(); ++row)
      if (form.file_list().entry_at(row).text == text) return row;
    ADD_FAILURE() << "no row " << options_test::narrow(text);
    return -1;
  }

  // Zero until open_on_b takes the snapshot.
  std::size_t told_ = 0;
};

// Smartphone preset: these tests drive the form with keys only.
class FormSignalOnSmartphone : public FormSignalTest {
 protected:
  FormSignalOnSmartphone() : FormSignalTest(options_test::kSmartphone) {}
};

// Pocket preset: these tests tap rows and the indicator.
class FormSignalOnPocket : public FormSignalTest {
 protected:
  FormSignalOnPocket() : FormSignalTest(options_test::kPocket) {}
};

// Opening must select the stored sound and list the folder without opening any sound, so no
// preview exists and the indicator stays disabled.
TEST_F(FormSignalOnSmartphone, opening_selects_the_attention_sound_without_playing_it) {
  FormSignal& form = open_on_b();
  EXPECT_EQ(options_test::narrow(form.file_list().folder()), "\\My Documents\\sounds");
  EXPECT_EQ(current(form), "b.wav");
  EXPECT_EQ(form.preview(), nullptr);
  EXPECT_FALSE(form.indicator().is_enabled());
  // Only the sound files and the folders show.
  std::vector<std::string> rows;
  for (int row = 0; row < form.file_list().row_count(); ++row)
    rows.push_back(options_test::narrow(form.file_list().entry_at(row).text));
  // The parent entry "..." comes first, then the folder, then the sound files by name; notes.txt
  // is filtered out.
  EXPECT_EQ(rows, (std::vector<std::string>{"...", "more", "a.wav", "b.wav", "broken.wav"}));
  EXPECT_EQ(sounds_opened(), 0u);
}

// Each case stores a choice and opens a form: only a readable file shows its name without the
// extension, and an empty, missing or unreadable choice shows the built-in sound. Showing must
// never rewrite the setting or the ini file, nor open a sound.
TEST_F(FormSignalOnSmartphone, the_file_frame_names_the_sound_an_alarm_rings_with_and_the_choice_stays_as_made) {
  struct Case {
    const char* what;
    std::u16string chosen;
    const char* shown;
  };
  const Case cases[] = {
      {"a sound file", std::u16string(kFolder) + u"\\a.wav", "a"},
      {"none chosen", u"", "Built-in sound"},
      {"a missing file", std::u16string(kFolder) + u"\\gone.wav", "Built-in sound"},
      {"a file no reader takes", std::u16string(kFolder) + u"\\broken.wav", "Built-in sound"},
  };
  for (const Case& c : cases) {
    settings().set_attention(c.chosen);
    // The ini bytes are taken after set_attention, so any write made by opening the form would
    // show as a difference.
    const std::string stored = read("settings.ini");
    FormSignal& form = open<FormSignal>();
    EXPECT_EQ(options_test::narrow(form.file_frame().text()), c.shown) << c.what;
    EXPECT_EQ(settings().get_attention(), c.chosen) << c.what;
    EXPECT_EQ(read("settings.ini"), stored) << c.what;
    EXPECT_EQ(sounds_opened(), 0u) << c.what;
  }
}

// Choosing a.wav and pressing Done on a full device must report the failure, keep the form open
// and put the selection back on the stored b.wav without previewing it.
TEST_F(FormSignalOnSmartphone, a_sound_the_full_device_cannot_save_is_reported_and_the_stored_one_is_selected_again) {
  FormSignal& form = open_on_b();
  const std::string before = read("settings.ini");
  options_test::run_modal(form, [&] {
    press(VK_UP);
    // A fatal assertion here returns from the lambda only, so the later checks in it are skipped.
    ASSERT_EQ(current(form), "a.wav");
    options_test::press_done_on_a_full_device();
    EXPECT_TRUE(options_test::said_not_saved_and_stayed(form));
    EXPECT_EQ(current(form), "b.wav") << "the sound as stored";
    EXPECT_EQ(options_test::narrow(form.file_frame().text()), "b");
    EXPECT_EQ(form.preview(), nullptr) << "selecting it again plays nothing";
    EXPECT_EQ(read("settings.ini"), before);
    EXPECT_EQ(told_since_open(), 0u);
    // F2 ends the form without storing, which lets run_modal return.
    press(VK_F2);
  });
  EXPECT_EQ(sounds_opened(), 0u);
}

// Arrow keys only move the selection, the action key previews the current file and Done stores it.
TEST_F(FormSignalOnSmartphone, up_and_down_only_move_the_action_key_previews_and_apply_stores_the_file) {
  FormSignal& form = open_on_b();
  options_test::run_modal(form, [&] {
    press(VK_DOWN);
    // One Down from b.wav reaches broken.wav, and two Ups then reach a.wav.
    EXPECT_EQ(current(form), "broken.wav");
    press(VK_UP);
    press(VK_UP);
    EXPECT_EQ(current(form), "a.wav");
    EXPECT_EQ(form.preview(), nullptr) << "moving by keys previews nothing";

    press(VK_RETURN);
    ASSERT_NE(form.preview(), nullptr);
    EXPECT_TRUE(form.indicator().is_enabled());
    EXPECT_TRUE(form.indicator().is_checked());
    EXPECT_EQ(options_test::narrow(form.file_frame().text()), "a");
    // The preview plays on the player's thread, so the test serves messages until that thread has
    // opened exactly one sound.
    EXPECT_TRUE(serve_until([&] { return sounds_opened() == 1; }));

    press(VK_F1);
    EXPECT_TRUE(form.end_requested());
    EXPECT_EQ(options_test::narrow(settings().get_attention()), "\\My Documents\\sounds\\a.wav");
    EXPECT_EQ(stored("attention"), "\\My Documents\\sounds\\a.wav");
    // Exactly one announced change: the stored attention sound.
    EXPECT_EQ(told_since_open(), 1u);
  });
}

// On a folder row the action key enters the folder, and Done on the parent entry keeps the stored
// sound and leaves the ini file untouched.
TEST_F(FormSignalOnSmartphone, the_action_key_opens_a_folder_and_apply_on_a_folder_stores_nothing) {
  FormSignal& form = open_on_b();
  options_test::run_modal(form, [&] {
    // From b.wav the first Up reaches a.wav and the second reaches the folder "more".
    press(VK_UP);
    press(VK_UP);
    EXPECT_EQ(current(form), "more");
    press(VK_RETURN);
    EXPECT_EQ(options_test::narrow(form.file_list().folder()), "\\My Documents\\sounds\\more");
    EXPECT_EQ(form.preview(), nullptr);
    // In the subfolder, Up reaches "...", which is not a file, so the Done that follows must store
    // nothing.
    press(VK_UP);
    EXPECT_EQ(current(form), "...");
    const std::string before = read("settings.ini");
    press(VK_F1);
    EXPECT_TRUE(form.end_requested());
    EXPECT_EQ(options_test::narrow(settings().get_attention()), "\\My Documents\\sounds\\b.wav");
    EXPECT_EQ(read("settings.ini"), before);
    EXPECT_EQ(told_since_open(), 0u);
  });
}

// Right moves the focus to the indicator, where the action key unchecks it and stops the preview;
// Left moves the focus back off it.
TEST_F(FormSignalOnSmartphone, left_and_right_move_the_focus_and_the_action_key_then_works_the_indicator) {
  FormSignal& form = open_on_b();
  options_test::run_modal(form, [&] {
    press(VK_RETURN);
    ASSERT_NE(form.preview(), nullptr);
    press(VK_RIGHT);
    EXPECT_TRUE(form.indicator().is_focused());
    // With the indicator focused, the action key toggles it instead of previewing a file.
    press(VK_RETURN);
    EXPECT_FALSE(form.indicator().is_checked());
    EXPECT_FALSE(form.preview()->is_playing());
    press(VK_LEFT);
    EXPECT_FALSE(form.indicator().is_focused());
    press(VK_F2);
    EXPECT_TRUE(form.end_requested());
    EXPECT_EQ(options_test::narrow(settings().get_attention()), "\\My Documents\\sounds\\b.wav");
  });
}

// On Pocket a single tap on a file row both selects and previews it, and each tap on the indicator
// toggles between stopping and replaying.
TEST_F(FormSignalOnPocket, a_tap_on_a_file_previews_it_and_taps_on_the_indicator_stop_and_replay) {
  FormSignal& form = open_on_b();
  options_test::run_modal(form, [&] {
    options_test::tap(form, row_point(form, row_of(form, u"a.wav")));
    ASSERT_NE(form.preview(), nullptr);
    EXPECT_EQ(options_test::narrow(form.file_frame().text()), "a");
    EXPECT_TRUE(form.indicator().is_checked());

    // The first tap stops playback and the second starts it again.
    options_test::tap(form, form.indicator());
    EXPECT_FALSE(form.indicator().is_checked());
    EXPECT_FALSE(form.preview()->is_playing());
    options_test::tap(form, form.indicator());
    EXPECT_TRUE(form.indicator().is_checked());
    EXPECT_TRUE(form.preview()->is_playing());

    press(VK_F1);
    EXPECT_EQ(options_test::narrow(settings().get_attention()), "\\My Documents\\sounds\\a.wav");
  });
}

// Logging is on while a row and then the indicator twice are tapped; the log must hold the stop
// sequence and, after it, the replay sequence.
TEST_F(FormSignalOnPocket, clicks_are_written_to_the_log_with_what_the_indicator_did) {
  FormSignal& form = open_on_b();
  set_log(true);
  options_test::run_modal(form, [&] {
    options_test::tap(form, row_point(form, row_of(form, u"a.wav")));
    options_test::tap(form, form.indicator());
    options_test::tap(form, form.indicator());
    press(VK_F2);
  });
  // The log is read after run_modal returns, once every click has been handled.
  const std::string log = log_text();
  const std::string stop =
      "FormSignal::on_click_broadcast player.get = 'true'\nFormSignal::on_click_broadcast 1\n"
      "FormSignal::on_click_broadcast 3\n";
  const std::string replay =
      "FormSignal::on_click_broadcast player.get = 'true'\nFormSignal::on_click_broadcast 1\n"
      "FormSignal::on_click_broadcast 2\n";
  // The replay is searched from the stop's offset, so the test fails if the replay lines appear
  // only before the stop lines.
  const std::size_t stopped = log.find(stop);
  ASSERT_NE(stopped, std::string::npos) << log;
  EXPECT_NE(log.find(replay, stopped), std::string::npos) << log;
}

TEST_F(FormSignalOnPocket, a_key_that_cannot_move_does_not_swallow_the_next_tap) {
  FormSignal& form = open_on_b();
  options_test::run_modal(form, [&] {
    // From b.wav three Ups reach "..." at the top; the fourth has nowhere to go, and the tap that
    // follows must still preview a.wav.
    for (int i = 0; i < 4; ++i) press(VK_UP);
    EXPECT_EQ(current(form), "...");
    EXPECT_EQ(form.preview(), nullptr);
    options_test::tap(form, row_point(form, row_of(form, u"a.wav")));
    ASSERT_NE(form.preview(), nullptr);
    EXPECT_EQ(options_test::narrow(form.file_frame().text()), "a");
  });
}

// broken.wav gets a preview object that never plays; the indicator stays checked until on_timer,
// called directly here, finds nothing playing and unchecks it, leaving it enabled.
TEST_F(FormSignalOnPocket, a_silent_preview_unchecks_the_indicator_at_the_next_tick) {
  FormSignal& form = open_on_b();
  options_test::run_modal(form, [&] {
    options_test::tap(form, row_point(form, row_of(form, u"broken.wav")));
    ASSERT_NE(form.preview(), nullptr);
    EXPECT_FALSE(form.preview()->is_playing());
    EXPECT_TRUE(form.indicator().is_checked());
    form.on_timer();
    EXPECT_FALSE(form.indicator().is_checked());
    EXPECT_TRUE(form.indicator().is_enabled());
  });
}

}  // namespace
