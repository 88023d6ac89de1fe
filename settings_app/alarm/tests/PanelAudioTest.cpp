#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings_app/alarm/FormAlarm.h"
#include "settings_app/alarm/PanelAudio.h"
#include "settings_app/alarm/tests/AlarmTestSupport.h"

namespace {

namespace fs = std::filesystem;
using alarm_test::at;
using alarm_test::narrow;

// What the panel shows: the enabled buttons ("RPS", "-" for a disabled one), the focused
// button and the indicator.
struct Shown {
  std::string enabled;
  std::string focus;
  int indicator;
  friend bool operator==(const Shown&, const Shown&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.enabled << " " << s.focus << " " << s.indicator;
  }
};

class PanelAudioTest : public alarm_test::EditorFixture {
 protected:
  PanelAudioTest() : EditorFixture("pocketpc-240x320") {}

  void SetUp() override {
    EditorFixture::SetUp();
    hear_tone(0.5);
    editor_ = std::make_unique<FormAlarm>(nullptr, properties());
  }
  void TearDown() override {
    editor_.reset();
    EditorFixture::TearDown();
  }

  PanelAudio& panel() { return dynamic_cast<PanelAudio&>(*editor_->find_control(u"panelAudio")); }
  skinner::ControlButtonBase& button(std::u16string_view id) {
    return dynamic_cast<skinner::ControlButtonBase&>(*panel().inner().find_control(id));
  }
  Shown shown() {
    std::string enabled;
    for (auto [id, letter] : {std::pair{u"btnRecord", 'R'}, {u"btnPlay", 'P'}, {u"btnStop", 'S'}})
      enabled += button(id).is_enabled() ? letter : '-';
    skinner::Control* focused = panel().inner().focused_control();
    return {enabled, focused ? narrow(focused->id()) : "-", panel().indicator_state()};
  }
  // The panel's half-second timer runs out once.
  void tick() {
    clock_.advance(500);
    alarm_test::pump();
  }
  // Records until the memo holds audio, then stops.
  void record() {
    button(u"btnRecord").click();
    ASSERT_TRUE(panel().is_recording());
    ASSERT_TRUE(memo_has_audio(panel().recording_path()));
    button(u"btnStop").click();
  }
  std::vector<std::string> recordings() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host("")))
      if (entry.path().filename().string().starts_with("2024")) names.push_back(entry.path().filename().string());
    return names;
  }

  // For each sound the device played, in order: whether any sample of it is loud.
  std::vector<bool> loudest_played() const {
    std::vector<fs::path> files;
    const fs::path folder = platform::device::state_dir() / "audio-out";
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<bool> loud;
    for (const fs::path& file : files) {
      const std::string bytes = platform::testing::read_host(file);
      bool any = false;
      for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
        any = any || sample > 4000 || sample < -4000;
      }
      loud.push_back(any);
    }
    return loud;
  }

  std::unique_ptr<FormAlarm> editor_;
};

TEST_F(PanelAudioTest, recording_stopping_and_playing_follow_the_state_table_and_playback_ends_by_itself) {
  panel().set_alarm(FormAlarm::kNewAlarm);
  EXPECT_EQ(shown(), (Shown{"R--", "btnRecord", 0}));

  button(u"btnRecord").click();
  EXPECT_EQ(shown(), (Shown{"--S", "btnStop", 2}));
  // The indicator blinks while recording.
  tick();
  EXPECT_EQ(panel().indicator_state(), 1);
  tick();
  EXPECT_EQ(panel().indicator_state(), 2);
  ASSERT_TRUE(memo_has_audio(panel().recording_path()));

  button(u"btnStop").click();
  EXPECT_FALSE(panel().is_recording());
  EXPECT_EQ(shown(), (Shown{"RP-", "btnPlay", 1}));

  button(u"btnPlay").click();
  EXPECT_TRUE(panel().is_playing());
  EXPECT_EQ(shown(), (Shown{"--S", "btnStop", 1}));
  // The end of playback is seen at the next tick after it.
  ASSERT_TRUE(alarm_test::eventually([&] {
    tick();
    return !panel().is_playing();
  }));
  EXPECT_EQ(shown(), (Shown{"RP-", "btnPlay", 1}));
  // The speaker got the tone the microphone heard.
  EXPECT_EQ(loudest_played(), std::vector<bool>{true});

  button(u"btnPlay").click();
  button(u"btnStop").click();
  EXPECT_FALSE(panel().is_playing());
  EXPECT_EQ(shown(), (Shown{"RP-", "btnPlay", 1}));
}

TEST_F(PanelAudioTest, recording_twice_in_one_edit_overwrites_one_file) {
  panel().set_alarm(FormAlarm::kNewAlarm);
  record();
  const std::u16string first = panel().recording_path();
  clock_.advance(3000);
  record();
  EXPECT_EQ(panel().recording_path(), first);
  EXPECT_EQ(recordings().size(), 1u);
}

TEST_F(PanelAudioTest, the_memo_taken_is_the_recording_else_the_previous_one_and_taking_it_deletes_nothing) {
  EXPECT_EQ(panel().take_memo(true), u"") << "a new alarm without a recording has no memo";

  write("old memo", "not a sound");
  model().add_alarm(Alarm());
  Alarm with_memo;
  with_memo.set_type(AlarmType::kEveryday, at(2024, 3, 1));
  with_memo.set_note(note_path("old memo"));
  model().add_alarm(with_memo);
  panel().set_alarm(1);
  EXPECT_EQ(panel().take_memo(true), note_path("old memo"));
  // A memo that no reader takes cannot be played.
  EXPECT_EQ(shown(), (Shown{"R--", "btnRecord", 0}));

  button(u"btnRecord").click();
  ASSERT_TRUE(memo_has_audio(panel().recording_path()));
  // Applying while recording stops the recording first; the previous memo stays on disk
  // for the editor to decide.
  const std::u16string taken = panel().take_memo(true);
  EXPECT_EQ(taken, panel().recording_path());
  EXPECT_FALSE(panel().is_recording());
  EXPECT_TRUE(memo_exists(note_path("old memo")));
  EXPECT_TRUE(memo_exists(taken));

  // Another edit starts without the recording of this one.
  panel().set_alarm(FormAlarm::kNewAlarm);
  EXPECT_EQ(panel().take_memo(true), u"");
}

TEST_F(PanelAudioTest, a_memo_file_that_cannot_be_made_leaves_the_panel_idle_without_a_recording) {
  panel().set_alarm(FormAlarm::kNewAlarm);
  // A folder already holds the name the recording would take.
  fs::create_directories(memo_host(memo_path(os::DateTime::now())));
  button(u"btnRecord").click();
  EXPECT_FALSE(panel().is_recording());
  EXPECT_EQ(shown(), (Shown{"R--", "btnRecord", 0}));
  EXPECT_EQ(panel().take_memo(true), u"");
  // A later try, a moment on, records under a new name.
  clock_.advance(1000);
  record();
  EXPECT_TRUE(memo_exists(panel().take_memo(true)));
}

TEST_F(PanelAudioTest, a_tap_on_the_indicator_does_not_change_it) {
  panel().set_alarm(FormAlarm::kNewAlarm);
  alarm_test::Script script(clock_);
  script.then([&] { alarm_test::tap(button(u"btnState")); });
  script.then([&] {
    EXPECT_EQ(panel().indicator_state(), 0);
    editor_->close();
  });
  window_test::within_seconds(20, [&] { editor_->do_modal(); });
  EXPECT_TRUE(script.finished());
}

}  // namespace
