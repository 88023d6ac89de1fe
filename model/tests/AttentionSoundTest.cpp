/*
 * Checks that attention_sound_to_play returns the chosen path only for a file that reads as sound
 * with samples. A missing choice, a deleted file, an unreadable file, an empty sound or a folder
 * all fall back to kBuiltInAttentionSound.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/AttentionSound.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/testing/support/WavFile.h"

namespace {

std::string wav(std::size_t frames) {
  // The frame count sets how many tone samples the WAV holds; zero frames gives a sound file with
  // no samples.
  const std::vector<std::uint8_t> bytes =
      platform::testing::wav_bytes(1, 16, 8000, platform::testing::tone_samples(frames));
  return std::string(bytes.begin(), bytes.end());
}

TEST(AttentionSoundTest, an_alarm_rings_with_the_chosen_sound_only_when_it_plays_and_else_with_the_built_in_one) {
  model_test::AppFolder app;
  app.write("tone.wav", wav(800));
  app.write("silence.wav", wav(0));
  app.write("notes.wav", "not a sound at all");
  // Writing a file inside "folder" creates that folder, which the last case then names as the
  // chosen sound.
  app.write("folder/inside.txt", "");
  struct Case {
    const char* what;
    std::u16string chosen;
    std::u16string plays;
  };
  const std::u16string built_in(kBuiltInAttentionSound);
  const Case cases[] = {
      {"a sound file", u"%app_path%/tone.wav", u"%app_path%/tone.wav"},
      {"none chosen", u"", built_in},
      {"a deleted file", u"%app_path%/gone.wav", built_in},
      {"a file no reader takes", u"%app_path%/notes.wav", built_in},
      {"a sound of no samples", u"%app_path%/silence.wav", built_in},
      {"a folder", u"%app_path%/folder", built_in},
  };
  for (const Case& c : cases) EXPECT_EQ(attention_sound_to_play(c.chosen), c.plays) << c.what;
}

}  // namespace
