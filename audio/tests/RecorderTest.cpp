/*
 * Drives RecorderPCM against the file audio back end, which plays a WAV from a temporary device at
 * eight times real time, and checks what reaches a CollectingSink. Each test writes the input with
 * use_input and links the sink with connect. It then runs start, pause and destruction in some
 * order. Finally it compares the bytes and per-block formats the sink kept against the input. Test
 * hooks delay or fail the device's open and start, and TearDown resets them so none carries into
 * the next test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/RecorderPCM.h"
#include "platform/testing/support/ThreadSnapshot.h"
#include "platform/audio/WaveInTestHooks.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/WavFile.h"
#include "win32/audio.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::testing::noise;
using platform::testing::write_wav;
using Clock = std::chrono::steady_clock;

using platform::testing::ScopedVariable;

// Keeps every block pushed into it; the test waits on it for what it expects.
class CollectingSink final : public AudioSink {
 public:
  // The format of one delivered block, kept beside the joined bytes so tests can check each
  // block's size and format separately.
  struct Block {
    std::uint32_t size;
    std::int32_t channels;
    std::int32_t bits;
    std::int32_t rate;
  };

  // Runs on whichever thread the recorder delivers from. The append happens under the lock, and
  // the notify comes after the lock is released so a woken waiter does not block on it at once.
  void on_data(const AudioBlock& block) override {
    {
      std::lock_guard lock(mutex_);
      bytes_.insert(bytes_.end(), block.bytes(), block.bytes() + block.size());
      blocks_.push_back({block.size(), block.channels, block.bits, block.rate});
    }
    changed_.notify_all();
  }

  // False when fewer bytes than that came within the bound.
  bool wait_for_bytes(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before the first wait, so bytes that came before this call count
    // and spurious wakeups are absorbed. The result is the predicate's value at return.
    return changed_.wait_for(lock, bound, [&] { return bytes_.size() >= count; });
  }

  // Returns a copy taken under the lock because on_data may still be appending from another
  // thread.
  Bytes bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  std::vector<Block> blocks() {
    std::lock_guard lock(mutex_);
    return blocks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Bytes bytes_;
  std::vector<Block> blocks_;
};

class RecorderTest : public ::testing::Test {
 protected:
  // Clears hook state such as delayed open messages or failing opens so it does not carry into
  // later tests.
  void TearDown() override { platform::audio::testing::reset_input_hooks(); }

  // The input the file back end records from, in the format given.
  Bytes use_input(int channels, int bits, int rate, std::size_t size) {
    // Writes these bytes as the WAV's sample data and points the input hooks at that file. The
    // same bytes are returned so a test can compare them with what was recorded.
    Bytes samples = noise(size, 11);
    fs::path file = device_.root() / "input.wav";
    write_wav(file, channels, bits, rate, samples);
    platform::audio::testing::use_input_file(file);
    return samples;
  }

  platform::testing::TempDevice device_;
  // Selects the file back end and, through speed_, the eightfold playback rate that the timings in
  // these tests rely on.
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "8"};
};

TEST_F(RecorderTest, pushes_the_input_in_order_without_gaps_in_blocks_of_200_ms) {
  struct Case {
    int channels;
    int rate;
    int bits;
    std::uint32_t block_bytes;
    std::int32_t bitrate;
  };
  // Block sizes are 200 ms of frames. 22050 Hz mono 16-bit gives 4410 frames times 2 bytes, 8820,
  // and 11025 Hz stereo 16-bit gives 2205 times 4, also 8820. The bitrate is rate times bits times
  // channels, so 22050 times 16 is 352800.
  const Case cases[] = {
      {1, 22050, 16, 8820, 352800},
      {1, 8000, 8, 1600, 64000},
      {2, 11025, 16, 8820, 352800},
      {1, 11025, 8, 2204, 88200},  // 2205 bytes would not be even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.bits) + "-bit " + std::to_string(c.channels));
    // A little over a second: every buffer is used at least once and then again.
    Bytes input = use_input(c.channels, c.bits, c.rate, c.block_bytes * 12 + c.channels * c.bits / 8 * 7);
    CollectingSink sink;
    {
      RecorderPCM recorder(c.channels, c.rate, c.bits);
      EXPECT_EQ(recorder.get_bitrate(), c.bitrate);
      EXPECT_EQ(recorder.get_channels(), c.channels);
      EXPECT_EQ(recorder.get_rate(), c.rate);
      EXPECT_EQ(recorder.get_bits(), c.bits);
      recorder.connect(&sink);
      ASSERT_TRUE(recorder.start());
      // Waits for the whole input. The recorder may deliver more than that, so only the leading
      // input.size() bytes are compared below.
      ASSERT_TRUE(sink.wait_for_bytes(input.size())) << "the recorder did not deliver the input";
      // After capture, a pause leaves the recorder reported as stopped. The recorder is then
      // destroyed at the end of the scope, before the sink is read.
      EXPECT_TRUE(recorder.pause());
      EXPECT_TRUE(recorder.is_stopped());
    }
    Bytes recorded = sink.bytes();
    ASSERT_GE(recorded.size(), input.size());
    EXPECT_TRUE(std::equal(input.begin(), input.end(), recorded.begin())) << "the input came with gaps or out of order";
    std::vector<CollectingSink::Block> blocks = sink.blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE("block " + std::to_string(i));
      EXPECT_EQ(blocks[i].channels, c.channels);
      EXPECT_EQ(blocks[i].bits, c.bits);
      EXPECT_EQ(blocks[i].rate, c.rate);
      EXPECT_GT(blocks[i].size, 0u);
      // Every block but the last must be a full 200 ms. The last is exempt because the input ends
      // inside it.
      if (i + 1 < blocks.size()) {
        EXPECT_EQ(blocks[i].size, c.block_bytes);
      }
    }
  }
}

TEST_F(RecorderTest, what_was_captured_before_a_stop_reaches_the_sink_even_when_unlinked_at_once) {
  enum class Ending { pause_then_unlink, destroy_while_linked };
  struct Case {
    const char* name;
    Ending ending;
  };
  const Case cases[] = {{"pause, then unlink and destroy", Ending::pause_then_unlink},
                        {"destroy while linked", Ending::destroy_while_linked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ten seconds of input at 44100 bytes per second (22050 Hz 16-bit mono), so capture is still
    // running when the stop comes.
    Bytes input = use_input(1, 16, 22050, 44100 * 10);
    CollectingSink sink;
    auto recorder = std::make_unique<RecorderPCM>(1, 22050, 16);
    recorder->connect(&sink);
    ASSERT_TRUE(recorder->start());
    // 8820 bytes is the first full 200 ms block, so the second buffer is the one partly filled at
    // the stop.
    ASSERT_TRUE(sink.wait_for_bytes(8820));
    // Captured time is what is recorded: at least 30 ms more (240 ms at speed 8) into the
    // next buffer before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (c.ending == Ending::pause_then_unlink) {
      ASSERT_TRUE(recorder->pause());
      // Nothing reaches the sink after this unlink, so the test requires the partial buffer to
      // have been delivered by the time pause returned.
      recorder->connect(nullptr);
    }
    recorder.reset();
    Bytes recorded = sink.bytes();
    // 240 ms at 44100 bytes per second is 10584 bytes, so requiring 10000 beyond the first block
    // leaves some timing margin.
    EXPECT_GE(recorded.size(), 8820u + 10000u) << "the partly filled buffer was lost";
    ASSERT_LE(recorded.size(), input.size());
    // Whatever was delivered must be an unbroken prefix of the input, with nothing dropped or
    // repeated.
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), input.begin()));
  }
}

TEST_F(RecorderTest, a_start_before_the_device_reports_open_begins_capturing_once_it_does) {
  use_input(1, 16, 22050, 44100);
  // Holds back the device's open message so start is called before the recorder has seen the
  // device open.
  platform::audio::testing::delay_input_open_messages(100);
  CollectingSink sink;
  RecorderPCM recorder(1, 22050, 16);
  recorder.connect(&sink);
  EXPECT_TRUE(recorder.start());
  // Start succeeds, and the recorder reports open and not stopped while capture still waits on the
  // open message.
  EXPECT_TRUE(recorder.is_open());
  EXPECT_FALSE(recorder.is_stopped());
  EXPECT_TRUE(sink.wait_for_bytes(8820)) << "the start asked for before the open message was lost";
  EXPECT_TRUE(recorder.pause());
}

TEST_F(RecorderTest, a_pause_before_capturing_began_keeps_it_from_beginning) {
  use_input(1, 16, 22050, 44100);
  platform::audio::testing::delay_input_open_messages(50);
  CollectingSink sink;
  RecorderPCM recorder(1, 22050, 16);
  recorder.connect(&sink);
  EXPECT_TRUE(recorder.start());
  // This pause comes before capture began. It still returns true, as does the repeat on the
  // already stopped recorder.
  EXPECT_TRUE(recorder.pause());
  EXPECT_TRUE(recorder.pause()) << "a second pause of a stopped recorder";
  EXPECT_FALSE(sink.wait_for_bytes(1, std::chrono::milliseconds(300))) << "capturing began after the pause";
}

TEST_F(RecorderTest, device_failures_leave_a_recorder_that_records_nothing_and_says_so) {
  struct Case {
    const char* name;
    std::function<void()> break_device;
    bool open;
  };
  const Case cases[] = {
      {"the open fails", [] { platform::audio::testing::fail_input_opens(1, MMSYSERR_ALLOCATED); }, false},
      {"the back end cannot record", [] { setenv("BELLWICK_AUDIO", "microphone", 1); }, false},
      {"the start fails", [] { platform::audio::testing::fail_input_starts(1, MMSYSERR_NOMEM); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set per iteration and before break_device, so the second case's setenv overrides it within
    // that iteration while the other cases see the file back end.
    ScopedVariable backend("BELLWICK_AUDIO", "file");
    c.break_device();
    CollectingSink sink;
    RecorderPCM recorder(1, 22050, 16);
    recorder.connect(&sink);
    // When the open fails, start returns false and the recorder is not open. When only the start
    // fails, start still returns true and is_open is true.
    EXPECT_EQ(recorder.start(), c.open);
    EXPECT_EQ(recorder.is_open(), c.open);
    if (c.open) {
      // The failed start shows up asynchronously, so the stopped state is polled every millisecond
      // for up to 3 s.
      Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
      while (!recorder.is_stopped() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(recorder.is_stopped()) << "a failed start did not leave the recorder stopped";
      EXPECT_TRUE(recorder.pause());
    } else {
      // A recorder that never opened reports neither a successful pause nor a stopped state.
      EXPECT_FALSE(recorder.pause());
      EXPECT_FALSE(recorder.is_stopped());
    }
    EXPECT_FALSE(sink.wait_for_bytes(1, std::chrono::milliseconds(100)));
  }
}

TEST_F(RecorderTest, start_pause_and_destroy_in_any_order_end_with_no_thread_left) {
  use_input(1, 16, 22050, 44100);
  // Snapshot of the threads running before any recorder exists. Each run below must end with none
  // started since still alive.
  const platform::testing::ThreadSnapshot threads;
  const std::vector<std::string> sequences[] = {
      {},
      {"start"},
      {"pause"},
      {"start", "pause"},
      {"pause", "start"},
      {"start", "wait", "pause", "pause", "start"},
      {"start", "wait"},
      {"start", "wait", "unlink"},
  };
  // Each of the eight sequences runs once against a working device and once with the open failing,
  // sixteen runs in all.
  for (bool broken : {false, true}) {
    for (const std::vector<std::string>& sequence : sequences) {
      std::string name = broken ? "broken device:" : "device:";
      for (const std::string& step : sequence) name += " " + step;
      SCOPED_TRACE(name);
      if (broken) platform::audio::testing::fail_input_opens(1, MMSYSERR_NODRIVER);
      CollectingSink sink;
      {
        RecorderPCM recorder(1, 22050, 16);
        recorder.connect(&sink);
        for (const std::string& step : sequence) {
          if (step == "start") recorder.start();
          if (step == "pause") recorder.pause();
          if (step == "wait") {
            // A wait expects the first 200 ms block within 3 s on a working device, and no bytes
            // within 100 ms on a broken one.
            EXPECT_EQ(sink.wait_for_bytes(8820, std::chrono::milliseconds(broken ? 100 : 3000)), !broken);
          }
          if (step == "unlink") recorder.connect(nullptr);
        }
      }
      // Checked after the recorder's scope closed, so any thread found here outlived its
      // recorder's destructor.
      EXPECT_TRUE(threads.none_left()) << threads.started_since() << " threads left";
    }
  }
}

TEST(RecorderDeathTest, a_pull_from_a_recorder_ends_the_process_with_the_fatal_message) {
  // The threadsafe style re-executes the test binary for the child instead of forking the current
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::testing::TempDevice device;
  ScopedVariable backend("BELLWICK_AUDIO", "null");
  // RecorderPCM delivers by pushing to its sink, so a get_data pull is expected to end the process
  // with exit code 3 and this message on stderr.
  EXPECT_EXIT(
      {
        RecorderPCM recorder(1, 22050, 16);
        recorder.get_data(100);
      },
      ::testing::ExitedWithCode(3), "Vadav: RecorderPCM::get_data @ get_data unexpected - recorder is active object");
}

}  // namespace
