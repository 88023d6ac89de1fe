// The compiled block as the core reads it, on skins laid out byte by byte: the header's
// checks, record and entry searches in UTF-16 unit order, the walks, and the refusal of
// every kind of damage a user-installed file may carry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/core/SkinBlock.h"
#include "skin/core/tests/HandLaidSkins.h"

namespace {

using hand_laid::Bytes;
using skinner::RecordRef;
using skinner::SearchCounters;
using skinner::SkinBlock;
using skinner::SkinHeader;

// Tests of SkinHeader and SkinBlock over byte images built by hand_laid. Each test builds a
// layout, patches single fields at fixed offsets through Layout's u8/u16/u32/i32/text setters, and
// then constructs a header or block from the bytes. A block's state (sound, too_short, bad_header
// or damaged) is set when it is built. Searches then take a RecordRef and a SearchCounters that
// counts name comparisons and keeps counting across calls. The tests expect the searches they try
// on an unsound block to return empty refs and optionals, however good the offsets passed in.
SkinHeader header_of(const Bytes& bytes) { return SkinHeader(std::span<const std::uint8_t>(bytes)); }

// The cases imply the header's text layout: four magic units at bytes 0–7, a 32-unit kind field at
// byte 8 and a 32-unit devices field at byte 476. A field passes only if a zero occurs within its
// 32 units and every unit after that zero is also zero. So 31 units followed by the terminator
// pass, while 32 non-zero units, or one stray unit after the first zero, fail.
TEST(SkinHeaderTest, validity_needs_both_text_fields_terminated_and_zero_after_and_the_magic) {
  struct Case {
    const char* name;
    std::function<void(hand_laid::Layout&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"as laid", [](hand_laid::Layout&) {}, true},
      {"empty kind and devices",
       [](hand_laid::Layout& l) {
         // "Test" and "SP" both fit in four units, so zeroing the first four of each field leaves
         // both fields all zero; empty text still counts as valid.
         for (int i = 0; i < 4; ++i) l.u16(8 + 2 * i, 0).u16(476 + 2 * i, 0);
       },
       true},
      {"kind of 31 units", [](hand_laid::Layout& l) { l.text(8, std::u16string(31, u'k')); }, true},
      {"magic unit 3 off by one", [](hand_laid::Layout& l) { l.u16(6, 0x043E); }, false},
      {"magic unit 0 off by one", [](hand_laid::Layout& l) { l.u16(0, 0x0420); }, false},
      {"kind field without a zero",
       [](hand_laid::Layout& l) {
         // Filling all 32 units leaves no place for the terminator.
         for (int i = 0; i < 32; ++i) l.u16(8 + 2 * i, u'k');
       },
       false},
      {"kind field with a unit after its first zero", [](hand_laid::Layout& l) { l.u16(8 + 2 * 20, u'x'); }, false},
      {"devices field without a zero",
       [](hand_laid::Layout& l) {
         for (int i = 0; i < 32; ++i) l.u16(476 + 2 * i, u'P');
       },
       false},
      {"devices field with a unit in its last place", [](hand_laid::Layout& l) { l.u16(476 + 2 * 31, u'S'); }, false},
  };
  // Every case starts from a fresh layout, so one change never carries over into the next case;
  // SCOPED_TRACE puts the case name on any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hand_laid::Layout layout = hand_laid::two_forms_layout();
    c.change(layout);
    EXPECT_EQ(header_of(layout.bytes()).is_valid(), c.valid);
  }
}

// The damage cases below patch the roots and counts at bytes 72 (form root), 76 (kind root), 80
// (pictures), 84 (fonts) and 88 (name list). Size entries run from 0 to 31, and an unused entry
// such as 31 reads as zero.
TEST(SkinHeaderTest, fields_are_read_little_endian_at_their_offsets) {
  const SkinHeader header = header_of(hand_laid::two_forms_layout().bytes());
  EXPECT_EQ(header.kind_name(), u"Test");
  EXPECT_EQ(header.devices(), u"SP");
  EXPECT_EQ(header.form_root(), hand_laid::two_forms::kFormA);
  EXPECT_EQ(header.kind_root(), hand_laid::two_forms::kKind);
  EXPECT_EQ(header.picture_count(), 1u);
  EXPECT_EQ(header.font_count(), 1u);
  EXPECT_EQ(header.name_list(), 0x320u);
  EXPECT_EQ(header.size_entry(0).width, 240);
  EXPECT_EQ(header.size_entry(1).height, 640);
  EXPECT_EQ(header.size_entry(31).width, 0);
}

TEST(SkinBlockTest, a_sound_block_answers_record_and_entry_searches_in_place) {
  using namespace hand_laid::two_forms;
  const SkinBlock block(hand_laid::two_forms_layout().bytes());
  // ASSERT stops the test when the block is unsound, and fault() adds the reason to the failure.
  ASSERT_EQ(block.state(), SkinBlock::State::sound) << block.fault();
  SearchCounters counters;

  EXPECT_EQ(block.form_root(), RecordRef{kFormA});
  EXPECT_EQ(block.find_record(block.form_root(), u"FormB", counters), RecordRef{kFormB});
  // "Form" is a proper prefix of both form names, yet it is not found: only an exact name matches.
  EXPECT_FALSE(block.find_record(block.form_root(), u"Form", counters));
  // Each form has a control tree of its own with a btnOk in it.
  EXPECT_EQ(block.find_record(block.control_root(RecordRef{kFormA}), u"btnOk", counters), RecordRef{kButtonA});
  EXPECT_EQ(block.find_record(block.control_root(RecordRef{kFormB}), u"btnOk", counters), RecordRef{kButtonB});
  EXPECT_EQ(block.find_record(block.kind_root(), u"KindScroll", counters), RecordRef{kKind});
  EXPECT_EQ(block.record_name(RecordRef{kKind}), u"KindScroll");

  const RecordRef button{kButtonA};
  EXPECT_EQ(block.find_integer(button, u"ZOrder", counters)->value, -5);
  // Entry lookups are typed: "Text" exists, but as a string entry, so find_integer does not return
  // it.
  EXPECT_FALSE(block.find_integer(button, u"Text", counters));
  // The string node holds a reference, not characters; block.text resolves it.
  EXPECT_EQ(block.text(block.find_string(button, u"Text", counters)->text), u"lblOk");
  EXPECT_EQ(block.text(block.find_string(RecordRef{kButtonB}, u"Text", counters)->text), u"Cancel");
  const skinner::ColorNode colour = *block.find_color(button, u"Fill", counters);
  EXPECT_EQ(std::vector<int>(colour.rgba, colour.rgba + 4), (std::vector<int>{10, 20, 30, 255}));
  const skinner::PictureNode picture = *block.find_picture(button, u"Back", counters);
  EXPECT_EQ(std::vector<int>(picture.geometry, picture.geometry + 8), (std::vector<int>{0, 0, 2, 3, 8, 7, 10, 10}));
  EXPECT_EQ(picture.picture, 0);
  EXPECT_EQ(picture.flag, 1);
  EXPECT_EQ(block.find_font(button, u"Font", counters)->value, 0);
  const skinner::PointNode size = *block.find_point(RecordRef{kFormA}, u"Size", counters);
  EXPECT_EQ(size.x, 240);
  EXPECT_EQ(size.y, 268);

  EXPECT_EQ(block.auto_control_count(RecordRef{kFormA}), 1u);
  EXPECT_EQ(block.auto_control(RecordRef{kFormA}, 0),
            (std::pair<std::u16string, std::u16string>{u"btnOk", u"Auto.Button"}));
  // An index equal to the count returns an empty pair rather than failing.
  EXPECT_EQ(block.auto_control(RecordRef{kFormA}, 1), (std::pair<std::u16string, std::u16string>{}));
  EXPECT_EQ(block.auto_control_count(RecordRef{kFormB}), 0u);
  EXPECT_EQ(block.picture_name(0), u"bg");
  EXPECT_EQ(block.font_description(0), u"9 1 0 0 Courier New");
  // Index 1 equals the font count of 1, so the description comes back empty.
  EXPECT_EQ(block.font_description(1), u"");
}

TEST(SkinBlockTest, names_order_by_utf16_units_with_a_proper_prefix_first) {
  using namespace hand_laid::unit_order;
  const SkinBlock block(hand_laid::unit_order_layout().bytes());
  ASSERT_TRUE(block.is_sound()) << block.fault();
  struct Case {
    std::u16string name;
    std::uint32_t record;  // 0: not found
    int integer;           // 0: not found
  };
  const std::vector<Case> cases = {
      {u"Main", kMain, 1},
      {u"MainBig", kMainBig, 2},
      {u"Mainbig", kMainbig, 3},
      {u"Zed", kZed, 4},
      {u"\u00C4rger", kUmlaut, 5},
      {u"Mai", 0, 0},
      {u"MainB", 0, 0},
      {u"mainbig", 0, 0},
      {u"MainBigger", 0, 0},
      {u"\u00C4", 0, 0},
      {u"", 0, 0},
      {u"\u00E4rger", 0, 0},
  };
  for (const Case& c : cases) {
    // Building std::string from char16_t iterators narrows each unit to char, so non-ASCII names
    // make only a rough label.
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    SearchCounters counters;
    // RecordRef{0} stands for "not found", matching the empty result of a failed search.
    EXPECT_EQ(block.find_record(block.kind_root(), c.name, counters), RecordRef{c.record});
    const std::optional<skinner::IntegerNode> entry = block.find_integer(RecordRef{kMain}, c.name, counters);
    EXPECT_EQ(entry ? entry->value : 0, c.integer);
  }
}

// Counters accumulate across calls and are never reset between them.
TEST(SkinBlockTest, every_name_comparison_of_a_search_is_counted) {
  const SkinBlock block(hand_laid::unit_order_layout().bytes());
  SearchCounters counters;
  // Mainbig, then \u00C4rger, then Zed.
  block.find_record(block.kind_root(), u"Zed", counters);
  EXPECT_EQ(counters.comparisons, 3u);
  // Five entries: the middle one (Mainbig), then MainBig, then Main.
  block.find_integer(RecordRef{hand_laid::unit_order::kMain}, u"Main", counters);
  // The entry array is binary-searched, adding three more comparisons to the three already
  // counted.
  EXPECT_EQ(counters.comparisons, 6u);
  // Neither of these searches changes the queries count.
  EXPECT_EQ(counters.queries, 0u);
}

// In the expected order, MainB is the root, its left subtree is Main with MainA to Main's right,
// and its right subtree is MainC then Other.
TEST(SkinBlockTest, pre_order_visits_a_record_then_its_left_then_its_right_subtree) {
  const SkinBlock block(hand_laid::equal_sizes_layout({1, 1}, {1, 1}, {1, 1}, {1, 1}).bytes());
  ASSERT_TRUE(block.is_sound()) << block.fault();
  std::vector<std::u16string> names;
  block.visit_pre_order(block.form_root(), [&](RecordRef form) { names.push_back(block.record_name(form)); });
  EXPECT_EQ(names, (std::vector<std::u16string>{u"MainB", u"Main", u"MainA", u"MainC", u"Other"}));
  // A prefix check passes when the prefix equals the whole name. It fails when the prefix is
  // longer than the name or differs in case.
  EXPECT_TRUE(block.record_name_starts_with(RecordRef{hand_laid::equal_sizes::kMainA}, u"Main"));
  EXPECT_TRUE(block.record_name_starts_with(RecordRef{hand_laid::equal_sizes::kMainA}, u"MainA"));
  EXPECT_FALSE(block.record_name_starts_with(RecordRef{hand_laid::equal_sizes::kMain}, u"MainA"));
  EXPECT_FALSE(block.record_name_starts_with(RecordRef{hand_laid::equal_sizes::kMainA}, u"main"));
}

TEST(SkinBlockTest, a_block_without_a_valid_header_is_not_sound_and_finds_nothing) {
  Bytes bytes = hand_laid::two_forms_layout().bytes();
  SearchCounters counters;
  // 539 bytes is refused as too short before the header is examined, so the header takes at least
  // 540 bytes.
  const SkinBlock short_block(Bytes(bytes.begin(), bytes.begin() + 539));
  EXPECT_EQ(short_block.state(), SkinBlock::State::too_short);
  // Flipping the low bit of byte 0 breaks the first magic unit and leaves everything else intact.
  bytes[0] ^= 1;
  const SkinBlock foreign(bytes);
  EXPECT_EQ(foreign.state(), SkinBlock::State::bad_header);
  // The same queries run on both blocks, so a too_short block and a bad_header block must answer
  // alike.
  for (const SkinBlock* block : {&short_block, &foreign}) {
    EXPECT_FALSE(block->form_root());
    EXPECT_FALSE(block->find_record(RecordRef{hand_laid::two_forms::kFormA}, u"FormA", counters));
    EXPECT_FALSE(block->find_integer(RecordRef{hand_laid::two_forms::kButtonA}, u"ZOrder", counters));
    EXPECT_EQ(block->picture_count(), 0u);
  }
}

// Every field a reader follows, pointed somewhere it must not go.
TEST(SkinBlockTest, damage_anywhere_a_reader_would_follow_makes_the_block_unusable) {
  using namespace hand_laid::two_forms;
  // keep is how many bytes of the laid block survive; it defaults to the whole block, and the cut
  // cases set it lower. The other cases show the record fields: left child at +0, right child at
  // +4, name at +8, array bounds, control root at +60, automatic controls at +64. Any one bad
  // reference, cycle, or record reached twice in the form tree marks the whole block as damaged.
  struct Case {
    const char* name;
    std::function<void(hand_laid::Layout&)> change;
    std::size_t keep = kSize;  // bytes kept of the laid block
  };
  const std::vector<Case> cases = {
      {"cut inside the last entry", [](hand_laid::Layout&) {}, kSize - 4},
      {"cut inside the records", [](hand_laid::Layout&) {}, 0x3F0},
      {"cut before the name list ends", [](hand_laid::Layout&) {}, 0x330},
      {"no form tree", [](hand_laid::Layout& l) { l.u32(72, 0); }},
      {"form root past the end", [](hand_laid::Layout& l) { l.u32(72, 0xFFFF0000); }},
      {"form root 20 bytes before the end", [](hand_laid::Layout& l) { l.u32(72, kSize - 20); }},
      {"kind root past the end", [](hand_laid::Layout& l) { l.u32(76, kSize); }},
      {"right child past the end", [](hand_laid::Layout& l) { l.u32(kFormA + 4, 0x10000); }},
      {"control tree root past the end", [](hand_laid::Layout& l) { l.u32(kFormB + 60, kSize + 100); }},
      {"record name past the end", [](hand_laid::Layout& l) { l.u32(kKind + 8, kSize + 2); }},
      {"record name on the last byte", [](hand_laid::Layout& l) { l.u32(kKind + 8, kSize - 1); }},
      {"record name without a terminator",
       [](hand_laid::Layout& l) { l.u16(kSize - 2, u'x').u32(kKind + 8, kSize - 2); }},
      {"array begin after its end",
       [](hand_laid::Layout& l) { l.u32(kButtonA + 28, 0x4AC).u32(kButtonA + 32, 0x4A8); }},
      {"array end past the block", [](hand_laid::Layout& l) { l.u32(kKind + 16, kSize + 8); }},
      {"array not a whole number of entries", [](hand_laid::Layout& l) { l.u32(kButtonA + 48, 0x4CC); }},
      {"entry name past the block", [](hand_laid::Layout& l) { l.u16(0x4DC, 0xFFF0); }},
      {"string value unterminated", [](hand_laid::Layout& l) { l.u16(kSize - 2, u'x').u16(0x4DA, kSize - 2); }},
      {"picture index past the table", [](hand_laid::Layout& l) { l.u8(0x4B4 + 18, 1); }},
      {"picture geometry out of order", [](hand_laid::Layout& l) { l.u16(0x4B4 + 2 + 4, 11); }},
      {"font index past the table", [](hand_laid::Layout& l) { l.i32(0x4D0 + 4, 1); }},
      {"negative font index", [](hand_laid::Layout& l) { l.i32(0x4D0 + 4, -1); }},
      {"more pictures than the name list holds", [](hand_laid::Layout& l) { l.u32(80, 1000); }},
      {"a count of 2^32 - 1 fonts", [](hand_laid::Layout& l) { l.u32(84, 0xFFFFFFFF); }},
      {"name list past the end", [](hand_laid::Layout& l) { l.u32(88, kSize + 16); }},
      {"automatic controls past the end", [](hand_laid::Layout& l) { l.u32(kFormA + 64, 0x40000000); }},
      {"automatic control class unterminated",
       [](hand_laid::Layout& l) { l.u16(kSize - 2, u'x').u16(kFormA + 70, kSize - 2); }},
      {"form tree cycle", [](hand_laid::Layout& l) { l.u32(kFormB + 4, kFormA); }},
      {"form record its own child", [](hand_laid::Layout& l) { l.u32(kFormA, kFormA); }},
      {"form tree with a record reached twice", [](hand_laid::Layout& l) { l.u32(kFormA, kFormB); }},
      {"control tree cycle", [](hand_laid::Layout& l) { l.u32(kButtonA + 4, kButtonA); }},
      {"kind tree cycle through a control", [](hand_laid::Layout& l) { l.u32(kKind, kButtonB).u32(kButtonB, kKind); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hand_laid::Layout layout = hand_laid::two_forms_layout();
    c.change(layout);
    const Bytes& laid = layout.bytes();
    // The block is built from a copy cut to keep bytes; the cast gives the iterator arithmetic a
    // signed distance.
    const SkinBlock block(Bytes(laid.begin(), laid.begin() + static_cast<std::ptrdiff_t>(c.keep)));
    EXPECT_EQ(block.state(), SkinBlock::State::damaged);
    EXPECT_FALSE(block.fault().empty());
    SearchCounters counters;
    // Even a form root that parsed must not lead to a result once the block is damaged.
    EXPECT_FALSE(block.find_record(block.form_root(), u"FormA", counters));
  }
}

// FormA's button subtree becomes the root of FormB's control tree and of the kind tree, so the
// checker sees it three times. This sharing is accepted, whereas the damage case where the form
// tree reaches a record twice is refused.
TEST(SkinBlockTest, searches_may_share_a_checked_subtree_but_the_form_tree_may_not) {
  using namespace hand_laid::two_forms;
  hand_laid::Layout shared = hand_laid::two_forms_layout();
  // Both forms' control trees and the kind tree start at FormA's button.
  shared.u32(kFormB + 60, kButtonA).u32(76, kButtonA);
  const SkinBlock block(shared.bytes());
  ASSERT_TRUE(block.is_sound()) << block.fault();
  SearchCounters counters;
  EXPECT_EQ(block.find_record(block.control_root(RecordRef{kFormB}), u"btnOk", counters), RecordRef{kButtonA});
  // The kind tree now is the button subtree, so a kind search finds the button record.
  EXPECT_EQ(block.find_record(block.kind_root(), u"btnOk", counters), RecordRef{kButtonA});
}

}  // namespace
