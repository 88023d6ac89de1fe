// The compiled block, byte by byte for two small skins, and the tree and order rules on a
// third. The expected bytes are written out here field by field, with the offsets worked out
// by hand, so a layout fault in the compiler cannot hide behind shared code.
#include <gtest/gtest.h>

#include "tools/skin-compiler/tests/SkinTestSupport.h"

namespace skin_compiler_test {
namespace {

void magic(Expected& out) { out.u16(0x0421).u16(0x043A).u16(0x0438).u16(0x043D); }

Bytes compiled_block(const std::string& xml, const ScratchFolder& folder) {
  skin_compiler::CompileResult result = compile_text(xml, folder);
  EXPECT_TRUE(result.skin) << result.refusal.message();
  return result.skin ? result.skin->block : Bytes{};
}

TEST(SkincBlockLayout, a_lone_form_gives_the_header_the_pool_and_one_form_record) {
  ScratchFolder folder;
  Bytes block = compiled_block(R"(<skin><form name="F"/></skin>)", folder);

  Expected expected;
  magic(expected);
  expected.field(u"");                              // kind
  expected.u32(544).u32(0).u32(0).u32(0).u32(612);  // form root, kind root, pictures, fonts, name list
  expected.zeros(32 * 12);                          // size table
  expected.field(u"");                              // devices
  ASSERT_EQ(expected.size(), 540u);
  expected.text(u"F");                                      // 540
  expected.u32(0).u32(0).u32(540).zeros(48).u32(0).u32(0);  // form record at 544: no arrays, controls or autos
  EXPECT_EQ(block, expected.bytes());
}

TEST(SkincBlockLayout, every_field_of_a_skin_with_all_property_types_lies_where_the_engines_read_it) {
  ScratchFolder folder;
  write_solid_png(folder / "p.png", 8, 6, {1, 2, 3, 255});
  Bytes block = compiled_block(R"(<skin kind="Kd" devices="SP">
  <sizes><size width="240" height="320" dpi="96"/><size width="176" height="220"/></sizes>
  <fonts><font id="t" size="9" bold="1" face="Tahoma"/><font id="u" italic="1" underline="1" face="DejaVu Sans"/></fonts>
  <pictures><picture name="p" file="p.png"/></pictures>
  <form name="F">
    <point name="Size" x="240" y="-2"/>
    <control name="b">
      <integer name="ZOrder" value="-3"/>
      <string name="Text" value="lblOk"/>
      <look name="Normal" picture="p" rect="1 1 6 4" insets="2 1 1 1" middle="stretch" font="u" colour="#10203040"/>
      <integer name="AutoSize" value="1"/>
    </control>
    <auto name="b" class="Auto.Button"/>
  </form>
  <kind name="K"><string name="Text" value="F"/></kind>
</skin>)",
                               folder);

  Expected expected;
  magic(expected);
  expected.field(u"Kd");
  expected.u32(656).u32(852).u32(1).u32(2).u32(916);
  expected.i32(240).i32(320).i32(96).i32(176).i32(220).i32(0).zeros(30 * 12);
  expected.field(u"SP");
  // Pool: texts with 16-bit offsets in unit order, then "K", named only by its record.
  expected.text(u"Auto.Button");  // 540
  expected.text(u"AutoSize");     // 564
  expected.text(u"F");            // 582
  expected.text(u"Normal");       // 586
  expected.text(u"Size");         // 600
  expected.text(u"Text");         // 610
  expected.text(u"ZOrder");       // 620
  expected.text(u"b");            // 634
  expected.text(u"lblOk");        // 638
  expected.text(u"K");            // 650
  expected.zeros(2);              // to 656
  // Form F at 656: 68 bytes and one automatic control.
  expected.u32(0).u32(0).u32(582);
  expected.u32(0).u32(0).u32(728).u32(734).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
  expected.u32(736).u32(1).u16(634).u16(540);
  expected.u16(600).i16(240).i16(-2).zeros(2);  // points at 728
  // Control b at 736.
  expected.u32(0).u32(0).u32(634);
  expected.u32(796).u32(812).u32(0).u32(0).u32(812).u32(816).u32(816).u32(836).u32(836).u32(842).u32(844).u32(852);
  expected.u16(564).u16(0).i32(1).u16(620).u16(0).i32(-3);                                // integers at 796, by name
  expected.u16(610).u16(638);                                                             // strings at 812
  expected.u16(586).u16(1).u16(1).u16(3).u16(2).u16(6).u16(4).u16(7).u16(5).u8(0).u8(1);  // pictures at 816
  expected.u16(586).u8(0x10).u8(0x20).u8(0x30).u8(0x40).zeros(2);                         // colours at 836
  expected.u16(586).u16(0).i32(1);                                                        // fonts at 844
  // Kind K at 852.
  expected.u32(0).u32(0).u32(650);
  expected.u32(0).u32(0).u32(0).u32(0).u32(912).u32(916).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
  expected.u16(610).u16(582);  // strings at 912
  // Name list at 916.
  expected.text(u"p").text(u"9 1 0 0 Tahoma").text(u"12 0 1 1 DejaVu Sans");
  ASSERT_EQ(expected.size(), 992u);
  EXPECT_EQ(block, expected.bytes());
}

// A record of the block as the tests walk it.
struct Node {
  std::uint32_t offset;
  const Bytes* block;
  Node left() const { return {u32_at(*block, offset), block}; }
  Node right() const { return {u32_at(*block, offset + 4), block}; }
  bool none() const { return offset == 0; }
  std::u16string name() const { return text_at(*block, u32_at(*block, offset + 8)); }
};

void pre_order(const Node& node, std::vector<std::u16string>& names) {
  if (node.none()) return;
  names.push_back(node.name());
  pre_order(node.left(), names);
  pre_order(node.right(), names);
}

TEST(SkincBlockLayout, trees_are_balanced_around_index_n_over_2_in_utf16_unit_order) {
  ScratchFolder folder;
  Bytes block = compiled_block(R"(<skin>
  <form name="Zed"/>
  <form name="MainBig" variant-of="Main"/>
  <form name="Main">
    <control name="b"/><control name="B"/><control name="a"/><control name="A">
      <integer name="b" value="1"/><integer name="B" value="2"/><integer name="Ab" value="3"/><integer name="A" value="4"/>
    </control>
  </form>
  <form name="Ärger"/>
  <form name="Mainbig" variant-of="Main"/>
</skin>)",
                               folder);
  ASSERT_FALSE(block.empty());

  // Sorted: Main < MainBig < Mainbig < Zed < Ärger (a prefix first, 'B' 0x42 before 'b' 0x62,
  // U+00C4 after every ASCII unit). The root is index 2, each half split the same way.
  Node root{u32_at(block, 72), &block};
  std::vector<std::u16string> visited;
  pre_order(root, visited);
  EXPECT_EQ(visited, (std::vector<std::u16string>{u"Mainbig", u"MainBig", u"Main", u"Ärger", u"Zed"}));
  EXPECT_TRUE(root.left().right().none());
  EXPECT_TRUE(root.right().right().none());
  EXPECT_EQ(u32_at(block, 76), 0u) << "no kinds: kind root 0";

  Node main = root.left().left();
  ASSERT_EQ(main.name(), u"Main");
  Node controls{u32_at(block, main.offset + 60), &block};
  std::vector<std::u16string> control_order;
  pre_order(controls, control_order);
  EXPECT_EQ(control_order, (std::vector<std::u16string>{u"a", u"B", u"A", u"b"}));

  Node a_upper = controls.left().left();
  ASSERT_EQ(a_upper.name(), u"A");
  std::uint32_t begin = u32_at(block, a_upper.offset + 12);
  std::uint32_t end = u32_at(block, a_upper.offset + 16);
  ASSERT_EQ(end - begin, 4u * 8);
  std::vector<std::pair<std::u16string, std::uint32_t>> integers;
  for (std::uint32_t entry = begin; entry < end; entry += 8)
    integers.emplace_back(text_at(block, u16_at(block, entry)), u32_at(block, entry + 4));
  EXPECT_EQ(integers,
            (std::vector<std::pair<std::u16string, std::uint32_t>>{{u"A", 4}, {u"Ab", 3}, {u"B", 2}, {u"b", 1}}));
}

}  // namespace
}  // namespace skin_compiler_test
