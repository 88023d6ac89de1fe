/*
 * Drives AudioStream, AudioEncoder and the source-sink links through small test nodes.
 * CountingSource hands out numbered 8-bit mono bytes in fixed blocks and logs each pull,
 * IdentityStream passes blocks through unless their size is marked unusable, RecordingSink keeps
 * what is pushed and counts rewinds, and SevenByteEncoder makes 7-byte frames. The stream tests
 * check how pulled blocks are split, ended, passed over and dropped on rewind; the encoder tests
 * check framing and format refusal. The link tests check that connect and destruction keep both
 * ends of a link in agreement, also while another thread pushes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/AudioEncoder.h"
#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/AudioStream.h"

namespace {

// 8-bit mono 8000 Hz frames numbered from 0 (modulo 256), in blocks of a fixed size.
class CountingSource final : public AudioSource {
 public:
  CountingSource(std::uint32_t block_frames, std::uint32_t total_frames, std::int32_t rate = 8000)
      : block_frames_(block_frames), total_frames_(total_frames), rate_(rate) {}

  // The asked frame count is only logged: each pull returns min(block_frames_, frames left), or
  // the empty block once all are given, so requests also counts that final empty pull.
  AudioBlock get_data(std::uint32_t frames) override {
    requests.push_back(frames);
    std::uint32_t count = std::min(block_frames_, total_frames_ - next_);
    if (count == 0) return {};
    liba::ByteBuffer bytes(count);
    // Byte i of the whole stream is i modulo 256, so a gap or repeat shows against numbered().
    for (std::uint32_t i = 0; i < count; ++i) bytes.data()[i] = static_cast<std::uint8_t>(next_ + i);
    next_ += count;
    return AudioBlock(bytes, 1, 8, rate_);
  }
  // Restarts the numbering and tells every node downstream to drop what it holds.
  void rewind() { next_ = 0, rewind_downstream(); }

  std::vector<std::uint32_t> requests;

 private:
  std::uint32_t block_frames_, total_frames_, next_ = 0;
  std::int32_t rate_;
};

class IdentityStream final : public AudioStream {
 public:
  AudioBlock convert(const AudioBlock& block) override {
    // An empty result marks the block unusable; the default size 0xFFFFFFFF matches no block in
    // these tests.
    if (block.size() == unusable_size) return {};
    return block;
  }
  std::uint32_t unusable_size = 0xFFFFFFFF;
};

class RecordingSink final : public AudioSink {
 public:
  void on_data(const AudioBlock& block) override { blocks.push_back(block); }
  void on_rewind() override { ++rewinds; }
  std::vector<AudioBlock> blocks;
  int rewinds = 0;
};

// Frames of 7 bytes of 8-bit mono 8000 Hz, passed on as they are.
class SevenByteEncoder final : public AudioEncoder {
 public:
  // A block in 8-bit mono 8000 Hz gets a 7-byte answer and anything else an empty one; the encoder
  // tests expect 7-byte frames after the first and every block dropped after the second.
  AudioBlock prepare(const AudioBlock& block) override {
    if (block.bits != 8 || block.channels != 1 || block.rate != 8000) return {};
    return AudioBlock(liba::ByteBuffer(7), 1, 8, 8000);
  }
  // Passes each frame's bytes on, stamped with the one format it takes.
  AudioBlock convert(const AudioBlock& block) override { return AudioBlock(block.data, 1, 8, 8000); }
};

std::vector<std::uint8_t> bytes_of(const AudioBlock& block) {
  return std::vector<std::uint8_t>(block.bytes(), block.bytes() + block.size());
}

std::vector<std::uint8_t> numbered(std::uint32_t from, std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(from + i);
  return bytes;
}

AudioBlock block_of(const std::vector<std::uint8_t>& bytes, std::int32_t rate = 8000) {
  return AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data()), 1, 8, rate);
}

TEST(AudioStreamTest, answers_hand_out_at_most_the_frames_asked_and_never_join_two_blocks) {
  struct Case {
    std::uint32_t block_frames;
    std::vector<std::uint32_t> asked;
    std::vector<std::uint32_t> answered;
    std::uint32_t upstream_pulls;
  };
  const std::vector<Case> cases = {
      // Each 3000-frame block serves three requests of 1000 before the next pull.
      {3000, {1000, 1000, 1000, 1000}, {1000, 1000, 1000, 1000}, 2},
      // 1200 frames are held: a request of 5000 gets those, not 5000.
      {3200, {2000, 5000, 5000}, {2000, 1200, 3200}, 2},
      {500, {1000, 1000}, {500, 500}, 2},
  };
  for (const Case& c : cases) {
    CountingSource source(c.block_frames, 100000);
    IdentityStream stream;
    source.connect(&stream);
    std::uint32_t position = 0;
    for (std::size_t i = 0; i < c.asked.size(); ++i) {
      AudioBlock answer = stream.get_data(c.asked[i]);
      ASSERT_EQ(answer.frame_count(), c.answered[i]) << c.block_frames << " request " << i;
      // Each answer must continue where the last stopped, so position tracks the frames handed out
      // so far.
      EXPECT_EQ(bytes_of(answer), numbered(position, c.answered[i]));
      EXPECT_EQ(answer.rate, 8000);
      position += c.answered[i];
    }
    EXPECT_EQ(source.requests.size(), c.upstream_pulls) << c.block_frames;
  }
}

TEST(AudioStreamTest, at_end_of_data_every_later_request_gets_the_empty_block) {
  CountingSource source(300, 700);
  IdentityStream stream;
  source.connect(&stream);
  std::uint32_t total = 0;
  // Blocks of 300 out of 700 frames are 300, 300 and 100; asked 256 at a time they still add up to
  // 700.
  for (AudioBlock block = stream.get_data(256); !block.empty(); block = stream.get_data(256))
    total += block.frame_count();
  EXPECT_EQ(total, 700u);
  // Both later pulls must be empty, so the end is not reported just once.
  EXPECT_TRUE(stream.get_data(256).empty());
  EXPECT_TRUE(stream.get_data(256).empty());
}

TEST(AudioStreamTest, an_unusable_block_is_passed_over_when_pulled_and_not_pushed) {
  CountingSource source(10, 30);
  IdentityStream stream;
  stream.unusable_size = 10;
  source.connect(&stream);
  // All three 10-byte blocks convert to nothing, so the stream keeps pulling: three blocks plus
  // the empty end make 4 pulls.
  EXPECT_TRUE(stream.get_data(100).empty()) << "every block unusable: end of data";
  EXPECT_EQ(source.requests.size(), 4u);

  RecordingSink sink;
  stream.connect(&sink);
  // Pushed, the unusable 10-byte block is dropped and only the 4-byte one reaches the sink.
  stream.on_data(block_of(numbered(0, 10)));
  stream.on_data(block_of(numbered(0, 4)));
  ASSERT_EQ(sink.blocks.size(), 1u) << "an empty converted block would tell the sink the data ended";
  EXPECT_EQ(sink.blocks[0].size(), 4u);
}

TEST(AudioStreamTest, a_rewind_drops_the_held_data_and_reaches_every_node_downstream) {
  CountingSource source(3000, 100000);
  IdentityStream stream;
  RecordingSink sink;
  source.connect(&stream);
  stream.connect(&sink);
  // The stream now holds frames 1000 to 2999 of the first block.
  EXPECT_EQ(stream.get_data(1000).frame_count(), 1000u);
  source.rewind();
  EXPECT_EQ(sink.rewinds, 1);
  AudioBlock after = stream.get_data(1000);
  EXPECT_EQ(bytes_of(after), numbered(0, 1000)) << "not frames 1000.. of the old block";
}

TEST(AudioStreamTest, a_block_without_a_frame_size_is_handed_out_whole) {
  IdentityStream stream;
  struct Opaque final : AudioSource {
    AudioBlock get_data(std::uint32_t) override {
      if (done) return {};
      done = true;
      // Channels, bits and rate of 0 give no frame size, so a request for 10 still gets all 65
      // bytes.
      return AudioBlock(liba::ByteBuffer(65), 0, 0, 0);
    }
    bool done = false;
  } source;
  source.connect(&stream);
  EXPECT_EQ(stream.get_data(10).size(), 65u);
  EXPECT_TRUE(stream.get_data(10).empty());
}

TEST(AudioEncoderTest, input_is_cut_into_whole_frames_and_the_rest_waits) {
  SevenByteEncoder encoder;
  RecordingSink sink;
  encoder.connect(&sink);
  // 23 bytes arrive as 3, 5 and 15: after 8 one 7-byte frame goes out with 1 byte held, after 23
  // two more go out (bytes 7 to 20) and bytes 21 and 22 wait.
  std::vector<std::uint8_t> all = numbered(0, 3 + 5 + 15);
  encoder.on_data(block_of({all.begin(), all.begin() + 3}));
  encoder.on_data(block_of({all.begin() + 3, all.begin() + 8}));
  EXPECT_EQ(sink.blocks.size(), 1u);
  encoder.on_data(block_of({all.begin() + 8, all.end()}));
  ASSERT_EQ(sink.blocks.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(bytes_of(sink.blocks[i]), numbered(7 * i, 7)) << i;
  EXPECT_EQ(encoder.buffered(), 2u);
}

TEST(AudioEncoderTest, a_block_of_another_format_is_dropped) {
  SevenByteEncoder encoder;
  RecordingSink sink;
  encoder.connect(&sink);
  encoder.on_data(block_of(numbered(0, 5)));
  // The 22050 Hz block is dropped whole; the 5 held bytes stay and join the next 2 to make bytes 0
  // to 6.
  encoder.on_data(block_of(numbered(100, 50), 22050));
  EXPECT_TRUE(sink.blocks.empty());
  EXPECT_EQ(encoder.buffered(), 5u);
  encoder.on_data(block_of(numbered(5, 2)));
  ASSERT_EQ(sink.blocks.size(), 1u);
  EXPECT_EQ(bytes_of(sink.blocks[0]), numbered(0, 7));
}

TEST(AudioEncoderTest, a_refused_first_format_drops_every_block) {
  SevenByteEncoder encoder;
  RecordingSink sink;
  encoder.connect(&sink);
  // The first block decides the format; once it is refused, even the 8000 Hz block after it is
  // dropped.
  encoder.on_data(block_of(numbered(0, 50), 22050));
  encoder.on_data(block_of(numbered(0, 50)));
  EXPECT_TRUE(sink.blocks.empty());
}

TEST(AudioEncoderTest, pulled_it_fills_one_frame_from_upstream_and_keeps_a_partial_one) {
  CountingSource source(3, 16);
  SevenByteEncoder encoder;
  source.connect(&encoder);
  // Pulls of 3 bytes: 9 give bytes 0 to 6 with 7 and 8 held; 6 more give 7 to 13 with 14 held;
  // then byte 15 and an empty pull leave 2 bytes, no frame.
  EXPECT_EQ(bytes_of(encoder.get_data(1)), numbered(0, 7));
  EXPECT_EQ(bytes_of(encoder.get_data(1)), numbered(7, 7)) << "the byte pulled beyond the first frame is kept";
  EXPECT_TRUE(encoder.get_data(1).empty()) << "2 frames left over are not a whole frame";
  EXPECT_EQ(encoder.buffered(), 2u);
}

TEST(AudioLinkTest, links_stay_pairwise_through_connect_and_destruction) {
  CountingSource first(10, 10), second(10, 10);
  RecordingSink sink_a, sink_b;

  // Connecting nothing to an unlinked source leaves it unlinked.
  first.connect(nullptr);
  EXPECT_EQ(first.sink(), nullptr);

  first.connect(&sink_a);
  EXPECT_EQ(first.sink(), &sink_a);
  EXPECT_EQ(sink_a.source(), &first);

  first.connect(&sink_b);
  EXPECT_EQ(sink_a.source(), nullptr) << "the first sink is left with no source";
  EXPECT_EQ(sink_b.source(), &first);

  // Linking sink_b to second takes it from first, which is left with no sink.
  second.connect(&sink_b);
  EXPECT_EQ(first.sink(), nullptr) << "a sink has one source: the one it had is unlinked";
  EXPECT_EQ(sink_b.source(), &second);

  {
    // A sink destroyed while linked unlinks its source, and a destroyed source unlinks its sink; a
    // sink left without a source pulls an empty block.
    RecordingSink short_lived;
    second.connect(&short_lived);
  }
  EXPECT_EQ(second.sink(), nullptr);
  {
    CountingSource short_lived(10, 10);
    short_lived.connect(&sink_a);
  }
  EXPECT_EQ(sink_a.source(), nullptr);
  EXPECT_TRUE(sink_a.pull(10).empty());
}

TEST(AudioLinkTest, pushed_blocks_reach_only_a_linked_sink_and_pulls_need_a_source) {
  CountingSource source(10, 100);
  source.push(block_of(numbered(0, 4)));  // no sink: dropped

  AudioSink base_sink;
  source.connect(&base_sink);
  source.push(block_of(numbered(0, 4)));  // the base sink discards it
  // Asked for 5 frames, the base sink's pull goes to the source and gets its whole 10-frame block.
  EXPECT_EQ(base_sink.pull(5).frame_count(), 10u) << "this source answers whole blocks";

  RecordingSink sink;
  source.connect(&sink);
  source.push(block_of(numbered(0, 4)));
  EXPECT_EQ(sink.blocks.size(), 1u);

  AudioSink alone;
  AudioBlock nothing = alone.pull(100);
  EXPECT_TRUE(nothing.empty());
  // The empty block carries no format: channels, bits and rate are all 0.
  EXPECT_EQ(nothing.channels + nothing.bits + nothing.rate, 0);
}

TEST(AudioLinkTest, pushing_while_another_thread_relinks_is_safe) {
  CountingSource source(10, 10);
  class CountingSink final : public AudioSink {
   public:
    // Atomic because on_data runs on the pushing thread.
    void on_data(const AudioBlock&) override { ++count; }
    std::atomic<int> count{0};
  } sink;
  std::atomic<bool> done{false};
  std::thread pusher([&] {
    AudioBlock block = block_of(numbered(0, 8));
    while (!done) source.push(block);
  });
  // i ends at 19999, which is odd, so the last connect unlinks and both ends must finish with no
  // link.
  for (int i = 0; i < 20000; ++i) source.connect(i % 2 ? nullptr : &sink);
  done = true;
  pusher.join();
  EXPECT_EQ(source.sink(), nullptr);
  EXPECT_EQ(sink.source(), nullptr);
}

}  // namespace
