/*
 * Checks Musepack decoding against reference WAV decodings of the same fixtures, and against
 * damaged inputs. Each test installs a fixture on a temporary device. It then reads the fixture
 * either through MpcSoundFile, whose output is the reader itself, or through MpcReader directly,
 * and lf::drain pulls blocks until none come. Decoded audio must match the reference in frame
 * count, within a tolerance, and in per-channel correlation. Seeks are compared sample for sample
 * with a fresh full decode, the static sample conversion is checked value by value, and
 * open_sound_file must detect the format.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/formats/MpcReader.h"
#include "audio/formats/MpcSoundFile.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

namespace lf = lossy_fixtures;

// gtest builds a new fixture object for each test, so every test starts with its own TempDevice.
class MusepackReaderTest : public ::testing::Test {
 protected:
  platform::testing::TempDevice device_;
};

struct DecodeCase {
  std::string fixture;
  int channels;
};

TEST_F(MusepackReaderTest, each_variant_decodes_like_the_outside_decoder) {
  // Both fixtures are 44100 Hz and differ in channel count, which is the value checked per case.
  for (const DecodeCase& c : std::vector<DecodeCase>{{"stereo44.mpc", 2}, {"speech44.mpc", 1}}) {
    SCOPED_TRACE(c.fixture);
    const lf::Pcm expected = lf::read_wav(lf::reference(c.fixture));
    ASSERT_GT(expected.frames(), 0u);
    MpcSoundFile file(lf::install(device_, c.fixture));
    SoundReader& reader = file.get_reader();
    ASSERT_TRUE(reader.is_open());
    // The sound file puts no stage between reader and output, so draining the output reads the
    // reader itself.
    EXPECT_EQ(&file.get_output(), &reader);
    EXPECT_EQ(reader.get_channels(), c.channels);
    EXPECT_EQ(reader.get_rate(), 44100);
    EXPECT_EQ(reader.get_bits(), 16);
    EXPECT_GT(reader.get_bitrate(), 0);
    const lf::Pcm decoded = lf::drain(file.get_output());
    EXPECT_EQ(decoded.channels, c.channels);
    // The reader's announced length must match what draining produced exactly, while the reference
    // may differ by up to 1152 frames.
    EXPECT_EQ(static_cast<std::int64_t>(decoded.frames()), reader.get_length());
    EXPECT_NEAR(static_cast<double>(decoded.frames()), static_cast<double>(expected.frames()), 1152);
    // Correlation at lag 0 above 0.99 requires each decoded channel to line up with the reference
    // with no shift.
    for (int channel = 0; channel < c.channels; ++channel)
      EXPECT_GT(lf::correlation_at(expected.channel(channel), decoded.channel(channel), 0), 0.99) << channel;
    EXPECT_TRUE(reader.at_end());
  }
}

TEST_F(MusepackReaderTest, blocks_hand_out_at_most_the_frames_asked_for_as_16_bit_frames) {
  MpcReader reader(lf::install(device_, "stereo44.mpc"));
  ASSERT_TRUE(reader.is_open());
  std::int64_t total = 0;
  // Requests grow from 1 to 5000 frames. Each must return something and never more than asked, and
  // the position must advance by exactly what was returned.
  for (std::uint32_t frames : {1u, 100u, 1000u, 5000u}) {
    AudioBlock block = reader.get_data(frames);
    // Four bytes per frame: two channels of 16-bit samples.
    EXPECT_EQ(block.frame_size(), 4u);
    EXPECT_GT(block.frame_count(), 0u);
    EXPECT_LE(block.frame_count(), frames);
    total += block.frame_count();
    EXPECT_EQ(reader.get_position(), total);
  }
}

TEST_F(MusepackReaderTest, set_position_lands_on_the_sample_asked_for_and_drops_what_was_held) {
  const std::u16string path = lf::install(device_, "stereo44.mpc");
  // A full decode from a separate file object is what every seek result is compared against.
  const lf::Pcm fresh = lf::drain(MpcSoundFile(path).get_output());
  MpcReader reader(path);
  ASSERT_TRUE(reader.is_open());
  // The list includes a backward seek after a forward one and ends back at 0.
  for (std::int64_t frame : {std::int64_t{0}, std::int64_t{44100}, std::int64_t{12345}, std::int64_t{0}}) {
    // Part of a decoded frame stays held.
    lf::drain(reader, 100, 300);
    reader.set_position(frame);
    EXPECT_EQ(reader.get_position(), frame);
    const lf::Pcm after = lf::drain(reader);
    // Samples are interleaved stereo, so frame F skips F * 2 samples; e.g. seeking to 44100 leaves
    // 88200 fewer samples than the fresh decode.
    ASSERT_EQ(after.samples.size() + frame * 2, fresh.samples.size()) << frame;
    EXPECT_TRUE(std::equal(after.samples.begin(), after.samples.end(), fresh.samples.begin() + frame * 2)) << frame;
  }
  // A seek past the end leaves the reader at its end with nothing more to hand out.
  reader.set_position(reader.get_length() + 1000);
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.get_data(1000).empty());
}

TEST_F(MusepackReaderTest, samples_are_rounded_and_clamped_to_16_bits) {
  // One step is one 16-bit unit, so a float is scaled by 32768; e.g. 0.5 becomes 16384.
  const float step = 1.0f / 32768;
  struct Case {
    float sample;
    std::int16_t expected;
  };
  // Worked edges: 1.0 scales to 32768 and is clamped to 32767. 32767.5 * step rounds to the even
  // 32768, and the clamp brings it back to 32767.
  const Case cases[] = {
      {0.0f, 0},
      {0.5f, 16384},
      {-0.5f, -16384},
      {1.0f, 32767},
      {-1.0f, -32768},
      {2.0f, 32767},
      {-3.0f, -32768},
      {32767.5f * step, 32767},
      // Halves go to the even neighbour.
      {step / 2, 0},
      {1.5f * step, 2},
      {2.5f * step, 2},
      {-1.5f * step, -2},
      // What is no number goes to the bottom.
      {std::numeric_limits<float>::quiet_NaN(), -32768},
  };
  std::vector<float> samples;
  std::vector<std::int16_t> expected;
  for (const Case& c : cases) {
    samples.push_back(c.sample);
    expected.push_back(c.expected);
  }
  std::vector<std::int16_t> out(samples.size());
  // The conversion is static and takes a whole array, so all cases run through one call.
  MpcReader::convert_samples(samples.data(), static_cast<std::uint32_t>(samples.size()), out.data());
  EXPECT_EQ(out, expected);
}

TEST_F(MusepackReaderTest, damaged_files_are_refused_or_end_early) {
  const std::string whole = lf::read_bytes(lf::fixture("stereo44.mpc"));
  ASSERT_GT(whole.size(), 5000u);
  std::string junk(4000, '\0');
  // Fills junk with a fixed repeating byte pattern, so the input is the same on every run.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 7919 % 253);
  // Every input here must fail to open: a bare or magic-led run of garbage, other formats, and a
  // header cut at 20 bytes.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"empty", ""},
      {"text", "MPCK is not enough to make a Musepack file.\n"},
      {"old magic and junk", "MP+" + junk},
      {"new magic and junk", "MPCK" + junk},
      {"mp3", lf::read_bytes(lf::fixture("memo22.mp3"))},
      {"ogg", lf::read_bytes(lf::fixture("speech22.ogg"))},
      {"truncated header", whole.substr(0, 20)},
  };
  for (const auto& [name, bytes] : refused) {
    MpcReader reader(lf::install_bytes(device_, "refused.mpc", bytes));
    EXPECT_FALSE(reader.is_open()) << name;
    // A refused reader behaves as an ended one: at_end is true and reads are empty.
    EXPECT_TRUE(reader.at_end()) << name;
    EXPECT_TRUE(reader.get_data(1000).empty()) << name;
  }
  const std::size_t full = lf::drain(MpcSoundFile(lf::install(device_, "stereo44.mpc")).get_output()).frames();
  std::string scrambled = whole;
  // Overwrites the bytes from one third to one half of the file with junk.
  for (std::size_t i = whole.size() / 3; i < whole.size() / 2; ++i) scrambled[i] = junk[i % junk.size()];
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"scrambled middle", scrambled},
  };
  for (const auto& [name, bytes] : damaged) {
    MpcSoundFile file(lf::install_bytes(device_, "damaged.mpc", bytes));
    // A damaged file may be refused outright, and only those that open are drained.
    if (!file.get_reader().is_open()) continue;
    // An opened damaged file may stop early, but it may not yield more than the intact file's
    // frames plus 1152.
    EXPECT_LE(lf::drain(file.get_output()).frames(), full + 1152) << name;
  }
}

TEST_F(MusepackReaderTest, open_sound_file_picks_the_musepack_reader_whatever_the_name) {
  // The last two entries give install a second name ending in .wav or .mp3 for the Musepack
  // fixture. The format name must still come out as MPC.
  const std::vector<std::u16string> paths = {
      lf::install(device_, "stereo44.mpc"),
      lf::install(device_, "speech44.mpc", "speech44.wav"),
      lf::install(device_, "speech44.mpc", "speech44.mp3"),
  };
  for (const std::u16string& path : paths) {
    std::unique_ptr<SoundFile> file = open_sound_file(path);
    ASSERT_TRUE(file) << std::string(path.begin(), path.end());
    EXPECT_EQ(file->get_format_name(), u"MPC") << std::string(path.begin(), path.end());
  }
}

}  // namespace
