/*
 * Tests liba::ZipFile against archives built in memory by zip_files::make_zip and written to a
 * temporary device. The cases cover finding members by path, walking them in order, listing and
 * selecting them, and reading, skipping and seeking inside one member. They also show that a
 * deflated member or one with a data descriptor ends the walk, and that damaged archives stop the
 * walk without reading past the end of the file. Each test writes its archive first and then opens
 * a new ZipFile on kPath.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "base/ZipFile.h"
#include "base/tests/ZipFiles.h"
#include "platform/testing/support/HostFiles.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using zip_files::make_zip;
using zip_files::Member;
using zip_files::put32;

// Device path of the archive; write() puts its bytes at the host file behind this same path.
constexpr char16_t kPath[] = u"\\Skins\\test.skin";

// The string is cut to the count read() returns, so a short read gives a shorter string and a read
// at the member's end gives "".
std::string read_all(liba::ZipFile& zip, std::uint32_t count) {
  std::string bytes(count, '\0');
  bytes.resize(zip.read(bytes.data(), count));
  return bytes;
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The i / 256 term shifts each 256-byte block, so a block read from the wrong place does not
  // match by chance.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  return bytes;
}

class ZipFileTest : public ::testing::Test {
 protected:
  void write(const std::string& archive) { platform::testing::write_host(device_.host("\\Skins\\test.skin"), archive); }

  platform::testing::TempDevice device_;
};

TEST_F(ZipFileTest, find_matches_names_as_paths_and_selects_the_member) {
  const std::string picture = pattern(300);
  write(make_zip({{"a.skin", "skin data"}, {"p/Pic.BMP", picture}}));
  liba::ZipFile zip(kPath);
  ASSERT_FALSE(zip.has_error());

  ASSERT_TRUE(zip.find(u"p\\pic.bmp"));
  EXPECT_EQ(zip.entry_size(), 300u);
  // The second member's data starts after the first local header (30) with "a.skin" (6) and "skin
  // data" (9), then the second header (30) and "p/Pic.BMP" (9): 84.
  EXPECT_EQ(zip.entry_offset(), 30u + 6 + 9 + 30 + 9);
  EXPECT_EQ(zip.tell(), 0u);
  EXPECT_EQ(read_all(zip, 1000), picture);
  EXPECT_EQ(zip.tell(), 300u);

  ASSERT_TRUE(zip.find(u"A.SKIN"));
  EXPECT_EQ(read_all(zip, 1000), "skin data");
  // A name that matches no member fails, and the failed find clears the selection, so entry_size()
  // drops to 0.
  EXPECT_FALSE(zip.find(u"p"));
  EXPECT_EQ(zip.entry_size(), 0u);
}

TEST_F(ZipFileTest, next_entry_walks_the_members_in_order_and_ends_at_the_directory) {
  write(make_zip({{"one", "1"}, {"two/", ""}, {"three", "333"}}));
  liba::ZipFile zip(kPath);
  EXPECT_EQ(zip.next_entry(), u"one");
  EXPECT_EQ(zip.next_entry(), u"two/");
  EXPECT_EQ(zip.entry_size(), 0u);
  EXPECT_EQ(zip.next_entry(), u"three");
  EXPECT_EQ(read_all(zip, 10), "333");
  EXPECT_EQ(zip.next_entry(), u"");
  EXPECT_EQ(zip.next_entry(), u"");
}

TEST_F(ZipFileTest, the_member_list_is_what_the_walk_reaches_and_selects_like_find) {
  // "hidden" is deflated, so the walk stops there and neither it nor "after" is listed.
  write(make_zip({{"one", "1"}, {"two", "22"}, {"hidden", pattern(50), Member::Kind::deflated}, {"after", "x"}}));
  liba::ZipFile zip(kPath);
  const std::vector<liba::ZipFile::Member> members = zip.members();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, u"one");
  EXPECT_EQ(members[1].name, u"two");
  // Listing leaves no member selected.
  EXPECT_EQ(zip.entry_size(), 0u);

  ASSERT_TRUE(zip.select(members[1]));
  EXPECT_EQ(read_all(zip, 10), "22");
  ASSERT_TRUE(zip.find(u"two"));
  EXPECT_EQ(zip.entry_offset(), members[1].offset);

  // A listing of a longer file selects nothing past this one's end.
  liba::ZipFile::Member beyond = members[1];
  // 1000 bytes from the offset of "two" would run past the end of this archive, so select() fails
  // and clears the selection.
  beyond.size = 1000;
  EXPECT_FALSE(zip.select(beyond));
  EXPECT_EQ(zip.entry_size(), 0u);
  EXPECT_EQ(read_all(zip, 10), "");
}

TEST_F(ZipFileTest, member_names_are_code_page_text) {
  // The name is stored as the single byte 0xE9 and comes back as U+00E9.
  write(make_zip({{"Caf\xE9.png", "x"}}));
  liba::ZipFile zip(kPath);
  EXPECT_EQ(zip.next_entry(), u"Caf\u00E9.png");
}

TEST_F(ZipFileTest, a_compressed_member_hides_itself_and_every_member_after_it) {
  write(make_zip({{"first", "stored"}, {"second", pattern(500), Member::Kind::deflated}, {"third", "stored too"}}));
  liba::ZipFile zip(kPath);
  EXPECT_TRUE(zip.find(u"first"));
  EXPECT_FALSE(zip.find(u"second"));
  EXPECT_FALSE(zip.find(u"third"));
  // A failed walk leaves nothing selected.
  EXPECT_EQ(read_all(zip, 10), "");
}

TEST_F(ZipFileTest, a_member_with_a_data_descriptor_has_size_0_and_hides_the_rest) {
  write(make_zip({{"streamed", "some data", Member::Kind::descriptor}, {"after", "x"}}));
  liba::ZipFile zip(kPath);
  ASSERT_TRUE(zip.find(u"streamed"));
  // The local header of a descriptor member holds zero sizes, so the member reads as empty and the
  // walk cannot step past it.
  EXPECT_EQ(zip.entry_size(), 0u);
  EXPECT_EQ(read_all(zip, 10), "");
  EXPECT_FALSE(zip.find(u"after"));
}

TEST_F(ZipFileTest, reads_skips_and_seeks_never_leave_the_member) {
  const std::string data = pattern(200);
  write(make_zip({{"before", "BEFORE"}, {"m", data}, {"after", "AFTER"}}));
  liba::ZipFile zip(kPath);
  ASSERT_TRUE(zip.find(u"m"));

  // From 190 only 10 of the 200 bytes remain, so the read of 100 returns those 10.
  EXPECT_TRUE(zip.seek(190));
  EXPECT_EQ(read_all(zip, 100), data.substr(190));
  EXPECT_EQ(zip.tell(), 200u);

  EXPECT_FALSE(zip.seek(300));
  EXPECT_EQ(zip.tell(), 200u);
  EXPECT_EQ(read_all(zip, 100), "");

  EXPECT_TRUE(zip.seek(50));
  // From 50, a skip of -80 stops at the start and returns the 50 bytes it moved. From 3,
  // skip(1000) moves 197 to the end.
  EXPECT_EQ(zip.skip(-80), -50);
  EXPECT_EQ(zip.tell(), 0u);
  EXPECT_EQ(read_all(zip, 3), data.substr(0, 3));
  EXPECT_EQ(zip.skip(1000), 197);
  EXPECT_EQ(zip.tell(), 200u);
  EXPECT_EQ(zip.skip(-10), -10);
  EXPECT_EQ(read_all(zip, 4), data.substr(190, 4));
  EXPECT_EQ(zip.size(), 200u);
}

// Members of every size, many kilobytes into the archive, read back whole whichever way they are
// pulled: in one read, in pieces that cross from one to the next, and in an order of its own.
TEST_F(ZipFileTest, members_far_into_a_large_archive_read_back_whole_in_any_pieces_and_order) {
  std::vector<Member> members;
  for (std::size_t i = 0; i < 40; ++i)
    members.push_back({"m" + std::to_string(i), pattern(i % 4 == 3 ? 20000 + 97 * i : 1500 + 311 * i)});
  write(make_zip(members));
  liba::ZipFile zip(kPath);
  const std::vector<liba::ZipFile::Member> listed = zip.members();
  ASSERT_EQ(listed.size(), members.size());
  for (const std::uint32_t piece : {100000u, 4096u, 777u}) {
    SCOPED_TRACE(piece);
    for (std::size_t step = 0; step < members.size(); ++step) {
      // 17 and 40 share no factor, so step * 17 % 40 visits every member once, in the order 0, 17,
      // 34, 11, and so on.
      const std::size_t i = piece == 777u ? (step * 17) % members.size() : step;
      ASSERT_TRUE(zip.select(listed[i]));
      std::string read;
      // Reads pieces until an empty one, so a piece that crosses the member's end must stop short
      // rather than run into the next header.
      for (std::string part = read_all(zip, piece); !part.empty(); part = read_all(zip, piece)) read += part;
      EXPECT_EQ(read, members[i].data) << members[i].name;
    }
  }
  ASSERT_TRUE(zip.find(u"m39"));
  EXPECT_TRUE(zip.seek(5));
  EXPECT_EQ(read_all(zip, 10), members[39].data.substr(5, 10));
}

TEST_F(ZipFileTest, a_member_reads_like_a_file_for_text_readers) {
  // A UTF-16LE byte-order mark, then "Ok". The reader must stop at the member's end and not take
  // in "trailing".
  write(make_zip({{"a.lng", std::string("\xFF\xFEO\0k\0", 6)}, {"b", "trailing"}}));
  liba::ZipFile zip(kPath);
  ASSERT_TRUE(zip.find(u"a.lng"));
  EXPECT_EQ(liba::read_text_file(zip), u"Ok");
}

TEST_F(ZipFileTest, a_missing_archive_has_an_error_and_finds_nothing) {
  liba::ZipFile zip(u"\\Skins\\none.skin");
  EXPECT_EQ(zip.error(), u"can't open file '\\Skins\\none.skin'");
  EXPECT_FALSE(zip.find(u"a"));
  EXPECT_EQ(zip.next_entry(), u"");
}

// Each case gives an archive and tells whether "good" is still found.
struct DamagedCase {
  const char* what;
  std::string archive;
  bool first_found;  // "good", the first member, stays readable
};

// A stored member "good", then a header for "bad" whose sizes are those given.
std::string with_second_header(std::uint32_t compressed, std::uint32_t size, const std::string& rest) {
  // Keeps the 38 bytes of the first member (header 30, "good" 4, "fine" 4) and drops its central
  // directory.
  std::string archive = make_zip({{"good", "fine"}}).substr(0, 30 + 4 + 4);
  put32(archive, 0x04034b50);
  // Version, flags, method, time/date and CRC are all left at zero.
  archive += std::string(14, '\0');
  put32(archive, compressed);
  put32(archive, size);
  // Name length 3, extra length 0.
  archive += std::string("\3\0\0\0", 4);
  archive += "bad";
  archive += rest;
  return archive;
}

TEST_F(ZipFileTest, damaged_archives_end_the_walk_without_reading_past_the_file) {
  const std::string whole = make_zip({{"good", "fine"}, {"bad", "data"}});
  // The data of "bad" starts at 38 + 30 + "bad" (3) = 71.
  const std::uint32_t bad_data_offset = 38 + 30 + 3;
  const std::vector<DamagedCase> cases = {
      {"empty file", "", false},
      {"truncated first header", whole.substr(0, 20), false},
      {"truncated second header", whole.substr(0, 38 + 20), true},
      {"truncated name", whole.substr(0, 38 + 31), true},
      {"name and extra past the end", whole.substr(0, 38 + 26) + std::string("\3\0\xFF\xFF", 4) + "bad", true},
      {"data past the end", with_second_header(0xFFFFFFF0, 0xFFFFFFF0, "data"), true},
      {"data one byte short", with_second_header(5, 5, "data"), true},
      // In 32 bits the next header would be offset 0 again: a walk that never ends.
      {"next header wraps to the start", with_second_header(0u - bad_data_offset, 0u - bad_data_offset, "data"), true},
      {"not a zip", std::string(100, 'Z'), false},
  };
  // Every case overwrites the same host file and opens a new ZipFile on it.
  for (const DamagedCase& c : cases) {
    write(c.archive);
    liba::ZipFile zip(kPath);
    EXPECT_FALSE(zip.find(u"bad")) << c.what;
    EXPECT_FALSE(zip.find(u"missing")) << c.what;
    EXPECT_EQ(zip.find(u"good"), c.first_found) << c.what;
    if (c.first_found) {
      EXPECT_EQ(read_all(zip, 100), "fine") << c.what;
    }
  }
}

}  // namespace
