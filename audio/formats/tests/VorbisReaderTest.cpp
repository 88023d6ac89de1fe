/*
 * Checks the Ogg Vorbis reader against reference WAV decodings, and against truncated, corrupted,
 * chained and foreign inputs. Tests install fixtures on a temporary device and read them through
 * VorbisSoundFile, whose output is the reader itself, or through VorbisReader directly, pulling
 * all blocks with lf::drain. The position must always equal the sum of frames handed out, and
 * seeks are checked sample for sample against a fresh full decode. A chained file is expected to
 * play only while each stream keeps the first stream's rate and channel count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/formats/VorbisReader.h"
#include "audio/formats/VorbisSoundFile.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

namespace lf = lossy_fixtures;

class VorbisReaderTest : public ::testing::Test {
 protected:
  platform::testing::TempDevice device_;
};

struct DecodeCase {
  std::string fixture;
  int channels;
  int rate;
};

TEST_F(VorbisReaderTest, each_variant_decodes_like_the_outside_decoder) {
  // The two fixtures differ in both channel count and rate, so each header field is checked
  // against two distinct values.
  for (const DecodeCase& c : std::vector<DecodeCase>{{"stereo44.ogg", 2, 44100}, {"speech22.ogg", 1, 22050}}) {
    SCOPED_TRACE(c.fixture);
    const lf::Pcm expected = lf::read_wav(lf::reference(c.fixture));
    ASSERT_GT(expected.frames(), 0u);
    VorbisSoundFile file(lf::install(device_, c.fixture));
    SoundReader& reader = file.get_reader();
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(&file.get_output(), &reader);
    EXPECT_EQ(reader.get_channels(), c.channels);
    EXPECT_EQ(reader.get_rate(), c.rate);
    EXPECT_EQ(reader.get_bits(), 16);
    EXPECT_GT(reader.get_bitrate(), 0);
    const lf::Pcm decoded = lf::drain(file.get_output());
    EXPECT_EQ(decoded.channels, c.channels);
    EXPECT_EQ(decoded.rate, c.rate);
    // The announced length must equal what was decoded, whereas the reference may differ by up to
    // 1024 frames.
    EXPECT_EQ(static_cast<std::int64_t>(decoded.frames()), reader.get_length());
    EXPECT_NEAR(static_cast<double>(decoded.frames()), static_cast<double>(expected.frames()), 1024);
    for (int channel = 0; channel < c.channels; ++channel)
      EXPECT_GT(lf::correlation_at(expected.channel(channel), decoded.channel(channel), 0), 0.99) << channel;
    EXPECT_TRUE(reader.at_end());
    // After a full drain the position stands exactly at the length, not past it.
    EXPECT_EQ(reader.get_position(), reader.get_length());
  }
}

TEST_F(VorbisReaderTest, one_read_gives_at_most_8192_frames) {
  VorbisReader reader(lf::install(device_, "stereo44.ogg"));
  ASSERT_TRUE(reader.is_open());
  std::int64_t total = 0;
  // Asks for 20000 frames each time. Blocks are capped at 8192, so the loop runs until an empty
  // block marks the end.
  for (AudioBlock block = reader.get_data(20000); !block.empty(); block = reader.get_data(20000)) {
    EXPECT_LE(block.frame_count(), 8192u);
    total += block.frame_count();
    EXPECT_EQ(reader.get_position(), total);
  }
  // The capped reads together cover the whole announced length, with nothing lost or repeated.
  EXPECT_EQ(total, reader.get_length());
  EXPECT_TRUE(reader.get_data(0).empty());
}

TEST_F(VorbisReaderTest, set_position_lands_on_the_sample_asked_for) {
  const std::u16string path = lf::install(device_, "stereo44.ogg");
  const lf::Pcm fresh = lf::drain(VorbisSoundFile(path).get_output());
  VorbisReader reader(path);
  ASSERT_TRUE(reader.is_open());
  // Reads to the end first, so each seek below must also clear the end state, as at_end being
  // false afterwards shows.
  lf::drain(reader);
  EXPECT_TRUE(reader.at_end());
  for (std::int64_t frame : {std::int64_t{0}, std::int64_t{44100}, std::int64_t{12345}}) {
    reader.set_position(frame);
    EXPECT_EQ(reader.get_position(), frame);
    EXPECT_FALSE(reader.at_end());
    const lf::Pcm after = lf::drain(reader);
    // Stereo interleaving: frame F skips F * 2 samples of the fresh decode; e.g. 12345 skips
    // 24690.
    ASSERT_EQ(after.samples.size() + frame * 2, fresh.samples.size()) << frame;
    EXPECT_TRUE(std::equal(after.samples.begin(), after.samples.end(), fresh.samples.begin() + frame * 2)) << frame;
  }
  // 1.5 seconds at 44100 Hz is 66150 frames, and converting back must give exactly 1.5.
  reader.set_position_seconds(1.5);
  EXPECT_EQ(reader.get_position(), 66150);
  EXPECT_DOUBLE_EQ(reader.get_position_seconds(), 1.5);
}

TEST_F(VorbisReaderTest, a_damaged_single_page_file_ends_early_without_stopping_the_process) {
  // Both damages below fall in the last fifth of a file over 5000 bytes, well after its start, so
  // the file still opens.
  const std::string whole = lf::read_bytes(lf::fixture("tone1.ogg"));
  ASSERT_GT(whole.size(), 5000u);
  std::string flipped = whole;
  flipped[whole.size() - 1000] ^= 0x5A;
  const std::vector<std::pair<std::string, std::string>> damaged = {
      {"cut inside the audio page", whole.substr(0, whole.size() * 4 / 5)},
      {"one byte changed in the audio page", flipped},
  };
  for (const auto& [name, bytes] : damaged) {
    VorbisSoundFile file(lf::install_bytes(device_, "damaged.ogg", bytes));
    // Its headers are whole, so the file opens; the library's bit-rate query is what
    // stopped the process on such files.
    ASSERT_TRUE(file.get_reader().is_open()) << name;
    // The query only has to return; any non-negative value passes.
    EXPECT_GE(file.get_reader().get_bitrate(), 0) << name;
    // tone1 is 44100 Hz, so fewer than 44100 frames means under one second came out of the damaged
    // file.
    EXPECT_LT(lf::drain(file.get_output()).frames(), 44100u) << name;
    EXPECT_TRUE(file.get_reader().at_end()) << name;
  }
}

TEST_F(VorbisReaderTest, a_file_cut_in_the_middle_plays_up_to_its_last_whole_page) {
  const std::u16string path = lf::install(device_, "stereo44.ogg");
  const lf::Pcm full = lf::drain(VorbisSoundFile(path).get_output());
  const std::string whole = lf::read_bytes(lf::fixture("stereo44.ogg"));
  VorbisSoundFile cut(lf::install_bytes(device_, "cut.ogg", whole.substr(0, whole.size() / 2)));
  ASSERT_TRUE(cut.get_reader().is_open());
  const lf::Pcm part = lf::drain(cut.get_output());
  // Half the bytes must still give more than a quarter of the frames. What comes out must be an
  // exact prefix of the full decode, with nothing from the torn page.
  EXPECT_GT(part.frames(), full.frames() / 4);
  EXPECT_LT(part.frames(), full.frames());
  EXPECT_TRUE(std::equal(part.samples.begin(), part.samples.end(), full.samples.begin()));
  EXPECT_TRUE(cut.get_reader().at_end());
}

TEST_F(VorbisReaderTest, a_chained_file_plays_its_streams_while_they_keep_the_first_ones_format) {
  const std::string first = lf::read_bytes(lf::fixture("tone1.ogg"));
  ASSERT_FALSE(first.empty());
  const lf::Pcm alone = lf::drain(VorbisSoundFile(lf::install(device_, "tone1.ogg")).get_output());
  ASSERT_GT(alone.frames(), 40000u);
  struct Case {
    const char* name;
    std::string second;  // the stream chained behind tone1.ogg (44100 Hz stereo)
    std::size_t streams_played;
  };
  // streams_played is 2 only when the second stream is also 44100 Hz stereo. Another rate or
  // channel count stops playback after the first stream.
  const Case cases[] = {
      {"the same format twice", lf::read_bytes(lf::fixture("tone1b.ogg")), 2},
      {"then another rate", lf::read_bytes(lf::fixture("tone22.ogg")), 1},
      {"then another channel count", lf::read_bytes(lf::fixture("mono1.ogg")), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.second.empty());
    VorbisSoundFile file(lf::install_bytes(device_, "chained.ogg", first + c.second));
    SoundReader& reader = file.get_reader();
    ASSERT_TRUE(reader.is_open());
    // The reported format is the first stream's, whatever follows it.
    EXPECT_EQ(reader.get_channels(), 2);
    EXPECT_EQ(reader.get_rate(), 44100);
    // The length counts only played streams; in the matching case it is twice tone1's frames.
    const std::size_t frames = alone.frames() * c.streams_played;
    EXPECT_EQ(reader.get_length(), static_cast<std::int64_t>(frames));
    // Every block says 44100 Hz stereo (drain checks it); nothing of a stream of another
    // format comes out under that label.
    const lf::Pcm decoded = lf::drain(file.get_output());
    EXPECT_EQ(decoded.frames(), frames);
    EXPECT_TRUE(decoded.samples.size() >= alone.samples.size() &&
                std::equal(alone.samples.begin(), alone.samples.end(), decoded.samples.begin()))
        << "the first stream is not the start of the sound";
    EXPECT_TRUE(reader.at_end());
    // A seek past the played streams ends there too.
    reader.set_position(static_cast<std::int64_t>(frames) + 1000);
    // The position is clamped to the end of the last played stream rather than reaching into a
    // rejected one.
    EXPECT_EQ(reader.get_position(), static_cast<std::int64_t>(frames));
    EXPECT_EQ(lf::drain(reader).frames(), 0u);
  }
}

TEST_F(VorbisReaderTest, files_that_are_no_ogg_vorbis_are_refused) {
  const std::string ogg = lf::read_bytes(lf::fixture("stereo44.ogg"));
  // The two cuts keep only the first 60 and 200 bytes of a real file, and both must be refused.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty", ""},
      {"text", "OggS is how this text begins, but it is text.\n"},
      {"mp3", lf::read_bytes(lf::fixture("memo22.mp3"))},
      {"truncated header", ogg.substr(0, 60)},
      {"headers only", ogg.substr(0, 200)},
  };
  for (const auto& [name, bytes] : files) {
    VorbisReader reader(lf::install_bytes(device_, "other.ogg", bytes));
    EXPECT_FALSE(reader.is_open()) << name;
    EXPECT_TRUE(reader.at_end()) << name;
    EXPECT_TRUE(reader.get_data(1000).empty()) << name;
    // A refused file also announces zero length.
    EXPECT_EQ(reader.get_length(), 0) << name;
  }
  // A path naming no file on the device is refused too.
  EXPECT_FALSE(VorbisReader(u"\\missing.ogg").is_open());
}

TEST_F(VorbisReaderTest, open_sound_file_picks_the_vorbis_reader_whatever_the_name) {
  const std::vector<std::u16string> paths = {
      lf::install(device_, "stereo44.ogg"),
      lf::install(device_, "speech22.ogg", "speech22.wav"),
      lf::install(device_, "speech22.ogg", "speech22.mp3"),
  };
  for (const std::u16string& path : paths) {
    std::unique_ptr<SoundFile> file = open_sound_file(path);
    ASSERT_TRUE(file) << std::string(path.begin(), path.end());
    EXPECT_EQ(file->get_format_name(), u"Vorbis") << std::string(path.begin(), path.end());
    // The title is the full path as given.
    EXPECT_EQ(file->get_title(), path);
  }
}

}  // namespace
