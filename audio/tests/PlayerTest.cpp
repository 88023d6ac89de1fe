/*
 * Plays sources through PlayerPCM against the file audio backend chosen by the fixture's
 * environment variables, at 20 times the device's pace; each device opening becomes a numbered WAV
 * file under audio-out, and opens and closes go to audio-log.txt. The tests read those files back
 * to check what was played, in which format and how much: whole sounds at an output volume, a
 * format change, stop, replay after a stop and rewind, failing devices, an empty source,
 * destruction while playing and the volume itself. PcmSource serves PCM from memory and counts the
 * bytes it hands out, so a test can tell whether the player pulled after a stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/PlayerPCM.h"
#include "audio/SoundFormats.h"
#include "audio/tests/SoundFixtures.h"
#include "platform/audio/AudioTestHooks.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/audio.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

using platform::testing::ScopedVariable;

// Waits for the condition itself, checking every millisecond, at most for the bound.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  // Returns false once the bound passes, so a player that never gets there fails the test instead
  // of hanging it.
  Clock::time_point deadline = Clock::now() + bound;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// PCM in segments (a format change between them), handed out in blocks of at most
// block_frames frames. rewind() goes back to the start as a reader's seek does.
class PcmSource final : public AudioSource {
 public:
  struct Segment {
    int channels;
    int bits;
    int rate;
    Bytes bytes;
  };

  explicit PcmSource(std::vector<Segment> segments, std::uint32_t block_frames = 4000)
      : segments_(std::move(segments)), block_frames_(block_frames) {}

  AudioBlock get_data(std::uint32_t frames) override {
    // The mutex keeps get_data, rewind and given consistent while the player pulls and the test
    // rewinds or reads given().
    std::lock_guard lock(mutex_);
    // Moves past used-up segments, empty ones too, so after a format change the next block starts
    // at the new segment's first byte.
    while (segment_ < segments_.size() && offset_ == segments_[segment_].bytes.size()) {
      ++segment_;
      offset_ = 0;
    }
    if (segment_ == segments_.size()) return {};
    const Segment& s = segments_[segment_];
    // At least 1 so a 0-bit format still advances. For 16-bit mono a frame is 2 bytes: a request
    // of 4000 frames gives up to 8000 bytes, never more than the segment has left, so one block
    // never spans two formats.
    std::size_t frame = static_cast<std::size_t>(std::max(1, s.channels * s.bits / 8));
    std::size_t count = std::min<std::size_t>(std::min(frames, block_frames_) * frame, s.bytes.size() - offset_);
    AudioBlock block(liba::ByteBuffer(static_cast<std::uint32_t>(count), s.bytes.data() + offset_), s.channels, s.bits,
                     s.rate);
    offset_ += count;
    // given_ counts bytes handed out since construction; rewind does not reset it.
    given_ += count;
    return block;
  }

  void rewind() {
    {
      std::lock_guard lock(mutex_);
      segment_ = 0;
      offset_ = 0;
    }
    // Called after the lock is released, so downstream rewinds do not run under this source's
    // mutex.
    rewind_downstream();
  }

  std::size_t given() {
    std::lock_guard lock(mutex_);
    return given_;
  }

 private:
  std::mutex mutex_;
  std::vector<Segment> segments_;
  std::uint32_t block_frames_;
  std::size_t segment_ = 0;
  std::size_t offset_ = 0;
  std::size_t given_ = 0;
};

// 16-bit mono whose sample n is n: any sample out of place shows.
Bytes ramp(int frames) {
  Bytes bytes;
  // Two bytes per sample, low byte first; values past 65535 wrap.
  for (int n = 0; n < frames; ++n) {
    bytes.push_back(static_cast<std::uint8_t>(n & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
  }
  return bytes;
}

struct Wav {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  Bytes data;
};

std::uint32_t le(const Bytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  // Bytes at + size - 1 down to at are shifted in, so the first byte ends lowest: little-endian.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::optional<Wav> read_wav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only the plain 44-byte header is read: the data size at byte 40 must match the rest of the
  // file; channels are at 22, rate at 24 and bits at 34.
  if (bytes.size() < 44 || le(bytes, 40, 4) != bytes.size() - 44) return std::nullopt;
  return Wav{static_cast<int>(le(bytes, 22, 2)), static_cast<int>(le(bytes, 24, 4)), static_cast<int>(le(bytes, 34, 2)),
             Bytes(bytes.begin() + 44, bytes.end())};
}

// The samples as the device plays them at an output volume (the player's own stream
// volume is full).
Bytes scaled(Bytes samples, int bits, double volume) {
  // Volume 0.5 gives word 32767. 8-bit samples are unsigned around 128, so 255 becomes 127 * 32767
  // / 65535 + 128 = 191; 16-bit samples are signed, so 1000 becomes 499, the division cutting
  // toward zero.
  std::int64_t word = static_cast<std::int64_t>(volume * 65535);
  if (bits == 8) {
    for (std::uint8_t& sample : samples) sample = static_cast<std::uint8_t>((sample - 128) * word / 65535 + 128);
    return samples;
  }
  // A trailing odd byte is left as it is.
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    auto value = static_cast<std::int16_t>(samples[i] | samples[i + 1] << 8);
    auto result = static_cast<std::uint16_t>(value * word / 65535);
    samples[i] = static_cast<std::uint8_t>(result & 0xFF);
    samples[i + 1] = static_cast<std::uint8_t>(result >> 8);
  }
  return samples;
}

class PlayerTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::audio::testing::reset_hooks(); }

  // Each device opening writes the next file, 0001.wav first, numbered across the whole test.
  fs::path out(int number) const {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.wav", number);
    return device_.state() / "audio-out" / name;
  }

  // Bytes of samples in the numbered file so far.
  std::size_t played(int number) const {
    std::error_code failure;
    std::uintmax_t size = fs::file_size(out(number), failure);
    // 0 while the file is missing or still shorter than its 44-byte header.
    return failure || size < 44 ? 0 : static_cast<std::size_t>(size - 44);
  }

  std::vector<std::string> log() const {
    std::ifstream in(device_.state() / "audio-log.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool closed(int number) const {
    std::string name = out(number).filename().string();
    std::vector<std::string> lines = log();
    // Closed means the log has a line starting with "close " and this file's name.
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with("close " + name); });
  }

  platform::testing::TempDevice device_;
  // The file backend at 20 times the real pace; the playing-time check divides by the same 20.
  ScopedVariable backend_{"BELLWICK_AUDIO", "file"};
  ScopedVariable speed_{"BELLWICK_AUDIO_SPEED", "20"};
};

TEST_F(PlayerTest, plays_a_sound_file_to_the_end_as_decoded_and_scaled_by_the_output_volume) {
  struct Case {
    const char* fixture;
    double volume;
  };
  const Case cases[] = {
      {"pcm16_mono", 1.0}, {"pcm8_stereo", 0.5}, {"pcm16_stereo", 0.25}, {"adpcm_stereo", 0.5}, {"gsm", 1.0},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ++number;
    std::u16string path = sound_fixtures::install(device_, c.fixture);
    std::unique_ptr<SoundFile> decoded = open_sound_file(path);
    std::unique_ptr<SoundFile> sound = open_sound_file(path);
    ASSERT_TRUE(decoded && sound);
    SoundReader& reader = decoded->get_reader();
    int rate = reader.get_rate();
    int channels = reader.get_channels();
    int bits = reader.get_bits();
    // A second opening of the same file is drained for the expected bytes, so the played one still
    // starts at its beginning.
    Bytes expected = scaled(sound_fixtures::drain(decoded->get_output()), bits, c.volume);

    set_output_volume(c.volume);
    PlayerPCM player;
    EXPECT_TRUE(player.is_finished()) << "a new player is not finished";
    sound->get_output().connect(&player);
    Clock::time_point start = Clock::now();
    ASSERT_TRUE(player.play());
    EXPECT_FALSE(player.is_finished());
    ASSERT_TRUE(eventually([&] { return player.is_finished(); })) << "the sound never finished";
    EXPECT_FALSE(player.get_failure()) << "a sound played to its end counts as failed";
    // Bytes over bytes per second gives the sound's length, over the pace of 20: 32000 bytes of
    // 16-bit mono at 8000 Hz are 2 s, 0.1 s here.
    double seconds = static_cast<double>(expected.size()) / (rate * channels * bits / 8) / 20;
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), seconds)
        << "played faster than the sample rate";

    std::optional<Wav> wav = read_wav(out(number));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, rate);
    EXPECT_EQ(wav->channels, channels);
    EXPECT_EQ(wav->bits, bits);
    EXPECT_EQ(wav->data.size(), expected.size());
    EXPECT_TRUE(wav->data == expected) << "what was played is not the decoded sound at the volume";
  }
}

TEST_F(PlayerTest, a_format_change_plays_each_part_on_its_own_opening_and_finishes_only_after_both) {
  // One second in each part: 8000 mono frames, then 11025 stereo frames as 22050 samples.
  Bytes first = ramp(8000);
  Bytes second = ramp(11025 * 2);
  PcmSource source({{1, 16, 8000, first}, {2, 16, 11025, second}});
  PlayerPCM player;
  source.connect(&player);
  ASSERT_TRUE(player.play());
  ASSERT_TRUE(eventually([&] { return player.is_finished(); }));

  // Finished means both parts were heard: the device's close after the first part is
  // not the end of the sound.
  std::optional<Wav> one = read_wav(out(1));
  std::optional<Wav> two = read_wav(out(2));
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->rate, 8000);
  EXPECT_EQ(one->channels, 1);
  EXPECT_TRUE(one->data == first);
  EXPECT_EQ(two->rate, 11025);
  EXPECT_EQ(two->channels, 2);
  EXPECT_TRUE(two->data == second);
}

TEST_F(PlayerTest, stop_finishes_at_once_drops_what_is_queued_and_pulls_nothing_more) {
  Bytes samples = ramp(80000);  // 10 s
  PcmSource source({{1, 16, 8000, samples}});
  PlayerPCM player;
  source.connect(&player);
  ASSERT_TRUE(player.play());
  // 8000 bytes is half a second of 16-bit mono at 8000 Hz.
  ASSERT_TRUE(eventually([&] { return played(1) >= 8000; }));

  ASSERT_TRUE(player.stop());
  EXPECT_TRUE(player.is_finished());
  // The bytes pulled at the stop, which must not grow while the device closes.
  std::size_t given = source.given();
  ASSERT_TRUE(eventually([&] { return closed(1); })) << "the device was not closed after the stop";
  EXPECT_EQ(source.given(), given) << "the player pulled from its source after the stop";
  EXPECT_TRUE(player.is_finished());

  std::optional<Wav> wav = read_wav(out(1));
  ASSERT_TRUE(wav);
  // Less played than pulled shows the buffers queued at the stop were dropped, and what was played
  // is the ramp from its start.
  EXPECT_LT(wav->data.size(), given) << "the queued buffers were played out after the stop";
  EXPECT_TRUE(std::equal(wav->data.begin(), wav->data.end(), samples.begin()));
}

TEST_F(PlayerTest, play_after_stop_and_rewind_starts_afresh_without_stale_audio) {
  // The stop must come while the first play still sounds. At the device's own pace the
  // sounds last 1.3 s (the GSM file) and 2 s (the ramp); four times faster the GSM file lasted
  // a third of a second, less than a loaded machine may take between the check and the stop.
  ScopedVariable own_pace("BELLWICK_AUDIO_SPEED", "1");
  struct Case {
    const char* name;
    bool gsm_file;            // a decoder that holds about two seconds, else a bare ramp
    bool wait_for_the_close;  // else play comes while the stopped device still drains
  };
  const Case cases[] = {
      {"a ramp, played again after the close", false, true},
      {"a ramp, played again while draining", false, false},
      {"a GSM file, played again after the close", true, true},
      {"a GSM file, played again while draining", true, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes whole = ramp(16000);
    PcmSource ramp_source({{1, 16, 8000, whole}});
    std::unique_ptr<SoundFile> sound;
    AudioSource* source = &ramp_source;
    if (c.gsm_file) {
      std::u16string path = sound_fixtures::install(device_, "gsm");
      std::unique_ptr<SoundFile> decoded = open_sound_file(path);
      sound = open_sound_file(path);
      ASSERT_TRUE(decoded && sound);
      whole = sound_fixtures::drain(decoded->get_output());
      source = &sound->get_output();
    }
    PlayerPCM player;
    source->connect(&player);
    int first = ++number;
    ASSERT_TRUE(player.play());
    // 1600 bytes is 0.1 s of the 16-bit mono ramp at 8000 Hz.
    ASSERT_TRUE(eventually([&] { return played(first) >= 1600; }));
    // What a sound item does: stop the player, then move the file back to its start.
    ASSERT_TRUE(player.stop());
    // A sound file is moved back through its reader, the ramp source by its own rewind.
    if (c.gsm_file)
      sound->get_reader().set_position(0);
    else
      ramp_source.rewind();
    if (c.wait_for_the_close) {
      ASSERT_TRUE(eventually([&] { return closed(first); }));
    }
    ASSERT_TRUE(player.play());
    int second = ++number;
    ASSERT_TRUE(eventually([&] { return player.is_finished(); }));

    std::optional<Wav> stopped = read_wav(out(first));
    std::optional<Wav> replayed = read_wav(out(second));
    ASSERT_TRUE(stopped && replayed);
    // The stopped file must be a shorter prefix of the sound and the replayed file the whole
    // sound, with nothing left over from before the stop.
    EXPECT_LT(stopped->data.size(), whole.size()) << "the first play was not cut short";
    EXPECT_TRUE(std::equal(stopped->data.begin(), stopped->data.end(), whole.begin()));
    EXPECT_EQ(replayed->data.size(), whole.size());
    EXPECT_TRUE(replayed->data == whole) << "the second play is not the sound from its start";
    // Unlinks the source before this case's objects go and the next case builds new ones.
    source->connect(nullptr);
  }
}

TEST_F(PlayerTest, a_device_that_cannot_play_finishes_the_sound_and_is_closed) {
  const std::function<void()> nothing = [] {};
  struct Case {
    const char* name;
    std::function<void()> break_device;
    int bits;
    int rate;
    const char* failed_call;
    MMRESULT result;
  };
  const Case cases[] = {
      {"the device does not open", [] { platform::audio::testing::fail_opens(1, MMSYSERR_ALLOCATED); }, 16, 8000,
       "waveOutOpen", MMSYSERR_ALLOCATED},
      {"the device refuses the format", nothing, 24, 8000, "waveOutOpen", WAVERR_BADFORMAT},
      // Rates the device does not take, among them those that would leave a buffer no
      // frame long or overflow its size.
      {"a rate of 4 Hz", nothing, 16, 4, "waveOutOpen", WAVERR_BADFORMAT},
      {"a rate just below the lowest", nothing, 16, 999, "waveOutOpen", WAVERR_BADFORMAT},
      {"a rate just above the highest", nothing, 16, 192001, "waveOutOpen", WAVERR_BADFORMAT},
      {"a rate of 20 MHz", nothing, 16, 20000000, "waveOutOpen", WAVERR_BADFORMAT},
      {"the first buffer is refused", [] { platform::audio::testing::fail_writes(1, MMSYSERR_NOMEM); }, 16, 8000,
       "waveOutWrite", MMSYSERR_NOMEM},
      {"a buffer is refused while others play", [] { platform::audio::testing::fail_writes(1, MMSYSERR_NOMEM, 8); }, 16,
       8000, "waveOutWrite", MMSYSERR_NOMEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hooks set here hold for this case; reset_hooks at the end of the loop body clears them
    // before the next.
    c.break_device();
    PcmSource source({{1, c.bits, c.rate, ramp(80000)}});
    PlayerPCM player;
    source.connect(&player);
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(eventually([&] { return player.is_finished(); })) << "a sound that cannot play never finishes";
    // It says why, with the format the device was asked to take.
    std::optional<PlayerFailure> failure = player.get_failure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->call, c.failed_call);
    EXPECT_EQ(failure->result, c.result);
    EXPECT_EQ(failure->channels, 1);
    EXPECT_EQ(failure->bits, c.bits);
    EXPECT_EQ(failure->rate, c.rate);
    // Every device that opened is closed again, without playing out the sound.
    std::vector<std::string> lines;
    // Opens and closes are counted from the log until they match, since a close may be logged
    // after the player reports finishing.
    ASSERT_TRUE(eventually([&] {
      lines = log();
      auto opens =
          std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("open"); });
      auto closes =
          std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("close"); });
      return opens == closes;
    }));
    // The ramp is 80000 frames, 160000 bytes; pulling less shows the player stopped reading after
    // the failure.
    EXPECT_LT(source.given(), 80000u * 2);
    platform::audio::testing::reset_hooks();
  }
}

TEST_F(PlayerTest, a_source_empty_from_the_start_finishes_without_opening_the_device) {
  PcmSource source({});
  PlayerPCM player;
  source.connect(&player);
  ASSERT_TRUE(player.play());
  ASSERT_TRUE(eventually([&] { return player.is_finished(); }));
  // No data means no device opening, so the backend never makes its output directory.
  EXPECT_FALSE(fs::exists(device_.state() / "audio-out"));
}

TEST_F(PlayerTest, a_player_ends_cleanly_when_destroyed_at_once_or_while_playing) {
  // Players built and destroyed at once, with no source and no play.
  for (int i = 0; i < 20; ++i) PlayerPCM player;

  PcmSource source({{1, 16, 8000, ramp(80000)}});
  {
    PlayerPCM player;
    source.connect(&player);
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(eventually([&] { return played(1) > 0; }));
  }
  // Leaving the block destroyed the playing player: its device must be closed and the source
  // unlinked.
  EXPECT_TRUE(closed(1)) << "the device stayed open after its player was gone";
  EXPECT_EQ(source.sink(), nullptr);
}

TEST_F(PlayerTest, the_output_volume_is_clamped_and_set_on_both_channels_of_every_device) {
  struct Case {
    double volume;
    DWORD expected;
  };
  // Each channel gets volume * 65535 in its 16 bits, 0.5 giving 0x7FFF in both halves. The cases
  // run in order, so NaN, which leaves the volume as it was, still reads as the 0 set by -0.25.
  const Case cases[] = {
      {0.5, 0x7FFF7FFF},   {1.0, 0xFFFFFFFF},
      {0.0, 0x00000000},   {1.5, 0xFFFFFFFF},
      {-0.25, 0x00000000}, {std::numeric_limits<double>::quiet_NaN(), 0x00000000},  // not a number: the volume stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    set_output_volume(c.volume);
    for (UINT device = 0; device < waveOutGetNumDevs(); ++device) {
      // Starts at 1 so a call that writes nothing shows.
      DWORD volume = 1;
      ASSERT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(static_cast<std::uintptr_t>(device)), &volume),
                MMSYSERR_NOERROR);
      EXPECT_EQ(volume, c.expected);
    }
    std::optional<double> read = get_output_volume();
    ASSERT_TRUE(read);
    // get_output_volume gives the low 16 bits over 65535.
    EXPECT_DOUBLE_EQ(*read, (c.expected & 0xFFFF) / 65535.0);
  }
}

TEST(PlayerDeathTest, a_push_into_a_player_ends_the_process_with_the_fatal_message) {
  // The threadsafe style runs the statement in a fresh process, which suits a test binary that may
  // already have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::testing::TempDevice device;
  // A block pushed into a player is fatal: the process must exit with code 3 and print that
  // message.
  EXPECT_EXIT(
      {
        PlayerPCM player;
        player.on_data(AudioBlock(liba::ByteBuffer(4), 1, 16, 8000));
      },
      ::testing::ExitedWithCode(3), "Vadav: PlayerPCM::on_data @ on_data unexpected - player is active object");
}

}  // namespace
