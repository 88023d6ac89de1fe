// The alarm pop-up and its snooze panel over a document with a real alarm queue: the sounds
// an alarm queues after its flags, ringing again only for a newer moment, dismissal and
// snoozing by key and by tap, the next missed alarm shown silently, and indexes that name
// no alarm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ActiveScheduler.h"
#include "base/DateTime.h"
#include "clock/popup/FormEvent.h"
#include "clock/popup/FormSnooze.h"
#include "clock_ui/Application.h"
#include "clock_ui/Container.h"
#include "clock_ui/EngineKeys.h"
#include "clock_ui/tests/FormTestSupport.h"
#include "model/AlarmList.h"
#include "model/AttentionSound.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/VirtualClock.h"
#include "platform/testing/support/WavFile.h"
#include "scheduling/Document.h"
#include "scheduling/tests/SchedulingTestSupport.h"

namespace {

using form_test::FormTest;
using form_test::Journal;
using form_test::RecordingListener;
using scheduling_test::at;
using scheduling_test::make_alarm;
using skinner::Container;
using skinner::Mode;
namespace keys = skinner::engine_keys;

// Of the three sounds, only the attention sound is written to disk by the fixture; the memos are
// checked only as names in the sound queue, so no file stands behind them.
constexpr char16_t kAttention[] = u"%app_path%/attention.wav";
constexpr char16_t kMemo[] = u"%app_path%/memo.wav";
constexpr char16_t kOtherMemo[] = u"%app_path%/other.wav";

// Builds one control element with its Position and Size points and the body inside it; for
// example, control("btnClose", 10, 280, 100, 30) spans x 10 to 110 and y 280 to 310, which is why
// tap(50, 290) lands on it.
std::string control(const std::string& name, int x, int y, int width, int height, const std::string& body = "") {
  return "<control name=\"" + name + "\"><point name=\"Position\" x=\"" + std::to_string(x) + "\" y=\"" +
         std::to_string(y) + "\"/><point name=\"Size\" x=\"" + std::to_string(width) + "\" y=\"" +
         std::to_string(height) + "\"/>" + body + "</control>";
}

// A named string property; the forms use it for FormTemplate, which names the form a control is
// built from, and for Bind, which names the key that presses a button.
std::string text(const std::string& name, const std::string& value) {
  return "<string name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The Size point that a form element carries at its top.
std::string size(int width, int height) {
  return "<point name=\"Size\" x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(height) + "\"/>";
}

// The main form holds the pop-up over all of it; the pop-up's buttons along its bottom,
// the snooze panel over its upper part with the four durations bound to "1" to "4".
std::string popup_forms() {
  // The one look shared by each frmDecore, so the decorations are real controls that a tap can
  // land on.
  const std::string face = R"(<look name="Normal" picture="tile"/>)";
  // The pop-up covers the whole 240 by 320 main form at ZOrder 100, so taps on it reach the pop-up
  // and not the main form's owner.
  std::string xml = R"(<form name="Main">)" + size(240, 320) +
                    control("FormEvent", 0, 0, 240, 320,
                            text("FormTemplate", "PopupEvent") + R"(<integer name="ZOrder" value="100"/>)") +
                    "</form>";
  // btnClose covers x 10 to 110 and btnRepeat covers x 130 to 230, both along y 280 to 310; btnOk
  // sits at y 240 to 270, below the snooze panel's 200 rows, so tap(100, 250) still reaches it
  // when the panel is open.
  xml += R"(<form name="PopupEvent">)" + size(240, 320) + R"(<auto name="btnOk" class="Auto.Button"/>)" +
         control("frmDecore", 0, 0, 240, 320, face) + control("frmTime", 10, 10, 220, 40) +
         control("frmMessage", 10, 60, 220, 100) + control("btnClose", 10, 280, 100, 30) +
         control("btnRepeat", 130, 280, 100, 30) +
         control("btnOk", 10, 240, 220, 30, R"(<integer name="ZOrder" value="1"/>)") +
         control("FormSnooze", 0, 0, 240, 200,
                 text("FormTemplate", "PopupSnooze") + R"(<integer name="ZOrder" value="10"/>)") +
         "</form>";
  // pnlSnooze starts 50 rows down, so the top 50 rows of the snooze form show only frmDecore and
  // frmTime; tap(5, 45) uses that strip.
  xml += R"(<form name="PopupSnooze">)" + size(240, 200) + control("frmDecore", 0, 0, 240, 200, face) +
         control("frmTime", 10, 10, 220, 30) +
         control("pnlSnooze", 0, 50, 240, 150, text("FormTemplate", "PanelSnoozeButtons")) + "</form>";
  xml += R"(<form name="PanelSnoozeButtons">)" + size(240, 150);
  // The order of these names gives each button its Bind key: btn5 is bound to "1" and btn30 to
  // "4".
  const char* names[] = {"btn5", "btn10", "btn15", "btn30"};
  for (int i = 0; i < 4; ++i) xml += "<auto name=\"" + std::string(names[i]) + "\" class=\"Auto.Button\"/>";
  for (int i = 0; i < 4; ++i) {
    // Column is i % 2 and row is i / 2; for btn15 (i = 2) that gives x 10 and y 70 within the
    // panel, which is screen y 120 to 160 once the panel's 50-row offset is added.
    xml += control(names[i], 10 + (i % 2) * 120, 10 + (i / 2) * 60, 100, 40, text("Bind", std::to_string(i + 1)));
  }
  return xml + "</form>";
}

// Each test starts from a fresh Document over settings and sound files written to the device's
// program folder, with a main form holding a hidden FormEvent.
class PopupTest : public FormTest {
 protected:
  // Monday 5 March 2007, a minute before the alarms of the tests.
  PopupTest() : clock_(at(2007, 3, 5, 6, 59).system_time()) {
    // Installed first, so the document and the forms built later find a scheduler in place.
    scheduler_.install();
    // Written before the constructor calls restart, because reload_settings in restart reads this
    // file.
    write_settings(kAttention);
    // A readable mono 16-bit tone of 800 samples at 8000 Hz, so the chosen attention sound plays
    // and the built-in sound is not used.
    const std::vector<std::uint8_t> tone =
        platform::testing::wav_bytes(1, 16, 8000, platform::testing::tone_samples(800));
    write_app_file("attention.wav", std::string(tone.begin(), tone.end()));
    // The speech script prints h%H% and m%M%, which these dictionary entries turn into words for
    // 07:00 and 07:02; phrases() asks the document for the files of that script.
    write_app_file("data/en/en.xml", R"(<Dictionary><h7 value="seven"/><m0 value="oclock"/><m2 value="two"/>
                                        </Dictionary>)");
    write_app_file("data/en/roughly.script", "en.xml\nout(h%H%)\nout(m%M%)\n");
    load_skin(popup_forms());
    // restart builds the document only after the skin and all files are in place.
    restart(at(2007, 3, 5, 6, 59));
  }
  void TearDown() override {
    // Dispatched, not dropped: a window of the shell left unpainted would repaint for ever.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  // A fresh document at that moment, for the next case of a table.
  void restart(const os::DateTime& moment) {
    // The pop-up was built from *main_ and *document_, so it is destroyed before both, and the
    // form before the document.
    popup_.reset();
    main_.reset();
    document_.reset();
    events_.clear();
    // The clock is set before the document is made, so the new document starts at this moment.
    clock_.set_local(moment.system_time());
    document_ = std::make_unique<Document>();
    document_->reload_settings();
  }

  static std::string narrow(std::u16string_view text) { return form_test::narrow(text); }

  void write_settings(std::u16string_view attention) const {
    // The volume of 0.5 is the value the first test expects once sounds are queued.
    write_app_file("settings.ini", R"(<Settings><Appearance/><Preference attention=")" + narrow(attention) +
                                       R"(" volume="0.5"/><Announce/></Settings>)");
  }

  void write_app_file(const std::string& relative, const std::string& bytes) const {
    // device_.host maps a path on the device to a path on the host, which is where the program
    // folder's files are written.
    const auto path = device_.host("\\Program Files\\Bellwick\\" + relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Saves the alarms, loads them into the document and builds the main form with its hidden
  // pop-up, as the clock does.
  void set_alarms(const std::vector<Alarm>& alarms) {
    // An ASSERT inside a void helper returns only from the helper; the calling test goes on, so a
    // failed save shows up as further failures.
    ASSERT_TRUE(save_alarms(kAlarmListPath, alarms));
    document_->update_alarms();
    main_ =
        std::make_unique<Container>(holder_, u"Main", Mode::named, &owner_, liba::Point{0, 0}, liba::Point{240, 320});
    popup_ = std::make_unique<FormEvent>(*main_, *document_, application_);
    // Hidden until show_missed_alarm finds a passed moment, as key and tap tests with nothing to
    // show rely on.
    popup_->set_visible(false);
    main_->set_shown(true);
    main_->set_active(true);
  }

  // One minute is 60,000 milliseconds; for example, advance_minutes(1) from 06:59 reaches the
  // alarms' 07:00.
  void advance_minutes(int minutes) { clock_.advance(static_cast<std::uint64_t>(minutes) * 60'000); }

  Alarm alarm(const std::u16string& subject, AlarmEvents events, std::u16string_view note = kMemo, int minute = 0) {
    // A daily alarm from 5 March at 07:minute; for example, minute 1 gives the 07:01 of "Take
    // pills".
    Alarm made = make_alarm(AlarmType::kEveryday, at(2007, 3, 5), 7, minute, subject, events);
    made.set_note(note);
    return made;
  }

  std::vector<std::u16string> pending() const { return document_->get_sound_queue().pending(); }
  std::vector<std::u16string> phrases(int hour, int minute) const {
    return document_->get_speech_script()->phrase_files(hour, minute);
  }
  static std::vector<std::u16string> concat(std::vector<std::vector<std::u16string>> parts) {
    std::vector<std::u16string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  // The release is delivered too, though a pop-up the key hid no longer takes it.
  void press(int engine_key) {
    // Each press checks that the shown pop-up took the key; the table in
    // a_shown_popup_takes_every_key_and_a_hidden_one_none checks the opposite for a hidden one.
    EXPECT_TRUE(popup_->on_key_down(engine_key)) << engine_key;
    popup_->on_key_up(engine_key);
  }
  void tap(int x, int y) {
    // Taps go through the main form, so the container chooses the control under the point, and
    // clicks_reached_main_form can tell a tap that fell through to the owner.
    main_->on_pen_down({x, y, 0});
    main_->on_pen_up({x, y, 0});
  }

  // The passed or pending moments of the alarm in the queue, as the log writes them.
  std::vector<std::string> moments_of(int index) const {
    std::vector<std::string> moments;
    for (const AlarmQueue::Entry& entry : document_->get_queue().entries()) {
      // log_text writes "YYYY MM DD hh mm ss", the form that the expected strings in the tests
      // use.
      if (entry.index == index) moments.push_back(log_text(entry.time));
    }
    return moments;
  }

  bool clicks_reached_main_form() const {
    for (const std::string& event : events_) {
      // rfind with position 0 matches only at the start, so this checks whether an event begins
      // with "click".
      if (event.rfind("click", 0) == 0) return true;
    }
    return false;
  }

  // Declared first so the headless display is set before application_ and the forms are built.
  platform::testing::ScopedVariable display_variable_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::VirtualClock clock_;
  CActiveScheduler scheduler_;
  skinner::Application application_{{u"PopupProbe", display::ORIENTATION_ANY, nullptr}};
  std::unique_ptr<Document> document_;
  Journal events_;
  // Records into events_, which is declared just above it so that it exists first.
  RecordingListener owner_{events_};
  std::unique_ptr<Container> main_;
  std::unique_ptr<FormEvent> popup_;
};

TEST_F(PopupTest, a_ringing_alarm_queues_attention_then_the_spoken_time_then_the_memo_as_its_flags_say) {
  struct Case {
    const char* name;
    AlarmEvents events;
    bool attention;
    bool time;
    bool memo;
  };
  const std::vector<Case> cases = {
      {"all clear: silent", {false, false, false}, false, false, false},
      {"the note only", {false, false, true}, false, false, true},
      {"attention and time", {true, true, false}, true, true, false},
      {"attention, time and the note", {true, true, true}, true, true, true},
      {"time and the note", {false, true, true}, false, true, true},
  };
  for (const Case& c : cases) {
    restart(at(2007, 3, 5, 6, 59));
    set_alarms({alarm(u"Wake up", c.events)});
    // To 07:00, and the next line moves 5 seconds into that minute, after the alarm's moment.
    advance_minutes(1);
    clock_.advance(5'000);

    popup_->show_missed_alarm();

    std::vector<std::u16string> expected;
    if (c.attention) expected.push_back(kAttention);
    // The spoken time follows the attention sound and comes before the memo.
    if (c.time) expected = concat({expected, phrases(7, 0)});
    if (c.memo) expected.push_back(kMemo);
    EXPECT_EQ(pending(), expected) << c.name;
    EXPECT_TRUE(popup_->is_visible()) << c.name;
    EXPECT_FALSE(popup_->snooze().is_visible()) << c.name;
    EXPECT_EQ(popup_->message().text(), u"Wake up") << c.name;
    EXPECT_EQ(popup_->time_label().text(), at(2007, 3, 5, 7, 0).time_text(false)) << c.name;
    // The reserved index names the alarm on show: 0 is the only alarm.
    EXPECT_EQ(document_->get_queue().get_reserved(), 0) << c.name;
    // The volume is set only when something is queued, so it is checked only then.
    if (!expected.empty()) {
      EXPECT_EQ(document_->get_sound_queue().get_volume(), 0.5) << c.name;
    }
  }
  // Ensures the cases with the time flag set actually queued spoken phrases rather than comparing
  // two empty lists.
  ASSERT_FALSE(phrases(7, 0).empty());
}

TEST_F(PopupTest, without_an_attention_sound_that_plays_the_alarm_rings_with_the_built_in_one) {
  // A file named like a sound whose bytes are no WAV data.
  write_app_file("notes.wav", "not a sound at all");
  struct Case {
    const char* what;
    std::u16string_view chosen;
  };
  const Case cases[] = {
      {"none chosen", u""},
      {"a deleted file", u"%app_path%/gone.wav"},
      {"a file no reader takes", u"%app_path%/notes.wav"},
  };
  for (const Case& c : cases) {
    write_settings(c.chosen);
    // Restarted after the settings are written, because the document reads them in
    // reload_settings.
    restart(at(2007, 3, 5, 6, 59));
    set_alarms({alarm(u"Wake up", {true, false, false})});
    advance_minutes(1);
    popup_->show_missed_alarm();
    // Each case falls back to the built-in sound: an empty choice, a missing file and an
    // unreadable file.
    EXPECT_EQ(pending(), std::vector<std::u16string>{std::u16string(kBuiltInAttentionSound)}) << c.what;
    // The settings keep the choice as it was made.
    EXPECT_EQ(document_->get_settings()->get_attention(), c.chosen) << c.what;
  }
}

TEST_F(PopupTest, the_alarm_on_show_rings_again_for_a_newer_moment_and_never_twice_for_one) {
  set_alarms({alarm(u"Wake up", {true, true, true})});
  advance_minutes(1);
  popup_->show_missed_alarm();
  const std::vector<std::u16string> first = pending();
  ASSERT_EQ(first, concat({{kAttention}, phrases(7, 0), {kMemo}}));

  // Another start for the same passed moment: what plays goes on untouched.
  document_->play_file(u"marker.wav", true);
  // Now 07:01, but the moment that passed is still 07:00, so nothing is queued again and
  // marker.wav stays at the end.
  advance_minutes(1);
  popup_->show_missed_alarm();
  EXPECT_EQ(pending(), concat({first, {u"marker.wav"}}));
  EXPECT_EQ(popup_->time_label().text(), at(2007, 3, 5, 7, 0).time_text(false));

  // Nobody answered; the next morning's moment passes with the pop-up still up.
  clock_.set_local(at(2007, 3, 6, 7, 2).system_time());
  popup_->show_missed_alarm();
  EXPECT_EQ(pending(), concat({{kAttention}, phrases(7, 2), {kMemo}}));
  EXPECT_EQ(popup_->time_label().text(), at(2007, 3, 6, 7, 2).time_text(false));
  EXPECT_TRUE(popup_->is_visible());

  document_->stop_sound();
  // The same moment again after the sound was stopped: nothing is queued.
  popup_->show_missed_alarm();
  EXPECT_TRUE(pending().empty());

  // Dismissal answers both mornings.
  press(keys::SOFT_LEFT);
  // After dismissal, only 7 March 07:00 is left in the queue.
  EXPECT_EQ(moments_of(0), std::vector<std::string>{"2007 03 07 07 00 00"});
}

TEST_F(PopupTest, every_way_of_dismissing_stops_the_sound_releases_the_alarm_and_hides_the_popup) {
  struct Case {
    const char* name;
    std::function<void()> answer;
  };
  const std::vector<Case> cases = {
      {"left soft key", [this] { press(keys::SOFT_LEFT); }},
      {"left soft key with the snooze panel open",
       [this] {
         // Opens the snooze panel first, to show that the left soft key dismisses from there too.
         press(keys::SOFT_RIGHT);
         ASSERT_TRUE(popup_->snooze().is_visible());
         press(keys::SOFT_LEFT);
       }},
      {"tap on btnClose", [this] { tap(50, 290); }},
      {"tap on btnOk", [this] { tap(100, 250); }},
  };
  for (const Case& c : cases) {
    restart(at(2007, 3, 5, 6, 59));
    set_alarms({alarm(u"Wake up", {true, false, true})});
    advance_minutes(1);
    popup_->show_missed_alarm();
    ASSERT_FALSE(pending().empty()) << c.name;

    c.answer();

    EXPECT_TRUE(pending().empty()) << c.name;
    EXPECT_FALSE(popup_->is_visible()) << c.name;
    EXPECT_FALSE(popup_->snooze().is_visible()) << c.name;
    EXPECT_EQ(document_->get_queue().get_reserved(), AlarmQueue::kNoAlarm) << c.name;
    // Only the next daily moment remains; no snooze is left.
    EXPECT_EQ(moments_of(0), std::vector<std::string>{"2007 03 06 07 00 00"}) << c.name;
    EXPECT_FALSE(clicks_reached_main_form()) << c.name;
  }
}

TEST_F(PopupTest, the_snooze_durations_are_chosen_by_their_keys_and_enter_picks_five_minutes) {
  struct Case {
    int key;
    const char* snoozed_to;
  };
  const std::vector<Case> cases = {
      {keys::DIGIT_0 + 1, "2007 03 05 07 05 20"}, {keys::DIGIT_0 + 2, "2007 03 05 07 10 20"},
      {keys::DIGIT_0 + 3, "2007 03 05 07 15 20"}, {keys::DIGIT_0 + 4, "2007 03 05 07 30 20"},
      {keys::ENTER, "2007 03 05 07 05 20"},
  };
  for (const Case& c : cases) {
    restart(at(2007, 3, 5, 6, 59));
    set_alarms({alarm(u"Wake up", {true, true, true})});
    // At 07:00:20, so a snooze of N minutes lands at 07:N:20; for example, "1" gives 07:05:20.
    clock_.set_local(at(2007, 3, 5, 7, 0, 20).system_time());
    popup_->show_missed_alarm();

    press(keys::SOFT_RIGHT);
    ASSERT_TRUE(popup_->snooze().is_visible()) << c.key;
    EXPECT_EQ(popup_->snooze().time_label().text(), at(2007, 3, 5, 7, 0).time_text(false));
    // The sounds go on while the user chooses.
    EXPECT_FALSE(pending().empty()) << c.key;

    press(c.key);

    EXPECT_FALSE(popup_->snooze().is_visible()) << c.key;
    EXPECT_FALSE(popup_->is_visible()) << c.key;
    EXPECT_TRUE(pending().empty()) << c.key;
    // The snoozed moment comes first, then the next daily one.
    EXPECT_EQ(moments_of(0), (std::vector<std::string>{c.snoozed_to, "2007 03 06 07 00 00"})) << c.key;
  }
}

TEST_F(PopupTest, a_snooze_by_tap_shows_the_next_missed_alarm_at_once_and_silently) {
  // "Take pills" is index 1 at 07:01, with its own memo, so its sounds can be told from those of
  // "Wake up".
  set_alarms({alarm(u"Wake up", {true, true, true}), alarm(u"Take pills", {true, true, true}, kOtherMemo, 1)});
  clock_.set_local(at(2007, 3, 5, 7, 1, 30).system_time());
  popup_->show_missed_alarm();
  // The latest passed moment is shown first.
  ASSERT_EQ(popup_->message().text(), u"Take pills");

  // Lands on btnRepeat, which spans x 130 to 230 and y 280 to 310.
  tap(180, 290);
  ASSERT_TRUE(popup_->snooze().is_visible());
  // A tap on the panel's decoration only closes it.
  tap(5, 45);
  EXPECT_FALSE(popup_->snooze().is_visible());
  EXPECT_TRUE(popup_->is_visible());
  EXPECT_EQ(document_->get_queue().get_reserved(), 1);
  // Closing the panel leaves the ring of the alarm on show untouched.
  EXPECT_EQ(pending(), concat({{kAttention}, phrases(7, 1), {kOtherMemo}}));

  tap(180, 290);
  tap(60, 140);  // btn15: the durations start 50 down, the second row 60 further.

  EXPECT_TRUE(popup_->is_visible());
  EXPECT_FALSE(popup_->snooze().is_visible());
  EXPECT_EQ(popup_->message().text(), u"Wake up");
  EXPECT_EQ(document_->get_queue().get_reserved(), 0);
  EXPECT_TRUE(pending().empty());
  // 07:01:30 plus 15 minutes gives 07:16:30; next comes the next daily moment, 07:01 on 6 March.
  EXPECT_EQ(moments_of(1), (std::vector<std::string>{"2007 03 05 07 16 30", "2007 03 06 07 01 00"}));
  EXPECT_FALSE(clicks_reached_main_form());

  // The snoozed alarm comes back at its minute and rings.
  clock_.set_local(at(2007, 3, 5, 7, 16, 30).system_time());
  // At the snoozed moment the alarm is shown again with a full ring spoken for 07:16.
  popup_->show_missed_alarm();
  EXPECT_EQ(popup_->message().text(), u"Take pills");
  EXPECT_EQ(pending(), concat({{kAttention}, phrases(7, 16), {kOtherMemo}}));
}

// The settings program saves the list while the pop-up is up: the alarm on show moved to
// another place in the list, and the pop-up goes on answering for it.
TEST_F(PopupTest, the_alarm_on_show_is_still_answered_after_a_save_moved_it_in_the_list) {
  const Alarm wake = alarm(u"Wake up", {true, true, true});
  // "Gone" takes index 0, so the alarm on show starts at index 1.
  set_alarms({alarm(u"Gone", {true, true, true}, kOtherMemo, 30), wake});
  clock_.set_local(at(2007, 3, 5, 7, 0, 20).system_time());
  popup_->show_missed_alarm();
  ASSERT_EQ(popup_->message().text(), u"Wake up");
  const std::vector<std::u16string> ringing = pending();

  // The new list holds only "Wake up", now at index 0.
  ASSERT_TRUE(save_alarms(kAlarmListPath, {wake}));
  document_->update_alarms();
  // The reserved index has followed the alarm from 1 to 0.
  EXPECT_EQ(popup_->reserved(), 0);
  // Another start for the moment on show rings nothing anew.
  popup_->show_missed_alarm();
  EXPECT_TRUE(popup_->is_visible());
  EXPECT_EQ(popup_->message().text(), u"Wake up");
  EXPECT_EQ(pending(), ringing);

  // ENTER replays the memo alone, and it is the memo of the alarm on show.
  press(keys::ENTER);
  EXPECT_EQ(pending(), std::vector<std::u16string>{kMemo});
  press(keys::SOFT_RIGHT);
  press(keys::DIGIT_0 + 1);
  EXPECT_FALSE(popup_->is_visible());
  // 07:00:20 plus 5 minutes gives 07:05:20.
  EXPECT_EQ(moments_of(0), (std::vector<std::string>{"2007 03 05 07 05 20", "2007 03 06 07 00 00"}));
}

TEST_F(PopupTest, the_action_key_or_a_tap_on_the_message_replays_the_memo_at_the_volume_already_set) {
  set_alarms({alarm(u"Wake up", {true, true, true})});
  advance_minutes(1);
  popup_->show_missed_alarm();
  // tap(120, 100) lands on frmMessage, which spans x 10 to 230 and y 60 to 160.
  const std::vector<std::function<void()>> replays = {[this] { press(keys::ENTER); }, [this] { tap(120, 100); }};
  for (const auto& replay : replays) {
    // Set before each replay, to check that a replay keeps the current volume rather than setting
    // its own.
    document_->get_sound_queue().set_volume(0.25);
    replay();
    EXPECT_EQ(pending(), std::vector<std::u16string>{kMemo});
    EXPECT_EQ(document_->get_sound_queue().get_volume(), 0.25);
    EXPECT_TRUE(popup_->is_visible());
  }
  EXPECT_FALSE(clicks_reached_main_form());
}

TEST_F(PopupTest, a_shown_popup_takes_every_key_and_a_hidden_one_none) {
  set_alarms({alarm(u"Wake up", {false, false, true})});
  // The pop-up is still hidden here, so each key is refused on both press and release.
  for (int key : std::vector<int>{keys::ENTER, keys::SOFT_LEFT, keys::SOFT_RIGHT, keys::DIGIT_0 + 1, keys::UP}) {
    EXPECT_FALSE(popup_->on_key_down(key)) << key;
    EXPECT_FALSE(popup_->on_key_up(key)) << key;
  }
  advance_minutes(1);
  popup_->show_missed_alarm();
  // A digit without the snooze panel open snoozes nothing.
  press(keys::DIGIT_0 + 1);
  press(keys::UP);
  EXPECT_TRUE(popup_->is_visible());
  // The digit did not snooze: the alarm stays reserved and the pop-up stays shown.
  EXPECT_EQ(document_->get_queue().get_reserved(), 0);
}

TEST_F(PopupTest, an_index_that_names_no_alarm_counts_as_none) {
  set_alarms({alarm(u"Wake up", {true, false, true})});
  device_.set_log(true);

  // A list reloaded with fewer alarms left the reserved index behind.
  document_->get_queue().set_reserved(3);
  // Index 3 is past the end of a one-alarm list, so reserved() reports no alarm.
  EXPECT_EQ(popup_->reserved(), AlarmQueue::kNoAlarm);
  popup_->set_visible(true);
  // With no valid alarm, play_alarm and a tap on the message queue nothing.
  popup_->play_alarm();
  tap(120, 100);
  EXPECT_TRUE(pending().empty());

  // Activating the form for the out-of-range index hides the pop-up and writes the checked text to
  // the device log.
  popup_->form_activate(3, false);
  EXPECT_FALSE(popup_->is_visible());
  EXPECT_NE(device_.log_text().find("MEGA BUG !!!"), std::string::npos);

  // With nothing missed the pop-up stays hidden; the alarm then rings as new.
  popup_->show_missed_alarm();
  EXPECT_FALSE(popup_->is_visible());
  advance_minutes(1);
  // The stale index is set again before a real passed moment, and the alarm is still found and
  // rung.
  document_->get_queue().set_reserved(3);
  popup_->show_missed_alarm();
  EXPECT_TRUE(popup_->is_visible());
  // The alarm has the attention and memo flags but not the time flag, so no spoken phrases are
  // queued.
  EXPECT_EQ(pending(), (std::vector<std::u16string>{kAttention, kMemo}));
}

TEST(SnoozeMinutesTest, only_the_four_duration_buttons_snooze) {
  struct Case {
    std::u16string_view name;
    int minutes;
  };
  for (const Case& c : std::vector<Case>{
           {u"btn5", 5}, {u"btn10", 10}, {u"btn15", 15}, {u"btn30", 30}, {u"", 0}, {u"btn1", 0}, {u"btn50", 0}}) {
    EXPECT_EQ(snooze_minutes(c.name), c.minutes) << form_test::narrow(c.name);
  }
}

}  // namespace
