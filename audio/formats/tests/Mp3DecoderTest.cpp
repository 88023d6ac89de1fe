/*
 * Checks Mp3Decoder::convert_samples, which turns 4.28 fixed-point channel buffers into
 * interleaved little-endian PCM, clipping samples and carrying each channel's truncation error
 * forward. It then decodes real MP3 fixtures from lossy_fixtures and compares them with the
 * outside decoder's reference WAV by frame count, alignment and correlation. Further tests cover
 * seeking, rewinding, damaged files, and picking the reader by content through open_sound_file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/formats/Mp3Decoder.h"
#include "audio/formats/Mp3Reader.h"
#include "audio/formats/Mp3SoundFile.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

namespace lf = lossy_fixtures;

constexpr std::int32_t kOne = 0x10000000;  // 1.0 in 4.28 fixed point

// Converts a single channel to 16-bit samples.
std::vector<std::int16_t> convert16(const std::vector<std::int32_t>& samples) {
  std::vector<std::int16_t> out(samples.size());
  const std::int32_t* channels[1] = {samples.data()};
  Mp3Decoder::convert_samples(channels, 1, static_cast<int>(samples.size()), 16,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  return out;
}

TEST(Mp3DecoderTest, samples_are_clipped_at_full_scale) {
  // Values at or beyond plus or minus 1.0 clip to the 16-bit limits. kOne - 1, just below 1.0,
  // also comes out as 32767.
  EXPECT_EQ(convert16({kOne, -kOne, 2 * kOne, -2 * kOne, kOne - 1, 0}),
            (std::vector<std::int16_t>{32767, -32768, 32767, -32768, 32767, 0}));
}

TEST(Mp3DecoderTest, the_truncation_error_is_carried_into_the_next_sample) {
  // 0.25 of one step each: the steps come out one in four.
  const std::int32_t quarter_step = (kOne >> 15) / 4;
  EXPECT_EQ(convert16(std::vector<std::int32_t>(8, quarter_step)), (std::vector<std::int16_t>{0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(Mp3DecoderTest, each_channel_carries_its_own_truncation_error) {
  const std::int32_t quarter_step = (kOne >> 15) / 4;
  const std::vector<std::int32_t> quarters(8, quarter_step);
  const std::vector<std::int32_t> silence(8, 0);
  const std::vector<std::int32_t> halves(8, 2 * quarter_step);
  // A silent channel between two that carry error stays 0, and halves reach a step every second
  // sample, so no channel's error leaks into another. With a count of 2, only the first two
  // buffers are read.
  const std::vector<std::int16_t> expected[] = {
      {0, 0, 0, 1, 0, 0, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 1, 0, 1, 0, 1, 0, 1},
  };
  const std::int32_t* channels[3] = {quarters.data(), silence.data(), halves.data()};
  for (int count : {2, 3}) {
    std::vector<std::int16_t> out(8 * count);
    Mp3Decoder::convert_samples(channels, count, 8, 16, reinterpret_cast<std::uint8_t*>(out.data()));
    for (int channel = 0; channel < count; ++channel) {
      std::vector<std::int16_t> one_channel;
      for (int i = 0; i < 8; ++i) one_channel.push_back(out[i * count + channel]);
      EXPECT_EQ(one_channel, expected[channel]) << count << " channels, channel " << channel;
    }
  }
}

TEST(Mp3DecoderTest, after_a_clipped_stretch_samples_come_out_at_their_own_level) {
  // 100 samples at 1.5 clip to 32767. The following kOne / 4 is exactly 8192 steps and must come
  // out as 8192, so the excess clipped away is not carried forward.
  std::vector<std::int32_t> samples(100, kOne + kOne / 2);
  samples.insert(samples.end(), 4, kOne / 4);
  const std::vector<std::int16_t> out = convert16(samples);
  for (std::size_t i = 100; i < out.size(); ++i) EXPECT_EQ(out[i], 8192) << i;
}

TEST(Mp3DecoderTest, other_widths_and_two_channels_interleave_little_endian) {
  const std::vector<std::int32_t> left = {kOne / 2, -kOne};
  const std::vector<std::int32_t> right = {0, kOne - 1};
  const std::int32_t* channels[2] = {left.data(), right.data()};
  std::vector<std::uint8_t> out(4);
  Mp3Decoder::convert_samples(channels, 2, 2, 8, out.data());
  // 8-bit output is unsigned with 128 as zero. 0.5 gives 192, 0 gives 128, -1.0 gives 0, and just
  // under 1.0 gives 255, interleaved left, right, left, right.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{128 + 64, 128, 0, 255}));
  out.assign(12, 0);
  Mp3Decoder::convert_samples(channels, 2, 2, 24, out.data());
  // 24-bit samples are three little-endian bytes each: 0.5 is 0x400000, 0 is 0x000000, -1.0 is
  // 0x800000, and just under 1.0 is 0x7FFFFF.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 0x40, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0x7F}));
}

struct DecodeCase {
  std::string fixture;
  int channels;
  int rate;
  // Samples per channel in one MP3 frame, used to bound the lag search.
  int frame_samples;
  std::u16string title;  // empty: the path
};

class Mp3DecodeTest : public ::testing::Test {
 protected:
  // A temporary device that the fixtures are installed on.
  platform::testing::TempDevice device_;
};

TEST_F(Mp3DecodeTest, each_variant_decodes_like_the_outside_decoder) {
  const std::vector<DecodeCase> cases = {
      {"cbr44.mp3", 2, 44100, 1152, u"Morning"},  // tags at both ends
      {"vbr44.mp3", 2, 44100, 1152, u"Evening"},
      {"memo22.mp3", 1, 22050, 576, u""},
      {"mono8.mp3", 1, 8000, 576, u""},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::u16string path = lf::install(device_, c.fixture);
    const lf::Pcm expected = lf::read_wav(lf::reference(c.fixture));
    ASSERT_FALSE(path.empty());
    ASSERT_GT(expected.frames(), 0u);
    Mp3SoundFile file(path);
    ASSERT_TRUE(file.get_reader().is_open());
    EXPECT_EQ(file.get_title(), c.title.empty() ? path : c.title);
    EXPECT_EQ(file.get_reader().get_channels(), c.channels);
    EXPECT_EQ(file.get_reader().get_rate(), c.rate);
    const lf::Pcm decoded = lf::drain(file.get_output());
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.rate, c.rate);
    // The encoder's information frame in front of every one of them is no sound: the
    // sound starts and ends where the outside decoder's does.
    EXPECT_EQ(decoded.frames(), expected.frames());
    const long most = 2 * c.frame_samples;
    // Searches lags of up to two frames either way over a 4096-sample window half a second in. The
    // best lag must be 0, meaning the two decodes are not shifted against each other.
    const lf::Alignment found = lf::align(expected.channel(0), decoded.channel(0), -most, most, c.rate / 2, 4096);
    EXPECT_EQ(found.lag, 0);
    for (int channel = 0; channel < c.channels; ++channel) {
      // Correlation at lag 0 over the whole of each channel, so swapped or mixed channels would
      // fail.
      EXPECT_GT(lf::correlation_at(expected.channel(channel), decoded.channel(channel), 0), 0.99) << channel;
    }
    EXPECT_TRUE(file.get_reader().at_end());
  }
}

TEST_F(Mp3DecodeTest, every_frame_of_a_voice_memo_decodes) {
  Mp3Reader reader(lf::install(device_, "memo22.mp3"));
  ASSERT_TRUE(reader.is_open());
  Mp3Decoder decoder;
  int frames = 0;
  // Pulls one unit per call from the reader; each must decode to 576 frames.
  for (AudioBlock block = reader.get_data(1); !block.empty(); block = reader.get_data(1), ++frames) {
    AudioBlock pcm = decoder.convert(block);
    EXPECT_EQ(pcm.frame_count(), 576u) << frames;
  }
  EXPECT_GT(frames, 50);
}

TEST_F(Mp3DecodeTest, a_12000_hz_file_opens_but_gives_no_pcm) {
  Mp3SoundFile file(lf::install(device_, "mono12.mp3"));
  ASSERT_TRUE(file.get_reader().is_open());
  EXPECT_EQ(file.get_reader().get_rate(), 12000);
  // The reader reports the 12000 Hz rate, yet the decoded output is empty.
  EXPECT_EQ(lf::drain(file.get_output()).frames(), 0u);
}

TEST_F(Mp3DecodeTest, seeking_lands_within_a_frame_of_the_time_asked_for) {
  const lf::Pcm expected = lf::read_wav(lf::reference("cbr44.mp3"));
  ASSERT_GT(expected.frames(), 44100u * 2);
  Mp3SoundFile file(lf::install(device_, "cbr44.mp3"));
  ASSERT_TRUE(file.get_reader().is_open());
  for (double seconds : {1.0, 0.5, 1.5}) {
    file.get_reader().set_position_seconds(seconds);
    // Drains until at least 8000 frames came, enough for a 4096-sample window starting at 2304.
    lf::Pcm decoded = lf::drain(file.get_output(), 16384, 8000);
    const long target = static_cast<long>(seconds * 44100);
    // Where the decoded samples sit in the reference decode.
    const lf::Alignment found =
        lf::align(decoded.channel(0), expected.channel(0), target - 3000, target + 3000, 2304, 4096);
    EXPECT_GT(found.correlation, 0.99) << seconds;
    // A seek lands on the first frame after the byte it computes, and that frame may need
    // bits of the frame before it (the bit reservoir), so its sound can start one frame
    // later again: two frames at most.
    EXPECT_NEAR(found.lag, target, 2 * 1152) << seconds;
  }
}

TEST_F(Mp3DecodeTest, rewinding_replays_exactly_what_a_fresh_file_plays) {
  const std::u16string path = lf::install(device_, "vbr44.mp3");
  const lf::Pcm fresh = lf::drain(Mp3SoundFile(path).get_output());
  Mp3SoundFile file(path);
  // Leave decoded data held in the decoder: the first pull takes a part of a frame.
  lf::drain(file.get_output(), 100, 4000);
  // Rewinding with set_position(0) alone, while decoded data is still held, must replay exactly
  // what a fresh file gives.
  file.get_reader().set_position(0);
  EXPECT_EQ(lf::drain(file.get_output()).samples, fresh.samples);
  lf::drain(file.get_output(), 100, 2500);
  file.get_reader().set_position(0);
  // The same replay again, this time also clearing the decoder.
  file.reset_decoder();
  EXPECT_EQ(lf::drain(file.get_output()).samples, fresh.samples);
}

TEST_F(Mp3DecodeTest, damaged_files_end_early_or_are_refused) {
  const std::string bytes = lf::read_bytes(lf::fixture("cbr44.mp3"));
  ASSERT_GT(bytes.size(), 20000u);
  const std::size_t full = lf::drain(Mp3SoundFile(lf::install(device_, "cbr44.mp3")).get_output()).frames();
  std::string scrambled = bytes;
  // Overwrites 3000 bytes in the middle with a fixed byte pattern.
  for (std::size_t i = 9000; i < 12000; ++i) scrambled[i] = static_cast<char>(i * 131 % 251);
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"cut mid-frame", bytes.substr(0, 12345)},
      {"scrambled middle", scrambled},
      {"header only", bytes.substr(0, 1000)},
  };
  // Each damaged copy must give no more frames than the intact file and leave the reader at its
  // end.
  for (const auto& [name, content] : damaged) {
    Mp3SoundFile file(lf::install_bytes(device_, "damaged.mp3", content));
    const std::size_t frames = lf::drain(file.get_output()).frames();
    EXPECT_LE(frames, full) << name;
    EXPECT_TRUE(file.get_reader().at_end()) << name;
  }
}

std::string little_endian(std::uint32_t value, int bytes) {
  std::string out;
  // Writes the value low byte first, using the given number of bytes.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// A WAV file whose data is MP3 (format tag 85), as some tools write them.
std::string mp3_in_wav(const std::string& mp3) {
  // Chunk fields in WAVE format order: tag 85, one channel, 22050 Hz, byte rate, block align, 0
  // bits per sample, then a size field announcing 12 extra bytes.
  const std::string format = little_endian(85, 2) + little_endian(1, 2) + little_endian(22050, 4) +
                             little_endian(4000, 4) + little_endian(1, 2) + little_endian(0, 2) + little_endian(12, 2) +
                             std::string(12, '\x01');
  const std::string body =
      "WAVEfmt " + little_endian(format.size(), 4) + format + "data" + little_endian(mp3.size(), 4) + mp3;
  // The RIFF size counts every byte after itself, including the "WAVE" word.
  return "RIFF" + little_endian(body.size(), 4) + body;
}

TEST_F(Mp3DecodeTest, open_sound_file_picks_the_mp3_reader_for_mp3_data_whatever_the_name) {
  const std::string memo = lf::read_bytes(lf::fixture("memo22.mp3"));
  const std::vector<std::u16string> paths = {
      lf::install(device_, "cbr44.mp3"),
      lf::install(device_, "vbr44.mp3"),
      lf::install(device_, "memo22.mp3", "memo"),  // voice memos have no extension
      lf::install(device_, "mono8.mp3", "mono8.ogg"),
      lf::install(device_, "mono12.mp3"),
      lf::install_bytes(device_, "memo.wav", mp3_in_wav(memo)),
  };
  // Every path must open as MP3, chosen by content: with no extension, with a wrong extension,
  // inside a WAV wrapper, and even for the 12000 Hz file that yields no PCM.
  for (const std::u16string& path : paths) {
    std::unique_ptr<SoundFile> file = open_sound_file(path);
    ASSERT_TRUE(file) << std::string(path.begin(), path.end());
    EXPECT_EQ(file->get_format_name(), u"mp3") << std::string(path.begin(), path.end());
  }
}

}  // namespace
