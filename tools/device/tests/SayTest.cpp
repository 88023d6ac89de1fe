/*
 * Runs the tool's say command in child processes against a freshly installed temporary device, and
 * checks both the phrase files it prints and the sound it plays. Environment variables held for
 * each test send audio to files, and played() reads those back in file-name order. expect_spoken
 * decodes each printed phrase file itself and requires the played samples to match it byte for
 * byte, in order. SetUp installs first, so the settings script and phrase data exist before any
 * test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tool_process::run_tool;

using platform::testing::ScopedVariable;

// The device folder of the phrase files; expected names are this folder plus the phrase plus
// ".mp3".
constexpr char kPhrases[] = "\\Program Files\\Marn\\Bellwick\\data\\en\\";

// Opens the device path through the sound library and appends 16384-byte blocks until an empty
// block comes back. If the file cannot be opened it returns an empty buffer, which expect_spoken
// reports.
Bytes decoded(const std::string& device_path) {
  Bytes pcm;
  // Each char is widened to one char16_t, which holds only for ASCII paths such as these.
  std::unique_ptr<SoundFile> file = open_sound_file(std::u16string(device_path.begin(), device_path.end()));
  if (!file) return pcm;
  for (AudioBlock block = file->get_output().get_data(16384); !block.empty();
       block = file->get_output().get_data(16384))
    pcm.insert(pcm.end(), block.bytes(), block.bytes() + block.size());
  return pcm;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

class SayTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp skips the test body, so no test runs against a device that failed
  // to install.
  void SetUp() override {
    tool_process::Outcome installed = run_tool({"install"});
    ASSERT_EQ(installed.status, 0) << installed.err;
  }

  fs::path program_folder() const { return device_.fs() / "Program Files" / "Marn" / "Bellwick"; }

  // The samples of every sound played, in order.
  std::vector<Bytes> played() const {
    std::vector<fs::path> files;
    // With no output folder, nothing was played and the list is empty.
    if (fs::exists(device_.state() / "audio-out"))
      for (const auto& entry : fs::directory_iterator(device_.state() / "audio-out")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> result;
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Drops the first 44 bytes of each file, or all of it if the file is shorter, so that only
      // samples are compared.
      result.emplace_back(bytes.begin() + std::min<std::size_t>(bytes.size(), 44), bytes.end());
    }
    return result;
  }

  // say printed these phrase files, and they played in that order, each whole, at the
  // device's full volume.
  void expect_spoken(const tool_process::Outcome& outcome, const std::vector<std::string>& phrases) const {
    std::vector<std::string> files;
    for (const std::string& phrase : phrases) files.push_back(kPhrases + phrase + ".mp3");
    // Standard output must list the phrase files exactly, one per line and in speaking order.
    EXPECT_EQ(lines(outcome.out), files);
    std::vector<Bytes> sounds = played();
    ASSERT_EQ(sounds.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      Bytes expected = decoded(files[i]);
      ASSERT_FALSE(expected.empty()) << files[i];
      // Exact equality with the decoded file means each phrase played whole and with no volume
      // scaling.
      EXPECT_TRUE(sounds[i] == expected) << files[i];
    }
  }

  platform::testing::TempDevice device_;
  // Both variables are held while each test runs.
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "20"};
};

TEST_F(SayTest, says_07_05_through_the_settings_script_phrase_after_phrase) {
  tool_process::Outcome said = run_tool({"say", "07:05"});
  ASSERT_EQ(said.status, 0) << said.err;
  // With the installed settings script, 07:05 is spoken as four phrases.
  expect_spoken(said, {"its", "five", "past", "seven"});
}

TEST_F(SayTest, a_script_given_on_the_command_line_replaces_the_settings_script) {
  // A script whose first line names a phrase table and whose out() line lists fixed phrases, so
  // the time given below has no effect on what is said.
  std::ofstream(program_folder() / "data" / "en" / "short.script") << "phrases.xml\nout(its noon)\n";
  tool_process::Outcome said =
      run_tool({"say", "7:44", "--script", "\\Program Files\\Marn\\Bellwick\\data\\en\\short.script"});
  ASSERT_EQ(said.status, 0) << said.err;
  expect_spoken(said, {"its", "noon"});
}

// At volume zero the two phrases for 12:00 still play at full length, but every sample byte is
// zero.
TEST_F(SayTest, a_settings_volume_of_zero_speaks_in_silence) {
  std::ofstream(program_folder() / "settings.ini")
      << "<Settings><Appearance/><Preference volume=\"0.000000\"/><Announce/></Settings>";
  tool_process::Outcome said = run_tool({"say", "12:00"});
  ASSERT_EQ(said.status, 0) << said.err;
  std::vector<Bytes> sounds = played();
  ASSERT_EQ(sounds.size(), 2u);
  for (const Bytes& sound : sounds) {
    EXPECT_FALSE(sound.empty());
    EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](std::uint8_t byte) { return byte == 0; }));
  }
}

TEST_F(SayTest, bad_command_lines_and_missing_scripts_are_refused_with_a_reason) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  };
  // Status 2 marks a bad command line and 1 a missing script. "-1:00" is refused as an unexpected
  // argument, not as a bad time.
  const Case cases[] = {
      {{"say"}, 2, "missing the time"},
      {{"say", "7"}, 2, "invalid time '7'"},
      {{"say", "24:00"}, 2, "invalid time '24:00'"},
      {{"say", "07:60"}, 2, "invalid time '07:60'"},
      {{"say", "07:5"}, 2, "invalid time '07:5'"},
      {{"say", "-1:00"}, 2, "unexpected argument '-1:00'"},
      {{"say", "07:05", "08:00"}, 2, "unexpected argument '08:00'"},
      {{"say", "07:05", "--script"}, 2, "--script needs a device path"},
      {{"say", "07:05", "--script", "\\My Documents\\none.script"}, 1, "no speech script at"},
  };
  for (const Case& c : cases) {
    tool_process::Outcome outcome = run_tool(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments.back();
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }

  // Removing the data folder takes away the settings script; say is then refused before anything
  // plays.
  fs::remove_all(program_folder() / "data");
  tool_process::Outcome uninstalled = run_tool({"say", "07:05"});
  EXPECT_EQ(uninstalled.status, 1);
  EXPECT_NE(uninstalled.err.find("no speech script installed"), std::string::npos) << uninstalled.err;
  EXPECT_TRUE(played().empty());
}

}  // namespace
