/*
 * Tests SoundQueue, which plays queued files one after another through the test audio device. The
 * fixture installs an active scheduler, and played_everything drives it through serve_until until
 * the queue reports it is not busy. The device's played() returns the bytes each sound produced,
 * which the tests compare with sound_test::decoded of the same file. Covered are skipping files
 * that cannot be opened, stopping mid-sound, stop on an idle queue, and queue volume against
 * device volume.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/PlayerPCM.h"
#include "base/ActiveScheduler.h"
#include "model/SoundQueue.h"
#include "model/tests/SoundTestSupport.h"

namespace {

using sound_test::Bytes;
using sound_test::serve_until;

// Comparing sizes first gives a readable failure when the count or a length differs, before any
// byte comparison.
std::vector<std::size_t> sizes(const std::vector<Bytes>& sounds) {
  std::vector<std::size_t> result;
  for (const Bytes& sound : sounds) result.push_back(sound.size());
  return result;
}

class SoundQueueTest : public ::testing::Test {
 protected:
  // The scheduler is installed in the constructor, before any queue in a test body exists.
  SoundQueueTest() { scheduler_.install(); }

  bool played_everything(SoundQueue& queue) {
    // Returns false if serve_until gives up before the queue goes idle.
    return serve_until([&] { return !queue.is_busy(); });
  }

  sound_test::AudioDevice device_;
  CActiveScheduler scheduler_;
};

TEST_F(SoundQueueTest, plays_the_files_one_after_another_and_skips_those_it_cannot_open) {
  device_.app().write("sounds/notes.txt", "not a sound at all");
  // The missing mp3 and the text file are skipped, so only the three phrases at even positions are
  // expected, in order.
  const std::u16string files[] = {device_.phrase("just_after"), u"%app_path%/sounds/none.mp3", device_.phrase("its"),
                                  u"%app_path%/sounds/notes.txt", device_.phrase("quarter")};
  const std::vector<Bytes> expected = {sound_test::decoded(files[0]), sound_test::decoded(files[2]),
                                       sound_test::decoded(files[4])};
  SoundQueue queue;
  for (const std::u16string& file : files) queue.play(file);
  EXPECT_TRUE(queue.is_busy());
  ASSERT_TRUE(played_everything(queue));

  std::vector<Bytes> played = device_.played();
  ASSERT_EQ(sizes(played), sizes(expected));
  for (std::size_t i = 0; i < played.size(); ++i) EXPECT_TRUE(played[i] == expected[i]) << "sound " << i;
  EXPECT_FALSE(queue.is_playing());
}

TEST_F(SoundQueueTest, stop_silences_the_current_sound_drops_the_rest_and_a_later_play_starts_afresh) {
  std::u16string long_tone = device_.tone("long", 10.0);
  std::u16string its = device_.phrase("its");
  // The device's first output file. Waiting for it to pass 4096 bytes makes sure the long tone is
  // really playing when stop is called.
  std::filesystem::path first = device_.app().device().state() / "audio-out" / "0001.wav";
  SoundQueue queue;
  queue.play(long_tone);
  queue.play(its);
  queue.play(its);
  ASSERT_TRUE(serve_until([&] { return std::filesystem::exists(first) && std::filesystem::file_size(first) > 4096; }));
  EXPECT_TRUE(queue.is_playing());

  // stop empties the pending list at once, and the only sound played is a shortened long tone.
  queue.stop();
  EXPECT_TRUE(queue.pending().empty());
  ASSERT_TRUE(played_everything(queue));
  std::vector<Bytes> played = device_.played();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_LT(played[0].size(), sound_test::decoded(long_tone).size());

  // After a stop, a new play starts normally and produces the full phrase as the second recorded
  // sound.
  queue.play(its);
  ASSERT_TRUE(played_everything(queue));
  played = device_.played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_TRUE(played[1] == sound_test::decoded(its));
}

TEST_F(SoundQueueTest, stop_on_an_idle_queue_does_not_hold_back_the_next_play) {
  std::u16string its = device_.phrase("its");
  SoundQueue queue;
  queue.stop();
  queue.play(its);
  ASSERT_TRUE(played_everything(queue));
  std::vector<Bytes> played = device_.played();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(played[0] == sound_test::decoded(its));
}

TEST_F(SoundQueueTest, a_volume_of_zero_plays_silence_and_the_device_volume_comes_back) {
  std::u16string its = device_.phrase("its");
  // The device volume set before the queue exists must be back at 0.7 after the queue has played
  // at 0.
  set_output_volume(0.7);
  SoundQueue queue(0.0);
  queue.play(its);
  queue.play(its);
  ASSERT_TRUE(played_everything(queue));

  std::vector<Bytes> played = device_.played();
  // Both sounds keep their full decoded length but every byte is zero.
  ASSERT_EQ(sizes(played), std::vector<std::size_t>(2, sound_test::decoded(its).size()));
  for (const Bytes& sound : played)
    EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](std::uint8_t byte) { return byte == 0; }));
  EXPECT_NEAR(get_output_volume().value_or(-1.0), 0.7, 1e-4);
}

TEST_F(SoundQueueTest, a_queue_that_keeps_the_device_volume_plays_at_it) {
  std::u16string its = device_.phrase("its");
  SoundQueue queue;
  queue.play(its);
  ASSERT_TRUE(played_everything(queue));
  std::vector<Bytes> played = device_.played();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(played[0] == sound_test::decoded(its));
  // A queue built without a volume leaves the device at 1.0; -1.0 is only what value_or gives if
  // no volume can be read.
  EXPECT_NEAR(get_output_volume().value_or(-1.0), 1.0, 1e-4);

  // A volume changed on an existing queue applies to the next sound it plays.
  queue.set_volume(0.0);
  queue.play(its);
  ASSERT_TRUE(played_everything(queue));
  played = device_.played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_TRUE(std::all_of(played[1].begin(), played[1].end(), [](std::uint8_t byte) { return byte == 0; }));
}

}  // namespace
