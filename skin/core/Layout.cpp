/*
 * Maps skin words to numbers by linear table search, and computes one axis of anchored placement.
 * The three tables feed parse_named_value, and anchor_span turns a control's designed span into
 * its span in a resized container.
 */
#include "skin/core/Layout.h"

#include <array>
#include <cstdint>

namespace skinner {
namespace {

// Values follow AnchorMode's numbering, since parse_anchor casts a found value straight to the
// enum.
constexpr std::array<NamedValue, 5> kAnchorNames = {{
    {0, u"MIN_SIDE"},
    {1, u"BOTH_SIDE"},
    {2, u"MAX_SIDE"},
    {3, u"RATIO"},
    {4, u"CENTER"},
}};

constexpr std::array<NamedValue, 3> kHorizontalAlignmentNames = {{
    {0, u"LEFT"},
    {1, u"CENTER"},
    {2, u"RIGHT"},
}};

constexpr std::array<NamedValue, 3> kVerticalAlignmentNames = {{
    {0, u"TOP"},
    {1, u"VCENTER"},
    {2, u"BOTTOM"},
}};

}  // namespace

int parse_named_value(std::span<const NamedValue> table, std::u16string_view text, int default_value) {
  for (const NamedValue& entry : table)
    if (!entry.name.empty() && entry.name == text) return entry.value;
  return default_value;
}

std::span<const NamedValue> anchor_names() { return kAnchorNames; }
std::span<const NamedValue> horizontal_alignment_names() { return kHorizontalAlignmentNames; }
std::span<const NamedValue> vertical_alignment_names() { return kVerticalAlignmentNames; }

AnchorMode parse_anchor(std::u16string_view text) {
  return static_cast<AnchorMode>(parse_named_value(kAnchorNames, text, static_cast<int>(AnchorMode::MIN_SIDE)));
}

// The device computes in 32-bit integers and truncates toward zero; the products are formed
// in 64 bits so that no value the device wraps can overflow here.
Span anchor_span(AnchorMode mode, int origin, int actual, int design, int position, int size) {
  const auto wrap = [](std::int64_t value) { return static_cast<std::int32_t>(value); };
  switch (mode) {
    case AnchorMode::BOTH_SIDE:
      // Example: position 10, size 50, design 100, actual 120 gives {10, 70}, so both edges keep
      // their designed distance from the container's sides.
      return {wrap(std::int64_t{origin} + position), wrap(std::int64_t{size} - design + actual)};
    case AnchorMode::MAX_SIDE:
      return {wrap(std::int64_t{origin} + position + (std::int64_t{actual} - design)), size};
    case AnchorMode::RATIO:
      if (design != 0) {
        // Both edges scale and the size is their difference: position 10, size 50, design 100,
        // actual 200 gives start 20, end 120, span {20, 100}.
        const std::int64_t start = std::int64_t{position} * actual / design;
        const std::int64_t end = (std::int64_t{position} + size) * actual / design;
        return {wrap(origin + start), wrap(end - start)};
      }
      break;
    case AnchorMode::CENTER:
      if (design != 0) {
        const std::int64_t half = size / 2;
        // Scales the centre and keeps the size: with the numbers above, half is 25 and the
        // position is (10+25)*200/100-25 = 45.
        return {wrap(origin + (position + half) * actual / design - half), size};
      }
      break;
    case AnchorMode::MIN_SIDE:
      break;
  }
  return {wrap(std::int64_t{origin} + position), size};
}

}  // namespace skinner
