/*
 * Turns a parsed skin into one byte block, working in two passes. The first pass collects every
 * name and string into a pool and gives each text its offset. It then sorts the forms, each form's
 * controls and the kinds by UTF-16 name and gives each record its offset. The second pass writes
 * the header, the pool, the records and then the picture and font names. It must go through the
 * records in the same order as the first pass, so the offsets stored in earlier records point at
 * the right bytes. The records link to each other as balanced binary trees through their
 * left/right offsets.
 */
#include "tools/skin-compiler/BlockWriter.h"

#include <algorithm>
#include <functional>
#include <map>

#include "tools/skin-compiler/ByteWriter.h"
#include "tools/skin-compiler/Refusal.h"
#include "tools/skin-compiler/Utf16.h"

namespace skin_compiler {
namespace {

// 8 bytes of magic, 64 of kind text, 20 of five u32 fields, 32 size entries of 12 bytes (384) and
// 64 of device text: 8+64+20+384+64 = 540.
constexpr std::uint32_t kHeaderSize = 540;
// A text reached through a u16 offset must end at or before this byte, so its start always fits in
// 16 bits.
constexpr std::uint32_t kShortOffsetLimit = 65536;
constexpr char16_t kMagic[4] = {0x0421, 0x043A, 0x0438, 0x043D};
// Three u32 links (left, right, name), then a begin/end u32 pair for each of the six property
// arrays: 12 + 48 = 60.
constexpr std::uint32_t kRecordSize = 60;
// Adds control_root and the automatic-control count to the 60 bytes.
constexpr std::uint32_t kFormRecordSize = 68;  // plus 4 bytes per automatic control
// Indexed by PropertyType's value; each size equals what write_entry emits for that type.
constexpr std::uint32_t kEntrySizes[kPropertyTypeCount] = {8, 6, 4, 20, 6, 8};
constexpr std::size_t kSizeEntries = 32;

// Where a text of the pool is first used, for the refusal of one that does not fit.
struct PoolUse {
  // Set once any use needs a 16-bit offset; such texts go into the pool's first group.
  bool short_offset = false;
  // 0 means no use has been recorded yet.
  int line = 0;
  std::string what;
};

// A record to lay out, its arrays already sorted by name.
struct Layout {
  const Record* record = nullptr;
  const Form* form = nullptr;  // for form records
  std::array<std::vector<const Property*>, kPropertyTypeCount> arrays;
  // Set by place before link_tree reads it.
  std::uint32_t offset = 0;
  // Offsets of the subtree roots, 0 for none; offset 0 is the header, so no record sits there.
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint32_t control_root = 0;
};

// Splits the properties into one array per type, each sorted by name16.
Layout make_layout(const Record& record, const Form* form) {
  Layout layout;
  layout.record = &record;
  layout.form = form;
  for (const Property& property : record.properties)
    layout.arrays[static_cast<int>(property.type)].push_back(&property);
  for (auto& array : layout.arrays)
    std::sort(array.begin(), array.end(), [](const Property* a, const Property* b) { return a->name16 < b->name16; });
  return layout;
}

bool by_name(const Layout& a, const Layout& b) { return a.record->name16 < b.record->name16; }

// The balanced tree over records sorted by name: the root of a run of n records is the one
// at index n / 2, the records before it form its left subtree and those after it its right
// subtree, by the same rule. Returns the root's offset (0 for an empty run).
std::uint32_t link_tree(std::vector<Layout>& sorted, std::size_t begin, std::size_t end) {
  // For 5 sorted records the root is index 2, with 1 (left child 0) on its left and 4 (left child
  // 3) on its right.
  if (begin == end) return 0;
  std::size_t root = begin + (end - begin) / 2;
  sorted[root].left = link_tree(sorted, begin, root);
  sorted[root].right = link_tree(sorted, root + 1, end);
  return sorted[root].offset;
}

// Always 32 units (64 bytes): longer texts are cut, shorter ones are padded with zeros.
void write_text_field(ByteWriter& out, const std::string& text) {
  std::u16string units = utf8_to_utf16(text);
  for (std::size_t i = 0; i < 32; ++i) out.u16(i < units.size() ? units[i] : 0);
}

class Writer final {
 public:
  explicit Writer(const SkinSource& skin) : skin_(skin) {}

  // Each form's controls are keyed by the Form pointer, so they stay reachable after forms_ is
  // sorted.
  std::vector<std::uint8_t> write() {
    collect_pool();
    for (const Form& form : skin_.forms) {
      forms_.push_back(make_layout(form.record, &form));
      std::vector<Layout> controls;
      for (const Record& control : form.controls) controls.push_back(make_layout(control, nullptr));
      std::sort(controls.begin(), controls.end(), by_name);
      controls_.emplace(&form, std::move(controls));
    }
    std::sort(forms_.begin(), forms_.end(), by_name);
    for (const Record& kind : skin_.kinds) kinds_.push_back(make_layout(kind, nullptr));
    std::sort(kinds_.begin(), kinds_.end(), by_name);

    // Offsets first, so that every child offset is known when the records are written.
    std::uint32_t offset = pool_end_;
    // A form's controls follow it directly; write() must repeat this exact order.
    for (Layout& form : forms_) {
      offset = place(form, offset);
      for (Layout& control : controls_.at(form.form)) offset = place(control, offset);
    }
    for (Layout& kind : kinds_) offset = place(kind, offset);
    // Where the picture and font names start, after the last record.
    std::uint32_t name_list = offset;

    // A tree is linked only after every offset has been placed, since link_tree returns the
    // offsets of the roots.
    std::uint32_t form_root = link_tree(forms_, 0, forms_.size());
    std::uint32_t kind_root = link_tree(kinds_, 0, kinds_.size());
    for (Layout& form : forms_) {
      std::vector<Layout>& controls = controls_.at(form.form);
      form.control_root = link_tree(controls, 0, controls.size());
    }

    write_header(form_root, kind_root, name_list);
    write_pool();
    for (const Layout& form : forms_) {
      write_record(form);
      for (const Layout& control : controls_.at(form.form)) write_record(control);
    }
    for (const Layout& kind : kinds_) write_record(kind);
    // Written in declaration order, each name ending in a zero unit.
    for (const PictureDeclaration& picture : skin_.pictures) out_.utf16z(utf8_to_utf16(picture.name));
    for (const FontDeclaration& font : skin_.fonts) out_.utf16z(utf8_to_utf16(font.description()));
    out_.align4();
    return out_.take();
  }

 private:
  // pool_ gathers each distinct text once. A use needing a short offset replaces the line and
  // description of an earlier long use, so a refusal names a use that needs 16 bits.
  void use_text(const std::u16string& text, bool short_offset, int line, const std::string& what) {
    PoolUse& use = pool_[text];
    if (use.line == 0 || (short_offset && !use.short_offset)) {
      use.line = line;
      use.what = what;
    }
    use.short_offset = use.short_offset || short_offset;
  }

  void use_record_texts(const Record& record, const std::string& what) {
    use_text(record.name16, false, record.line, "the name of " + what);
    for (const Property& property : record.properties) {
      std::string property_what = what + ": " + in_quotes(property.name);
      use_text(property.name16, true, property.line, "the name of " + property_what);
      if (property.type == PropertyType::string) use_text(property.text16, true, property.line, property_what);
    }
  }

  // The pool: texts reached through 16-bit offsets first, then those reached only through
  // 32-bit offsets (record names); each group in UTF-16 unit order, every text once.
  void collect_pool() {
    for (const Form& form : skin_.forms) {
      std::string what = "form " + in_quotes(form.record.name);
      use_record_texts(form.record, what);
      for (const Record& control : form.controls) use_record_texts(control, "control " + in_quotes(control.name));
      for (const AutoControl& automatic : form.auto_controls) {
        std::string auto_what = what + ": automatic control " + in_quotes(automatic.name);
        use_text(automatic.name16, true, automatic.line, auto_what);
        use_text(automatic.class_name16, true, automatic.line, auto_what);
      }
    }
    for (const Record& kind : skin_.kinds) use_record_texts(kind, "kind " + in_quotes(kind.name));

    // std::map iterates in key order, which for u16string is UTF-16 unit order.
    std::uint32_t offset = kHeaderSize;
    for (bool short_group : {true, false}) {
      for (const auto& [text, use] : pool_) {
        if (use.short_offset != short_group) continue;
        // A text of n units takes n+1 units with its terminator. For example "ab" at 540 ends at
        // 546.
        std::uint32_t end = offset + static_cast<std::uint32_t>(text.size() + 1) * 2;
        if (use.short_offset && end > kShortOffsetLimit) {
          std::string shown = utf16_to_utf8(text);
          if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
          throw RefusalError({skin_.file, use.line,
                              use.what + ": text " + in_quotes(shown) + " would end at byte " + std::to_string(end) +
                                  " of the block, past the 16-bit offset range of names and strings"});
        }
        pool_offsets_[text] = offset;
        // These pointers are keys of pool_, which stays unchanged from here on, so they remain
        // valid.
        pool_order_.push_back(&text);
        offset = end;
      }
    }
    // Rounded up to 4: 546 becomes 548.
    pool_end_ = (offset + 3) & ~3u;
  }

  // Returns the offset just past the record's fixed part and its arrays, each array rounded up to
  // 4. Three 6-byte entries take 18 bytes, rounded to 20.
  std::uint32_t place(Layout& layout, std::uint32_t offset) {
    layout.offset = offset;
    offset += layout.form != nullptr
                  ? kFormRecordSize + 4 * static_cast<std::uint32_t>(layout.form->auto_controls.size())
                  : kRecordSize;
    for (int type = 0; type < kPropertyTypeCount; ++type)
      offset = (offset + kEntrySizes[type] * static_cast<std::uint32_t>(layout.arrays[type].size()) + 3) & ~3u;
    return offset;
  }

  void write_header(std::uint32_t form_root, std::uint32_t kind_root, std::uint32_t name_list) {
    for (char16_t unit : kMagic) out_.u16(unit);
    write_text_field(out_, skin_.kind);
    out_.u32(form_root);
    out_.u32(kind_root);
    out_.u32(static_cast<std::uint32_t>(skin_.pictures.size()));
    out_.u32(static_cast<std::uint32_t>(skin_.fonts.size()));
    out_.u32(name_list);
    // Only the first 32 sizes are written; missing ones are written as a default SizeEntry.
    for (std::size_t i = 0; i < kSizeEntries; ++i) {
      SizeEntry entry = i < skin_.sizes.size() ? skin_.sizes[i] : SizeEntry{};
      out_.i32(entry.width);
      out_.i32(entry.height);
      out_.i32(entry.third);
    }
    write_text_field(out_, skin_.devices);
  }

  void write_pool() {
    for (const std::u16string* text : pool_order_) out_.utf16z(*text);
    out_.pad_to(pool_end_);
  }

  // The 65536 check in collect_pool keeps this cast from losing bits.
  std::uint16_t short_offset(const std::u16string& text) const {
    return static_cast<std::uint16_t>(pool_offsets_.at(text));
  }

  void write_record(const Layout& layout) {
    out_.u32(layout.left);
    out_.u32(layout.right);
    out_.u32(pool_offsets_.at(layout.record->name16));
    // Repeats place's arithmetic, so the written ranges match the layout that was placed.
    std::uint32_t array =
        layout.offset + (layout.form != nullptr
                             ? kFormRecordSize + 4 * static_cast<std::uint32_t>(layout.form->auto_controls.size())
                             : kRecordSize);
    for (int type = 0; type < kPropertyTypeCount; ++type) {
      std::uint32_t end = array + kEntrySizes[type] * static_cast<std::uint32_t>(layout.arrays[type].size());
      // An empty array is written as 0..0.
      out_.u32(array == end ? 0 : array);
      out_.u32(array == end ? 0 : end);
      // A 4-byte fixed part plus aligned arrays keeps every array start aligned to 4.
      array = (end + 3) & ~3u;
    }
    if (layout.form != nullptr) {
      out_.u32(layout.control_root);
      out_.u32(static_cast<std::uint32_t>(layout.form->auto_controls.size()));
      for (const AutoControl& automatic : layout.form->auto_controls) {
        out_.u16(short_offset(automatic.name16));
        out_.u16(short_offset(automatic.class_name16));
      }
    }
    // Each array is aligned like in place, so the bytes written match the reserved size.
    for (int type = 0; type < kPropertyTypeCount; ++type) {
      for (const Property* property : layout.arrays[type]) write_entry(*property);
      out_.align4();
    }
  }

  // 2 bytes of name offset plus the type's payload, which gives kEntrySizes.
  void write_entry(const Property& property) {
    out_.u16(short_offset(property.name16));
    switch (property.type) {
      case PropertyType::integer:
      case PropertyType::font:
        out_.u16(0);
        out_.i32(property.integer);
        break;
      case PropertyType::point:
        out_.i16(property.x);
        out_.i16(property.y);
        break;
      case PropertyType::string:
        out_.u16(short_offset(property.text16));
        break;
      case PropertyType::picture:
        // Eight u16 values plus two bytes give a 20-byte entry.
        for (std::uint16_t value : property.geometry) out_.u16(value);
        out_.u8(property.picture_index);
        out_.u8(property.middle_mode);
        break;
      case PropertyType::colour:
        for (std::uint8_t channel : property.rgba) out_.u8(channel);
        break;
    }
  }

  const SkinSource& skin_;
  std::map<std::u16string, PoolUse> pool_;
  // Filled only by collect_pool; at() throws for a text that was never collected.
  std::map<std::u16string, std::uint32_t> pool_offsets_;
  std::vector<const std::u16string*> pool_order_;
  std::uint32_t pool_end_ = kHeaderSize;
  std::vector<Layout> forms_;
  std::map<const Form*, std::vector<Layout>> controls_;
  std::vector<Layout> kinds_;
  ByteWriter out_;
};

}  // namespace

// A fresh Writer on each call, so no pool or layout state carries over from one call to the next.
std::vector<std::uint8_t> BlockWriter::write() const { return Writer(skin_).write(); }

}  // namespace skin_compiler
