/*
 * Tests the recording path, in which Mp3Encoder takes PCM blocks through on_data and pushes
 * encoded blocks to a connected sink: either Mp3FileWriter, writing to the device path, or
 * Capture, which keeps them in memory. Output is checked by walking its frame headers with
 * walk_frames, and by decoding it through open_sound_file and comparing it with the input shifted
 * by kCodecDelay. Each writer and encoder lives in its own inner block, so both are destroyed and
 * the stream is ended before the file is read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/formats/Mp3Encoder.h"
#include "audio/formats/Mp3FileWriter.h"
#include "audio/formats/Mp3FrameHeader.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

namespace lf = lossy_fixtures;

// Samples per frame of the memo format (MPEG-2 layer III), and the delay of the codec
// library's encoder (576) and of the decoder (529): the input's first sample is this far
// into the decoded audio.
constexpr long kMemoFrame = 576;
// The sum is 1105 samples. It is used both as the expected alignment lag and as the least excess
// of decoded over input samples.
constexpr long kCodecDelay = 576 + 529;

// Headers are kept in file order.
struct Frames {
  std::vector<Mp3FrameHeader> headers;
  // The frames cover the file exactly, with nothing cut off or left between them.
  bool whole = false;
};

// Steps from header to header by frame_length. For example, two 417-byte frames in 834 bytes end
// with at == 834, so whole is true; three extra bytes stop the loop because at + 4 > size, and
// whole is false.
Frames walk_frames(const std::string& bytes) {
  Frames frames;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    auto header = Mp3FrameHeader::parse(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
    // An unparsable header, or a length that would not advance `at`, ends the walk with whole
    // still false.
    if (!header || header->frame_length <= 0) return frames;
    frames.headers.push_back(*header);
    at += static_cast<std::size_t>(header->frame_length);
  }
  frames.whole = at == bytes.size();
  return frames;
}

// `count` is a number of 16-bit samples across all channels, so the buffer holds count * 2 bytes.
AudioBlock pcm_block(const std::int16_t* samples, std::size_t count, int channels, int rate) {
  return AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(count * 2), samples), channels, 16, rate);
}

// Pushes the samples into the sink in blocks of block_frames frames, as the recorder
// hands on its buffers.
void record(AudioSink& sink, const lf::Pcm& pcm, std::size_t block_frames) {
  // The step counts interleaved samples: 4410 stereo frames are 8820 samples. The last block takes
  // whatever remains through std::min.
  const std::size_t step = block_frames * static_cast<std::size_t>(pcm.channels);
  for (std::size_t at = 0; at < pcm.samples.size(); at += step)
    sink.on_data(pcm_block(pcm.samples.data() + at, std::min(step, pcm.samples.size() - at), pcm.channels, pcm.rate));
}

// Channel c sounds at 440 + 220 * c Hz with amplitude 9000. The frame count is truncated, so 0.1 s
// at 22050 Hz gives 2205 frames.
lf::Pcm tone(double seconds, int channels, int rate) {
  lf::Pcm pcm{channels, rate, {}};
  const auto frames = static_cast<std::size_t>(seconds * rate);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (440 + 220 * c) * i / rate)));
  return pcm;
}

// Keeps every block pushed to it.
class Capture final : public AudioSink {
 public:
  // Only the whole block is kept; bytes() concatenates the blocks in push order using each block's
  // full size, not its unit_size.
  void on_data(const AudioBlock& block) override { blocks.push_back(block); }
  std::string bytes() const {
    std::string all;
    for (const AudioBlock& block : blocks) all.append(reinterpret_cast<const char*>(block.bytes()), block.size());
    return all;
  }
  std::vector<AudioBlock> blocks;
};

class Mp3WriterTest : public ::testing::Test {
 protected:
  // The device path \memo, as seen on the host filesystem.
  std::filesystem::path host() const { return device_.host("\\memo"); }
  std::string file_bytes() const { return lf::read_bytes(host()); }

  platform::testing::TempDevice device_;
  const std::u16string path_ = u"\\memo";
};

// The fixture must be 22050 Hz mono so that the encoder's output can be compared sample for
// sample.
TEST_F(Mp3WriterTest, speech_recorded_as_a_memo_is_22050_hz_mono_32_kbit_and_decodes_back_to_the_input) {
  const std::filesystem::path speech = lf::fixture("speech.wav");
  ASSERT_FALSE(speech.empty());
  const lf::Pcm input = lf::read_wav(speech);
  ASSERT_EQ(input.rate, 22050);
  ASSERT_EQ(input.channels, 1);
  {
    // The second argument selects appending; false replaces any existing file.
    Mp3FileWriter writer(path_, false);
    Mp3Encoder encoder(32000);
    encoder.connect(&writer);
    // Blocks of 4410 frames are 0.2 s each at 22050 Hz.
    record(encoder, input, 4410);
    EXPECT_EQ(encoder.frame_samples(), kMemoFrame);
  }

  // This walk runs after the inner block has ended, so the file holds the whole stream.
  const Frames frames = walk_frames(file_bytes());
  EXPECT_TRUE(frames.whole);
  ASSERT_FALSE(frames.headers.empty());
  for (const Mp3FrameHeader& header : frames.headers) {
    EXPECT_EQ(header.version, 2);
    EXPECT_EQ(header.layer, 3);
    EXPECT_EQ(header.rate, 22050);
    EXPECT_EQ(header.channels, 1);
    EXPECT_EQ(header.bitrate, 32);
  }

  std::unique_ptr<SoundFile> file = open_sound_file(path_);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->get_format_name(), u"mp3");
  EXPECT_EQ(file->get_reader().get_channels(), 1);
  EXPECT_EQ(file->get_reader().get_rate(), 22050);
  EXPECT_EQ(file->get_reader().get_bitrate(), 32000);
  const lf::Pcm decoded = lf::drain(file->get_output());
  // The decoder gives exactly 576 samples for each frame, so its length is fixed by the header
  // count.
  EXPECT_EQ(decoded.frames(), frames.headers.size() * kMemoFrame);
  // All of the input is there, the last partly filled frame included, and no more than
  // the delay and the padding of the last frame besides.
  EXPECT_GE(decoded.frames(), input.frames() + kCodecDelay);
  // The encoder pads the end to whole frames after flushing its last one, so the tail may
  // hold up to one frame more than the lead; measured over many input lengths the excess
  // lies between 1152 and 1727 samples.
  EXPECT_LE(decoded.frames(), input.frames() + kCodecDelay + 2 * kMemoFrame);
  // The lag range passed, 4 * kMemoFrame = 2304 samples, reaches well past the expected lag of
  // 1105.
  const lf::Alignment alignment =
      lf::align(input.channel(0), decoded.channel(0), 0, 4 * kMemoFrame, 0, static_cast<long>(input.frames()));
  EXPECT_EQ(alignment.lag, kCodecDelay);
  EXPECT_GT(alignment.correlation, 0.95);
}

// 2205 frames are less than one 4410-frame block, so the whole recording arrives as a single
// partial push.
TEST_F(Mp3WriterTest, a_recording_stopped_after_a_tenth_of_a_second_keeps_all_of_it) {
  const lf::Pcm input = tone(0.1, 1, 22050);
  {
    Mp3FileWriter writer(path_, false);
    Mp3Encoder encoder(32000);
    encoder.connect(&writer);
    record(encoder, input, 4410);
  }
  EXPECT_TRUE(walk_frames(file_bytes()).whole);
  std::unique_ptr<SoundFile> file = open_sound_file(path_);
  ASSERT_NE(file, nullptr);
  const lf::Pcm decoded = lf::drain(file->get_output());
  EXPECT_GE(decoded.frames(), input.frames() + kCodecDelay) << "the frame the stop left partly filled is kept";
  EXPECT_GT(lf::correlation_at(input.channel(0), decoded.channel(0), kCodecDelay), 0.95);
}

TEST_F(Mp3WriterTest, a_recording_that_encodes_nothing_leaves_no_file_unless_appending) {
  // Uses 2205 samples of constant value 1000. with() reuses this data under other channel, bit and
  // rate fields.
  const std::vector<std::int16_t> samples(2205, 1000);
  const AudioBlock good = pcm_block(samples.data(), samples.size(), 1, 22050);
  auto with = [&](std::int32_t channels, std::int32_t bits, std::int32_t rate) {
    return AudioBlock(good.data, channels, bits, rate);
  };
  struct Case {
    const char* what;
    std::vector<AudioBlock> blocks;
    bool append;
    const char* existing;  // the file before, null when there is none
    const char* after;     // the file after, null when there is none
  };
  const Case cases[] = {
      {"no block", {}, false, nullptr, nullptr},
      {"no block, over an old file", {}, false, "old", nullptr},
      {"the empty block", {AudioBlock(liba::ByteBuffer(), 1, 16, 22050)}, false, nullptr, nullptr},
      {"rate 0", {with(1, 16, 0)}, false, nullptr, nullptr},
      {"bits 0", {with(1, 0, 22050)}, false, nullptr, nullptr},
      {"24 bits", {with(1, 24, 22050)}, false, nullptr, nullptr},
      {"3 channels", {with(3, 16, 22050)}, false, nullptr, nullptr},
      {"no block, appending", {}, true, "old", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a file unless `existing` writes one.
    std::filesystem::remove(host());
    if (c.existing) lf::write_bytes(host(), c.existing);
    {
      Mp3FileWriter writer(path_, c.append);
      EXPECT_TRUE(writer.is_ok());
      // The file exists as soon as the writer is made. The case decides whether it survives the
      // writer's destruction.
      EXPECT_TRUE(std::filesystem::exists(host())) << "the file is made at once";
      Mp3Encoder encoder(32000);
      encoder.connect(&writer);
      for (const AudioBlock& block : c.blocks) encoder.on_data(block);
    }
    // Every case that encodes nothing leaves no file, except when appending, where the old
    // contents stay untouched.
    EXPECT_EQ(std::filesystem::exists(host()), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(file_bytes(), c.after);
    }
  }
}

TEST_F(Mp3WriterTest, eight_bit_input_is_silent_at_128) {
  {
    Mp3FileWriter writer(path_, false);
    Mp3Encoder encoder(32000);
    encoder.connect(&writer);
    // Eight-bit samples here are unsigned, with 128 as zero level. The peak bound of 8 allows for
    // codec noise around silence.
    const std::vector<std::uint8_t> silence(22050, 128);
    encoder.on_data(AudioBlock(liba::ByteBuffer(22050, silence.data()), 1, 8, 22050));
  }
  std::unique_ptr<SoundFile> file = open_sound_file(path_);
  ASSERT_NE(file, nullptr);
  const lf::Pcm decoded = lf::drain(file->get_output());
  ASSERT_GE(decoded.frames(), 22050u);
  int peak = 0;
  for (std::int16_t sample : decoded.samples) peak = std::max(peak, std::abs(static_cast<int>(sample)));
  EXPECT_LE(peak, 8);
}

TEST_F(Mp3WriterTest, a_loud_wide_stream_loses_no_frame_to_the_size_of_the_output_buffer) {
  // Stereo noise at 320 kbit/s: the library gives more than 2500 bytes at once.
  lf::Pcm input{2, 44100, std::vector<std::int16_t>(44100 * 2 * 3)};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-32768, 32767);
  for (std::int16_t& sample : input.samples) sample = static_cast<std::int16_t>(noise(random));
  Capture capture;
  {
    Mp3Encoder encoder(320000);
    encoder.connect(&capture);
    record(encoder, input, 8820);
  }
  std::uint32_t largest = 0;
  for (const AudioBlock& block : capture.blocks) largest = std::max(largest, block.size());
  ASSERT_GT(largest, 2500u);

  lf::write_bytes(host(), capture.bytes());
  const Frames frames = walk_frames(file_bytes());
  EXPECT_TRUE(frames.whole);
  // MPEG-1 layer III frames hold 1152 samples each, so the frames must cover the input plus the
  // codec delay.
  EXPECT_GE(frames.headers.size() * 1152, input.frames() + kCodecDelay);
}

TEST_F(Mp3WriterTest, a_change_of_format_ends_the_old_stream_whole_and_starts_a_new_one) {
  const lf::Pcm mono = tone(0.5, 1, 22050);
  const lf::Pcm stereo = tone(0.5, 2, 22050);
  Capture capture;
  {
    Mp3Encoder encoder(32000);
    encoder.connect(&capture);
    record(encoder, mono, 4410);
    // The same rate but a different channel count follows directly on the mono part.
    record(encoder, stereo, 4410);
  }
  const Frames frames = walk_frames(capture.bytes());
  EXPECT_TRUE(frames.whole);
  // The first stereo header marks where the new stream begins. The frames before it must cover the
  // whole mono input with its delay, and every frame after it must be stereo.
  const auto first_stereo = std::find_if(frames.headers.begin(), frames.headers.end(),
                                         [](const Mp3FrameHeader& header) { return header.channels == 2; });
  ASSERT_NE(first_stereo, frames.headers.end());
  const auto mono_frames = static_cast<std::size_t>(first_stereo - frames.headers.begin());
  EXPECT_GE(mono_frames * kMemoFrame, mono.frames() + kCodecDelay) << "the mono part is complete";
  EXPECT_TRUE(std::all_of(first_stereo, frames.headers.end(),
                          [](const Mp3FrameHeader& header) { return header.channels == 2; }));
}

TEST_F(Mp3WriterTest, the_file_writer_gathers_small_blocks_and_writes_large_ones_in_order) {
  struct Step {
    std::uint32_t length;
    std::int32_t unit_size;  // 0: the whole block is data
    std::uintmax_t on_disk;  // file size after the block
  };
  // on_disk is the expected file size after each step. 100 bytes are gathered; then the 4000-byte
  // block flushes those 100 and is itself gathered; the 5000-byte block flushes the 4000 and is
  // written directly, giving 9100. The frame block's 417 bytes and the final 10 stay gathered
  // until destruction.
  const Step steps[] = {
      {100, 0, 0},                     // gathered
      {4000, 0, 100},                  // the 100 are written to make room
      {5000, 0, 100 + 4000 + 5000},    // the gathered 4000 first, then the block directly
      {2000, 417, 100 + 4000 + 5000},  // a frame block: its frame only
      {10, 0, 100 + 4000 + 5000},
  };
  lf::write_bytes(host(), "old");
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending" : "replacing");
    // In the appending pass the file holds what the replacing pass wrote, 9527 bytes, not "old".
    const std::string before = append ? file_bytes() : "";
    std::string expected = before;
    {
      Mp3FileWriter writer(path_, append);
      char next = 'a';
      for (const Step& step : steps) {
        std::vector<std::uint8_t> bytes(step.length, static_cast<std::uint8_t>(next++));
        // The format fields are zero, since the writer stores bytes and does not look at the
        // format. A nonzero unit_size limits the write to that many leading bytes.
        writer.on_data(AudioBlock(liba::ByteBuffer(step.length, bytes.data()), 0, 0, 0, step.unit_size));
        expected.append(reinterpret_cast<const char*>(bytes.data()), step.unit_size ? step.unit_size : step.length);
        EXPECT_EQ(std::filesystem::file_size(host()), before.size() + step.on_disk);
      }
      // total() counts only the bytes this writer took, not the file's earlier contents.
      EXPECT_EQ(writer.total(), expected.size() - before.size());
    }
    // After destruction every gathered byte is on disk, in the order the blocks arrived.
    EXPECT_TRUE(file_bytes() == expected);
  }
}

}  // namespace
