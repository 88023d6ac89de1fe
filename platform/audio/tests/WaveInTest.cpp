/*
 * Tests wave-in devices: a contract that the null, file and sdl back ends each keep, covering
 * order, pacing, stop, start and reset; the file back end's reading, converting and logging of WAV
 * input; silence when nothing is there to record; and refused or misused opens and starts. Each
 * fixture picks its back end and pace through BELLWICK_AUDIO and BELLWICK_AUDIO_SPEED, held as
 * members from construction until teardown. Tests open a device for this thread's queue, add
 * buffers kept in a deque, start capturing, and expect MM_WIM_DATA for each buffer in the order
 * added, with timing scaled by the pace.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/WaveInBackend.h"
#include "platform/audio/WaveInTestHooks.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/WavFile.h"
#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using wave_test::BackendCase;
using wave_test::Buffer;
using wave_test::Clock;
using wave_test::kWaveIn;
using wave_test::lines_of;
using wave_test::next_message;
using wave_test::pcm;
using wave_test::ScopedVariable;
using wave_test::seconds_since;

using Bytes = std::vector<std::uint8_t>;
using platform::testing::noise;
using platform::testing::wav_bytes;
using platform::testing::write_file;

// Packs each value as a 16-bit two's-complement sample, low byte first: -200 is 0xFF38, written as
// 0x38 then 0xFF.
Bytes samples16(std::initializer_list<int> values) {
  Bytes bytes;
  for (int value : values) {
    const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(sample));
    bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
  }
  return bytes;
}

class WaveInTest : public wave_test::DeviceTest {
 protected:
  HWAVEIN open_device(const WAVEFORMATEX& format) { return wave_test::open_device(kWaveIn, format); }
  void add(HWAVEIN device, WAVEHDR& header) { wave_test::queue(kWaveIn, device, header); }
  void expect_data(HWAVEIN device, WAVEHDR& header, DWORD bound_ms = 5000) {
    wave_test::expect_returned(kWaveIn, device, header, bound_ms);
  }

  // Records whole buffers of `size` bytes until `total` bytes came back.
  Bytes record(HWAVEIN device, std::size_t total, std::size_t size) {
    // One buffer per step of size, rounded up: 8000 in 1000-byte buffers makes 8, and 4400 in
    // 2200-byte buffers makes 2. All are added before capturing starts.
    std::deque<Buffer> buffers;
    for (std::size_t added = 0; added < total; added += size) buffers.emplace_back(size);
    for (Buffer& buffer : buffers) add(device, buffer.header);
    EXPECT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    Bytes recorded;
    // Buffers come back in the order added, so appending each part gives the stream as captured.
    for (Buffer& buffer : buffers) {
      expect_data(device, buffer.header);
      Bytes part = buffer.recorded();
      recorded.insert(recorded.end(), part.begin(), part.end());
    }
    EXPECT_EQ(waveInStop(device), MMSYSERR_NOERROR);
    for (Buffer& buffer : buffers) waveInUnprepareHeader(device, &buffer.header, sizeof buffer.header);
    // Trims what the last buffer held beyond total.
    recorded.resize(std::min(recorded.size(), total));
    return recorded;
  }

  void close(HWAVEIN device) { wave_test::close_device(kWaveIn, device); }
};

// ---- The contract every back end keeps -------------------------------------------------

class WaveInContract : public WaveInTest, public ::testing::WithParamInterface<BackendCase> {
 protected:
  // The members are built before SetUp, so this probe already sees SDL_AUDIODRIVER=dummy; where
  // SDL still cannot open 8000 Hz 16-bit mono input, the test is skipped rather than failed.
  void SetUp() override {
    WaveInTest::SetUp();
    if (std::string(GetParam().name) == "sdl") {
      std::string error;
      if (!platform::audio::open_sdl_input(platform::audio::AudioFormat{1, 16, 8000}, error))
        GTEST_SKIP() << "SDL cannot record here: " << error;
    }
  }

  // Seconds that bytes stand for at the back end's pace: 1600 bytes at 16000 bytes/s and speed 4
  // are 0.025 s.
  double seconds_of(const WAVEFORMATEX& format, DWORD bytes) const {
    return static_cast<double>(bytes) / format.nAvgBytesPerSec / GetParam().speed;
  }

  ScopedVariable backend_{"BELLWICK_AUDIO", GetParam().name};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "4"};
  ScopedVariable sdl_driver_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_P(WaveInContract, buffers_come_back_full_in_the_order_added_once_their_samples_were_captured) {
  WAVEFORMATEX format = pcm(1, 16, 8000);
  HWAVEIN device = open_device(format);
  std::deque<Buffer> buffers;
  // 100 ms, 50 ms, 200 ms with a byte that is not a whole frame, 100 ms.
  for (std::size_t size : {1600, 800, 3201, 1600}) buffers.emplace_back(size);
  for (Buffer& buffer : buffers) add(device, buffer.header);
  EXPECT_FALSE(next_message(50)) << "a buffer came back before capturing started";

  Clock::time_point start = Clock::now();
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  double captured = 0;
  for (Buffer& buffer : buffers) {
    // Frames are 2 bytes here, so the 3201-byte buffer is filled only to 3200.
    DWORD whole_frames = buffer.header.dwBufferLength & ~1u;
    // The running time by which this buffer can be full: at speed 4, 0.025, 0.0375, 0.0875, then
    // 0.1125 s.
    captured += seconds_of(format, whole_frames);
    expect_data(device, buffer.header);
    EXPECT_EQ(buffer.header.dwBytesRecorded, whole_frames);
    // No buffer may come back before its samples could be captured, less the back end's allowed
    // slack.
    EXPECT_GE(seconds_since(start), captured - GetParam().early_seconds) << "a buffer was full before its time";
  }
  EXPECT_LT(seconds_since(start), captured + 2.0) << "capturing is far slower than the sample rate";
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  for (Buffer& buffer : buffers)
    EXPECT_EQ(waveInUnprepareHeader(device, &buffer.header, sizeof buffer.header), MMSYSERR_NOERROR);
  close(device);
}

TEST_P(WaveInContract, stop_returns_the_buffer_being_filled_with_what_it_holds_and_start_goes_on_with_the_next) {
  WAVEFORMATEX format = pcm(1, 16, 8000);
  HWAVEIN device = open_device(format);
  std::deque<Buffer> buffers;
  // A short buffer whose return shows that capturing runs, then one so long (30 s) that no
  // pause of a loaded machine fills it, then two of a second each. A host device captures in
  // blocks of a power of two of frames, so the block that fills the first 1000 frames leaves
  // some in the second.
  for (std::size_t size : {2000, 480000, 16000, 16000}) buffers.emplace_back(size);
  for (Buffer& buffer : buffers) add(device, buffer.header);
  // The first buffer is 2000 bytes, 0.125 s of audio, about 31 ms at speed 4.
  Buffer& first = buffers[0];
  Buffer& filled = buffers[1];
  Buffer& next = buffers[2];

  Clock::time_point start = Clock::now();
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  expect_data(device, first.header);
  // What is recorded is time itself: a stop that finds the buffer still empty leaves it
  // queued, and the device goes on from there when started again.
  ASSERT_TRUE(platform::testing::wait_until([&] {
    EXPECT_EQ(waveInStop(device), MMSYSERR_NOERROR);
    if (filled.header.dwFlags & WHDR_DONE) return true;
    EXPECT_EQ(filled.header.dwFlags & WHDR_INQUEUE, WHDR_INQUEUE);
    EXPECT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    return false;
  })) << "the device captured nothing after the first buffer";
  double stopped_after = seconds_since(start);
  // The stop has already posted this return, so no wait is given for it.
  expect_data(device, filled.header, 0);
  EXPECT_GT(filled.header.dwBytesRecorded, 0u);
  // Both buffers together can hold no more than the elapsed time allows at the paced byte rate,
  // 64000 bytes a second at speed 4, plus one 2-byte frame.
  EXPECT_LE(first.header.dwBytesRecorded + filled.header.dwBytesRecorded,
            stopped_after * format.nAvgBytesPerSec * GetParam().speed + 2);
  EXPECT_EQ(filled.header.dwBytesRecorded % 2, 0u) << "a part of a frame was recorded";

  // Waits as long as next would take to fill, 16000 bytes at 64000 a second being 250 ms, plus 100
  // ms; nothing may arrive while stopped.
  EXPECT_FALSE(next_message(static_cast<DWORD>(1000 * seconds_of(format, 16000)) + 100))
      << "a stopped device went on capturing";
  EXPECT_EQ(next.header.dwFlags & WHDR_INQUEUE, WHDR_INQUEUE) << "stop returned an empty buffer";

  // Starting again goes on with next, which then fills whole.
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  expect_data(device, next.header);
  EXPECT_EQ(next.header.dwBytesRecorded, 16000u);
  // Reset hands back the last buffer within 100 ms though it holds a full second.
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  expect_data(device, buffers[3].header, 100);
  close(device);
}

TEST_P(WaveInContract, reset_returns_every_queued_buffer_at_once_and_close_waits_for_it) {
  WAVEFORMATEX format = pcm(2, 8, 11025);
  HWAVEIN device = open_device(format);
  std::deque<Buffer> buffers;
  // 2 channels of 8 bits at 11025 Hz are 22050 bytes a second, so each buffer is 1 s of audio,
  // 0.25 s at speed 4.
  for (int i = 0; i < 3; ++i) buffers.emplace_back(22050);  // 1 s each
  for (Buffer& buffer : buffers) add(device, buffer.header);
  Clock::time_point start = Clock::now();
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);

  // Close is refused while buffers are queued, and the device stays open.
  EXPECT_EQ(waveInClose(device), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  for (Buffer& buffer : buffers) expect_data(device, buffer.header);
  // All three must be back before even the first could have filled; only the first holds anything.
  EXPECT_LT(seconds_since(start), seconds_of(format, 22050)) << "reset waited for the buffers to fill";
  EXPECT_LT(buffers[0].header.dwBytesRecorded, 22050u);
  for (std::size_t i = 1; i < buffers.size(); ++i) EXPECT_EQ(buffers[i].header.dwBytesRecorded, 0u);
  for (Buffer& buffer : buffers)
    EXPECT_EQ(waveInUnprepareHeader(device, &buffer.header, sizeof buffer.header), MMSYSERR_NOERROR);
  close(device);
}

// null and file follow pace 4 and may return a buffer 1 ms early; sdl runs at the real rate and
// may be 0.1 s early.
INSTANTIATE_TEST_SUITE_P(Backends, WaveInContract,
                         ::testing::Values(BackendCase{"null", 4.0, 0.001}, BackendCase{"file", 4.0, 0.001},
                                           BackendCase{"sdl", 1.0, 0.1}),
                         [](const ::testing::TestParamInfo<BackendCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The file and null back ends ---------------------------------------------------------

class WaveInFile : public WaveInTest {
 protected:
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "50"};
};

TEST_F(WaveInFile, records_the_wav_file_from_its_start_at_each_open_then_silence) {
  // 4800 bytes are 2400 samples, 0.3 s at 8000 Hz 16-bit mono.
  const Bytes samples = noise(4800, 7);  // 0.3 s at 8000 Hz, 16-bit mono
  struct Case {
    const char* name;
    bool named_by_the_test;
  };
  // Once with the default input in the device's state directory, once with a file named through
  // the test hook.
  for (const Case& c : {Case{"the device's state/audio-in.wav", false}, Case{"a file the test names", true}}) {
    SCOPED_TRACE(c.name);
    fs::path file = c.named_by_the_test ? device_.root() / "speech.wav" : device_.state() / "audio-in.wav";
    write_file(file, wav_bytes(1, 16, 8000, samples));
    if (c.named_by_the_test) platform::audio::testing::use_input_file(file);
    // Each of two opens reads the file again from its beginning.
    for (int open = 0; open < 2; ++open) {
      HWAVEIN device = open_device(pcm(1, 16, 8000));
      // 8000 bytes cover the file's 4800 and 3200 more, which must be 16-bit silence, zeros.
      Bytes recorded = record(device, 8000, 1000);
      close(device);
      ASSERT_EQ(recorded.size(), 8000u);
      EXPECT_TRUE(std::equal(samples.begin(), samples.end(), recorded.begin())) << "open " << open;
      EXPECT_TRUE(std::all_of(recorded.begin() + 4800, recorded.end(), [](std::uint8_t b) { return b == 0; }))
          << "open " << open << ": no silence after the file";
    }
    // Each open logs two lines: what it records and in what format, then how many bytes it
    // recorded, at least the 8000 returned.
    std::vector<std::string> log = lines_of(device_.state() / "audio-log.txt");
    ASSERT_EQ(log.size(), 4u);
    const std::string name = file.filename().string();
    for (int open = 0; open < 2; ++open) {
      EXPECT_EQ(log[2 * open], "record " + name + " 8000 Hz 16-bit mono");
      unsigned long bytes = 0;
      EXPECT_EQ(std::sscanf(log[2 * open + 1].c_str(), ("recorded " + name + " %lu bytes").c_str(), &bytes), 1)
          << log[2 * open + 1];
      EXPECT_GE(bytes, 8000u);
    }
    // Removes input and log so the next case reads its own file and finds only its own four lines.
    fs::remove(file);
    fs::remove(device_.state() / "audio-log.txt");
  }
}

TEST_F(WaveInFile, a_file_of_another_format_is_converted_to_the_format_opened) {
  struct Case {
    const char* name;
    Bytes wav;
    WAVEFORMATEX opened;
    Bytes expected;
  };
  // Stereo averages each pair, (1000+3000)/2 = 2000; 8-bit u becomes (u-128)*256, so 255 gives
  // 32512; 16-bit s becomes s/256+128, so 256 gives 129; twice the rate keeps frames 0, 2 and 4;
  // half the rate adds midpoints, 150 between 100 and 200, and repeats the last sample.
  const Case cases[] = {
      {"stereo mixes into mono", wav_bytes(2, 16, 8000, samples16({1000, 3000, -200, -400, 32767, 32767})),
       pcm(1, 16, 8000), samples16({2000, -300, 32767})},
      {"8-bit mono spreads to both 16-bit channels", wav_bytes(1, 8, 8000, {128, 255, 0}), pcm(2, 16, 8000),
       samples16({0, 0, 32512, 32512, -32768, -32768})},
      {"16-bit becomes 8-bit about 128", wav_bytes(1, 16, 8000, samples16({0, 256, -32768, 32767})), pcm(1, 8, 8000),
       Bytes{128, 129, 0, 255}},
      {"twice the rate keeps every other frame", wav_bytes(1, 16, 16000, samples16({10, 11, 20, 21, 30, 31})),
       pcm(1, 16, 8000), samples16({10, 20, 30})},
      {"half the rate fills in between", wav_bytes(1, 16, 4000, samples16({100, 200, 400})), pcm(1, 16, 8000),
       samples16({100, 150, 200, 300, 400, 400})},
  };
  fs::path file = device_.root() / "input.wav";
  platform::audio::testing::use_input_file(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.wav);
    HWAVEIN device = open_device(c.opened);
    // One buffer of exactly the expected size, so the comparison covers the whole converted stream
    // and nothing after it.
    Bytes recorded = record(device, c.expected.size(), c.expected.size());
    close(device);
    EXPECT_EQ(recorded, c.expected);
  }
}

TEST_F(WaveInFile, a_missing_file_and_the_null_back_end_record_silence) {
  struct Case {
    const char* backend;
    WORD bits;
    std::uint8_t silence;
  };
  // Silence is 128 for 8-bit samples and 0 for 16-bit ones; the fresh device holds no input file,
  // so the file back end records silence just as null does.
  for (const Case& c : {Case{"file", 8, 128}, Case{"file", 16, 0}, Case{"null", 8, 128}, Case{"null", 16, 0}}) {
    SCOPED_TRACE(std::string(c.backend) + " " + std::to_string(c.bits) + "-bit");
    ScopedVariable backend("BELLWICK_AUDIO", c.backend);
    HWAVEIN device = open_device(pcm(2, c.bits, 22050));
    Bytes recorded = record(device, 4400, 2200);
    close(device);
    ASSERT_EQ(recorded.size(), 4400u);
    EXPECT_TRUE(std::all_of(recorded.begin(), recorded.end(), [&](std::uint8_t b) { return b == c.silence; }));
  }
}

TEST_F(WaveInFile, a_file_that_is_not_pcm_of_8_or_16_bits_makes_the_open_fail_and_posts_nothing) {
  struct Case {
    const char* name;
    Bytes file;
  };
  Bytes without_data = wav_bytes(1, 16, 8000, {});
  // Cut to 36 bytes, so the file ends before any data chunk.
  without_data.resize(36);
  const Case cases[] = {
      {"not a WAV file", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"ADPCM", wav_bytes(1, 4, 8000, Bytes(256, 0), 2)},
      {"24-bit samples", wav_bytes(1, 24, 8000, Bytes(300, 0))},
      {"three channels", wav_bytes(3, 16, 8000, Bytes(300, 0))},
      {"no data chunk", without_data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(device_.state() / "audio-in.wav", c.file);
    WAVEFORMATEX format = pcm(1, 16, 8000);
    HWAVEIN device = reinterpret_cast<HWAVEIN>(1);
    // A file that cannot be read as 8- or 16-bit PCM fails the open with MMSYSERR_NODRIVER and
    // sets the seeded handle to nullptr.
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
  }
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "a failed open posted a message";
}

// ---- Misuse --------------------------------------------------------------------------------

class WaveInErrors : public WaveInTest {
 protected:
  ScopedVariable backend_{"BELLWICK_AUDIO", "null"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "4"};
};

TEST_F(WaveInErrors, an_unknown_back_end_makes_the_open_fail_and_posts_nothing) {
  // A back end name that none matches fails the open the same way.
  ScopedVariable unknown("BELLWICK_AUDIO", "microphone");
  WAVEFORMATEX format = pcm(1, 16, 22050);
  HWAVEIN device = reinterpret_cast<HWAVEIN>(1);
  EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NODRIVER);
  EXPECT_EQ(device, nullptr);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "a failed open posted a message";
}

TEST_F(WaveInErrors, a_device_that_failed_to_start_captures_nothing_and_a_closed_handle_refuses_stop) {
  HWAVEIN device = open_device(pcm(1, 16, 8000));
  Buffer buffer(1600);  // 100 ms
  add(device, buffer.header);
  // The hook makes one start fail with MMSYSERR_NOMEM; the buffer stays queued and the next start
  // fills it.
  platform::audio::testing::fail_input_starts(1, MMSYSERR_NOMEM);
  EXPECT_EQ(waveInStart(device), MMSYSERR_NOMEM);
  EXPECT_FALSE(next_message(100)) << "a device that failed to start captured";
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  expect_data(device, buffer.header);
  close(device);
  EXPECT_EQ(waveInStop(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveInErrors, a_late_open_message_still_comes_and_a_device_closed_before_it_never_sends_it) {
  // The hook holds the open message back 150 ms, so it is not yet queued when the open returns.
  platform::audio::testing::delay_input_open_messages(150);
  WAVEFORMATEX format = pcm(1, 16, 8000);
  HWAVEIN device = nullptr;
  ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) << "the open message was not delayed";
  std::optional<MSG> opened = next_message(3000);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->message, MM_WIM_OPEN);
  close(device);

  // Closed at once: close_device takes MM_WIM_CLOSE as the next message, and no MM_WIM_OPEN may
  // follow it.
  ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  close(device);
  EXPECT_FALSE(next_message(300)) << "a closed device sent its open message";
}

// ---- A missing capture device --------------------------------------------------------------

TEST_F(WaveInTest, without_a_capture_device_the_open_fails_and_the_program_is_told_once) {
  // Two ways to lack a capture device: SDL asked for a driver that does not exist, and a back end
  // name that none matches.
  const std::vector<std::string> setups[] = {
      {"BELLWICK_AUDIO=sdl", "SDL_AUDIODRIVER=no-such-driver"},
      {"BELLWICK_AUDIO=microphone"},
  };
  for (const std::vector<std::string>& setup : setups) {
    SCOPED_TRACE(setup[0]);
    wave_test::ChildResult child = wave_test::run_child("wave_in_child", {"open"}, setup);
    EXPECT_EQ(child.status, 0);
    const std::string& output = child.output;
    const std::string nodriver = "result " + std::to_string(MMSYSERR_NODRIVER) + "\n";
    // Three lines in all, the NODRIVER result on at least two and the words cannot record
    // somewhere, leave room for a single notice while opens fail more than once.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3) << output;
    EXPECT_NE(output.find(nodriver), output.rfind(nodriver)) << output;
    EXPECT_NE(output.find("cannot record"), std::string::npos) << output;
  }
}

}  // namespace
