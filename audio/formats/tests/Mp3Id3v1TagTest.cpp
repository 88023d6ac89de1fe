#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/formats/Id3v1Tag.h"
#include "audio/formats/tests/LossyFixtures.h"
#include "platform/testing/support/TempDevice.h"

namespace {

std::string field(std::string text, std::size_t size, char fill = '\0') {
  text.resize(size, fill);
  return text;
}

// A whole 128-byte tag.
std::string tag(const std::string& title, const std::string& comment = field("", 30), char genre = 12) {
  return "TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + "2007" + comment + genre;
}

struct TitleCase {
  std::string title_field;
  std::u16string title;
};

TEST(Mp3Id3v1TagTest, the_title_loses_trailing_nuls_and_blanks_and_ends_at_the_first_nul) {
  const std::vector<TitleCase> cases = {
      {field("Song", 30), u"Song"},
      {field("", 30, ' '), u""},
      {field("Hi  there", 30, ' '), u"Hi  there"},
      {field(std::string("A\0B", 3), 30), u"A"},
      {field("Caf\xE9", 30), u"Caf\u00E9"},  // the device's code page
      {std::string(30, 'x'), std::u16string(30, u'x')},
  };
  for (const TitleCase& c : cases) {
    Id3v1Tag parsed = parse_id3v1(std::string(500, '\x55') + tag(c.title_field));
    EXPECT_TRUE(parsed.found);
    EXPECT_EQ(parsed.title, c.title);
  }
}

TEST(Mp3Id3v1TagTest, the_other_fields_and_the_track_number_are_read) {
  std::string comment = field("Nice", 28) + '\0' + '\x07';
  Id3v1Tag parsed = parse_id3v1(tag("T", comment, 17));
  EXPECT_EQ(parsed.artist, u"Artist");
  EXPECT_EQ(parsed.album, u"Album");
  EXPECT_EQ(parsed.year, u"2007");
  EXPECT_EQ(parsed.comment, u"Nice");
  EXPECT_EQ(parsed.track, 7);
  EXPECT_EQ(parsed.genre, 17);
  // A comment that runs into byte 28 holds no track number.
  EXPECT_EQ(parse_id3v1(tag("T", std::string(30, 'c'))).track, 0);
}

TEST(Mp3Id3v1TagTest, a_tag_marker_too_close_to_the_end_is_not_a_tag) {
  // "TAG" inside the title is found first by a backward search; it has no whole tag
  // behind it, so the tag at its standard place wins.
  Id3v1Tag parsed = parse_id3v1(std::string(300, '\x11') + tag("TAGS are fun"));
  EXPECT_TRUE(parsed.found);
  EXPECT_EQ(parsed.title, u"TAGS are fun");
  // Audio that happens to end in "TAG" bytes carries no tag at all.
  EXPECT_FALSE(parse_id3v1(std::string(300, '\x11') + "TAG" + std::string(60, '\x22')).found);
  EXPECT_FALSE(parse_id3v1("TAG").found);
  EXPECT_FALSE(parse_id3v1("").found);
}

TEST(Mp3Id3v1TagTest, read_id3v1_takes_the_end_of_a_file_and_survives_short_and_missing_files) {
  platform::testing::TempDevice device;
  EXPECT_EQ(
      read_id3v1(lossy_fixtures::install_bytes(device, "long.mp3", std::string(5000, '\x33') + tag("Late"))).title,
      u"Late");
  // Further back than the last 1000 bytes nothing is searched.
  EXPECT_FALSE(
      read_id3v1(lossy_fixtures::install_bytes(device, "early.mp3", tag("Early") + std::string(1000, 'x'))).found);
  EXPECT_FALSE(read_id3v1(lossy_fixtures::install_bytes(device, "short.mp3", "TAGxy")).found);
  EXPECT_FALSE(read_id3v1(lossy_fixtures::install_bytes(device, "empty.mp3", "")).found);
  EXPECT_FALSE(read_id3v1(u"\\missing.mp3").found);
}

}  // namespace
