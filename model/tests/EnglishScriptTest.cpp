/*
 * Copies the installed speech data into a program folder and loads the English rough-time script
 * with a SoundQueue. It checks that every minute of the day yields at least two phrase files that
 * all exist. It also checks a table of sentences, each built from the base names of the phrase
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/Path.h"
#include "model/SoundQueue.h"
#include "model/SpeechScript.h"
#include "model/tests/ModelTestSupport.h"

namespace {

// The English speech data installed in the program folder, as the installer lays it out.
class EnglishScriptTest : public ::testing::Test {
 protected:
  std::string sentence(int hour, int minute) const {
    std::string words;
    for (const std::u16string& file : script_.phrase_files(hour, minute)) {
      // Each UTF-16 unit is copied into a char, which keeps the plain ASCII phrase names
      // unchanged.
      std::u16string name = os::path_base_name(file);
      words += (words.empty() ? "" : " ") + std::string(name.begin(), name.end());
    }
    return words;
  }

  static bool install(const model_test::AppFolder& app) {
    // The whole data folder from the source tree is copied recursively into the program folder.
    std::filesystem::copy(std::filesystem::path(BELLWICK_SOURCE_DIR) / "data", app.host("data"),
                          std::filesystem::copy_options::recursive);
    // The value is returned only so it can initialise installed_ below.
    return true;
  }

  model_test::AppFolder app_;
  // Members initialise in declaration order, so this copy runs after app_ exists and before
  // script_ loads from the copied folder.
  bool installed_ = install(app_);
  SoundQueue queue_;
  SpeechScript script_{queue_, u"%app_path%/data/en/roughly.script"};
};

TEST_F(EnglishScriptTest, every_minute_of_the_day_is_spoken_with_phrases_that_exist) {
  ASSERT_TRUE(script_.is_loaded());
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute = 0; minute < 60; ++minute) {
      std::vector<std::u16string> files = script_.phrase_files(hour, minute);
      // Every sentence starts with "it's" and names a time after it.
      ASSERT_GE(files.size(), 2u) << hour << ":" << minute;
      for (const std::u16string& file : files)
        ASSERT_TRUE(os::FileInfo(file).exists())
            << hour << ":" << minute << " " << std::string(file.begin(), file.end());
    }
  }
}

// Exact times name the phrase directly. One or two minutes past gives "just_after", other nearby
// minutes give "about" the nearest five, and two minutes before gives "almost". 0:00 and 12:00 say
// midnight and noon, but 0:03 says "twelve", and 19:30 uses a twelve-hour "seven".
TEST_F(EnglishScriptTest, says_the_time_roughly_in_plain_english) {
  struct Case {
    int hour;
    int minute;
    const char* spoken;
  };
  const Case cases[] = {
      {0, 0, "its midnight"},
      {0, 2, "its just_after midnight"},
      {0, 3, "its about five past twelve"},
      {7, 0, "its seven oclock"},
      {7, 1, "its just_after seven oclock"},
      {7, 5, "its five past seven"},
      {7, 11, "its about ten past seven"},
      {7, 15, "its quarter past seven"},
      {7, 22, "its about twenty past seven"},
      {7, 25, "its twenty five past seven"},
      {19, 30, "its half past seven"},
      {19, 33, "its about twenty five to eight"},
      {7, 40, "its twenty to eight"},
      {7, 44, "its about quarter to eight"},
      {7, 50, "its ten to eight"},
      {7, 55, "its five to eight"},
      {7, 58, "its almost eight oclock"},
      {11, 59, "its almost noon"},
      {12, 0, "its noon"},
      {12, 1, "its just_after noon"},
      {12, 20, "its twenty past twelve"},
      {13, 0, "its one oclock"},
      {23, 45, "its quarter to twelve"},
      {23, 58, "its almost midnight"},
  };
  for (const Case& c : cases) EXPECT_EQ(sentence(c.hour, c.minute), c.spoken) << c.hour << ":" << c.minute;
}

}  // namespace
