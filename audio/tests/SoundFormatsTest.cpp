/*
 * Checks several things about the sound format registry. It checks the order formats are probed in
 * and that open_sound_file picks a reader by a file's content rather than its name. It checks that
 * truncated or non-sound files give null. It also checks that a file cut inside its data decodes
 * exactly its complete units, matching the start of the fixture's reference decoding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/SoundFormats.h"
#include "audio/tests/SoundFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using sound_fixtures::install;
using sound_fixtures::read_host;
using sound_fixtures::write_device_file;

std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
  return read_host(sound_fixtures::folder() / (name + ".wav"));
}

// Takes the bytes by value and truncates the copy. A length past the end would pad with zeros
// instead.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

TEST(SoundFormatsTest, formats_are_probed_in_a_fixed_order) {
  std::vector<std::u16string_view> names;
  for (const SoundFormat& format : sound_formats()) names.push_back(format.name);
  EXPECT_EQ(names, (std::vector<std::u16string_view>{kFormatPcm, kFormatAdpcm, kFormatGsm, kFormatVorbis, kFormatMpc,
                                                     kFormatMp3}));
}

TEST(SoundFormatsTest, each_wav_file_opens_with_the_reader_of_its_encoding_whatever_its_name) {
  platform::testing::TempDevice device;
  struct Case {
    std::string fixture, file_name;
    std::u16string_view format;
  };
  // gsm saved as memo.mp3 and adpcm_8k with no extension show that the extension plays no part in
  // choosing the reader.
  for (const Case& c :
       {Case{"pcm8_mono", "", kFormatPcm}, Case{"pcm16_stereo", "", kFormatPcm}, Case{"adpcm_mono", "", kFormatAdpcm},
        Case{"adpcm_stereo", "", kFormatAdpcm}, Case{"gsm", "", kFormatGsm}, Case{"gsm", "memo.mp3", kFormatGsm},
        Case{"adpcm_8k", "NOEXTENSION", kFormatAdpcm}}) {
    std::unique_ptr<SoundFile> file = open_sound_file(install(device, c.fixture, c.file_name));
    ASSERT_NE(file, nullptr) << c.fixture;
    EXPECT_EQ(file->get_format_name(), c.format) << c.fixture;
    EXPECT_TRUE(file->get_reader().is_open());
    // The expected title is the device path install wrote, or the fixture name plus .wav when no
    // file name was given.
    std::u16string path = u"\\Sounds\\" + std::u16string(c.file_name.begin(), c.file_name.end());
    if (c.file_name.empty()) path = u"\\Sounds\\" + std::u16string(c.fixture.begin(), c.fixture.end()) + u".wav";
    EXPECT_EQ(file->get_title(), path) << "the title of a WAV file is its path";
  }
}

TEST(SoundFormatsTest, files_that_no_reader_accepts_give_no_sound_file) {
  platform::testing::TempDevice device;
  const std::string text = "This is a plain text file, not a sound.\r\nSecond line.\r\n";
  // The cut points fall inside headers. 10 bytes is short of the 12-byte RIFF header, 30 ends
  // within the fmt chunk, 70 comes before ADPCM data that starts at 90, and 50 ends inside the GSM
  // fact chunk.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"text.wav", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"empty.wav", {}},
      {"cut_in_riff.wav", cut(fixture_bytes("pcm16_mono"), 10)},
      {"cut_in_fmt.wav", cut(fixture_bytes("pcm16_mono"), 30)},
      {"cut_before_data.wav", cut(fixture_bytes("adpcm_mono"), 70)},
      {"cut_in_gsm_fact.wav", cut(fixture_bytes("gsm"), 50)},
  };
  for (const auto& [name, bytes] : cases)
    EXPECT_EQ(open_sound_file(write_device_file(device, name, bytes)), nullptr) << name;
  EXPECT_EQ(open_sound_file(u"\\Sounds\\missing.wav"), nullptr);
  EXPECT_EQ(open_sound_file(u""), nullptr);
}

TEST(SoundFormatsTest, a_wav_file_cut_inside_its_data_plays_the_whole_units_it_has) {
  platform::testing::TempDevice device;
  // pcm16_mono keeps 1001 data bytes after its 44-byte header and yields 1000, dropping the odd
  // half sample. ADPCM keeps three whole blocks plus 100 bytes, giving 3 times 1012 samples of 2
  // bytes. GSM keeps four 65-byte blocks plus 64 bytes, and each whole block gives 640 bytes.
  struct Case {
    std::string fixture;
    std::size_t keep;
    std::size_t decoded;
  };
  // ADPCM mono: data at 90, blocks of 512 bytes that decode to 1012 samples.
  for (const Case& c : {Case{"pcm16_mono", 44 + 1001, 1000}, Case{"adpcm_mono", 90 + 3 * 512 + 100, 3 * 1012 * 2},
                        Case{"gsm", 60 + 4 * 65 + 64, 4 * 640}}) {
    std::unique_ptr<SoundFile> file =
        open_sound_file(write_device_file(device, "cut.wav", cut(fixture_bytes(c.fixture), c.keep)));
    ASSERT_NE(file, nullptr) << c.fixture;
    std::vector<std::uint8_t> decoded = sound_fixtures::drain(file->get_output());
    EXPECT_EQ(decoded.size(), c.decoded) << c.fixture;
    std::vector<std::uint8_t> expected = sound_fixtures::reference(c.fixture);
    // The decoded bytes must equal the start of the full reference decoding, since only the tail
    // was cut.
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), expected.begin())) << c.fixture;
    // After draining, the reader must report its end even though the unchanged header claims more
    // data than the file holds.
    EXPECT_TRUE(file->get_reader().at_end()) << c.fixture;
  }
}

}  // namespace
