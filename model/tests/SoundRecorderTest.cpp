/*
 * Tests SoundRecorder and memo_path with the "file" audio back end, which takes microphone input
 * from a WAV file paced at speed 4 and writes the captured byte count to the device's audio log.
 * One test decodes a memo and checks it frame by frame and against the input, using the codec
 * delays below. Others check memo names, a recorder whose file cannot be created, and that any
 * order of start, pause, stop and destruction ends with no thread left. TearDown clears the input
 * hooks so an input file or failing open does not reach the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "audio/formats/Mp3FrameHeader.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "platform/testing/support/ThreadSnapshot.h"
#include "base/Path.h"
#include "model/SoundRecorder.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/audio/WaveInTestHooks.h"
#include "platform/testing/support/ScopedVariable.h"
#include "win32/audio.h"

namespace {

namespace fs = std::filesystem;
namespace lf = lossy_fixtures;
using Clock = std::chrono::steady_clock;

// Samples per frame of the memo format (MPEG-2 layer III at 22050 Hz), and how far into the
// decoded audio the first recorded sample lies: the encoder's delay (576) and the decoder's
// (529).
constexpr std::size_t kMemoFrame = 576;
// 576 + 529 = 1105 samples between the first recorded sample and its place in the decoded audio.
constexpr std::size_t kCodecDelay = 576 + 529;
// What the encoder adds to a recording: its delay in front, and at its end a padding of at
// least one frame up to a whole frame. The decoded audio is this much longer than what was
// recorded, to within one frame.
constexpr std::size_t kEncoderAddsAtLeast = 2 * kMemoFrame;

using platform::testing::ScopedVariable;

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The bytes the file back end captured for its last recording, from the device's audio log.
std::optional<unsigned long> captured_bytes(const fs::path& log, const std::string& input_name) {
  // Log lines read "recorded <input> <n> bytes". The last matching line wins, and with none the
  // result stays empty.
  std::optional<unsigned long> bytes;
  for (const std::string& line : lines_of(log)) {
    unsigned long count = 0;
    if (std::sscanf(line.c_str(), ("recorded " + input_name + " %lu bytes").c_str(), &count) == 1) bytes = count;
  }
  return bytes;
}

// Waits for the condition itself, at most for the bound.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(3)) {
  // Polls about once a millisecond and returns false once the deadline has passed while the
  // condition is still false.
  Clock::time_point deadline = Clock::now() + bound;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SoundRecorderTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::audio::testing::reset_input_hooks(); }

  model_test::AppFolder app_;
  // Every test in this fixture records through the file back end at pacing speed 4.
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "4"};
};

TEST_F(SoundRecorderTest, a_memo_of_speech_is_a_mono_22050_hz_32_kbit_mp3_named_by_its_start_that_decodes_to_it) {
  const fs::path speech = lf::fixture("speech.wav");
  ASSERT_FALSE(speech.empty());
  const lf::Pcm input = lf::read_wav(speech);
  ASSERT_EQ(input.rate, 22050);
  ASSERT_EQ(input.channels, 1);
  platform::audio::testing::use_input_file(speech);

  const os::DateTime start = os::DateTime::now();
  const std::u16string path = memo_path(start);
  {
    SoundRecorder recorder(path);
    ASSERT_TRUE(recorder.start());
    // The speech and a little silence after it, at the pacing speed.
    std::this_thread::sleep_for(std::chrono::duration<double>(input.frames() / 22050.0 / 4 + 0.1));
    ASSERT_TRUE(recorder.stop());
  }

  std::string timestamp;
  start.timestamp_text(timestamp);
  EXPECT_EQ(narrow(os::expand_path(path)), "\\Program Files\\Marn\\Bellwick\\" + timestamp);
  ASSERT_TRUE(app_.exists(timestamp)) << "no memo named by the start of the recording";
  std::optional<unsigned long> captured = captured_bytes(app_.device().state() / "audio-log.txt", "speech.wav");
  ASSERT_TRUE(captured);
  // Two bytes per mono sample. More samples than the input proves the silence after the speech was
  // captured.
  const std::size_t recorded_frames = *captured / 2;
  ASSERT_GT(recorded_frames, input.frames());

  const std::string bytes = lf::read_bytes(app_.host(timestamp));
  std::size_t frames = 0;
  // Each header is read where the previous frame ends. A gap with no header fails, and frames
  // counts the headers read.
  for (std::size_t at = 0; at + 4 <= bytes.size(); ++frames) {
    auto header = Mp3FrameHeader::parse(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
    ASSERT_TRUE(header) << "no frame at byte " << at;
    EXPECT_EQ(header->version, 2);
    EXPECT_EQ(header->layer, 3);
    EXPECT_EQ(header->channels, 1);
    EXPECT_EQ(header->rate, 22050);
    EXPECT_EQ(header->bitrate, 32);
    at += static_cast<std::size_t>(header->frame_length);
  }

  std::unique_ptr<SoundFile> file = open_sound_file(path);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->get_format_name(), u"mp3");
  const lf::Pcm decoded = lf::drain(file->get_output());
  // For example, 10000 recorded samples must decode to at least 11152 samples and fewer than
  // 11728.
  EXPECT_EQ(decoded.frames(), frames * kMemoFrame);
  EXPECT_GE(decoded.frames(), recorded_frames + kEncoderAddsAtLeast);
  EXPECT_LT(decoded.frames(), recorded_frames + kEncoderAddsAtLeast + kMemoFrame);
  // The search covers lags from 0 to 4 × 576 = 2304 samples over the length of the input; the
  // expected best lag is 1105.
  const lf::Alignment alignment =
      lf::align(input.channel(0), decoded.channel(0), 0, 4 * kMemoFrame, 0, static_cast<long>(input.frames()));
  EXPECT_EQ(alignment.lag, static_cast<long>(kCodecDelay));
  EXPECT_GT(alignment.correlation, 0.95);
  // After the speech the microphone heard silence.
  const std::vector<double> decoded_samples = decoded.channel(0);
  // Skips the codec delay, the speech and one more frame; the rest must stay below 300 in sample
  // units.
  const std::size_t after_speech = kCodecDelay + input.frames() + kMemoFrame;
  ASSERT_LT(after_speech, decoded_samples.size());
  double loudest = 0;
  for (std::size_t i = after_speech; i < decoded_samples.size(); ++i)
    loudest = std::max(loudest, std::abs(decoded_samples[i]));
  EXPECT_LT(loudest, 300);
}

TEST_F(SoundRecorderTest, a_memo_is_named_by_the_timestamp_of_its_start_in_the_program_folder) {
  struct Case {
    SYSTEMTIME start;
    const char* expanded;
  };
  // SYSTEMTIME order is year, month, weekday, day, hour, minute, second and milliseconds. The
  // weekday is left out of the name, and milliseconds appear as three digits after '.' only when
  // non-zero: 250 gives ".250", 7 gives ".007" and 0 adds nothing.
  const Case cases[] = {
      {{2007, 7, 1, 9, 8, 5, 3, 250}, "\\Program Files\\Marn\\Bellwick\\2007 07 09 08 05 03.250"},
      {{2026, 12, 6, 31, 23, 59, 59, 0}, "\\Program Files\\Marn\\Bellwick\\2026 12 31 23 59 59"},
      {{2030, 1, 3, 2, 0, 0, 0, 7}, "\\Program Files\\Marn\\Bellwick\\2030 01 02 00 00 00.007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expanded);
    const std::u16string path = memo_path(os::DateTime(c.start));
    EXPECT_TRUE(path.starts_with(u"%app_path%/"));
    EXPECT_EQ(narrow(os::expand_path(path)), c.expanded);
  }
}

TEST_F(SoundRecorderTest, a_memo_whose_file_cannot_be_created_does_nothing_and_answers_false) {
  // The folder does not exist, so the recorder is not ready, every call returns false and no
  // folder is created.
  SoundRecorder recorder(u"%app_path%/no such folder/2007 07 09 08 05 03");
  EXPECT_FALSE(recorder.is_ready());
  EXPECT_FALSE(recorder.start());
  EXPECT_FALSE(recorder.pause());
  EXPECT_FALSE(recorder.stop());
  EXPECT_FALSE(fs::exists(app_.host("no such folder")));
}

TEST_F(SoundRecorderTest, start_pause_stop_and_destroy_in_any_order_end_cleanly_with_no_thread_left) {
  platform::audio::testing::use_input_file(lf::fixture("speech.wav"));
  // Taken before any recorder exists, so none_left can compare each later state with this one.
  const platform::testing::ThreadSnapshot threads;
  const std::vector<std::string> sequences[] = {
      {},
      {"start"},
      {"pause"},
      {"stop"},
      {"start", "stop"},
      {"start", "pause", "stop"},
      {"pause", "start", "stop"},
      {"stop", "start", "pause", "stop"},
      {"start", "wait", "pause", "pause", "stop", "stop"},
      {"start", "wait", "stop", "start"},
      {"start", "wait"},
  };
  const fs::path memo = app_.host("memo");
  // With broken set, the first input open fails as if the device were taken; then no memo file may
  // remain, and a wait expects nothing written within 100 ms.
  for (bool broken : {false, true}) {
    for (const std::vector<std::string>& sequence : sequences) {
      std::string name = broken ? "device that cannot open:" : "device:";
      for (const std::string& step : sequence) name += " " + step;
      SCOPED_TRACE(name);
      if (broken) platform::audio::testing::fail_input_opens(1, MMSYSERR_ALLOCATED);
      bool waited = false;
      {
        SoundRecorder recorder(u"%app_path%/memo");
        EXPECT_TRUE(recorder.is_ready());
        for (const std::string& step : sequence) {
          if (step == "start") recorder.start();
          if (step == "pause") recorder.pause();
          if (step == "stop") recorder.stop();
          if (step == "wait") {
            waited = true;
            std::error_code ignored;
            const auto bound = std::chrono::milliseconds(broken ? 100 : 3000);
            EXPECT_EQ(eventually([&] { return fs::file_size(memo, ignored) > 0; }, bound), !broken)
                << "nothing reached the file";
          }
        }
      }
      EXPECT_TRUE(threads.none_left()) << threads.started_since() << " threads left";
      if (broken) {
        EXPECT_FALSE(fs::exists(memo)) << "a recording of nothing left a file";
      } else if (waited) {
        EXPECT_GT(fs::file_size(memo), 0u);
      }
      // Removing the memo lets the next sequence's checks start from a folder without it.
      fs::remove(memo);
    }
  }
}

}  // namespace
