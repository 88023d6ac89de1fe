// Where the compiled block of a skin file is found, what its header says, and the scale
// choice that decides whether a skin suits a screen.
#include <gtest/gtest.h>

#include "base/tests/ZipFiles.h"
#include "skin/PropertiesImpl.h"
#include "skin/SkinFile.h"
#include "skin/core/tests/HandLaidSkins.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

using skin_test::Bytes;
using skin_test::Device;

// Each byte becomes one char and back, unchanged, so a compiled block can travel as text inside
// the zip helpers and be written again as bytes.
std::string as_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes as_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Reading succeeds for any file of at least 540 bytes; validity is judged apart from that. The
// cases corrupt a whole unit-order layout in one place each, so every invalid result comes from
// that one change.
TEST(SkinFileTest, read_skin_header_reads_540_bytes_and_tells_their_validity) {
  Device device;
  struct Case {
    const char* name;
    std::function<void(hand_laid::Layout&)> change;
    // How many leading bytes of the layout are written; 539 is one short of the least that reads.
    std::size_t keep;
    bool read;
    bool valid;
  };
  const std::size_t whole = hand_laid::unit_order::kSize;
  const std::vector<Case> cases = {
      {"good", [](hand_laid::Layout&) {}, whole, true, true},
      {"540 bytes only", [](hand_laid::Layout&) {}, 540, true, true},
      {"539 bytes", [](hand_laid::Layout&) {}, 539, false, false},
      {"magic off by one unit", [](hand_laid::Layout& l) { l.u16(2, 0x043B); }, whole, true, false},
      {"kind field without a zero",
       [](hand_laid::Layout& l) {
         // All 32 units of the kind field, from byte 8, become 'K', leaving no zero to end the
         // text.
         for (int i = 0; i < 32; ++i) l.u16(8 + 2 * i, u'K');
       },
       whole, true, false},
      {"kind field with a unit after its first zero", [](hand_laid::Layout& l) { l.u16(8 + 2 * 5, u'K'); }, whole, true,
       false},
      {"devices field with a unit after its first zero", [](hand_laid::Layout& l) { l.u16(476 + 2 * 9, u'S'); }, whole,
       true, false},
  };
  // Every case overwrites the same path, so a case never sees an earlier case's file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hand_laid::Layout layout = hand_laid::unit_order_layout();
    c.change(layout);
    device.write("\\Skins\\a.skin", Bytes(layout.bytes().begin(), layout.bytes().begin() + static_cast<long>(c.keep)));
    const std::optional<skinner::SkinHeader> header = skinner::read_skin_header(u"\\Skins\\a.skin");
    // ASSERT stops the case when no header came back, before it is dereferenced.
    ASSERT_EQ(header.has_value(), c.read);
    if (header) {
      EXPECT_EQ(header->is_valid(), c.valid);
    }
  }
  // A file that does not exist gives no header at all, not an invalid one.
  EXPECT_FALSE(skinner::read_skin_header(u"\\Skins\\none.skin"));
}

// The same block as a plain file, as the first member named *.SKIN after a picture, and
// behind a deflated member that ends the walk (so the archive is read as a plain file, whose
// header is no skin header).
TEST(SkinFileTest, the_block_is_the_first_skin_member_or_else_the_whole_file) {
  Device device;
  const std::string block = as_string(hand_laid::unit_order_layout().bytes());
  using zip_files::Member;
  struct Case {
    const char* name;
    std::string file;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"plain file", block, true},
      {"member after a stored picture",
       zip_files::make_zip({{"bg.bmp", "BM not really"}, {"Settings.SKIN", block}, {"other.skin", "junk"}}), true},
      {"member in a folder of the archive", zip_files::make_zip({{"skins/settings.skin", block}}), true},
      {"behind a deflated member",
       zip_files::make_zip({{"bg.bmp", std::string(100, 'x'), Member::Kind::deflated}, {"settings.skin", block}}),
       false},
      {"an archive without a skin member", zip_files::make_zip({{"bg.bmp", block}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.write("\\Skins\\a.skin", as_bytes(c.file));
    const std::optional<skinner::SkinHeader> header = skinner::read_skin_header(u"\\Skins\\a.skin");
    // A header exists in every case: an archive with no usable skin member is itself read as the
    // header, which then fails validity.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->is_valid(), c.usable);
    // The store takes the same file, and is usable only where the header is valid.
    skinner::PropertiesImpl store(u"\\Skins\\a.skin", {240, 320}, {240, 268});
    EXPECT_EQ(store.usable(), c.usable);
    skinner::SearchCounters counters;
    // The hand-laid block holds a record "Zed" under its kind root, so finding it shows the block
    // itself was taken, not just a header.
    EXPECT_EQ(static_cast<bool>(store.block().find_record(store.block().kind_root(), u"Zed", counters)), c.usable);
  }
}

// A header with the given size entries, kind and devices.
skinner::SkinHeader header_with(const std::vector<std::pair<int, int>>& sizes, std::u16string_view kind = u"",
                                std::u16string_view devices = u"") {
  // 540 bytes, the least the reader accepts; size entries not set stay zero.
  hand_laid::Layout layout(540);
  layout.header(kind, devices, 0, 0, 0, 0, 0);
  for (std::size_t i = 0; i < sizes.size(); ++i)
    layout.size_entry(static_cast<int>(i), sizes[i].first, sizes[i].second);
  return skinner::SkinHeader(std::span<const std::uint8_t>(layout.bytes()));
}

// For example, with a screen of 240 by 320, the entry 200 by 320 leaves 40 columns at scale 1,
// while 120 by 160 doubled fills the screen exactly, so scale 2 wins. When no entry fits at either
// scale, found is false; with a 0 by 0 screen, found is true but no entry is chosen.
TEST(SkinFileTest, the_scale_choice_takes_the_entry_and_scale_that_leave_least_room) {
  Device device;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;
    liba::Point screen;
    bool found;
    int scale;
    std::pair<int, int> entry;
  };
  const std::vector<Case> cases = {
      {"exact fit at scale 1", {{240, 320}, {480, 640}}, {480, 640}, true, 1, {480, 640}},
      {"only the small one: doubled", {{240, 320}}, {480, 640}, true, 2, {240, 320}},
      {"no screen: found, nothing chosen", {{240, 320}}, {0, 0}, true, 1, {0, 0}},
      {"too large at both scales", {{800, 600}}, {480, 640}, false, 1, {0, 0}},
      {"two identical entries: the first", {{240, 300}, {240, 300}}, {240, 320}, true, 1, {240, 300}},
      {"width weighs H times the height", {{230, 320}, {240, 200}}, {240, 320}, true, 1, {240, 200}},
      {"an all-zero entry never wins", {}, {240, 320}, false, 1, {0, 0}},
      {"scale 2 only when closer", {{120, 160}, {200, 320}}, {240, 320}, true, 2, {120, 160}},
      {"hostile sizes do not overflow",
       {{-2147483647, -2147483647}, {240, 320}},
       {2147483647, 2147483647},
       true,
       2,
       {240, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty kind, so only the sizes decide.
    const skinner::ScaleChoice choice = skinner::choose_scale(header_with(c.sizes), u"", c.screen);
    EXPECT_EQ(choice.found, c.found);
    EXPECT_EQ(choice.scale, c.scale);
    EXPECT_EQ(std::make_pair(choice.entry.width, choice.entry.height), c.entry);
  }
}

// Each case writes one skin whose single size entry fits the screen, so only the kind and the
// devices field can reject it. The kind must match exactly, case included; "SP" suits both
// platforms, "P" only the default profile, "S" only a profile with "platform = SmartPhone".
TEST(SkinFileTest, kind_name_and_devices_decide_before_any_size) {
  struct Case {
    const char* name;
    std::string profile;
    std::u16string header_kind;
    std::u16string header_devices;
    std::u16string asked_kind;
    bool found;
  };
  const std::vector<Case> cases = {
      {"same kind", "", u"Bellwick_2", u"", u"Bellwick_2", true},
      {"no kind asked", "", u"Other", u"", u"", true},
      {"another kind", "", u"Other", u"", u"Bellwick_2", false},
      {"kind compared exactly", "", u"bellwick_2", u"", u"Bellwick_2", false},
      {"SP on a Pocket PC", "", u"", u"SP", u"", true},
      {"SP on a Smartphone", "platform = SmartPhone", u"", u"SP", u"", true},
      {"P on a Smartphone", "platform = SmartPhone", u"", u"P", u"", false},
      {"S on a Pocket PC", "", u"", u"S", u"", false},
      {"p is no P", "", u"", u"p", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The profile line decides which platform the device reports.
    Device device(c.profile);
    hand_laid::Layout layout = hand_laid::unit_order_layout();
    // Only the kind and the devices field vary between cases; the other header values are the same
    // for all.
    layout.header(c.header_kind, c.header_devices, hand_laid::unit_order::kForm, hand_laid::unit_order::kMainbig, 0, 0,
                  0x270);
    layout.size_entry(0, 240, 320);
    device.write("\\Skins\\clock\\clock.skin", layout.bytes());
    EXPECT_EQ(skinner::check_skin_file(u"\\Skins\\clock\\clock.skin", c.asked_kind, {240, 320}), c.found);
  }
  // A fresh default device: a missing file is never found, whatever is asked.
  Device device;
  EXPECT_FALSE(skinner::check_skin_file(u"\\Skins\\missing.skin", u"", {240, 320}));
}

}  // namespace
