/*
 * Tests the waveOut calls against several audio back ends, which each fixture chooses through
 * environment variables held by ScopedVariable members. These members are set when the fixture is
 * built, so they are in effect before SetUp and before any device opens. A parameterised contract
 * suite runs the same timing checks on the null, file and SDL back ends. The file back end's tests
 * read back its numbered WAV files and text log under the device's state directory, and they
 * recompute the expected samples after stream and device volume. Further suites cover failed
 * writes, closed handles, a device volume shared with a child process, unreadable stored volumes
 * and a missing audio device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioTestHooks.h"
#include "platform/audio/SdlBackend.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/testing/support/WavFile.h"
#include "win32/audio.h"
#include "win32/kernel.h"
#include "win32/window.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::noise;
using wave_test::BackendCase;
using wave_test::Buffer;
using wave_test::Clock;
using wave_test::kWaveOut;
using wave_test::lines_of;
using wave_test::next_message;
using wave_test::pcm;
using wave_test::ScopedVariable;
using wave_test::seconds_since;

// Header fields and sample bytes of a WAV read back by read_wav; data holds everything after the
// fixed 44-byte header.
struct WavFile {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  std::vector<char> data;
};

// Reads four bytes at `at` as a little-endian value; the caller must ensure at + 3 is in range.
// The top byte is widened to 32 bits before its shift by 24, so a byte of 0x80 or more cannot push
// into an int's sign. Example: 2C 00 00 00 gives 44.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

// Reads two bytes at `at` as a little-endian value, so 01 00 gives 1.
std::uint16_t le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                               << 8);
}

// A WAV as the file back end writes it; its size fields must agree with its length.
std::optional<WavFile> read_wav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file reads as empty and fails the length check. The layout is fixed: the fmt chunk
  // sits directly after "WAVE" and the data chunk starts at offset 36.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
      bytes.compare(36, 4, "data") != 0)
    return std::nullopt;
  // The RIFF size must be the length minus 8 and the data size the length minus 44, so a truncated
  // or padded file fails; the format tag must be 1 (PCM).
  if (le32(bytes, 4) != bytes.size() - 8 || le32(bytes, 40) != bytes.size() - 44 || le16(bytes, 20) != 1)
    return std::nullopt;
  // Channels come from offset 22, the rate from 24 and the bits per sample from 34.
  WavFile wav{le16(bytes, 22), static_cast<int>(le32(bytes, 24)), le16(bytes, 34), {}};
  // Block align must equal channels × bits / 8 and the byte rate must equal rate × block align;
  // stereo 16-bit at 8000 Hz needs 4 and 32000.
  if (le16(bytes, 32) != wav.channels * wav.bits / 8 ||
      le32(bytes, 28) != static_cast<std::uint32_t>(wav.rate) * le16(bytes, 32))
    return std::nullopt;
  wav.data.assign(bytes.begin() + 44, bytes.end());
  return wav;
}

// Wrappers that fix the wave-out kind for the shared wave_test helpers; DeviceTest supplies
// device_, whose state directory holds the back ends' files.
class WaveOutTest : public wave_test::DeviceTest {
 protected:
  HWAVEOUT open_device(const WAVEFORMATEX& format) { return wave_test::open_device(kWaveOut, format); }
  void write(HWAVEOUT device, WAVEHDR& header) { wave_test::queue(kWaveOut, device, header); }
  void expect_done(HWAVEOUT device, WAVEHDR& header) { wave_test::expect_returned(kWaveOut, device, header); }
  void close(HWAVEOUT device) { wave_test::close_device(kWaveOut, device); }
};

// ---- The contract every back end keeps -------------------------------------------------

class WaveOutContract : public WaveOutTest, public ::testing::WithParamInterface<BackendCase> {
 protected:
  // For the sdl case only, it opens an SdlBackend directly (mono, 16-bit, 44100 Hz), so that a
  // machine where SDL cannot open reports its tests as skipped rather than failed.
  void SetUp() override {
    WaveOutTest::SetUp();
    if (std::string(GetParam().name) == "sdl") {
      std::string error;
      platform::audio::AudioFormat format{1, 16, 44100};
      if (!platform::audio::SdlBackend().open(format, error)) GTEST_SKIP() << "SDL cannot play here: " << error;
    }
  }

  // Wall-clock seconds that `bytes` take at the case's speed. Example: 8820 bytes at 88200 bytes
  // per second and speed 4 gives 0.025 s. The sdl case's speed value is 1.0 although the variable
  // below is 4 for every case.
  double seconds_of(const WAVEFORMATEX& format, DWORD bytes) const {
    return static_cast<double>(bytes) / format.nAvgBytesPerSec / GetParam().speed;
  }

  // Initialised from GetParam() as the fixture is built. SDL_AUDIODRIVER names SDL's dummy driver,
  // which plays to no hardware.
  ScopedVariable backend_{"BELLWICK_AUDIO", GetParam().name};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "4"};
  ScopedVariable sdl_driver_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_P(WaveOutContract, buffers_come_back_in_order_once_their_samples_have_played) {
  WAVEFORMATEX format = pcm(1, 16, 44100);
  HWAVEOUT device = open_device(format);
  std::deque<Buffer> buffers;
  // Sizes are in frames and doubled because a mono 16-bit frame is two bytes; the zero-length
  // buffer must still come back in its turn.
  for (std::size_t frames : {4410, 2205, 0, 4410, 1103}) buffers.emplace_back(frames * 2);

  Clock::time_point start = Clock::now();
  for (Buffer& buffer : buffers) write(device, buffer.header);
  double played = 0;
  for (Buffer& buffer : buffers) {
    played += seconds_of(format, buffer.header.dwBufferLength);
    expect_done(device, buffer.header);
    // Buffer times add up, so each return is checked against the end of all audio queued so far,
    // less early_seconds (1 ms for null and file, 50 ms for sdl).
    EXPECT_GE(seconds_since(start), played - GetParam().early_seconds) << "a buffer came back before it was played";
  }
  // A generous upper bound: total play time plus two seconds.
  EXPECT_LT(seconds_since(start), played + 2.0) << "playing is far slower than the sample rate";
  close(device);
}

TEST_P(WaveOutContract, reset_returns_every_queued_buffer_at_once_and_close_waits_for_it) {
  WAVEFORMATEX format = pcm(1, 8, 8000);
  HWAVEOUT device = open_device(format);
  std::deque<Buffer> buffers;
  // Three one-second buffers of unsigned 8-bit silence, whose midpoint is 128, at 8000 bytes per
  // second.
  for (int i = 0; i < 3; ++i) buffers.emplace_back(std::vector<char>(8000, static_cast<char>(128)));
  Clock::time_point start = Clock::now();
  for (Buffer& buffer : buffers) write(device, buffer.header);

  // Closing while buffers are queued must fail with WAVERR_STILLPLAYING and leave the handle open
  // for the reset.
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  for (Buffer& buffer : buffers) expect_done(device, buffer.header);
  // All three buffers must return within one buffer's play time, for example 0.25 s at speed 4,
  // which is far less than the three queued seconds.
  EXPECT_LT(seconds_since(start), seconds_of(format, 8000)) << "reset waited for the samples to play";
  for (Buffer& buffer : buffers)
    EXPECT_EQ(waveOutUnprepareHeader(device, &buffer.header, sizeof buffer.header), MMSYSERR_NOERROR);
  close(device);
}

TEST_P(WaveOutContract, pause_holds_the_buffers_until_restart) {
  WAVEFORMATEX format = pcm(2, 16, 22050);
  HWAVEOUT device = open_device(format);
  // 8820 bytes at 88200 bytes per second (stereo, 16-bit, 22050 Hz) is 100 ms at normal speed.
  Buffer buffer(std::vector<char>(8820, 0));  // 100 ms
  write(device, buffer.header);
  ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);

  // Three buffer lengths in milliseconds plus 50: 125 ms for null and file, and 350 ms for sdl.
  DWORD three_times_the_buffer = static_cast<DWORD>(3000 * seconds_of(format, 8820)) + 50;
  EXPECT_FALSE(next_message(three_times_the_buffer)) << "a paused device returned a buffer";
  // While paused the header must keep WHDR_INQUEUE, showing it is still held rather than returned
  // or dropped.
  EXPECT_EQ(buffer.header.dwFlags & WHDR_INQUEUE, WHDR_INQUEUE);
  ASSERT_EQ(waveOutRestart(device), MMSYSERR_NOERROR);
  expect_done(device, buffer.header);
  close(device);
}

// Each case gives a back end name, a speed and an early tolerance; the lambda names each instance
// after its back end.
INSTANTIATE_TEST_SUITE_P(Backends, WaveOutContract,
                         ::testing::Values(BackendCase{"null", 4.0, 0.001}, BackendCase{"file", 4.0, 0.001},
                                           BackendCase{"sdl", 1.0, 0.05}),
                         [](const ::testing::TestParamInfo<BackendCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The file back end ------------------------------------------------------------------

class WaveOutFile : public WaveOutTest {
 protected:
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  // Eight times real time keeps the quarter-second clips quick.
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "8"};
};

// Copies noise's unsigned bytes into the char vector a Buffer takes.
std::vector<char> as_chars(const std::vector<std::uint8_t>& bytes) {
  return std::vector<char>(bytes.begin(), bytes.end());
}

// Formats as 0x followed by eight upper-case hex digits, the form the log lines are compared in;
// the 11 characters fit the 16-byte buffer.
std::string hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

TEST_F(WaveOutFile, each_open_writes_the_played_samples_after_both_volumes_to_the_next_numbered_file) {
  struct Case {
    const char* name;
    WORD channels;
    WORD bits;
    DWORD stream_volume;
    DWORD device_volume;
  };
  // Volumes hold the left channel in the low word and the right in the high word, as the shift in
  // the loop below shows.
  const Case cases[] = {
      {"full volume leaves the samples as they were", 2, 16, 0xFFFFFFFF, 0xFFFFFFFF},
      {"mono follows the left channel", 1, 16, 0x00008000, 0x1234FFFF},
      {"8-bit samples scale about their silence at 128, each channel by its own word", 2, 8, 0x4000FFFF, 0xFFFFFFFF},
      {"the stream's and the device's volumes multiply", 2, 16, 0x80008000, 0x8000C000},
  };
  std::vector<std::string> expected_log;
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    char name[16];
    // Files are numbered from 0001 in the order the test opens devices, so the nth case reads
    // 000n.wav.
    std::snprintf(name, sizeof name, "%04d.wav", number);
    // The device volume is set through a null handle before the open; the stream volume is set on
    // the new handle after it.
    ASSERT_EQ(waveOutSetVolume(nullptr, c.device_volume), MMSYSERR_NOERROR);
    WAVEFORMATEX format = pcm(c.channels, c.bits, 8000);
    HWAVEOUT device = open_device(format);
    ASSERT_EQ(waveOutSetVolume(device, c.stream_volume), MMSYSERR_NOERROR);
    // A quarter second of noise, seeded with the case number so that each file differs.
    const std::vector<char> samples = as_chars(noise(format.nAvgBytesPerSec / 4, static_cast<unsigned>(number)));
    std::deque<Buffer> buffers;
    // Splitting at 600 frames means the file must join two buffers seamlessly.
    buffers.emplace_back(std::vector<char>(samples.begin(), samples.begin() + 600 * format.nBlockAlign));
    buffers.emplace_back(std::vector<char>(samples.begin() + 600 * format.nBlockAlign, samples.end()));
    for (Buffer& buffer : buffers) write(device, buffer.header);
    for (Buffer& buffer : buffers) expect_done(device, buffer.header);
    close(device);

    std::optional<WavFile> wav = read_wav(device_.state() / "audio-out" / name);
    ASSERT_TRUE(wav) << name << " is missing or not a whole WAV file";
    EXPECT_EQ(wav->channels, c.channels);
    EXPECT_EQ(wav->bits, c.bits);
    EXPECT_EQ(wav->rate, 8000);
    std::vector<char> expected = samples;
    for (std::size_t sample = 0; sample < expected.size() / (c.bits / 8); ++sample) {
      // In stereo, odd samples are the right channel and use the high word of each volume.
      int shift = c.channels == 2 && sample % 2 == 1 ? 16 : 0;
      // Per-channel gain is stream × device / 0xFFFF. In the fourth case the left gain is 0x8000 ×
      // 0xC000 / 0xFFFF = 24576 and the right gain is 16384.
      std::int64_t gain = (c.stream_volume >> shift & 0xFFFF) * (c.device_volume >> shift & 0xFFFF) / 0xFFFF;
      if (c.bits == 16) {
        auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(expected[2 * sample]) |
                                               static_cast<std::uint8_t>(expected[2 * sample + 1]) << 8);
        // A signed 16-bit sample scales by gain / 0xFFFF and truncates toward zero: -1000 at gain
        // 0x8000 gives -500.
        auto scaled = static_cast<std::uint16_t>(value * gain / 0xFFFF);
        expected[2 * sample] = static_cast<char>(scaled & 0xFF);
        expected[2 * sample + 1] = static_cast<char>(scaled >> 8);
      } else {
        // Unsigned 8-bit samples scale about 128: byte 200 at gain 0x4000 gives 72 × 16384 / 65535
        // = 18, stored as 146.
        std::int64_t centred = static_cast<std::uint8_t>(expected[sample]) - 128;
        expected[sample] = static_cast<char>(centred * gain / 0xFFFF + 128);
      }
    }
    EXPECT_TRUE(wav->data == expected) << name << " does not hold the samples after gain";

    // Each case adds four log lines in order: the device volume, the open with its format, the
    // stream volume, and the close with its byte count.
    expected_log.push_back("volume device " + hex(c.device_volume));
    expected_log.push_back(std::string("open ") + name + " 8000 Hz " + std::to_string(c.bits) + "-bit " +
                           (c.channels == 1 ? "mono" : "stereo"));
    expected_log.push_back(std::string("volume ") + name + " " + hex(c.stream_volume));
    expected_log.push_back(std::string("close ") + name + " " + std::to_string(samples.size()) + " bytes");
  }
  // The whole log is compared once, so the order of lines across all four opens also counts.
  EXPECT_EQ(lines_of(device_.state() / "audio-log.txt"), expected_log);
}

TEST_F(WaveOutFile, after_a_reset_the_file_holds_only_what_was_played) {
  // Real time overrides the fixture's speed, so the reset lands while the two-second buffer is
  // still playing.
  ScopedVariable real_time("BELLWICK_AUDIO_SPEED", "1");
  WAVEFORMATEX format = pcm(1, 16, 8000);
  HWAVEOUT device = open_device(format);
  // 640 bytes are 320 mono 16-bit frames, or 40 ms at 8000 Hz, and 32000 more bytes are two
  // seconds.
  const std::vector<char> samples = as_chars(noise(16000 * 2 + 640, 3));  // 40 ms, then 2 s
  std::deque<Buffer> buffers;
  buffers.emplace_back(std::vector<char>(samples.begin(), samples.begin() + 640));
  buffers.emplace_back(std::vector<char>(samples.begin() + 640, samples.end()));
  for (Buffer& buffer : buffers) write(device, buffer.header);
  // Waiting for the first buffer means at least 640 bytes have played before the reset.
  expect_done(device, buffers[0].header);
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  expect_done(device, buffers[1].header);
  // The owner may reuse the memory at once: nothing of this may reach the file.
  std::fill(buffers[1].data.begin(), buffers[1].data.end(), 0x55);
  close(device);

  std::optional<WavFile> wav = read_wav(device_.state() / "audio-out" / "0001.wav");
  ASSERT_TRUE(wav);
  // The file may end anywhere inside the second buffer, but it must be an exact prefix of what was
  // written, with none of the 0x55 fill.
  EXPECT_GE(wav->data.size(), 640u);
  EXPECT_LT(wav->data.size(), samples.size());
  EXPECT_TRUE(std::equal(wav->data.begin(), wav->data.end(), samples.begin()))
      << "the file is not the start of what was written";
}

// ---- Misuse --------------------------------------------------------------------------------

class WaveOutErrors : public WaveOutTest {
 protected:
  ScopedVariable backend_{"BELLWICK_AUDIO", "null"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "4"};
};

TEST_F(WaveOutErrors, a_write_the_device_fails_leaves_the_buffer_unqueued_and_a_closed_handle_refuses_every_call) {
  HWAVEOUT device = open_device(pcm(1, 16, 8000));
  Buffer buffer(1600);  // 100 ms
  WAVEHDR& header = buffer.header;
  ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
  // Sets the audio test hook with a count of 1 and MMSYSERR_NOMEM, and the next write is expected
  // to return that error.
  platform::audio::testing::fail_writes(1, MMSYSERR_NOMEM);
  EXPECT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOMEM);
  EXPECT_EQ(header.dwFlags & WHDR_INQUEUE, 0u) << "a failed write left the buffer queued";
  // The same prepared header can be written again after the failure and plays normally.
  ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
  expect_done(device, header);
  close(device);

  DWORD volume = 0;
  // All three calls run when the list is built, after the close, and each must reject the stale
  // handle.
  for (MMRESULT result : {waveOutPause(device), waveOutGetVolume(device, &volume), waveOutSetVolume(device, 0)})
    EXPECT_EQ(result, MMSYSERR_INVALHANDLE);
}

// ---- Volume --------------------------------------------------------------------------------

class WaveOutVolume : public WaveOutTest {
 protected:
  ScopedVariable backend_{"BELLWICK_AUDIO", "null"};
};

TEST_F(WaveOutVolume, the_device_volume_is_shared_by_every_process_of_the_device) {
  DWORD volume = 0;
  ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  // With no stored volume, the device reads as full on both channels.
  EXPECT_EQ(volume, 0xFFFFFFFFu) << "a new device is not at full volume";

  ASSERT_EQ(waveOutSetVolume(nullptr, 0x12345678), MMSYSERR_NOERROR);
  // The child process reads the value this process set, so the device volume is stored outside a
  // single process.
  wave_test::ChildResult read = wave_test::run_child("wave_out_child", {"get-volume"});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.output, "0x12345678\n");

  // A hexadecimal argument without the 0x prefix, set by the child and read here.
  EXPECT_EQ(wave_test::run_child("wave_out_child", {"set-volume", "0000FFFF"}).status, 0);
  ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x0000FFFFu);
}

TEST_F(WaveOutVolume, a_device_volume_that_cannot_be_read_is_full_volume_never_silence) {
  // Each text is unreadable as a stored volume: empty, not hexadecimal, too few digits, too many
  // digits, or a digit outside hexadecimal.
  for (const char* stored : {"", "loud", "0x1234", "0x123456789", "0x0000000G"}) {
    SCOPED_TRACE(stored);
    // Writes the text directly into the file the device volume is stored in, replacing it for each
    // case.
    std::ofstream(device_.state() / "audio-volume") << stored;
    DWORD volume = 0;
    ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0xFFFFFFFFu);
  }
  // A null output pointer is rejected rather than ignored.
  EXPECT_EQ(waveOutGetVolume(nullptr, nullptr), MMSYSERR_INVALPARAM);
}

TEST_F(WaveOutVolume, each_handle_has_its_own_stream_volume_apart_from_the_device_volume) {
  HWAVEOUT first = open_device(pcm(1, 16, 8000));
  HWAVEOUT second = open_device(pcm(1, 16, 8000));
  ASSERT_EQ(waveOutSetVolume(nullptr, 0x40004000), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutSetVolume(first, 0x11112222), MMSYSERR_NOERROR);
  DWORD volume = 0;
  ASSERT_EQ(waveOutGetVolume(first, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x11112222u);
  ASSERT_EQ(waveOutGetVolume(second, &volume), MMSYSERR_NOERROR);
  // The second handle was never set, so it reads full volume; the device's 0x40004000 does not
  // show through a handle.
  EXPECT_EQ(volume, 0xFFFFFFFFu);
  ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x40004000u);
  close(first);
  close(second);
}

// ---- A missing audio device -------------------------------------------------------------------

TEST_F(WaveOutTest, without_an_audio_device_a_program_plays_silence_and_says_so_once) {
  // One setup gives SDL a driver that does not exist, and the other gives a back end name with no
  // back end behind it.
  const std::vector<std::string> setups[] = {
      {"BELLWICK_AUDIO=sdl", "SDL_AUDIODRIVER=no-such-driver"},
      {"BELLWICK_AUDIO=speakers"},
  };
  for (const std::vector<std::string>& setup : setups) {
    SCOPED_TRACE(setup[0]);
    std::vector<std::string> environment = setup;
    environment.push_back("BELLWICK_AUDIO_SPEED=4");
    wave_test::ChildResult played = wave_test::run_child("wave_out_child", {"play"}, environment);
    EXPECT_EQ(played.status, 0) << "the program did not play through to the end: " << played.output;
    // The child plays twice, so exactly one output line means the notice is printed once per
    // process, not once per open.
    EXPECT_EQ(std::count(played.output.begin(), played.output.end(), '\n'), 1) << played.output;
    EXPECT_NE(played.output.find("playing silence"), std::string::npos) << played.output;
  }
}

}  // namespace
