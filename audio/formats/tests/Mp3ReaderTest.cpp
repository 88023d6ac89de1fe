#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/formats/Mp3Reader.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using lossy_fixtures::install_bytes;

constexpr std::uint32_t kStereo128 = 0xFFFB9064;        // MPEG-1 layer III, 417 bytes
constexpr std::uint32_t kStereo128Padded = 0xFFFB9264;  // 418 bytes
constexpr std::uint32_t kMono8000LayerII = 0xFFE5E8C0;  // MPEG-2.5 layer II, 2880 bytes

// One frame: the header, then its index as filler (never 0xFF, so no false header).
std::string frame(std::uint32_t word, int index) {
  std::string bytes(Mp3FrameHeader::parse(word)->frame_length, static_cast<char>(index % 0x7F));
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(word >> (24 - 8 * i));
  return bytes;
}

std::string frames(std::uint32_t word, int count, int first_index = 0) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += frame(word, first_index + i);
  return bytes;
}

struct Delivered {
  std::vector<std::int64_t> offsets;  // of each frame in the file
  std::vector<int> lengths;
  std::vector<AudioBlock> blocks;  // kept while the reader reads on
};

// The bytes of a frame block as the file has them from `start`, zeros past its end.
std::string file_bytes(const std::string& file, std::int64_t start, std::uint32_t size) {
  std::string expected = file.substr(start, size);
  expected.resize(size, '\0');
  return expected;
}

std::string block_bytes(const AudioBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.bytes()), block.size());
}

// Every frame the reader gives, checked against the file's bytes: each block starts at
// a frame and holds what follows it in the file, zeros past its end.
Delivered read_frames(Mp3Reader& reader, const std::string& file) {
  Delivered delivered;
  for (int guard = 0; guard < 10000; ++guard) {
    const std::int64_t offset = reader.get_position();
    AudioBlock block = reader.get_data(16384);
    if (block.empty()) return delivered;
    const std::int64_t start = reader.get_position() - block.unit_size;
    EXPECT_GE(start, offset);
    EXPECT_GE(block.size(), Mp3Reader::kFrameBlockBytes);
    EXPECT_GE(block.size(), static_cast<std::uint32_t>(block.unit_size + 8));
    EXPECT_EQ(block_bytes(block), file_bytes(file, start, block.size())) << start;
    EXPECT_EQ(block.channels, reader.get_channels());
    EXPECT_EQ(block.rate, reader.get_rate());
    delivered.offsets.push_back(start);
    delivered.lengths.push_back(block.unit_size);
    delivered.blocks.push_back(block);
  }
  ADD_FAILURE() << "the reader did not end";
  return delivered;
}

class Mp3ReaderTest : public ::testing::Test {
 protected:
  platform::testing::TempDevice device_;
};

TEST_F(Mp3ReaderTest, hands_out_every_frame_whole_with_the_bytes_that_follow_it) {
  const std::string file = frames(kStereo128, 3) + frame(kStereo128Padded, 3) + frames(kStereo128, 30, 4);
  Mp3Reader reader(install_bytes(device_, "plain.mp3", file));
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(reader.get_channels(), 2);
  EXPECT_EQ(reader.get_rate(), 44100);
  EXPECT_EQ(reader.get_bits(), 16);
  EXPECT_EQ(reader.get_bitrate(), 128000);
  EXPECT_EQ(reader.get_length(), static_cast<std::int64_t>(file.size()));
  Delivered delivered = read_frames(reader, file);
  ASSERT_EQ(delivered.offsets.size(), 34u);
  EXPECT_EQ(delivered.offsets[4], 4 * 417 + 1);
  EXPECT_EQ(delivered.lengths[3], 418);
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.get_data(16384).empty());
}

TEST_F(Mp3ReaderTest, junk_between_frames_is_stepped_over_without_reading_outside_the_buffer) {
  // The junk puts frames at every position of the read window, near its end included,
  // where fewer than a block's worth of bytes are buffered behind them.
  std::string file = frames(kStereo128, 2);
  int frame_count = 2;
  for (int junk = 1; file.size() < 60000; junk = junk * 7 % 1999 + 1) {
    file += std::string(junk, '\x42') + frame(kStereo128, frame_count++);
  }
  file += frames(kStereo128, 2, frame_count);
  frame_count += 2;
  Mp3Reader reader(install_bytes(device_, "junk.mp3", file));
  ASSERT_TRUE(reader.is_open());
  const Delivered delivered = read_frames(reader, file);
  EXPECT_EQ(delivered.offsets.size(), static_cast<std::size_t>(frame_count));
  // Blocks share the reader's buffer; those a caller keeps do not change as it reads on.
  for (std::size_t i = 0; i < delivered.blocks.size(); ++i) {
    const AudioBlock& block = delivered.blocks[i];
    EXPECT_EQ(block_bytes(block), file_bytes(file, delivered.offsets[i], block.size())) << delivered.offsets[i];
  }
}

TEST_F(Mp3ReaderTest, frames_that_disagree_with_the_first_are_skipped) {
  // A single-channel frame inside a stereo stream.
  const std::string file = frames(kStereo128, 3) + frame(0xFFFB90C4, 50) + frames(kStereo128, 3, 3);
  Mp3Reader reader(install_bytes(device_, "mixed.mp3", file));
  ASSERT_TRUE(reader.is_open());
  Delivered delivered = read_frames(reader, file);
  ASSERT_EQ(delivered.offsets.size(), 6u);
  EXPECT_EQ(delivered.offsets[3], 4 * 417);
}

TEST_F(Mp3ReaderTest, long_layer_ii_frames_at_low_rates_come_whole) {
  const std::string file = frames(kMono8000LayerII, 6);
  Mp3Reader reader(install_bytes(device_, "layer2.mp2", file));
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(reader.get_rate(), 8000);
  EXPECT_EQ(reader.get_channels(), 1);
  Delivered delivered = read_frames(reader, file);
  ASSERT_EQ(delivered.offsets.size(), 6u);
  EXPECT_EQ(delivered.lengths[0], 2880);
}

TEST_F(Mp3ReaderTest, a_leading_tag_with_a_false_header_does_not_hide_the_first_frame) {
  // A header inside the tag whose supposed frame would end inside the real first frame.
  std::string tag =
      "ID3\x03" + std::string(6, '\0') + std::string(20, 't') + "\xFF\xFB\x90\x64" + std::string(100, 't');
  const std::string file = tag + frames(kStereo128, 5);
  Mp3Reader reader(install_bytes(device_, "tagged.mp3", file));
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(reader.get_position(), static_cast<std::int64_t>(tag.size()));
  Delivered delivered = read_frames(reader, file);
  ASSERT_EQ(delivered.offsets.size(), 5u);
  EXPECT_EQ(delivered.offsets[0], static_cast<std::int64_t>(tag.size()));
  // Rewinding goes back to the first frame, not into the tag.
  reader.set_position(0);
  EXPECT_EQ(reader.get_position(), static_cast<std::int64_t>(tag.size()));
  EXPECT_EQ(read_frames(reader, file).offsets, delivered.offsets);
}

TEST_F(Mp3ReaderTest, an_encoders_information_frame_at_the_start_is_passed_over_as_a_header) {
  constexpr std::uint32_t kStereo160 = 0xFFFBA064;       // 522 bytes
  constexpr std::uint32_t kStereo128Check = 0xFFFA9064;  // with a check word after the header
  constexpr std::uint32_t kMono128 = 0xFFFB90C4;
  constexpr std::uint32_t kMpeg2Mono32 = 0xFFF340C4;  // 22050 Hz, 104 bytes
  constexpr std::uint32_t kMono8000LayerII = 0xFFE5E8C0;
  struct Case {
    const char* name;
    std::uint32_t information;  // the header of the first frame
    std::string tag;            // written at `at` in it
    int at;
    std::uint32_t audio;  // the header of the frames behind it
    bool passed_over;
  };
  const Case cases[] = {
      {"LAME's Info, MPEG-1 stereo", kStereo128, "Info", 36, kStereo160, true},
      {"Xing, MPEG-1 mono", kMono128, "Xing", 21, kMono128, true},
      {"Xing, MPEG-2 mono", kMpeg2Mono32, "Xing", 13, kMpeg2Mono32, true},
      {"Xing behind a check word", kStereo128Check, "Xing", 38, kStereo128Check, true},
      {"Fraunhofer's VBRI", kStereo128, "VBRI", 36, kStereo128, true},
      {"Xing in the wrong place is sound", kStereo128, "Xing", 40, kStereo128, false},
      {"Xing in a Layer II frame is sound", kMono8000LayerII, "Xing", 21, kMono8000LayerII, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string information = frame(c.information, 0);
    information.replace(c.at, c.tag.size(), c.tag);
    const std::string file = information + frames(c.audio, 6, 1);
    Mp3Reader reader(install_bytes(device_, "tagged.mp3", file));
    ASSERT_TRUE(reader.is_open());
    const std::int64_t start = c.passed_over ? static_cast<std::int64_t>(information.size()) : 0;
    EXPECT_EQ(reader.get_position(), start);
    EXPECT_EQ(reader.get_bitrate(), Mp3FrameHeader::parse(c.passed_over ? c.audio : c.information)->bitrate * 1000);
    Delivered delivered = read_frames(reader, file);
    ASSERT_EQ(delivered.offsets.size(), c.passed_over ? 6u : 7u);
    EXPECT_EQ(delivered.offsets[0], start);
    // Rewinding goes back to the first frame of sound, not to the information.
    reader.set_position(0);
    EXPECT_EQ(reader.get_position(), start);
  }
}

TEST_F(Mp3ReaderTest, a_frame_cut_off_by_the_end_of_the_file_is_not_handed_out) {
  const std::string file = frames(kStereo128, 4) + frame(kStereo128, 4).substr(0, 200);
  Mp3Reader reader(install_bytes(device_, "cut.mp3", file));
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(read_frames(reader, file).offsets.size(), 4u);
  EXPECT_TRUE(reader.at_end());
}

TEST_F(Mp3ReaderTest, files_without_two_agreeing_frames_are_refused) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty", ""},
      {"tiny", "\xFF\xFB"},
      {"text", "This is a text file, not a sound.\n"},
      {"zeros", std::string(30000, '\0')},
      {"ones", std::string(30000, '\xFF')},
      {"one frame", frame(kStereo128, 0)},
      {"one frame and junk", frame(kStereo128, 0) + std::string(3000, 'j')},
      {"disagreeing pair", frame(kStereo128, 0) + frame(0xFFFB90C4, 1)},
      {"free format", std::string("\xFF\xFB\x00\x64", 4) + std::string(500, '\0') + std::string("\xFF\xFB\x00\x64", 4)},
  };
  for (const auto& [name, bytes] : files) {
    Mp3Reader reader(install_bytes(device_, "refused.mp3", bytes));
    EXPECT_FALSE(reader.is_open()) << name;
    EXPECT_TRUE(reader.at_end()) << name;
    EXPECT_TRUE(reader.get_data(16384).empty()) << name;
  }
  EXPECT_FALSE(Mp3Reader(u"\\missing.mp3").is_open());
}

TEST_F(Mp3ReaderTest, set_position_moves_to_the_next_frame_at_or_after_the_byte) {
  const std::string file = frames(kStereo128, 40);
  Mp3Reader reader(install_bytes(device_, "seek.mp3", file));
  ASSERT_TRUE(reader.is_open());
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {417 * 10, 417 * 10},      // a frame start
      {417 * 10 + 1, 417 * 11},  // one byte into a frame
      {-5, 0},                   // clamped to the start
  };
  for (const auto& [position, frame_start] : cases) {
    reader.set_position(position);
    AudioBlock block = reader.get_data(1);
    ASSERT_FALSE(block.empty()) << position;
    EXPECT_EQ(block.bytes()[4], static_cast<std::uint8_t>(frame_start / 417)) << position;
    EXPECT_EQ(reader.get_position(), frame_start + 417) << position;
  }
  reader.set_position(static_cast<std::int64_t>(file.size()) + 100);
  EXPECT_EQ(reader.get_position(), static_cast<std::int64_t>(file.size()));
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.get_data(1).empty());
}

TEST_F(Mp3ReaderTest, units_are_bytes_at_the_first_frames_bit_rate) {
  Mp3Reader reader(install_bytes(device_, "units.mp3", frames(kStereo128, 5)));
  ASSERT_TRUE(reader.is_open());
  EXPECT_EQ(reader.seconds_to_units(1.5), 24000);  // 128 kbit/s is 16000 bytes a second
  EXPECT_EQ(reader.seconds_to_units(-1.0), 0);
  EXPECT_DOUBLE_EQ(reader.units_to_seconds(8000), 0.5);
  EXPECT_DOUBLE_EQ(reader.get_length_seconds(), 5 * 417 / 16000.0);
  Mp3Reader refused(install_bytes(device_, "none.mp3", "nothing"));
  EXPECT_EQ(refused.units_to_seconds(8000), 0.0);
}

// Pushed blocks, as a recording writer linked through connect_to sees them.
class CollectingSink final : public AudioSink {
 public:
  void on_data(const AudioBlock& block) override { lengths.push_back(block.unit_size); }
  std::vector<int> lengths;
};

TEST_F(Mp3ReaderTest, skip_pushes_whole_frames_until_the_position_has_moved_far_enough) {
  Mp3Reader reader(install_bytes(device_, "skip.mp3", frames(kStereo128, 10)));
  ASSERT_TRUE(reader.is_open());
  CollectingSink sink;
  reader.connect(&sink);
  EXPECT_TRUE(reader.skip(1000));  // three frames pass 1000 bytes
  EXPECT_EQ(sink.lengths.size(), 3u);
  EXPECT_TRUE(reader.skip_seconds(800 / 16000.0));  // two frames pass 800 bytes
  EXPECT_EQ(sink.lengths.size(), 5u);
  EXPECT_FALSE(reader.skip(417 * 20));  // runs out of frames
  EXPECT_EQ(sink.lengths.size(), 10u);
  reader.connect(nullptr);
}

}  // namespace
