/*
 * Runs one parameterised suite over WAV fixtures in PCM, ADPCM and GSM encodings, comparing each
 * decode with a raw reference produced by sox. Every test opens its fixture through
 * open_sound_file. It then checks header fields, whole and chunked decodes, seeks and rewinds, and
 * the conversion between seconds and reader units. The reader's position unit differs by format: a
 * byte of PCM for plain PCM, a whole compressed block for ADPCM and GSM. unit_pcm_bytes lets each
 * test turn a position into a byte offset in the reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/formats/WaveFormat.h"
#include "audio/tests/SoundFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using sound_fixtures::drain;
using sound_fixtures::reference;

struct WavCase {
  const char* fixture;
  std::u16string_view format;
  std::int32_t channels, bits, rate;
  // Bytes of PCM one reader unit stands for: a byte of PCM, or one decoded block.
  std::uint32_t unit_pcm_bytes;
};

// For compressed cases unit_pcm_bytes is frames per block times bytes per frame; e.g. adpcm_stereo
// has 2036 frames of 4 bytes, giving 8144 bytes a block.
const WavCase kCases[] = {
    {"pcm8_mono", kFormatPcm, 1, 8, 11025, 1},
    {"pcm8_stereo", kFormatPcm, 2, 8, 11025, 1},
    {"pcm16_mono", kFormatPcm, 1, 16, 22050, 1},
    {"pcm16_stereo", kFormatPcm, 2, 16, 44100, 1},
    {"adpcm_mono", kFormatAdpcm, 1, 16, 22050, 1012 * 2},
    {"adpcm_stereo", kFormatAdpcm, 2, 16, 44100, 2036 * 4},
    {"adpcm_8k", kFormatAdpcm, 1, 16, 8000, 500 * 2},
    {"gsm", kFormatGsm, 1, 16, 8000, 320 * 2},
};

// Names each instantiated test after its fixture.
std::string name_of(const ::testing::TestParamInfo<WavCase>& info) { return info.param.fixture; }

class WavReaderTest : public ::testing::TestWithParam<WavCase> {
 protected:
  // A null file is recorded as a failure but still returned, so each caller asserts on it before
  // use.
  std::unique_ptr<SoundFile> open() {
    std::unique_ptr<SoundFile> file = open_sound_file(sound_fixtures::install(device_, GetParam().fixture));
    EXPECT_NE(file, nullptr);
    return file;
  }
  platform::testing::TempDevice device_;
};

TEST_P(WavReaderTest, decodes_to_exactly_what_sox_decodes) {
  const WavCase& c = GetParam();
  std::unique_ptr<SoundFile> file = open();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->get_format_name(), c.format);
  SoundReader& reader = file->get_reader();
  EXPECT_EQ(reader.get_channels(), c.channels);
  EXPECT_EQ(reader.get_bits(), c.bits);
  EXPECT_EQ(reader.get_rate(), c.rate);

  std::vector<std::uint8_t> expected = reference(c.fixture);
  // Length times bytes per unit must equal the reference size; e.g. for GSM every block decodes to
  // 640 bytes.
  EXPECT_EQ(reader.get_length() * c.unit_pcm_bytes, expected.size()) << "the length covers the decoded data";
  std::vector<std::uint8_t> decoded = drain(file->get_output());
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_TRUE(decoded == expected);
  EXPECT_TRUE(reader.at_end());
  EXPECT_NEAR(reader.get_length_seconds(), reader.get_position_seconds(), 1e-9);
  // Bytes divided by bytes per frame give frames, and frames over the rate give seconds; e.g.
  // 88200 bytes of 16-bit stereo at 44100 Hz is 0.5 s.
  double seconds = static_cast<double>(expected.size()) / (c.channels * c.bits / 8) / c.rate;
  EXPECT_NEAR(reader.get_length_seconds(), seconds, 1e-6);
}

TEST_P(WavReaderTest, small_requests_give_the_same_data) {
  std::unique_ptr<SoundFile> file = open();
  ASSERT_NE(file, nullptr);
  // Draining in requests of 333 must yield the same bytes as the reference, so splitting across
  // requests loses nothing.
  EXPECT_TRUE(drain(file->get_output(), 333) == reference(GetParam().fixture));
}

TEST_P(WavReaderTest, set_position_lands_on_the_sample_of_that_unit) {
  const WavCase& c = GetParam();
  std::unique_ptr<SoundFile> file = open();
  ASSERT_NE(file, nullptr);
  SoundReader& reader = file->get_reader();
  std::vector<std::uint8_t> expected = reference(c.fixture);

  // Read a little first, so that the pipeline holds decoded data from before the move.
  ASSERT_FALSE(file->get_output().get_data(100).empty());
  // For multi-byte PCM frames the +1 can put the target inside a frame; e.g. with 4-byte frames a
  // middle of 501 lands on 500.
  const std::int64_t middle = reader.get_length() / 2 + 1;
  reader.set_position(middle);
  const std::int64_t landed = reader.get_position();
  const std::uint32_t frame = static_cast<std::uint32_t>(c.channels * c.bits / 8);
  if (c.unit_pcm_bytes == 1)
    EXPECT_EQ(landed, middle / frame * frame) << "a byte position is rounded down to its frame";
  else
    EXPECT_EQ(landed, middle);
  // Converts the landed unit to a byte offset in the reference.
  const std::size_t offset = static_cast<std::size_t>(landed) * c.unit_pcm_bytes;
  std::vector<std::uint8_t> rest = drain(file->get_output());
  ASSERT_EQ(rest.size(), expected.size() - offset);
  if (c.format == kFormatGsm) {
    // The frame decoder starts afresh at the new block, while sox decoded it with the
    // state of everything before it: the samples converge, they are not identical.
    double dot = 0, energy_a = 0, energy_b = 0;
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      double a = static_cast<std::int16_t>(rest[i] | rest[i + 1] << 8);
      double b = static_cast<std::int16_t>(expected[offset + i] | expected[offset + i + 1] << 8);
      dot += a * b, energy_a += a * a, energy_b += b * b;
    }
    // Normalised correlation of the two sample runs must exceed 0.99.
    EXPECT_GT(dot / std::sqrt(energy_a * energy_b), 0.99);
  } else {
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset)));
  }
}

TEST_P(WavReaderTest, rewinding_replays_exactly_what_a_fresh_file_gives) {
  std::unique_ptr<SoundFile> file = open();
  ASSERT_NE(file, nullptr);
  const std::vector<std::uint8_t> expected = reference(GetParam().fixture);
  // Rewinds after 1, 7 and 40 requests of 512 and checks that the whole reference replays each
  // time. The final set_position(0) readies the next round.
  for (int played : {1, 7, 40}) {
    for (int i = 0; i < played; ++i) file->get_output().get_data(512);
    file->get_reader().set_position(0);
    ASSERT_TRUE(drain(file->get_output(), 4000) == expected) << "after " << played << " requests";
    file->get_reader().set_position(0);
  }
}

TEST_P(WavReaderTest, seconds_convert_to_units_and_back) {
  const WavCase& c = GetParam();
  std::unique_ptr<SoundFile> file = open();
  ASSERT_NE(file, nullptr);
  SoundReader& reader = file->get_reader();
  const std::uint32_t frame = static_cast<std::uint32_t>(c.channels * c.bits / 8);
  // For PCM, 0.5 s is half the rate in frames times bytes per frame, e.g. 22050 * 4 = 88200 for
  // pcm16_stereo. For blocks it truncates to whole blocks, e.g. gsm gives 4000 / 320 = 12.
  const std::int64_t units = reader.seconds_to_units(0.5);
  if (c.unit_pcm_bytes == 1)
    EXPECT_EQ(units, static_cast<std::int64_t>(c.rate * 0.5) * frame);
  else
    EXPECT_EQ(units, static_cast<std::int64_t>(c.rate * 0.5 / (c.unit_pcm_bytes / frame)));
  // Blocks round-trip within one block's duration, e.g. 320 / 8000 = 0.04 s for gsm. For PCM the
  // integer division gives 0, and max makes the tolerance one frame.
  const double unit_frames = std::max(1u, c.unit_pcm_bytes / frame);
  EXPECT_NEAR(reader.units_to_seconds(units), 0.5, unit_frames / c.rate);
  reader.set_position_seconds(0.5);
  // Seeking by seconds must land on the same unit the conversion gave.
  EXPECT_EQ(reader.get_position(), units);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WavReaderTest, ::testing::ValuesIn(kCases), name_of);

}  // namespace
