/*
 * Records PCM into each writable format through create_sound_writer, then reads it back with
 * open_sound_file and, for formats it reads, with sox. A Feeder stands in for the recorder,
 * pushing 200 ms blocks into the writer's input. That input is the encoder when the format has one
 * and the file writer otherwise. The tests open a file only after its writer has been destroyed.
 * Decoded output is compared exactly for PCM, and by length and correlation for the lossy codecs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/SoundWriter.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "audio/tests/SoundFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

namespace lf = lossy_fixtures;

// The delay of the MP3 encoder and decoder together, in samples.
constexpr std::size_t kMp3Delay = 576 + 529;

// Pushes blocks the way a recorder does: from a source linked to the writer's input.
class Feeder final : public AudioSource {
 public:
  // Data leaves only through push in feed, so a pull yields an empty block.
  AudioBlock get_data(std::uint32_t) override { return {}; }

  // 200 ms blocks, as the recorder's buffers come; 8-bit samples are the top bytes of
  // the 16-bit ones, made unsigned.
  void feed(const lf::Pcm& pcm, int bits = 16) {
    // Samples per 200 ms block across all channels: 22050 Hz mono gives 4410, and 11025 Hz stereo
    // gives 2205 times 2, also 4410. The last block takes whatever remains.
    const std::size_t step = static_cast<std::size_t>(pcm.rate / 5 * pcm.channels);
    for (std::size_t at = 0; at < pcm.samples.size(); at += step) {
      const std::size_t count = std::min(step, pcm.samples.size() - at);
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = at; i < at + count; ++i) {
        const auto sample = static_cast<std::uint16_t>(pcm.samples[i]);
        if (bits == 8) {
          // The cast to uint16 keeps the two's-complement bits, so 9000 (0x2328) becomes 0x23 ^
          // 0x80 = 0xA3 and -1 becomes 0x7F.
          bytes.push_back(static_cast<std::uint8_t>((sample >> 8) ^ 0x80));
        } else {
          // 16-bit samples go out little-endian, low byte first.
          bytes.push_back(static_cast<std::uint8_t>(sample));
          bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
      }
      push(AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data()), pcm.channels, bits,
                      pcm.rate));
      // fed holds exactly what was pushed, in the same encoding, so exact formats can be compared
      // byte for byte.
      fed.insert(fed.end(), bytes.begin(), bytes.end());
    }
  }

  std::vector<std::uint8_t> fed;
};

lf::Pcm tone(double seconds, int channels, int rate) {
  lf::Pcm pcm{channels, rate, {}};
  const auto frames = static_cast<std::size_t>(seconds * rate);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (440 + 220 * c) * i / rate)));
  return pcm;
}

lf::Pcm fixture_pcm(const std::string& name) {
  const std::filesystem::path path = lf::fixture(name);
  // A missing fixture gives an empty Pcm, which the tests catch with their checks for empty
  // samples.
  return path.empty() ? lf::Pcm{} : lf::read_wav(path);
}

class SoundWriterTest : public ::testing::Test {
 protected:
  std::filesystem::path host(const std::u16string& path) const {
    // Narrows the device path byte by byte, so it is expected to be ASCII.
    return device_.host(std::string(path.begin(), path.end()));
  }
  // sox's decoding of a device file into samples of the given bits (unsigned when 8) at
  // the file's own rate.
  std::vector<std::uint8_t> sox_decode(const std::u16string& path, int bits) {
    const std::string raw = host(path).string() + ".raw";
    const std::string encoding = bits == 8 ? "-e unsigned-integer -b 8" : "-e signed-integer -b 16 -L";
    const std::string command = "sox -V1 '" + host(path).string() + "' -t raw " + encoding + " '" + raw + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return sound_fixtures::read_host(raw);
  }
  // Records the PCM into a new file through the writer of the format; the bytes fed.
  std::vector<std::uint8_t> record(std::u16string_view path, std::u16string_view format, const lf::Pcm& pcm,
                                   int bits = 16) {
    // 32000 is the bitrate that the mp3 case later reads back from the file.
    std::unique_ptr<SoundWriter> writer = create_sound_writer(path, format, pcm.channels, bits, pcm.rate, 32000, false);
    EXPECT_NE(writer, nullptr);
    if (!writer) return {};
    Feeder feeder;
    feeder.connect(&writer->get_input());
    feeder.feed(pcm, bits);
    // The feeder, declared later, is destroyed before the writer, and the writer is gone once this
    // returns, so the caller can open the file.
    return feeder.fed;
  }

  platform::testing::TempDevice device_;
};

TEST_F(SoundWriterTest, only_the_four_format_names_build_a_writer_and_an_empty_recording_leaves_no_file) {
  struct Case {
    std::u16string name;
    bool built;
    bool has_encoder;
    bool file_at_once;
  };
  // Names match case-sensitively: pcm and MP3 are refused while PCM and mp3 are built. Only mp3
  // creates its file at construction.
  const Case cases[] = {
      {u"PCM", true, false, false},  {u"mp3", true, true, true},       {u"ADPCM", true, true, false},
      {u"GSM", true, true, false},   {u"Vorbis", false, false, false}, {u"MPC", false, false, false},
      {u"pcm", false, false, false}, {u"MP3", false, false, false},    {u"", false, false, false},
  };
  const std::u16string path = u"\\memo";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    {
      std::unique_ptr<SoundWriter> writer = create_sound_writer(path, c.name, 1, 16, 22050, 32000, false);
      ASSERT_EQ(writer != nullptr, c.built);
      if (!writer) continue;
      EXPECT_EQ(writer->get_format_name(), c.name);
      EXPECT_EQ(writer->get_encoder() != nullptr, c.has_encoder);
      // The writer's input must be the encoder when there is one, else the file writer itself.
      AudioSink* input = c.has_encoder ? static_cast<AudioSink*>(writer->get_encoder()) : &writer->get_file_writer();
      EXPECT_EQ(&writer->get_input(), input);
      EXPECT_EQ(std::filesystem::exists(host(path)), c.file_at_once);
    }
    // With no data written, no file remains for any format once the writer is gone, including mp3,
    // which created one at once.
    EXPECT_FALSE(std::filesystem::exists(host(path)));
  }
}

TEST_F(SoundWriterTest, each_format_writes_a_file_that_our_reader_and_sox_read_back) {
  struct Case {
    const char* what;
    std::u16string format;
    lf::Pcm input;
    int bits;
    // The PCM comes back exactly; otherwise sox and our reader decode alike, and the
    // audio follows the input after the delay of the codec, all of it but at most the
    // last partly filled block.
    bool exact;
    bool sox_reads;
    std::size_t delay;
    std::size_t lost;
    double correlation;
  };
  // lost is one less than the samples in a codec block, the most a partial last block can drop.
  // ADPCM mono is 1012 less one, 1011, and GSM is 320 less one, 319.
  const Case cases[] = {
      {"PCM speech", u"PCM", fixture_pcm("speech.wav"), 16, true, true, 0, 0, 1.0},
      {"PCM 8-bit stereo", u"PCM", tone(0.7, 2, 11025), 8, true, true, 0, 0, 1.0},
      {"ADPCM speech", u"ADPCM", fixture_pcm("speech.wav"), 16, false, true, 0, 1011, 0.99},
      {"ADPCM stereo", u"ADPCM", tone(0.7, 2, 44100), 16, false, true, 0, 2035, 0.99},
      {"GSM speech", u"GSM", fixture_pcm("speech8.wav"), 16, false, true, 0, 319, 0.9},
      {"mp3 speech", u"mp3", fixture_pcm("speech.wav"), 16, false, false, kMp3Delay, 0, 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.input.samples.empty());
    const std::u16string path = u"\\Memos\\" + c.format;
    std::filesystem::create_directories(host(path).parent_path());
    const std::vector<std::uint8_t> fed = record(path, c.format, c.input, c.bits);

    std::unique_ptr<SoundFile> file = open_sound_file(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->get_format_name(), c.format);
    EXPECT_EQ(file->get_reader().get_channels(), c.input.channels);
    EXPECT_EQ(file->get_reader().get_rate(), c.input.rate);
    const std::vector<std::uint8_t> ours = sound_fixtures::drain(file->get_output());
    // sox_reads is false for mp3, so it is skipped. For the others, sox's decoding must equal ours
    // byte for byte.
    if (c.sox_reads) {
      EXPECT_TRUE(sox_decode(path, c.bits) == ours) << "sox decodes the file as we do";
    }
    if (c.exact) {
      EXPECT_TRUE(ours == fed);
      continue;
    }
    if (c.format == u"mp3") {
      EXPECT_EQ(file->get_reader().get_bitrate(), 32000);
    }
    lf::Pcm decoded{c.input.channels, c.input.rate, std::vector<std::int16_t>(ours.size() / 2)};
    std::memcpy(decoded.samples.data(), ours.data(), decoded.samples.size() * 2);
    // The decoding may fall short of input plus codec delay by at most lost frames, e.g. ADPCM
    // speech may end up to 1011 frames early.
    EXPECT_GE(decoded.frames() + c.lost, c.input.frames() + c.delay);
    // Each channel must correlate with its input once shifted by the codec delay, 1105 samples for
    // mp3 and none for the others.
    for (int channel = 0; channel < c.input.channels; ++channel)
      EXPECT_GT(lf::correlation_at(c.input.channel(channel), decoded.channel(channel), static_cast<long>(c.delay)),
                c.correlation)
          << "channel " << channel;
  }
}

TEST_F(SoundWriterTest, blocks_of_another_format_than_the_first_never_reach_a_wav_file) {
  for (std::u16string format : {u"PCM", u"ADPCM", u"GSM"}) {
    SCOPED_TRACE(std::string(format.begin(), format.end()));
    const std::u16string path = u"\\memo-" + format;
    {
      // The writer is set to 8000 Hz mono. The 22050 Hz and stereo feeds differ from the first
      // block's format and must be dropped.
      std::unique_ptr<SoundWriter> writer = create_sound_writer(path, format, 1, 16, 8000, 32000, false);
      Feeder feeder;
      feeder.connect(&writer->get_input());
      feeder.feed(tone(1, 1, 8000));
      feeder.feed(tone(1, 1, 22050));
      feeder.feed(tone(1, 2, 8000));
      feeder.feed(tone(1, 1, 8000));
    }
    std::unique_ptr<SoundFile> file = open_sound_file(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->get_reader().get_rate(), 8000);
    EXPECT_EQ(file->get_reader().get_channels(), 1);
    // Two seconds fill whole blocks in every one of these formats.
    EXPECT_EQ(sound_fixtures::drain(file->get_output()).size(), 2u * 8000 * 2);
  }
}

TEST_F(SoundWriterTest, a_reader_is_linked_straight_to_a_writer_of_its_own_format_only) {
  const lf::Pcm speech = fixture_pcm("speech.wav");
  const lf::Pcm speech8 = fixture_pcm("speech8.wav");
  ASSERT_FALSE(speech.samples.empty());
  ASSERT_FALSE(speech8.samples.empty());
  const std::u16string formats[] = {u"PCM", u"mp3", u"ADPCM", u"GSM"};
  for (const std::u16string& source_format : formats) {
    SCOPED_TRACE("source " + std::string(source_format.begin(), source_format.end()));
    const std::u16string source_path = u"\\source-" + source_format;
    // GSM sources are recorded from speech8 and the others from speech.
    record(source_path, source_format, source_format == u"GSM" ? speech8 : speech);
    for (const std::u16string& target_format : formats) {
      SCOPED_TRACE("target " + std::string(target_format.begin(), target_format.end()));
      const std::u16string target_path = u"\\copy-" + target_format;
      std::unique_ptr<SoundFile> source = open_sound_file(source_path);
      ASSERT_NE(source, nullptr);
      {
        std::unique_ptr<SoundWriter> writer =
            create_sound_writer(target_path, target_format, 1, 16, 8000, 32000, false);
        const bool same = source_format == target_format;
        AudioSink* const decoder = source->get_reader().sink();
        // connect_to succeeds only for the same format and then relinks the reader's sink to the
        // target's file writer. Otherwise the sink stays the decoder it was.
        EXPECT_EQ(source->connect_to(*writer), same);
        EXPECT_EQ(source->get_reader().sink(), same ? &writer->get_file_writer() : decoder);
        // With different formats no copy is made, so the comparison below is skipped.
        if (!same) continue;
        SoundReader& reader = source->get_reader();
        // The test relies on skipping the whole length to carry the encoded data through the
        // relinked sink into the writer, since the copy must then decode like the original.
        EXPECT_TRUE(reader.skip(reader.get_length()));
      }
      std::unique_ptr<SoundFile> copy = open_sound_file(target_path);
      ASSERT_NE(copy, nullptr);
      std::unique_ptr<SoundFile> original = open_sound_file(source_path);
      // The copy is compared with a fresh open of the source, because the first one was read
      // through to its end.
      EXPECT_TRUE(sound_fixtures::drain(copy->get_output()) == sound_fixtures::drain(original->get_output()));
    }
  }
}

}  // namespace
