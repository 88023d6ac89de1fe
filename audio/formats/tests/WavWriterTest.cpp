/*
 * Checks the WAV writer byte for byte against hand-built headers and, for compressed output,
 * against sox's decoding of the file. Tests feed 16-bit tone blocks either straight into WavWriter
 * or through a GSM or ADPCM encoder connected to it. The writer goes out of scope so the file is
 * finished, and only then is the host copy read back. Other tests cover appending, including to an
 * unfinished file, a missing one and one of another format, and blocks whose format or size the
 * file cannot take.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/formats/AdpcmEncoder.h"
#include "audio/formats/AdpcmWaveFormat.h"
#include "audio/formats/GsmEncoder.h"
#include "audio/formats/GsmWaveFormat.h"
#include "audio/formats/PcmWaveFormat.h"
#include "audio/formats/WavWriter.h"
#include "audio/tests/SoundFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using sound_fixtures::read_host;

// Little-endian byte strings for header fields: u16 keeps the low two bytes, and u32 joins its low
// and high halves.
std::string u16(std::uint32_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }
std::string u32(std::uint32_t value) { return u16(value & 0xFFFF) + u16(value >> 16); }

// Interleaved sine tone of amplitude 9000; channel c plays 440 + 110 * c Hz, so stereo channels
// differ.
std::vector<std::int16_t> tone(std::size_t frames, std::int32_t channels, std::int32_t rate) {
  std::vector<std::int16_t> out(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (std::int32_t c = 0; c < channels; ++c)
      out[i * channels + c] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (440 + 110 * c) * i / rate));
  return out;
}

// Wraps interleaved samples as a 16-bit AudioBlock, two bytes per sample.
AudioBlock pcm(const std::vector<std::int16_t>& samples, std::int32_t channels, std::int32_t rate) {
  return AudioBlock(liba::ByteBuffer(static_cast<std::uint32_t>(samples.size() * 2), samples.data()), channels, 16,
                    rate);
}

// Clamps to the file's size, so a short file yields a short string that fails the comparison
// instead of reading past the end.
std::string header_of(const std::vector<std::uint8_t>& file, std::size_t length) {
  return std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(length, file.size())));
}

class WavWriterTest : public ::testing::Test {
 protected:
  // The Sounds folder must exist on the host before the writer can create memo.wav in it.
  void SetUp() override { std::filesystem::create_directories(host(path_).parent_path()); }
  std::filesystem::path host(const std::u16string& path) { return device_.host(std::string(path.begin(), path.end())); }
  // sox's decoding of a device file, as 16-bit samples.
  std::vector<std::uint8_t> sox_decode(const std::u16string& path) {
    // sox writes raw signed 16-bit little-endian samples beside the file, which needs sox on the
    // PATH; a non-zero exit fails the test.
    std::filesystem::path raw = host(path).string() + ".raw";
    std::string command =
        "sox -V1 '" + host(path).string() + "' -t raw -e signed-integer -b 16 -L '" + raw.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_host(raw);
  }

  platform::testing::TempDevice device_;
  const std::u16string path_ = u"\\Sounds\\memo.wav";
};

TEST_F(WavWriterTest, one_second_of_22050_hz_mono_pcm_gives_the_exact_header) {
  {
    // Five blocks of 4410 samples make one second, and the inner scope closes the writer before
    // the file is read.
    WavWriter writer(path_, false, std::make_unique<PcmWaveFormat>());
    std::vector<std::int16_t> samples = tone(22050, 1, 22050);
    for (std::size_t at = 0; at < samples.size(); at += 4410)
      writer.on_data(pcm(std::vector<std::int16_t>(samples.begin() + at, samples.begin() + at + 4410), 1, 22050));
    EXPECT_TRUE(writer.is_ok());
  }
  std::vector<std::uint8_t> file = read_host(host(path_));
  ASSERT_EQ(file.size(), 44u + 44100u);
  // Worked values: RIFF size 44136 = 44 + 44100 - 8, byte rate 22050 * 2 = 44100, block align 2.
  EXPECT_EQ(header_of(file, 44), "RIFF" + u32(44136) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) +
                                     u32(44100) + u16(2) + u16(16) + "data" + u32(44100));
}

TEST_F(WavWriterTest, gsm_blocks_give_the_exact_header_with_their_sample_count) {
  {
    WavWriter writer(path_, false, std::make_unique<GsmWaveFormat>());
    GsmEncoder encoder;
    encoder.connect(&writer);
    // 740 samples hold two whole 320-sample blocks; the other 100 never reach the file.
    encoder.on_data(pcm(tone(640 + 100, 1, 8000), 1, 8000));
  }
  std::vector<std::uint8_t> file = read_host(host(path_));
  ASSERT_EQ(file.size(), 60u + 130u) << "two whole blocks; the 100 samples left over are not written";
  // Format tag 49 with 65-byte blocks of 320 samples gives a byte rate of 8000 / 320 * 65 = 1625.
  // fact holds 640 samples, and the RIFF size is 190 - 8 = 182.
  EXPECT_EQ(header_of(file, 60), "RIFF" + u32(182) + "WAVE" + "fmt " + u32(20) + u16(49) + u16(1) + u32(8000) +
                                     u32(1625) + u16(65) + u16(0) + u16(2) + u16(320) + "fact" + u32(4) + u32(640) +
                                     "data" + u32(130));
}

TEST_F(WavWriterTest, adpcm_blocks_give_the_exact_header_with_the_standard_pairs) {
  {
    WavWriter writer(path_, false, std::make_unique<AdpcmWaveFormat>());
    AdpcmEncoder encoder;
    encoder.connect(&writer);
    encoder.on_data(pcm(tone(1000, 1, 8000), 1, 8000));
  }
  std::vector<std::uint8_t> file = read_host(host(path_));
  ASSERT_EQ(file.size(), 90u + 512u);
  std::string pairs;
  // The seven coefficient pairs expected in the ADPCM header, each written as two little-endian
  // 16-bit values.
  for (auto [first, second] : {std::pair{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}})
    pairs += u16(static_cast<std::uint16_t>(first)) + u16(static_cast<std::uint16_t>(second));
  // fmt size 50 = 20 + 7 * 4 + 2. 1000 samples fill two 500-sample blocks of 256 bytes, so data is
  // 512 bytes and the byte rate is 8000 / 500 * 256 = 4096.
  EXPECT_EQ(header_of(file, 90), "RIFF" + u32(594) + "WAVE" + "fmt " + u32(50) + u16(2) + u16(1) + u32(8000) +
                                     u32(4096) + u16(256) + u16(4) + u16(32) + u16(500) + u16(7) + pairs + "fact" +
                                     u32(4) + u32(1000) + "data" + u32(512));
}

TEST_F(WavWriterTest, our_compressed_files_decode_in_sox_exactly_as_in_our_decoders) {
  struct Case {
    const char* what;
    std::int32_t channels, rate;
    std::size_t frames;
  };
  // The 8000 Hz case uses GSM and the others ADPCM; the choices below key on the rate alone.
  for (const Case& c :
       {Case{"GSM", 1, 8000, 8000}, Case{"ADPCM mono", 1, 22050, 22050}, Case{"ADPCM stereo", 2, 44100, 44100}}) {
    {
      WavWriter writer(path_, false,
                       c.rate == 8000 ? std::unique_ptr<WaveFormat>(std::make_unique<GsmWaveFormat>())
                                      : std::make_unique<AdpcmWaveFormat>());
      std::unique_ptr<AudioEncoder> encoder = c.rate == 8000
                                                  ? std::unique_ptr<AudioEncoder>(std::make_unique<GsmEncoder>())
                                                  : std::make_unique<AdpcmEncoder>();
      encoder->connect(&writer);
      encoder->on_data(pcm(tone(c.frames, c.channels, c.rate), c.channels, c.rate));
    }
    std::unique_ptr<SoundFile> file = open_sound_file(path_);
    ASSERT_NE(file, nullptr) << c.what;
    // Our decoder's output must match sox's byte for byte.
    EXPECT_TRUE(sound_fixtures::drain(file->get_output()) == sox_decode(path_)) << c.what;
  }
}

// Two writers each add half a second, and the second opens with append set.
TEST_F(WavWriterTest, appending_continues_after_the_last_whole_frame) {
  std::vector<std::int16_t> samples = tone(22050, 1, 22050);
  auto half = [&](int which) {
    auto begin = samples.begin() + which * 11025;
    return pcm(std::vector<std::int16_t>(begin, begin + 11025), 1, 22050);
  };
  {
    WavWriter writer(path_, false, std::make_unique<PcmWaveFormat>());
    writer.on_data(half(0));
  }
  {
    WavWriter writer(path_, true, std::make_unique<PcmWaveFormat>());
    EXPECT_TRUE(writer.is_ok());
    writer.on_data(half(1));
  }
  std::unique_ptr<SoundFile> file = open_sound_file(path_);
  ASSERT_NE(file, nullptr);
  // After both halves the RIFF size equals that of one second written at once: 44 + 44100 - 8.
  EXPECT_EQ(file->get_reader().get_format()->riff_size, 44136u);
  std::vector<std::uint8_t> expected(samples.size() * 2);
  std::memcpy(expected.data(), samples.data(), expected.size());
  EXPECT_TRUE(sound_fixtures::drain(file->get_output()) == expected);
}

TEST_F(WavWriterTest, appending_to_a_file_whose_writer_never_finished_keeps_its_data) {
  // A header left with data size 0, 10 frames and a partial one behind it.
  std::string bytes = "RIFF" + u32(0) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
                      u16(16) + "data" + u32(0) + std::string(21, '\x01');
  sound_fixtures::write_device_file(device_, "memo.wav", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  {
    WavWriter writer(path_, true, std::make_unique<PcmWaveFormat>());
    writer.on_data(AudioBlock(liba::ByteBuffer(4, "\x02\x02\x02\x02"), 1, 16, 8000));
  }
  std::vector<std::uint8_t> file = read_host(host(path_));
  // The stray byte is dropped: 20 old bytes plus 4 new give 24, stored in the data size at header
  // offset 40.
  ASSERT_EQ(file.size(), 44u + 24u);
  EXPECT_EQ(header_of(file, 44).substr(40), u32(24));
  // Data byte 19 is the last old 0x01 and byte 20 the first new 0x02, so the new frame starts
  // where the stray byte was.
  EXPECT_EQ(file[44 + 19], 1);
  EXPECT_EQ(file[44 + 20], 2);
}

TEST_F(WavWriterTest, appending_to_a_missing_file_starts_it_and_to_another_format_refuses) {
  {
    // Appending to a file that does not exist yet starts a fresh one: 320 samples make one 65-byte
    // GSM block behind the 60-byte header.
    WavWriter writer(path_, true, std::make_unique<GsmWaveFormat>());
    GsmEncoder encoder;
    encoder.connect(&writer);
    encoder.on_data(pcm(tone(320, 1, 8000), 1, 8000));
  }
  ASSERT_EQ(read_host(host(path_)).size(), 60u + 65u);
  const std::vector<std::uint8_t> before = read_host(host(path_));
  {
    WavWriter writer(path_, true, std::make_unique<PcmWaveFormat>());
    // Appending PCM to the GSM file is refused, and the data sent afterwards leaves the file
    // byte-identical.
    EXPECT_FALSE(writer.is_ok());
    writer.on_data(pcm(tone(100, 1, 8000), 1, 8000));
  }
  EXPECT_EQ(read_host(host(path_)), before);
}

TEST_F(WavWriterTest, blocks_the_file_cannot_take_are_ignored) {
  {
    WavWriter writer(path_, false, std::make_unique<PcmWaveFormat>());
    // An empty block writes nothing, not even a header.
    writer.on_data(AudioBlock());
    EXPECT_FALSE(std::filesystem::exists(host(path_))) << "an empty block fixes no format";
    // The first real block fixes 8000 Hz mono, so the stereo and 11025 Hz blocks after it are
    // dropped.
    writer.on_data(pcm(tone(100, 1, 8000), 1, 8000));
    writer.on_data(pcm(tone(100, 2, 8000), 2, 8000));
    writer.on_data(pcm(tone(100, 1, 11025), 1, 11025));
    // Five bytes hold two whole 16-bit frames; the trailing byte is not written.
    writer.on_data(AudioBlock(liba::ByteBuffer(5, "\1\1\1\1\1"), 1, 16, 8000));
  }
  std::vector<std::uint8_t> file = read_host(host(path_));
  EXPECT_EQ(file.size(), 44u + 200u + 4u) << "the first block, then the whole frames of the last";
}

TEST_F(WavWriterTest, a_gsm_recording_of_22050_hz_creates_no_file) {
  {
    WavWriter writer(path_, false, std::make_unique<GsmWaveFormat>());
    GsmEncoder encoder;
    encoder.connect(&writer);
    // The GSM path writes nothing for a 22050 Hz input, so the file is never created.
    encoder.on_data(pcm(tone(22050, 1, 22050), 1, 22050));
  }
  EXPECT_FALSE(std::filesystem::exists(host(path_)));
}

}  // namespace
