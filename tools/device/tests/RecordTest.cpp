/*
 * Tests the device tool's record command, which records the device's audio input into an MP3 memo
 * in the program folder and prints the memo's device path. With the file back end, the input comes
 * from state/audio-in.wav, which install() copies from a speech fixture, and the tool logs the
 * bytes it captured to state/audio-log.txt. The first test decodes the memo, checks its length
 * against the captured bytes, and aligns it with the speech to check the codec delay. Other tests
 * stop a recording with Enter or end of input through a child process, and check that refused
 * commands leave no memo.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "base/DateTime.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"
#include "tools/device/tests/ToolProcess.h"
#include "platform/testing/support/ScopedVariable.h"

namespace {

namespace fs = std::filesystem;
namespace lf = lossy_fixtures;
using Clock = std::chrono::steady_clock;

// Samples per frame of the memo format (MPEG-2 layer III at 22050 Hz), and how far into the
// decoded audio the first recorded sample lies: the encoder's delay (576) and the decoder's
// (529).
constexpr std::size_t kMemoFrame = 576;
// 576 + 529 = 1105: the sample at decoded index 1105 is the first recorded sample.
constexpr std::size_t kCodecDelay = 576 + 529;
// What the encoder adds to a recording: its delay in front, and at its end a padding of at
// least one frame up to a whole frame. The decoded audio is this much longer than what was
// recorded, to within one frame.
constexpr std::size_t kEncoderAddsAtLeast = 2 * kMemoFrame;
// Ends in a backslash so that a memo's file name can be appended directly.
constexpr char kProgramFolder[] = "\\Program Files\\Marn\\Bellwick\\";

using platform::testing::ScopedVariable;

// Memo names are compared with this text as plain strings, so the timestamp format must sort in
// time order.
std::string now_text() {
  std::string text;
  os::DateTime::now().timestamp_text(text);
  return text;
}

// A missing file gives no lines.
std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RecordTest : public ::testing::Test {
 protected:
  fs::path program_folder() const { return device_.host(kProgramFolder); }

  // The program is installed: its folder exists. The input is the spoken fixture.
  void install() {
    fs::create_directories(program_folder());
    // copy_file with default options throws if the target exists, so install() can run at most
    // once per test.
    fs::copy_file(lf::fixture("speech.wav"), device_.state() / "audio-in.wav");
  }

  // The memos in the program folder.
  std::vector<fs::path> memos() const {
    std::vector<fs::path> files;
    // The error code makes a missing program folder yield no memos instead of throwing.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(program_folder(), ignored))
      files.push_back(entry.path());
    return files;
  }

  platform::testing::TempDevice device_;
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "8"};
};

TEST_F(RecordTest, records_the_device_input_into_a_memo_named_by_its_start_and_prints_its_device_path) {
  install();
  const lf::Pcm input = lf::read_wav(lf::fixture("speech.wav"));
  ASSERT_EQ(input.rate, 22050);
  ASSERT_EQ(input.channels, 1);

  const std::string before = now_text();
  // Well over the speech at the pacing speed.
  const double seconds = input.frames() / 22050.0 / 8 + 0.2;
  tool_process::Outcome outcome = tool_process::run_tool({"record", "--seconds", std::to_string(seconds)});
  const std::string after = now_text();
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  ASSERT_EQ(memos().size(), 1u);
  const std::string name = memos().front().filename().string();
  EXPECT_EQ(outcome.out, kProgramFolder + name + "\n");
  // The two timestamps taken around the run bracket the memo's name.
  EXPECT_LE(before, name) << "the memo is not named by the start of the recording";
  EXPECT_LE(name, after) << "the memo is not named by the start of the recording";

  unsigned long captured = 0;
  for (const std::string& line : lines_of(device_.state() / "audio-log.txt"))
    std::sscanf(line.c_str(), "recorded audio-in.wav %lu bytes", &captured);
  // The input is 16-bit mono, so each frame is two bytes.
  const std::size_t recorded_frames = captured / 2;
  ASSERT_GT(recorded_frames, input.frames());

  std::unique_ptr<SoundFile> file =
      open_sound_file(u"\\Program Files\\Marn\\Bellwick\\" + std::u16string(name.begin(), name.end()));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->get_format_name(), u"mp3");
  EXPECT_EQ(file->get_reader().get_channels(), 1);
  EXPECT_EQ(file->get_reader().get_rate(), 22050);
  EXPECT_EQ(file->get_reader().get_bitrate(), 32000);
  const lf::Pcm decoded = lf::drain(file->get_output());
  // Together with the next check, this bounds the decoded length. For example, 10000 recorded
  // frames must decode to at least 11152 and fewer than 11728 frames.
  EXPECT_GE(decoded.frames(), recorded_frames + kEncoderAddsAtLeast);
  EXPECT_LT(decoded.frames(), recorded_frames + kEncoderAddsAtLeast + kMemoFrame);
  const lf::Alignment alignment =
      lf::align(input.channel(0), decoded.channel(0), 0, 4 * kMemoFrame, 0, static_cast<long>(input.frames()));
  EXPECT_EQ(alignment.lag, static_cast<long>(kCodecDelay));
  EXPECT_GT(alignment.correlation, 0.95);
}

TEST_F(RecordTest, enter_stops_the_recording_and_so_does_the_end_of_input_without_a_time_limit) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool press_enter;  // else standard input is closed
  };
  const Case cases[] = {
      {"Enter", {}, true},
      {"Enter before the time is up", {"--seconds", "600"}, true},
      {"the end of input", {}, false},
  };
  install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tool runs directly as a child process, so Enter can be written to it or its input
    // closed.
    std::vector<std::string> arguments{BELLWICK_DEVICE_TOOL, "record"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    platform::testing::ChildProcess tool(arguments);
    ASSERT_TRUE(tool.started());
    // Stopped only once something reached the memo.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    auto recording = [&] {
      std::vector<fs::path> files = memos();
      std::error_code ignored;
      return files.size() == 1 && fs::file_size(files.front(), ignored) > 0;
    };
    while (!recording() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(recording()) << "nothing was being recorded";
    if (c.press_enter)
      ASSERT_TRUE(tool.write_input("\n"));
    else
      tool.close_input();
    std::optional<std::string> output = tool.read_to_end();
    ASSERT_TRUE(output) << "the recording did not stop";
    int status = -1;
    ASSERT_TRUE(tool.wait_exit(&status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(*output, kProgramFolder + memos().front().filename().string() + "\n");
    // Removed so that the next case again finds exactly one memo.
    fs::remove(memos().front());
  }
}

TEST_F(RecordTest, what_cannot_be_recorded_is_refused_with_a_clear_message_and_leaves_no_memo) {
  // A folder inside the temporary root that holds no device, given with --device for the "no
  // device" case.
  const fs::path empty_folder = device_.root() / "not a device";
  fs::create_directories(empty_folder);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool installed;
    const char* backend;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"no number", {"record", "--seconds"}, true, "file", 2, "--seconds takes a number of seconds"},
      {"zero seconds", {"record", "--seconds", "0"}, true, "file", 2, "--seconds takes a number of seconds"},
      {"negative seconds", {"record", "--seconds=-3"}, true, "file", 2, "--seconds takes a number of seconds"},
      {"a word", {"record", "--seconds", "ten"}, true, "file", 2, "not 'ten'"},
      {"twice", {"record", "--seconds", "1", "--seconds", "2"}, true, "file", 2, "--seconds given twice"},
      {"an extra argument", {"record", "memo.mp3"}, true, "file", 2, "unexpected argument 'memo.mp3'"},
      {"no device", {"--device", empty_folder.string(), "record", "--seconds", "1"}, true, "file", 1, "no device at"},
      {"not installed", {"record", "--seconds", "1"}, false, "file", 1, "cannot create the memo"},
      {"no audio input", {"record", "--seconds", "1"}, true, "microphone", 1, "audio input could not be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // The program folder is reset for each case and recreated only when the case is installed.
    // Without the folder, the memo cannot be created.
    fs::remove_all(program_folder(), ignored);
    if (c.installed) fs::create_directories(program_folder());
    // Overrides the fixture's back end for this iteration only. The microphone back end is the one
    // whose input cannot be opened here.
    ScopedVariable backend("BELLWICK_AUDIO", c.backend);
    tool_process::Outcome outcome = tool_process::run_tool(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.err.find("bellwick-device: record: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // A refusal prints nothing on standard output, so no memo path is printed.
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(memos().empty()) << "a memo was left behind";
  }
}

TEST_F(RecordTest, help_tells_what_record_does) {
  tool_process::Outcome outcome = tool_process::run_tool({"record", "--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("usage: bellwick-device record [--seconds N]"), std::string::npos) << outcome.out;
}

}  // namespace
