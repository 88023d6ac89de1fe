/*
 * Tests Sound against the file audio back end that sound_test::AudioDevice sets up. A Sound
 * changes the output volume while it exists and puts the earlier level back when it is destroyed.
 * A file that cannot be opened never plays and writes no output. A stopped sound replays from its
 * first sample, which is checked against what the same reader decodes from the source file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "audio/PlayerPCM.h"
#include "model/Sound.h"
#include "model/tests/SoundTestSupport.h"

namespace {

using sound_test::serve_until;

// Gives -1 when the level cannot be read, so a failed read misses every expected level and fails
// the check instead of passing by chance.
double device_volume() { return get_output_volume().value_or(-1.0); }

// A level above 1 is clamped (2.0 gives 1.0), and kKeepDeviceVolume or NaN leave the level
// unchanged. In every case the level set before the Sound returns once it is gone.
TEST(SoundTest, a_sound_sets_the_device_volume_while_it_lives_unless_told_to_keep_it) {
  struct Case {
    double before;
    double volume;
    double during;
  };
  const Case cases[] = {
      {1.0, 0.5, 0.5},
      {0.8, 0.0, 0.0},
      {0.3, kKeepDeviceVolume, 0.3},
      {0.4, 2.0, 1.0},
      {0.6, std::numeric_limits<double>::quiet_NaN(), 0.6},
  };
  sound_test::AudioDevice device;
  std::u16string beep = device.tone("beep", 0.1);
  for (const Case& c : cases) {
    // Each case sets its own starting level, so no case depends on the one before it.
    set_output_volume(c.before);
    {
      Sound sound(beep, c.volume);
      EXPECT_NEAR(device_volume(), c.during, 1e-4) << c.before << " -> " << c.volume;
    }
    EXPECT_NEAR(device_volume(), c.before, 1e-4) << c.before << " -> " << c.volume;
  }
}

TEST(SoundTest, set_volume_changes_the_device_volume_and_the_first_volume_comes_back) {
  sound_test::AudioDevice device;
  set_output_volume(0.6);
  {
    Sound sound(device.tone("beep", 0.1), kKeepDeviceVolume);
    sound.set_volume(0.2);
    EXPECT_NEAR(device_volume(), 0.2, 1e-4);
    sound.set_volume(0.0);
    EXPECT_NEAR(device_volume(), 0.0, 1e-4);
    // Keep does not undo the earlier set_volume calls: the level stays at 0 until the Sound is
    // destroyed, and only then does 0.6 come back.
    sound.set_volume(kKeepDeviceVolume);
    EXPECT_NEAR(device_volume(), 0.0, 1e-4);
  }
  EXPECT_NEAR(device_volume(), 0.6, 1e-4);
}

TEST(SoundTest, a_file_that_is_no_sound_gives_a_sound_that_never_plays) {
  sound_test::AudioDevice device;
  device.app().write("sounds/notes.txt", "not a sound at all");
  for (std::u16string path : {u"%app_path%/sounds/none.wav", u"%app_path%/sounds/notes.txt"}) {
    Sound sound(path, 0.5);
    EXPECT_FALSE(sound.is_open());
    sound.play();
    EXPECT_FALSE(sound.is_playing());
    sound.stop();
  }
  // Neither path opened an output, so the back end wrote no file at all.
  EXPECT_TRUE(device.played().empty());
}

TEST(SoundTest, plays_the_whole_file_and_after_a_stop_plays_again_from_the_start) {
  sound_test::AudioDevice device;
  std::u16string path = device.tone("long", 10.0);
  sound_test::Bytes whole = sound_test::decoded(path);
  ASSERT_FALSE(whole.empty());
  std::filesystem::path first = device.app().device().state() / "audio-out" / "0001.wav";

  Sound sound(path, kKeepDeviceVolume);
  EXPECT_FALSE(sound.is_playing());
  sound.play();
  EXPECT_TRUE(sound.is_playing());
  // Waiting for more than 4096 bytes in the first output makes the stop land partway through. At
  // 20 times the real pace, the 10 s tone lasts about half a second.
  ASSERT_TRUE(serve_until([&] { return std::filesystem::exists(first) && std::filesystem::file_size(first) > 4096; }));
  sound.stop();
  EXPECT_FALSE(sound.is_playing());

  sound.play();
  ASSERT_TRUE(serve_until([&] { return !sound.is_playing(); }));
  std::vector<sound_test::Bytes> played = device.played();
  ASSERT_EQ(played.size(), 2u);
  // The first open holds only part of the tone, while the second holds every decoded byte, so play
  // after stop restarted from the start rather than resuming.
  EXPECT_LT(played[0].size(), whole.size());
  EXPECT_EQ(played[1].size(), whole.size());
  EXPECT_TRUE(played[1] == whole);
}

}  // namespace
