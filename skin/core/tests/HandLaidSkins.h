// Compiled skins laid out byte by byte at offsets the tests state, sharing no code with the
// skin compiler or the reader, so that a misreading of the format that both made the same
// way cannot hide. The Layout helpers only put values at the fields' documented positions.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hand_laid {

using Bytes = std::vector<std::uint8_t>;

// An array's begin and end offsets.
struct Span {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

// The six arrays of a record: integer, point, string, picture, colour, font.
struct Arrays {
  Span integers{};
  Span points{};
  Span strings{};
  Span pictures{};
  Span colours{};
  Span fonts{};
};

class Layout final {
 public:
  explicit Layout(std::size_t size) : bytes_(size, 0) {}

  Layout& u8(std::size_t at, std::uint8_t value) {
    bytes_.at(at) = value;
    return *this;
  }
  Layout& u16(std::size_t at, std::uint16_t value) { return u8(at, value & 0xFF).u8(at + 1, value >> 8); }
  Layout& u32(std::size_t at, std::uint32_t value) { return u16(at, value & 0xFFFF).u16(at + 2, value >> 16); }
  Layout& i16(std::size_t at, std::int16_t value) { return u16(at, static_cast<std::uint16_t>(value)); }
  Layout& i32(std::size_t at, std::int32_t value) { return u32(at, static_cast<std::uint32_t>(value)); }
  // The units, then a zero unit.
  Layout& text(std::size_t at, std::u16string_view text) {
    for (char16_t unit : text) {
      u16(at, unit);
      at += 2;
    }
    return u16(at, 0);
  }

  // Magic at 0, kind name at 8, roots at 72 and 76, counts at 80 and 84, name list at 88,
  // "Devices" at 476.
  Layout& header(std::u16string_view kind, std::u16string_view devices, std::uint32_t form_root,
                 std::uint32_t kind_root, std::uint32_t pictures, std::uint32_t fonts, std::uint32_t name_list) {
    u16(0, 0x0421).u16(2, 0x043A).u16(4, 0x0438).u16(6, 0x043D);
    text(8, kind);
    u32(72, form_root).u32(76, kind_root).u32(80, pictures).u32(84, fonts).u32(88, name_list);
    return text(476, devices);
  }
  // Entry i of the size table at 92 + 12 i.
  Layout& size_entry(int index, std::int32_t width, std::int32_t height) {
    return i32(92 + 12 * static_cast<std::size_t>(index), width).i32(96 + 12 * static_cast<std::size_t>(index), height);
  }
  // Left at +0, right at +4, name at +8, the six array pairs from +12.
  Layout& record(std::size_t at, std::uint32_t left, std::uint32_t right, std::uint32_t name, const Arrays& arrays) {
    u32(at, left).u32(at + 4, right).u32(at + 8, name);
    const Span spans[6] = {arrays.integers, arrays.points,  arrays.strings,
                           arrays.pictures, arrays.colours, arrays.fonts};
    for (std::size_t i = 0; i < 6; ++i) u32(at + 12 + 8 * i, spans[i].begin).u32(at + 16 + 8 * i, spans[i].end);
    return *this;
  }
  // A record, then the control tree root at +60, the automatic control count at +64 and
  // the (name, class) offset pairs from +68.
  Layout& form(std::size_t at, std::uint32_t left, std::uint32_t right, std::uint32_t name, const Arrays& arrays,
               std::uint32_t control_root, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& autos = {}) {
    record(at, left, right, name, arrays);
    u32(at + 60, control_root).u32(at + 64, static_cast<std::uint32_t>(autos.size()));
    for (std::size_t i = 0; i < autos.size(); ++i)
      u16(at + 68 + 4 * i, autos[i].first).u16(at + 70 + 4 * i, autos[i].second);
    return *this;
  }
  // IntegerNode: name at +0, 2 reserved bytes, value at +4. Font entries alike.
  Layout& integer_node(std::size_t at, std::uint16_t name, std::int32_t value) {
    return u16(at, name).i32(at + 4, value);
  }
  // PointNode: name, x, y.
  Layout& point_node(std::size_t at, std::uint16_t name, std::int16_t x, std::int16_t y) {
    return u16(at, name).i16(at + 2, x).i16(at + 4, y);
  }
  // StringNode: name, text.
  Layout& string_node(std::size_t at, std::uint16_t name, std::uint16_t text) {
    return u16(at, name).u16(at + 2, text);
  }
  // ColorNode: name, red, green, blue, alpha.
  Layout& colour_node(std::size_t at, std::uint16_t name, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                      std::uint8_t a) {
    return u16(at, name).u8(at + 2, r).u8(at + 3, g).u8(at + 4, b).u8(at + 5, a);
  }
  // PictureNode: name, x0 y0 x1 y1 x2 y2 x3 y3, picture index, flag.
  Layout& picture_node(std::size_t at, std::uint16_t name, const std::uint16_t (&geometry)[8], std::uint8_t index,
                       std::uint8_t flag) {
    u16(at, name);
    for (std::size_t i = 0; i < 8; ++i) u16(at + 2 + 2 * i, geometry[i]);
    return u8(at + 18, index).u8(at + 19, flag);
  }

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// "Two forms": forms FormA and FormB, each with a control btnOk, and the kind KindScroll.
//
//   texts      0x220 "FormA"  0x230 "FormB"  0x240 "btnOk"  0x250 "Size"  0x260 "Text"
//              0x270 "lblOk"  0x280 "Back"   0x290 "Fill"   0x2A0 "Font"  0x2B0 "KindScroll"
//              0x2D0 "Vertical"  0x2E2 "Cancel"  0x2F0 "Auto.Button"  0x310 "ZOrder"
//   name list  0x320 "bg", 0x326 "9 1 0 0 Courier New"
//   records    0x360 FormA (one automatic control) -> right 0x3A8 FormB
//              0x3EC btnOk of FormA, 0x428 btnOk of FormB, 0x464 KindScroll
//   entries    0x4A0 FormA Size (240, 268)
//              0x4A8 btnOk(A) Text "lblOk"; 0x4AC ZOrder -5; 0x4B4 Back (0,0)(2,3)(8,7)(10,10)
//              picture 0 stretch; 0x4C8 Fill 10 20 30 255; 0x4D0 Font 0
//              0x4D8 btnOk(B) Text "Cancel"; 0x4DC KindScroll Vertical 1
//   size       0x4E4
namespace two_forms {
inline constexpr std::uint32_t kFormA = 0x360, kFormB = 0x3A8, kButtonA = 0x3EC, kButtonB = 0x428, kKind = 0x464;
inline constexpr std::uint32_t kSize = 0x4E4;
}  // namespace two_forms

inline Layout two_forms_layout() {
  using namespace two_forms;
  Layout l(kSize);
  l.header(u"Test", u"SP", kFormA, kKind, 1, 1, 0x320).size_entry(0, 240, 320).size_entry(1, 480, 640);
  l.text(0x220, u"FormA").text(0x230, u"FormB").text(0x240, u"btnOk").text(0x250, u"Size").text(0x260, u"Text");
  l.text(0x270, u"lblOk").text(0x280, u"Back").text(0x290, u"Fill").text(0x2A0, u"Font").text(0x2B0, u"KindScroll");
  l.text(0x2D0, u"Vertical").text(0x2E2, u"Cancel").text(0x2F0, u"Auto.Button").text(0x310, u"ZOrder");
  l.text(0x320, u"bg").text(0x326, u"9 1 0 0 Courier New");
  l.form(kFormA, 0, kFormB, 0x220, {.points = {0x4A0, 0x4A6}}, kButtonA, {{0x240, 0x2F0}});
  l.form(kFormB, 0, 0, 0x230, {}, kButtonB);
  l.record(kButtonA, 0, 0, 0x240,
           {.integers = {0x4AC, 0x4B4},
            .strings = {0x4A8, 0x4AC},
            .pictures = {0x4B4, 0x4C8},
            .colours = {0x4C8, 0x4CE},
            .fonts = {0x4D0, 0x4D8}});
  l.record(kButtonB, 0, 0, 0x240, {.strings = {0x4D8, 0x4DC}});
  l.record(kKind, 0, 0, 0x2B0, {.integers = {0x4DC, 0x4E4}});
  l.point_node(0x4A0, 0x250, 240, 268);
  l.string_node(0x4A8, 0x260, 0x270);
  l.integer_node(0x4AC, 0x310, -5);
  l.picture_node(0x4B4, 0x280, {0, 0, 2, 3, 8, 7, 10, 10}, 0, 1);
  l.colour_node(0x4C8, 0x290, 10, 20, 30, 255);
  l.integer_node(0x4D0, 0x2A0, 0);
  l.string_node(0x4D8, 0x260, 0x2E2);
  l.integer_node(0x4DC, 0x2D0, 1);
  return l;
}

// "Unit order": a kind tree and one integer array whose names differ only in the order of
// UTF-16 units: "Main" < "MainBig" < "Mainbig" ('B' 0x42 < 'b' 0x62) < "Zed" < "\u00C4rger"
// (0xC4 after every ASCII unit).
//
//   texts      0x220 "Main" 0x230 "MainBig" 0x240 "Mainbig" 0x250 "Zed" 0x260 "\u00C4rger"
//              0x270 "Form"
//   records    0x280 Form (form tree, no controls)
//              kind tree: 0x2C4 "Mainbig" (root) -> left 0x300 "MainBig" -> left 0x33C "Main";
//              right 0x378 "\u00C4rger" -> left 0x3B4 "Zed"
//   entries    0x3F0 on "Main": integers Main 1, MainBig 2, Mainbig 3, Zed 4, \u00C4rger 5
//   size       0x418
namespace unit_order {
inline constexpr std::uint32_t kForm = 0x280, kMainbig = 0x2C4, kMainBig = 0x300, kMain = 0x33C, kUmlaut = 0x378,
                               kZed = 0x3B4;
inline constexpr std::uint32_t kSize = 0x418;
}  // namespace unit_order

inline Layout unit_order_layout() {
  using namespace unit_order;
  Layout l(kSize);
  l.header(u"", u"", kForm, kMainbig, 0, 0, 0x270);
  l.text(0x220, u"Main").text(0x230, u"MainBig").text(0x240, u"Mainbig").text(0x250, u"Zed");
  l.text(0x260, u"\u00C4rger").text(0x270, u"Form");
  l.form(kForm, 0, 0, 0x270, {}, 0);
  l.record(kMainbig, kMainBig, kUmlaut, 0x240, {});
  l.record(kMainBig, kMain, 0, 0x230, {});
  l.record(kMain, 0, 0, 0x220, {.integers = {0x3F0, 0x418}});
  l.record(kUmlaut, kZed, 0, 0x260, {});
  l.record(kZed, 0, 0, 0x250, {});
  l.integer_node(0x3F0, 0x220, 1).integer_node(0x3F8, 0x230, 2).integer_node(0x400, 0x240, 3);
  l.integer_node(0x408, 0x250, 4).integer_node(0x410, 0x260, 5);
  return l;
}

// "Equal sizes": a form tree whose pre-order differs from its name order, each form but
// "Other" with a "Size" point given by the caller. Pre-order: MainB, Main, MainA, MainC,
// Other; name order: Main, MainA, MainB, MainC, Other.
//
//   texts      0x220 "Main" 0x230 "MainA" 0x240 "MainB" 0x250 "MainC" 0x260 "Size"
//              0x270 "Other"
//   records    0x280 MainB (root) -> left 0x2C4 Main -> right 0x308 MainA; right 0x34C MainC
//              -> right 0x390 Other
//   entries    0x3D4 MainB Size; 0x3DA Main Size; 0x3E0 MainA Size; 0x3E6 MainC Size
//   size       0x3EC
namespace equal_sizes {
inline constexpr std::uint32_t kMainB = 0x280, kMain = 0x2C4, kMainA = 0x308, kMainC = 0x34C, kOther = 0x390;
inline constexpr std::uint32_t kSize = 0x3EC;
}  // namespace equal_sizes

struct FormSize {
  std::int16_t width;
  std::int16_t height;
};

inline Layout equal_sizes_layout(FormSize main_b, FormSize main, FormSize main_a, FormSize main_c) {
  using namespace equal_sizes;
  Layout l(kSize);
  l.header(u"", u"", kMainB, 0, 0, 0, 0x270);
  l.text(0x220, u"Main").text(0x230, u"MainA").text(0x240, u"MainB").text(0x250, u"MainC").text(0x260, u"Size");
  l.text(0x270, u"Other");
  l.form(kMainB, kMain, kMainC, 0x240, {.points = {0x3D4, 0x3DA}}, 0);
  l.form(kMain, 0, kMainA, 0x220, {.points = {0x3DA, 0x3E0}}, 0);
  l.form(kMainA, 0, 0, 0x230, {.points = {0x3E0, 0x3E6}}, 0);
  l.form(kMainC, 0, kOther, 0x250, {.points = {0x3E6, 0x3EC}}, 0);
  l.form(kOther, 0, 0, 0x270, {}, 0);
  l.point_node(0x3D4, 0x260, main_b.width, main_b.height);
  l.point_node(0x3DA, 0x260, main.width, main.height);
  l.point_node(0x3E0, 0x260, main_a.width, main_a.height);
  l.point_node(0x3E6, 0x260, main_c.width, main_c.height);
  return l;
}

}  // namespace hand_laid
