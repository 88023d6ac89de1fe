/*
 * Tests the device tool's play command with the file audio back end, which writes each playback
 * into state/audio-out as a numbered WAV file. The fixture sets the back end and a speed through
 * scoped environment variables for the test's lifetime. The first test plays several kinds of
 * input and compares the bytes after each output's 44-byte header with the expected decoded
 * samples. The second test checks that unplayable input is refused with the right status and a
 * single line of error, and that the audio device is never opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/WavFile.h"
#include "tools/device/tests/ToolProcess.h"
#include "win32/audio.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::testing::noise;
using platform::testing::write_wav;

using platform::testing::ScopedVariable;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty byte vector.
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 16-bit samples at the device volume 0.5 (32767 of 65535).
Bytes at_half_volume(Bytes samples) {
  // Stepping by two with i + 1 < size skips a trailing odd byte, if there is one.
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    auto value = static_cast<std::int16_t>(samples[i] | samples[i + 1] << 8);
    // Integer division truncates toward zero. For example, -20000 * 32767 / 65535 gives -9999,
    // which as uint16 is 0xD8F1 and is stored little-endian as F1 D8.
    auto scaled = static_cast<std::uint16_t>(value * 32767 / 65535);
    samples[i] = static_cast<std::uint8_t>(scaled & 0xFF);
    samples[i + 1] = static_cast<std::uint8_t>(scaled >> 8);
  }
  return samples;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

class PlayTest : public ::testing::Test {
 protected:
  // Host files outside the device.
  fs::path outside(const std::string& name) const { return device_.root() / "host" / name; }

  // The nth playback is file %04d.wav, for example 3 gives 0003.wav. The 44-byte WAV header is
  // skipped, and a missing or shorter file gives no bytes, so the comparison fails.
  Bytes played(int number) const {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.wav", number);
    Bytes file = read_file(device_.state() / "audio-out" / name);
    return file.size() < 44 ? Bytes() : Bytes(file.begin() + 44, file.end());
  }

  platform::testing::TempDevice device_;
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "20"};
};

TEST_F(PlayTest, with_the_file_back_end_what_is_played_is_the_decoded_input) {
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the path to give the tool
    std::vector<std::string> options;
    std::function<Bytes()> expected;
  };
  Bytes stereo = noise(44100, 1);
  Bytes mono8 = noise(8000, 2);
  Bytes mono16 = noise(22050, 3);
  const Case cases[] = {
      {"a 16-bit stereo WAV outside the device",
       [&] {
         write_wav(outside("stereo.wav"), 2, 16, 22050, stereo);
         return outside("stereo.wav").string();
       },
       {},
       [&] { return stereo; }},
      {"an 8-bit mono WAV named by its device path",
       [&] {
         write_wav(device_.host("\\My Documents\\Beep.wav"), 1, 8, 8000, mono8);
         // The name differs in case from the file that was written, so the tool must resolve
         // device paths regardless of case.
         return std::string("\\my documents\\BEEP.WAV");
       },
       {},
       [&] { return mono8; }},
      {"a Microsoft ADPCM WAV, as sox decodes it",
       [&] {
         std::string folder = outside("").string();
         // Needs sox on PATH. The first sox call synthesizes a 0.7 s MS ADPCM sweep, and the
         // second decodes it to raw signed 16-bit little-endian samples. The player's output must
         // match sox's decoding byte for byte.
         EXPECT_TRUE(run("cd '" + folder +
                         "' && sox -V1 -n -r 22050 -c 1 -e ms-adpcm adpcm.wav synth 0.7 sine 300-3000 && "
                         "sox -V1 adpcm.wav -t raw -e signed-integer -b 16 -L adpcm.raw"));
         return outside("adpcm.wav").string();
       },
       {},
       [&] { return read_file(outside("adpcm.raw")); }},
      {"a 16-bit mono WAV at half the volume",
       [&] {
         write_wav(outside("mono.wav"), 1, 16, 11025, mono16);
         return outside("mono.wav").string();
       },
       {"--volume", "0.5"},
       [&] { return at_half_volume(mono16); }},
  };
  // Created before any case runs, because write_wav and sox both write into this folder.
  fs::create_directories(outside(""));
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assumes that each play writes exactly one file and that the cases run in order, so case n
    // reads file n, starting at 0001.
    ++number;
    std::vector<std::string> arguments{"play", c.make()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    tool_process::Outcome outcome = tool_process::run_tool(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    Bytes expected = c.expected();
    // Without this check, an expected input that could not be produced, such as after a failed sox
    // run, would compare against nothing.
    ASSERT_FALSE(expected.empty());
    Bytes heard = played(number);
    EXPECT_EQ(heard.size(), expected.size());
    EXPECT_TRUE(heard == expected) << "what was played is not the decoded input";
  }
  DWORD volume = 0;
  ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  // 0xFFFFFFFF is full volume on both channels, so the --volume 0.5 case must have restored the
  // device volume after playing.
  EXPECT_EQ(volume, 0xFFFFFFFFu) << "--volume was not undone after playing";
  // Playing a host file copies it into the device's \Temp. This passes if \Temp is absent or
  // empty.
  EXPECT_FALSE(fs::exists(device_.host("\\Temp")) && !fs::is_empty(device_.host("\\Temp")))
      << "the copy of a host file stayed in the device";
}

TEST_F(PlayTest, what_cannot_be_played_is_refused_with_a_clear_message) {
  fs::create_directories(outside(""));
  std::ofstream(outside("notes.txt")) << "not a sound at all\n";
  // A valid file, used only by the cases that test option errors.
  write_wav(outside("ok.wav"), 1, 16, 8000, noise(160, 4));
  // Files that open, at rates outside what the audio device takes.
  write_wav(outside("slow.wav"), 1, 16, 500, noise(160, 5));
  write_wav(outside("fast.wav"), 2, 8, 400000, noise(4000, 6));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // Status 1 is for input that cannot be played, and status 2 is for command-line errors.
  const Case cases[] = {
      {{"play", outside("missing.wav").string()}, 1, "no such file"},
      {{"play", "\\Sounds\\missing.wav"}, 1, "no such file in the device"},
      {{"play", outside("notes.txt").string()}, 1, "is not a sound file"},
      {{"play", outside("slow.wav").string()},
       1,
       "the audio device cannot play '" + outside("slow.wav").string() +
           "': waveOutOpen refused 500 Hz 16-bit mono (the format is not supported)"},
      {{"play", outside("fast.wav").string()}, 1, "waveOutOpen refused 400000 Hz 8-bit stereo"},
      {{"play"}, 2, "no sound file given"},
      {{"play", outside("ok.wav").string(), "--volume", "2"}, 2, "--volume takes a number from 0 to 1"},
      {{"play", outside("ok.wav").string(), "--volume=loud"}, 2, "--volume takes a number from 0 to 1"},
      {{"play", outside("ok.wav").string(), outside("ok.wav").string()}, 2, "unexpected argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    tool_process::Outcome outcome = tool_process::run_tool(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.err.find("bellwick-device: play: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // Exactly one newline in standard error: every refusal is a single line.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  EXPECT_FALSE(fs::exists(device_.state() / "audio-out")) << "a refused file opened the audio device";
  tool_process::Outcome help = tool_process::run_tool({"play", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: bellwick-device play FILE [--volume V]"), std::string::npos);
}

}  // namespace
