/*
 * Owns a skin block's bytes, checks its whole structure once at construction, then answers name
 * lookups from it. The constructor checks the size and header, then runs BlockCheck, which checks
 * each text, property array and record tree reached from the header and fills names_ with the
 * offsets of the picture and font names. Only a sound block answers: otherwise every accessor
 * returns an empty result. On a sound block, reads rely on what the check proved. Records are
 * searched as binary trees linked left and right by name, and property arrays by binary search on
 * entry names.
 */
#include "skin/core/SkinBlock.h"

#include <set>
#include <tuple>
#include <unordered_map>

namespace skinner {

// The whole-block check. Each record and each property array is checked once, however
// many trees reach it, so the check stays linear in practice even for hostile blocks.
class BlockCheck final {
 public:
  explicit BlockCheck(SkinBlock& block) : block_(block), size_(block.bytes_.size()) {}

  // The marks must exist before any text is checked, and the name list is checked before the
  // trees. A kind root of 0 passes as an empty tree; a form root of 0 does not.
  bool run() {
    const SkinHeader& header = block_.header_;
    pictures_ = header.picture_count();
    fonts_ = header.font_count();
    mark_terminated_texts();
    if (!name_list_ok(header.name_list())) return false;
    if (header.form_root() == 0) return fail("no form");
    if (!tree_ok(header.form_root(), Role::form)) return false;
    return tree_ok(header.kind_root(), Role::plain);
  }

  const std::string& fault() const { return fault_; }

 private:
  enum class Role { form, plain };
  enum class Walk : std::uint8_t { open, done };

  // Keeps only the first fault, so the reported reason names the check that failed first.
  bool fail(std::string why) {
    if (fault_.empty()) fault_ = std::move(why);
    return false;
  }

  bool range_ok(std::uint64_t offset, std::uint64_t length) const {
    // Written as a subtraction so that a large offset cannot overflow offset + length.
    return offset <= size_ && length <= size_ - offset;
  }

  std::uint16_t u16(std::size_t offset) const { return block_.u16(offset); }
  std::uint32_t u32(std::size_t offset) const { return block_.u32(offset); }

  // terminated_[o]: a zero unit lies at o + 2k, inside the block, for some k >= 0.
  void mark_terminated_texts() {
    terminated_.assign(size_, 0);
    if (size_ < 2) return;
    // Bytes rather than bits: the mark is made for every byte of the block at each load.
    const std::uint8_t* bytes = block_.bytes_.data();
    // Walks backward from size_ - 2, so terminated_[o + 2] is already known when o is marked, and
    // the last byte stays 0. Example: the bytes A 0 B 0 0 0 mark 4 as a zero unit, then 2 and 0
    // through their successors, so a text at 0 passes.
    for (std::size_t o = size_ - 1; o-- > 0;)
      terminated_[o] = (bytes[o] == 0 && bytes[o + 1] == 0) || (o + 3 < size_ && terminated_[o + 2] != 0);
  }

  // The 64-bit parameter keeps offset + 1 from wrapping for any 32-bit offset.
  bool text_ok(std::uint64_t offset) const { return offset + 1 < size_ && terminated_[offset]; }

  std::uint32_t end_of_text(std::uint32_t offset) const {
    while (u16(offset) != 0) offset += 2;
    return offset + 2;
  }

  bool name_list_ok(std::uint32_t offset) {
    const std::uint64_t count = std::uint64_t{pictures_} + fonts_;
    // Every text takes two bytes at least.
    if (count > size_ / 2) return fail("name list longer than the block");
    // The bound just checked keeps this reservation no larger than half the block's size.
    block_.names_.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!text_ok(offset)) return fail("name list text " + std::to_string(i) + " outside the block");
      // Names lie back to back, pictures first, then fonts; picture_name and font_description
      // index the list the same way.
      block_.names_.push_back(offset);
      offset = end_of_text(offset);
    }
    return true;
  }

  bool entries_ok(PropertyArray array, std::uint32_t begin, std::uint32_t end) {
    const std::size_t entry = kEntrySizes[static_cast<std::size_t>(array)];
    // The range must hold a whole number of entries of this kind.
    if (begin > end || end > size_ || (end - begin) % entry != 0) return fail("property array outside the block");
    // An array already checked with the same kind and range is not checked again, which keeps
    // shared arrays to one check.
    if (!arrays_seen_.emplace(array, begin, end).second) return true;
    for (std::uint32_t at = begin; at < end; at += static_cast<std::uint32_t>(entry)) {
      // Names and string values are 16-bit offsets, so those texts start in the block's first 64
      // KiB.
      if (!text_ok(u16(at))) return fail("property name outside the block");
      switch (array) {
        case PropertyArray::string:
          if (!text_ok(u16(at + 2))) return fail("string value outside the block");
          break;
        case PropertyArray::picture: {
          if (block_.bytes_[at + 18] >= pictures_) return fail("picture index past the picture table");
          // The eight geometry units form four pairs of two axes, and on each axis the values must
          // not decrease from one pair to the next. Example: 0, 4, 12, 16 passes; 0, 12, 4, 16
          // fails.
          for (std::uint32_t axis = 0; axis < 2; ++axis)
            for (std::uint32_t corner = 0; corner < 3; ++corner)
              if (u16(at + 2 + 4 * corner + 2 * axis) > u16(at + 2 + 4 * (corner + 1) + 2 * axis))
                return fail("picture geometry out of order");
          break;
        }
        case PropertyArray::font: {
          // Read as signed, so a value with the top bit set is refused as negative rather than as
          // a huge index.
          const auto index = static_cast<std::int32_t>(u32(at + 4));
          if (index < 0 || static_cast<std::uint32_t>(index) >= fonts_) return fail("font index past the font table");
          break;
        }
        default:
          break;
      }
    }
    return true;
  }

  bool record_ok(std::uint32_t offset, Role role) {
    // Form records are longer: they also carry the automatic controls' count and the control
    // tree's root.
    if (!range_ok(offset, role == Role::form ? kFormRecordSize : kRecordSize)) return fail("record outside the block");
    if (!text_ok(u32(offset + kRecordName))) return fail("record name outside the block");
    for (int array = 0; array < kPropertyArrayCount; ++array) {
      // Each array is a (begin, end) pair of 32-bit offsets, one pair per PropertyArray kind in
      // enum order.
      const std::size_t pair = offset + kRecordArrays + 8 * static_cast<std::size_t>(array);
      if (!entries_ok(static_cast<PropertyArray>(array), u32(pair), u32(pair + 4))) return false;
    }
    if (role == Role::plain) return true;
    const std::uint32_t autos = u32(offset + kFormAutoCount);
    // Computed in 64 bits so a huge count cannot wrap into a passing range.
    if (!range_ok(offset, kFormRecordSize + std::uint64_t{autos} * kAutoControlSize))
      return fail("automatic controls outside the block");
    for (std::uint32_t i = 0; i < autos; ++i) {
      const std::size_t at = offset + kFormAutoControls + kAutoControlSize * i;
      // Each automatic control holds two 16-bit text offsets, the ones auto_control reads back.
      if (!text_ok(u16(at)) || !text_ok(u16(at + 2))) return fail("automatic control text outside the block");
    }
    // Nesting stops here: a plain record returns before this step, so records are checked at most
    // two levels deep.
    return tree_ok(u32(offset + kFormControlRoot), Role::plain);
  }

  // Depth first with a stack of its own, so that a long chain cannot exhaust the call
  // stack. A record met again while its subtree is open closes a cycle. The form tree is
  // walked whole by the form choice, so there every record must be met once; other trees
  // are only searched, and may share checked subtrees.
  bool tree_ok(std::uint32_t root, Role role) {
    if (root == 0) return true;
    // Form and plain walks keep separate states, so a record reached both as a form and from a
    // plain tree is checked in each role.
    auto& states = role == Role::form ? form_states_ : plain_states_;
    struct Step {
      std::uint32_t offset;
      bool opened;
    };
    std::vector<Step> stack{{root, false}};
    while (!stack.empty()) {
      Step& step = stack.back();
      const std::uint32_t offset = step.offset;
      if (step.opened) {
        // Reached again only after every child pushed above it has been popped, so done marks a
        // fully checked subtree.
        states[offset] = Walk::done;
        stack.pop_back();
        continue;
      }
      const auto found = states.find(offset);
      if (found != states.end()) {
        // A record still open is its own ancestor; in the form tree even a finished record met
        // twice is refused.
        if (found->second == Walk::open || role == Role::form) return fail("record tree with a cycle");
        stack.pop_back();
        continue;
      }
      if (!record_ok(offset, role)) return false;
      states[offset] = Walk::open;
      step.opened = true;
      const std::uint32_t left = u32(offset + kRecordLeft);
      const std::uint32_t right = u32(offset + kRecordRight);
      // Right is pushed first so the left subtree is walked first.
      if (right != 0) stack.push_back({right, false});
      if (left != 0) stack.push_back({left, false});
    }
    return true;
  }

  SkinBlock& block_;
  std::size_t size_;
  std::uint32_t pictures_ = 0;
  std::uint32_t fonts_ = 0;
  // One byte per block byte, filled by mark_terminated_texts.
  std::vector<std::uint8_t> terminated_;
  std::unordered_map<std::uint32_t, Walk> form_states_;
  std::unordered_map<std::uint32_t, Walk> plain_states_;
  // Property arrays already checked, keyed by kind and byte range.
  std::set<std::tuple<PropertyArray, std::uint32_t, std::uint32_t>> arrays_seen_;
  std::string fault_;
};

// header_ is built from a span over bytes_, so bytes_ must be initialised first; members
// initialise in declaration order.
SkinBlock::SkinBlock(std::vector<std::uint8_t> bytes)
    : bytes_(std::move(bytes)), header_(std::span<const std::uint8_t>(bytes_)) {
  if (bytes_.size() < kHeaderSize) {
    state_ = State::too_short;
    return;
  }
  if (!header_.is_valid()) {
    state_ = State::bad_header;
    return;
  }
  BlockCheck check(*this);
  if (check.run()) {
    state_ = State::sound;
  } else {
    state_ = State::damaged;
    fault_ = check.fault();
    // A damaged block drops the partial name list, and is_sound() being false makes every accessor
    // return empty results.
    names_.clear();
  }
}

// Orders wanted against the stored text by UTF-16 unit value: -1 when wanted sorts first, 1 when
// it sorts after, 0 when equal. Example: "ab" against "abc" ends wanted at the stored 'c' and
// gives -1, while "abc" against "ab" meets the stored terminator and gives 1.
int SkinBlock::compare(std::u16string_view wanted, std::uint32_t name, SearchCounters& counters) const {
  ++counters.comparisons;
  for (std::size_t i = 0;; ++i, name += 2) {
    const std::uint16_t stored = u16(name);
    if (i == wanted.size()) return stored == 0 ? 0 : -1;
    if (stored == 0) return 1;
    const auto unit = static_cast<std::uint16_t>(wanted[i]);
    if (unit != stored) return unit < stored ? -1 : 1;
  }
}

RecordRef SkinBlock::form_root() const { return is_sound() ? RecordRef{header_.form_root()} : RecordRef{}; }

RecordRef SkinBlock::kind_root() const { return is_sound() ? RecordRef{header_.kind_root()} : RecordRef{}; }

RecordRef SkinBlock::control_root(RecordRef form) const {
  return is_sound() && form ? RecordRef{u32(form.offset + kFormControlRoot)} : RecordRef{};
}

RecordRef SkinBlock::find_record(RecordRef root, std::u16string_view name, SearchCounters& counters) const {
  if (!is_sound()) return {};
  // Descends the tree by name; a zero link ends the path and means not found.
  for (std::uint32_t offset = root.offset; offset != 0;) {
    const int order = compare(name, u32(offset + kRecordName), counters);
    if (order == 0) return RecordRef{offset};
    offset = u32(offset + (order < 0 ? kRecordLeft : kRecordRight));
  }
  return {};
}

void SkinBlock::visit_pre_order(RecordRef root, const std::function<void(RecordRef)>& visit) const {
  if (!is_sound() || !root) return;
  std::vector<std::uint32_t> stack{root.offset};
  while (!stack.empty()) {
    const std::uint32_t offset = stack.back();
    stack.pop_back();
    visit(RecordRef{offset});
    // Right is pushed before left, so the order is node, left subtree, right subtree.
    if (const std::uint32_t right = u32(offset + kRecordRight)) stack.push_back(right);
    if (const std::uint32_t left = u32(offset + kRecordLeft)) stack.push_back(left);
  }
}

std::u16string SkinBlock::record_name(RecordRef record) const {
  return is_sound() && record ? text(u32(record.offset + kRecordName)) : std::u16string();
}

bool SkinBlock::record_name_starts_with(RecordRef record, std::u16string_view prefix) const {
  if (!is_sound() || !record) return false;
  std::uint32_t name = u32(record.offset + kRecordName);
  // An empty prefix matches every record of a sound block; the stored terminator stops a longer
  // prefix.
  for (const char16_t unit : prefix) {
    const std::uint16_t stored = u16(name);
    if (stored == 0 || stored != static_cast<std::uint16_t>(unit)) return false;
    name += 2;
  }
  return true;
}

std::uint32_t SkinBlock::auto_control_count(RecordRef form) const {
  return is_sound() && form ? u32(form.offset + kFormAutoCount) : 0;
}

std::pair<std::u16string, std::u16string> SkinBlock::auto_control(RecordRef form, std::uint32_t index) const {
  // auto_control_count is 0 for an unsound block or an empty reference, so those cases give an
  // empty pair.
  if (index >= auto_control_count(form)) return {};
  const std::size_t at = form.offset + kFormAutoControls + kAutoControlSize * index;
  return {text(u16(at)), text(u16(at + 2))};
}

template <PropertyArray array>
std::uint32_t SkinBlock::find_entry(RecordRef record, std::u16string_view key, SearchCounters& counters) const {
  if (!is_sound() || !record) return 0;
  const std::size_t pair = record.offset + kRecordArrays + 8 * static_cast<std::size_t>(array);
  const std::uint32_t begin = u32(pair);
  constexpr auto size = static_cast<std::uint32_t>(kEntrySizes[static_cast<std::size_t>(array)]);
  std::uint32_t low = 0;
  // high starts as the entry count, and the search covers [low, high); the midpoint form avoids
  // overflow.
  std::uint32_t high = (u32(pair + 4) - begin) / size;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::uint32_t entry = begin + middle * size;
    const int order = compare(key, u16(entry), counters);
    // Returns the entry's byte offset; 0 stands for not found.
    if (order == 0) return entry;
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return 0;
}

// Integer entries hold a 16-bit name offset, a reserved unit, and a signed 32-bit value at +4.
IntegerNode SkinBlock::integer_at(std::uint32_t offset) const {
  IntegerNode node;
  node.name = u16(offset);
  node.reserved = u16(offset + 2);
  node.value = static_cast<std::int32_t>(u32(offset + 4));
  return node;
}

std::optional<IntegerNode> SkinBlock::find_integer(RecordRef record, std::u16string_view key,
                                                   SearchCounters& counters) const {
  const std::uint32_t at = find_entry<PropertyArray::integer>(record, key, counters);
  if (at == 0) return std::nullopt;
  return integer_at(at);
}

std::optional<FontNode> SkinBlock::find_font(RecordRef record, std::u16string_view key,
                                             SearchCounters& counters) const {
  const std::uint32_t at = find_entry<PropertyArray::font>(record, key, counters);
  if (at == 0) return std::nullopt;
  // Font entries share the integer layout; their value is the font index that was checked at load
  // to lie within the font table.
  return integer_at(at);
}

std::optional<PointNode> SkinBlock::find_point(RecordRef record, std::u16string_view key,
                                               SearchCounters& counters) const {
  const std::uint32_t at = find_entry<PropertyArray::point>(record, key, counters);
  if (at == 0) return std::nullopt;
  PointNode node;
  node.name = u16(at);
  // Both coordinates are signed 16-bit values.
  node.x = static_cast<std::int16_t>(u16(at + 2));
  node.y = static_cast<std::int16_t>(u16(at + 4));
  return node;
}

std::optional<StringNode> SkinBlock::find_string(RecordRef record, std::u16string_view key,
                                                 SearchCounters& counters) const {
  const std::uint32_t at = find_entry<PropertyArray::string>(record, key, counters);
  if (at == 0) return std::nullopt;
  StringNode node;
  node.name = u16(at);
  // text holds the value's 16-bit offset; pass it to text() for the characters.
  node.text = u16(at + 2);
  return node;
}

std::optional<PictureNode> SkinBlock::find_picture(RecordRef record, std::u16string_view key,
                                                   SearchCounters& counters) const {
  const std::uint32_t at = find_entry<PropertyArray::picture>(record, key, counters);
  if (at == 0) return std::nullopt;
  PictureNode node;
  node.name = u16(at);
  // Eight geometry units, then the picture index byte at +18, already checked against the picture
  // table, and a flag byte at +19.
  for (std::uint32_t i = 0; i < 8; ++i) node.geometry[i] = u16(at + 2 + 2 * i);
  node.picture = bytes_[at + 18];
  node.flag = bytes_[at + 19];
  return node;
}

std::optional<ColorNode> SkinBlock::find_color(RecordRef record, std::u16string_view key,
                                               SearchCounters& counters) const {
  const std::uint32_t at = find_entry<PropertyArray::colour>(record, key, counters);
  if (at == 0) return std::nullopt;
  ColorNode node;
  node.name = u16(at);
  // The four bytes are copied in stored order.
  for (std::uint32_t i = 0; i < 4; ++i) node.rgba[i] = bytes_[at + 2 + i];
  return node;
}

std::u16string SkinBlock::text(std::uint32_t offset) const {
  std::u16string text;
  if (!is_sound()) return text;
  // The bound on at keeps the read inside the block even apart from the check done at load.
  for (std::size_t at = offset; at + 1 < bytes_.size() && u16(at) != 0; at += 2)
    text.push_back(static_cast<char16_t>(u16(at)));
  return text;
}

std::uint32_t SkinBlock::picture_count() const { return is_sound() ? header_.picture_count() : 0; }

std::uint32_t SkinBlock::font_count() const { return is_sound() ? header_.font_count() : 0; }

std::u16string SkinBlock::picture_name(std::uint32_t index) const {
  return index < picture_count() ? text(names_[index]) : std::u16string();
}

std::u16string SkinBlock::font_description(std::uint32_t index) const {
  // Font names follow the picture names: with 3 pictures, font 0 is names_[3].
  return index < font_count() ? text(names_[picture_count() + index]) : std::u16string();
}

}  // namespace skinner
