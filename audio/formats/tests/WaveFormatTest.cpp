/*
 * Builds WAV files byte by byte from small chunk helpers, writes each one to a temporary device
 * and opens it with the reader its encoding calls for: PcmWavReader for PCM, or BlockWavReader
 * given an ADPCM or GSM format object. The table test checks which headers are taken or refused
 * and, for those taken, the data offset and length the reader derives. The later tests check
 * partial frames, position clamping, seeking by seconds and skipping that pushes to a sink. Every
 * helper writes little-endian fields, so each expected offset below is a plain sum of chunk sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/formats/AdpcmWaveFormat.h"
#include "audio/formats/BlockWavReader.h"
#include "audio/formats/GsmWaveFormat.h"
#include "audio/formats/PcmWavReader.h"
#include "audio/formats/WaveFormat.h"
#include "audio/tests/SoundFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

// Low byte first; each char cast keeps only 8 bits, so u16(0x1234) gives the bytes 0x34 then 0x12.
std::string u16(std::uint32_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }
// Low half first, giving the four little-endian bytes a RIFF size field needs.
std::string u32(std::uint32_t value) { return u16(value & 0xFFFF) + u16(value >> 16); }
// The size field is the payload's own length and no pad byte is added, so an odd payload leaves
// the next chunk on an odd offset.
std::string chunk(const std::string& id, const std::string& payload) {
  return id + u32(static_cast<std::uint32_t>(payload.size())) + payload;
}
// Lets the size field disagree with the bytes that follow, for overstated, zero or huge sizes.
std::string chunk_sized(const std::string& id, std::uint32_t size, const std::string& payload) {
  return id + u32(size) + payload;
}
// The RIFF size counts the 4 bytes of "WAVE" plus the chunks, hence the + 4; this header takes 12
// bytes in all.
std::string riff(const std::string& chunks) {
  return "RIFF" + u32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}
// The 16-byte fixed part of fmt: tag, channels, rate, average bytes per second, block align, bits
// per sample.
std::string fixed_fmt(int tag, int channels, std::uint32_t rate, std::uint32_t average, int align, int bits) {
  return u16(tag) + u16(channels) + u32(rate) + u32(average) + u16(align) + u16(bits);
}
// A negative align means one frame: 2 channels of 16 bits give 4, and the average is rate * align,
// 32000 for the defaults. This chunk is 24 bytes, so data starts at 12 + 24 + 8 = 44.
std::string pcm_fmt(int channels = 2, std::uint32_t rate = 8000, int bits = 16, int align = -1) {
  if (align < 0) align = channels * bits / 8;
  return chunk("fmt ", fixed_fmt(1, channels, rate, rate * align, align, bits));
}
// Fourteen 16-bit values, 28 bytes, read as 7 pairs; 0xFF00 and 0x10000 - 208 are how negative
// values are written in 16 bits.
const std::string kStandardPairs = u16(256) + u16(0) + u16(512) + u16(0xFF00) + u16(0) + u16(0) + u16(192) + u16(64) +
                                   u16(240) + u16(0) + u16(460) + u16(0x10000 - 208) + u16(392) + u16(0x10000 - 232);
// Tag 2, 4 bits, extra size 4 + 4 * pairs (samples per block, pair count, 4 bytes a pair): 32 for
// 7 pairs, so the chunk is 8 + 16 + 2 + 32 = 58 bytes and data after a 12-byte fact starts at 12 +
// 58 + 12 + 8 = 90.
std::string adpcm_fmt(int pairs = 7, const std::string& pair_bytes = kStandardPairs, int align = 256,
                      int samples_per_block = 500, int channels = 1) {
  return chunk("fmt ", fixed_fmt(2, channels, 8000, 4096, align, 4) + u16(4 + 4 * pairs) + u16(samples_per_block) +
                           u16(pairs) + pair_bytes);
}
// Tag 49, mono, 65-byte blocks, extra size 2 holding 320 samples per block; the chunk is 28 bytes,
// so data after fact starts at 12 + 28 + 12 + 8 = 60.
std::string gsm_fmt(std::uint32_t rate = 8000) {
  return chunk("fmt ", fixed_fmt(49, 1, rate, 1625, 65, 0) + u16(2) + u16(320));
}
std::string fact(std::uint32_t samples) { return chunk("fact", u32(samples)); }
std::string data(std::uint32_t bytes) { return chunk("data", std::string(bytes, '\x11')); }

enum class Encoding { kPcm, kAdpcm, kGsm };

// data_start and length are checked only when accepted is true, so refused cases leave them 0.
struct HeaderCase {
  const char* what;
  Encoding encoding;
  std::string bytes;
  bool accepted;
  std::uint32_t data_start = 0;
  std::int64_t length = 0;
};

class WaveFormatTest : public ::testing::Test {
 protected:
  // Each call rewrites case.wav before the new reader opens it; the nullptr return is reached only
  // for an Encoding outside its three values.
  std::unique_ptr<SoundReader> reader_for(const HeaderCase& c) {
    std::u16string path = sound_fixtures::write_device_file(device_, "case.wav",
                                                            std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    switch (c.encoding) {
      case Encoding::kPcm:
        return std::make_unique<PcmWavReader>(path);
      case Encoding::kAdpcm:
        return std::make_unique<BlockWavReader>(path, std::make_unique<AdpcmWaveFormat>());
      case Encoding::kGsm:
        return std::make_unique<BlockWavReader>(path, std::make_unique<GsmWaveFormat>());
    }
    return nullptr;
  }
  platform::testing::TempDevice device_;
};

TEST_F(WaveFormatTest, headers_are_accepted_or_refused_as_their_encoding_says) {
  const std::string pcm = pcm_fmt();
  // Lengths are in the reader's units: bytes for PCM, blocks for ADPCM and GSM, so 512 data bytes
  // at align 256 give 2 whatever fact says, and 130 GSM bytes give 130 / 65 = 2. An odd chunk
  // without its pad moves data by 11 bytes: 36 + 11 + 73 + 8 = 128 for the two-chunk case, 70 + 11
  // + 12 + 8 = 101 for ADPCM. The cut at 30 bytes falls inside fmt, whose payload spans bytes 20
  // to 36.
  const std::vector<HeaderCase> cases = {
      {"plain PCM", Encoding::kPcm, riff(pcm + data(400)), true, 44, 400},
      {"fmt of 18 bytes (extra size 0)", Encoding::kPcm,
       riff(chunk("fmt ", fixed_fmt(1, 2, 8000, 32000, 4, 16) + u16(0)) + data(400)), true, 46, 400},
      {"LIST between fmt and data", Encoding::kPcm, riff(pcm + chunk("LIST", "INFOISFT" + u32(4) + "sox ") + data(8)),
       true, 68, 8},
      {"odd chunk with its pad byte", Encoding::kPcm, riff(pcm + chunk("note", "abc") + std::string(1, '\0') + data(8)),
       true, 56, 8},
      {"odd chunk without its pad byte", Encoding::kPcm, riff(pcm + chunk("note", "abc") + data(8)), true, 55, 8},
      // Read one byte late, the LIST header is text ("ISTA") with a size past the file's end.
      {"two odd chunks without their pad bytes", Encoding::kPcm,
       riff(pcm + chunk("note", "abc") + chunk("LIST", std::string(0x41, 'x')) + data(8)), true, 128, 8},
      {"odd chunk without its pad byte before fact", Encoding::kAdpcm,
       riff(adpcm_fmt() + chunk("note", "abc") + fact(1000) + data(512)), true, 101, 2},
      {"data size 0 runs to the end of the file", Encoding::kPcm,
       riff(pcm + chunk_sized("data", 0, std::string(40, 'x'))), true, 44, 40},
      {"data size 0xFFFFFFFF runs to the end of the file", Encoding::kPcm,
       riff(pcm + chunk_sized("data", 0xFFFFFFFF, std::string(40, 'x'))), true, 44, 40},
      {"data size beyond the file stops at the file's end", Encoding::kPcm,
       riff(pcm + chunk_sized("data", 4000, std::string(40, 'x'))), true, 44, 40},
      {"8-bit mono", Encoding::kPcm, riff(pcm_fmt(1, 11025, 8) + data(10)), true, 44, 10},
      {"fact before fmt", Encoding::kPcm, riff(fact(4) + pcm + data(8)), false},
      {"no data chunk", Encoding::kPcm, riff(pcm + chunk("LIST", "abcd")), false},
      {"a chunk size that leads backwards", Encoding::kPcm, riff(pcm + chunk_sized("junk", 0xFFFFFFF8, "") + data(8)),
       false},
      {"header cut inside fmt", Encoding::kPcm, riff(pcm + data(8)).substr(0, 30), false},
      {"WAVE missing", Encoding::kPcm, "RIFF" + u32(100) + "AVI " + pcm + data(8), false},
      {"0 channels", Encoding::kPcm, riff(pcm_fmt(0, 8000, 16, 0) + data(8)), false},
      {"0 bits", Encoding::kPcm, riff(pcm_fmt(2, 8000, 0, 0) + data(8)), false},
      {"12 bits", Encoding::kPcm, riff(pcm_fmt(1, 8000, 12, 2) + data(8)), false},
      {"3 channels", Encoding::kPcm, riff(pcm_fmt(3, 8000, 16) + data(12)), false},
      {"rate 0", Encoding::kPcm, riff(pcm_fmt(2, 0, 16) + data(8)), false},
      {"block align that splits frames", Encoding::kPcm, riff(pcm_fmt(2, 8000, 16, 3) + data(9)), false},
      {"ADPCM as PCM", Encoding::kPcm, riff(adpcm_fmt() + fact(500) + data(256)), false},
      {"ADPCM, 7 standard pairs", Encoding::kAdpcm, riff(adpcm_fmt() + fact(1000) + data(512)), true, 90, 2},
      {"ADPCM, 7 pairs of other values", Encoding::kAdpcm,
       riff(adpcm_fmt(7, std::string(28, '\x05')) + fact(1000) + data(512)), true, 90, 2},
      {"ADPCM, the last block partly used", Encoding::kAdpcm, riff(adpcm_fmt() + fact(501) + data(512)), true, 90, 2},
      {"ADPCM, fact beyond the data", Encoding::kAdpcm, riff(adpcm_fmt() + fact(5000) + data(512)), true, 90, 2},
      {"ADPCM, 6 pairs", Encoding::kAdpcm, riff(adpcm_fmt(6, kStandardPairs.substr(0, 24)) + fact(500) + data(256)),
       false},
      {"ADPCM, fmt too short for its pairs", Encoding::kAdpcm,
       riff(chunk("fmt ", fixed_fmt(2, 1, 8000, 4096, 256, 4) + u16(32) + u16(500) + u16(7)) + fact(500) + data(256)),
       false},
      {"ADPCM, block align 0", Encoding::kAdpcm, riff(adpcm_fmt(7, kStandardPairs, 0) + fact(500) + data(256)), false},
      {"ADPCM, block align below its headers", Encoding::kAdpcm,
       riff(adpcm_fmt(7, kStandardPairs, 7) + fact(500) + data(256)), false},
      {"ADPCM, samples per block 0", Encoding::kAdpcm,
       riff(adpcm_fmt(7, kStandardPairs, 256, 0) + fact(500) + data(256)), false},
      {"ADPCM without fact", Encoding::kAdpcm, riff(adpcm_fmt() + data(256)), false},
      {"GSM", Encoding::kGsm, riff(gsm_fmt() + fact(640) + data(130)), true, 60, 2},
      {"GSM at 11025 Hz", Encoding::kGsm, riff(gsm_fmt(11025) + fact(640) + data(130)), false},
      {"GSM without fact", Encoding::kGsm, riff(gsm_fmt() + data(130)), false},
      {"PCM as GSM", Encoding::kGsm, riff(pcm + data(8)), false},
  };
  for (const HeaderCase& c : cases) {
    std::unique_ptr<SoundReader> reader = reader_for(c);
    // ASSERT ends the whole test at the first wrong acceptance, since later checks on that reader
    // would mean nothing.
    ASSERT_EQ(reader->is_open(), c.accepted) << c.what;
    // A refused reader must still answer like one at its end, with empty data.
    if (!c.accepted) {
      EXPECT_TRUE(reader->at_end()) << c.what;
      EXPECT_TRUE(reader->get_data(100).empty()) << c.what;
      continue;
    }
    EXPECT_EQ(reader->get_format()->data_start, c.data_start) << c.what;
    EXPECT_EQ(reader->get_length(), c.length) << c.what;
  }
}

TEST_F(WaveFormatTest, a_header_that_overstates_its_data_gives_the_whole_frames_there_are) {
  // The header claims 400 bytes but 41 follow; with 4-byte frames that is 10 whole frames and one
  // stray byte.
  std::string bytes = riff(pcm_fmt(2, 8000, 16) + chunk_sized("data", 400, std::string(41, '\x22')));
  std::unique_ptr<SoundReader> reader = reader_for({"short", Encoding::kPcm, bytes, true});
  ASSERT_TRUE(reader->is_open());
  AudioBlock block = reader->get_data(1000);
  EXPECT_EQ(block.size(), 40u) << "10 whole frames; the odd byte is no frame";
  // The stray byte is never handed out, not even on a later pull.
  EXPECT_TRUE(reader->get_data(1000).empty());
  EXPECT_TRUE(reader->at_end());
}

TEST_F(WaveFormatTest, a_pcm_position_is_whole_frames_kept_inside_the_data) {
  std::unique_ptr<SoundReader> reader =
      reader_for({"pcm", Encoding::kPcm, riff(pcm_fmt(2, 8000, 16) + data(400)), true});
  struct Case {
    std::int64_t asked, landed;
  };
  // Positions are in bytes and land on 4-byte frames: 7 rounds down to 4, 399 to 396, -5 clamps to
  // 0 and 9999 to the data's 400 bytes, the only position that counts as the end.
  for (const Case& c : {Case{0, 0}, Case{7, 4}, Case{-5, 0}, Case{399, 396}, Case{400, 400}, Case{9999, 400}}) {
    reader->set_position(c.asked);
    EXPECT_EQ(reader->get_position(), c.landed) << c.asked;
    EXPECT_EQ(reader->at_end(), c.landed == 400) << c.asked;
  }
}

TEST_F(WaveFormatTest, one_and_a_half_seconds_of_cd_stereo_is_66150_frames_in) {
  // Two seconds of 44100 Hz frames of 4 bytes (16-bit stereo), 352800 bytes.
  const std::uint32_t bytes = 2 * 44100 * 4;
  std::unique_ptr<SoundReader> reader =
      reader_for({"cd", Encoding::kPcm, riff(pcm_fmt(2, 44100, 16) + data(bytes)), true});
  reader->set_position_seconds(1.5);
  // 1.5 s is 66150 frames of 4 bytes, so the position is 264600 bytes.
  EXPECT_EQ(reader->get_position(), 66150 * 4);
  EXPECT_DOUBLE_EQ(reader->get_position_seconds(), 1.5);
  // Bits per second: 44100 frames * 4 bytes * 8 = 1411200.
  EXPECT_EQ(reader->get_bitrate(), 44100 * 4 * 8);
}

TEST_F(WaveFormatTest, skipping_pushes_the_units_it_passes) {
  class Collect final : public AudioSink {
   public:
    void on_data(const AudioBlock& block) override { bytes += block.size(); }
    std::uint32_t bytes = 0;
  };
  struct Case {
    Encoding encoding;
    std::string file;
    std::int64_t units;
    std::uint32_t pushed;
    bool more;
  };
  // Units are bytes for PCM and 65-byte blocks for GSM: 1000 of 4000 PCM bytes leaves more, 5000
  // pushes the 4000 there are and ends; 12 GSM blocks push 780 bytes, 30 push all 25 blocks, 1625
  // bytes.
  const std::vector<Case> cases = {
      {Encoding::kPcm, riff(pcm_fmt(2, 8000, 16) + data(4000)), 1000, 1000, true},
      {Encoding::kPcm, riff(pcm_fmt(2, 8000, 16) + data(4000)), 5000, 4000, false},
      {Encoding::kGsm, riff(gsm_fmt() + fact(320 * 25) + data(65 * 25)), 12, 12 * 65, true},
      {Encoding::kGsm, riff(gsm_fmt() + fact(320 * 25) + data(65 * 25)), 30, 25 * 65, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SoundReader> reader = reader_for({"skip", c.encoding, c.file, true});
    Collect sink;
    reader->connect(&sink);
    EXPECT_EQ(reader->skip(c.units), c.more) << c.units;
    EXPECT_EQ(sink.bytes, c.pushed) << c.units;
    // The position follows what was pushed: bytes for PCM, pushed / 65 blocks for GSM.
    EXPECT_EQ(reader->get_position(), c.encoding == Encoding::kPcm ? c.pushed : c.pushed / 65) << c.units;
  }
}

}  // namespace
