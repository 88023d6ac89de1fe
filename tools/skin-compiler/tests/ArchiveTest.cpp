// The settings skin's container, read back with a zip reader of the test's own: stored
// members only, sizes in every local header, no data descriptor, correct CRC-32, and a central
// directory that agrees with the local headers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/skin-compiler/tests/SkinTestSupport.h"

namespace skin_compiler_test {
namespace {

// Bit by bit, so that it shares nothing with the compiler's table-driven CRC.
std::uint32_t slow_crc32(const std::uint8_t* data, std::size_t size) {
  // Works one bit at a time. 0u - (crc & 1) is all ones when the low bit is set and zero
  // otherwise, so the polynomial is xored in without a branch.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  // The final inversion matches the starting value of all ones, as standard CRC-32 requires.
  return ~crc;
}

// Fields a record lacks stay zero. Only local headers fill version and data, and only central
// records fill them from the directory.
struct Member {
  std::string name;
  std::uint32_t header_offset = 0;
  std::uint16_t version = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  Bytes data;
};

// The local headers from the start, as the skin engine's reader walks them.
std::vector<Member> local_members(const Bytes& archive) {
  std::vector<Member> members;
  std::size_t at = 0;
  // The walk ends at the first signature that is not a local header, which in a well-formed
  // archive is the start of the central directory.
  while (at + 30 <= archive.size() && u32_at(archive, at) == 0x04034b50) {
    Member member;
    member.header_offset = static_cast<std::uint32_t>(at);
    member.version = u16_at(archive, at + 4);
    member.flags = u16_at(archive, at + 6);
    member.method = u16_at(archive, at + 8);
    member.crc = u32_at(archive, at + 14);
    member.compressed_size = u32_at(archive, at + 18);
    member.size = u32_at(archive, at + 22);
    std::size_t name_length = u16_at(archive, at + 26);
    std::size_t extra_length = u16_at(archive, at + 28);
    member.name.assign(archive.begin() + at + 30, archive.begin() + at + 30 + name_length);
    std::size_t data = at + 30 + name_length + extra_length;
    // The data is taken by its uncompressed size; the checks below require this to equal the
    // compressed size.
    member.data.assign(archive.begin() + data, archive.begin() + data + member.size);
    members.push_back(member);
    // The next local header starts right after this member's data, because no data descriptor
    // comes between them.
    at = data + member.size;
  }
  return members;
}

// The central directory, found through the end record at the archive's end.
std::vector<Member> central_members(const Bytes& archive, std::size_t& directory_offset) {
  std::vector<Member> members;
  // This assumes the archive has no comment, so the end record fills the last 22 bytes.
  std::size_t end = archive.size() - 22;
  if (u32_at(archive, end) != 0x06054b50) return members;
  // Offset 10 holds the total entry count and offset 8 the count on this disk; the two must match
  // in a single-disk archive.
  std::size_t count = u16_at(archive, end + 10);
  EXPECT_EQ(u16_at(archive, end + 8), count);
  directory_offset = u32_at(archive, end + 16);
  EXPECT_EQ(directory_offset + u32_at(archive, end + 12), end) << "the directory ends where the end record starts";
  std::size_t at = directory_offset;
  // A wrong signature ends the walk early, which leaves fewer members and fails the size assertion
  // in the test.
  for (std::size_t i = 0; i < count && u32_at(archive, at) == 0x02014b50; ++i) {
    Member member;
    member.flags = u16_at(archive, at + 8);
    member.method = u16_at(archive, at + 10);
    member.crc = u32_at(archive, at + 16);
    member.compressed_size = u32_at(archive, at + 20);
    member.size = u32_at(archive, at + 24);
    std::size_t name_length = u16_at(archive, at + 28);
    std::size_t extra_length = u16_at(archive, at + 30);
    std::size_t comment_length = u16_at(archive, at + 32);
    // The offset of the member's local header, which the test compares with what the local walk
    // found.
    member.header_offset = u32_at(archive, at + 42);
    member.name.assign(archive.begin() + at + 46, archive.begin() + at + 46 + name_length);
    members.push_back(member);
    // A central record is 46 fixed bytes followed by the name, extra field and comment.
    at += 46 + name_length + extra_length + comment_length;
  }
  return members;
}

// Three pictures, one of them with a double-size file, so the archive holds several picture
// members beside the block.
const char kSource[] = R"(<skin>
  <pictures>
    <picture name="solid" file="solid.png"/>
    <picture name="cut" file="cut.png" double="cut2.png"/>
    <picture name="soft" file="soft.png"/>
  </pictures>
  <form name="Main"><control name="x"><picture name="Normal" ref="cut"/></control></form>
</skin>)";

class SkincArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    write_solid_png(folder_ / "solid.png", 3, 2, {10, 20, 30, 255});
    // The left column of cut.png is fully transparent and the right column opaque.
    write_png(folder_ / "cut.png", 2, 2, [](int x, int) {
      return Rgba{200, 100, 50, x == 0 ? std::uint8_t{0} : std::uint8_t{255}};
    });
    // Here alpha changes by row (0, 60, 120, 180), and soft.png below is a single half-transparent
    // pixel.
    write_png(folder_ / "cut2.png", 4, 4, [](int, int y) { return Rgba{1, 2, 3, static_cast<std::uint8_t>(y * 60)}; });
    write_solid_png(folder_ / "soft.png", 1, 1, {9, 9, 9, 128});
    std::ofstream(folder_ / "skin.xml") << kSource;
  }

  ScratchFolder folder_;
};

TEST_F(SkincArchive, members_are_stored_with_true_sizes_and_crcs_and_the_directory_agrees) {
  skin_compiler::CompileResult result = skin_compiler::compile_skin(folder_ / "skin.xml", {});
  ASSERT_TRUE(result.skin) << result.refusal.message();
  skin_compiler::Refusal refusal;
  ASSERT_TRUE(skin_compiler::write_skin(*result.skin, folder_ / "out" / "settings.skin", refusal)) << refusal.message();
  std::ifstream in(folder_ / "out" / "settings.skin", std::ios::binary);
  Bytes archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::vector<Member> local = local_members(archive);
  std::vector<std::string> names;
  for (const Member& member : local) names.push_back(member.name);
  // Members must appear in this exact order, starting with the compiled block itself.
  EXPECT_EQ(names, (std::vector<std::string>{"settings.skin", "solid.bmp", "cut.bmp", "cut_1.bmp", "cut_x2.bmp",
                                             "cut_x2_8.bmp", "soft.bmp", "soft_8.bmp"}));
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local[0].data, result.skin->block) << "the first member is the compiled block";
  for (const Member& member : local) {
    SCOPED_TRACE(member.name);
    EXPECT_EQ(member.method, 0) << "stored";
    EXPECT_EQ(member.flags & 0x0008, 0) << "no data descriptor";
    EXPECT_EQ(member.compressed_size, member.size);
    EXPECT_EQ(member.crc, slow_crc32(member.data.data(), member.data.size()));
    // Version needed to extract must be at most 20 (2.0); the writer sets 10.
    EXPECT_LE(member.version, 20);
  }

  std::size_t directory_offset = 0;
  std::vector<Member> central = central_members(archive, directory_offset);
  ASSERT_EQ(central.size(), local.size());
  // The directory must begin right after the last member's data, which assumes the local headers
  // carry no extra field.
  EXPECT_EQ(directory_offset, local.back().header_offset + 30 + local.back().name.size() + local.back().size);
  for (std::size_t i = 0; i < central.size(); ++i) {
    SCOPED_TRACE(central[i].name);
    EXPECT_EQ(central[i].name, local[i].name);
    EXPECT_EQ(central[i].header_offset, local[i].header_offset);
    EXPECT_EQ(central[i].crc, local[i].crc);
    EXPECT_EQ(central[i].size, local[i].size);
    // The central record's compressed size is checked against the local uncompressed size, so all
    // four size fields agree.
    EXPECT_EQ(central[i].compressed_size, local[i].size);
    EXPECT_EQ(central[i].method, 0);
    EXPECT_EQ(central[i].flags, 0);
  }
}

TEST_F(SkincArchive, the_same_source_compiles_to_the_same_bytes) {
  skin_compiler::CompileResult first = skin_compiler::compile_skin(folder_ / "skin.xml", {});
  skin_compiler::CompileResult second = skin_compiler::compile_skin(folder_ / "skin.xml", {});
  ASSERT_TRUE(first.skin && second.skin);
  // Both archives are built with the same name, so any difference in the bytes must come from the
  // compile itself.
  EXPECT_EQ(skin_compiler::skin_archive(*first.skin, "a"), skin_compiler::skin_archive(*second.skin, "a"));
}

}  // namespace
}  // namespace skin_compiler_test
