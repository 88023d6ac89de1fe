// What both skin engines share of a control's layout: the named words a skin stores for
// anchors and alignments, and the anchor arithmetic that moves a control when its container
// is not the size it was designed at.
#pragma once

#include <span>
#include <string_view>

namespace skinner {

// Where a control or container reads its properties: a named control of a form (form name,
// control id), a kind (empty form name, kind name), or nowhere (made by code).
enum class Mode : unsigned { named = 0, kind = 1, code = 2 };

enum class AnchorMode : int { MIN_SIDE = 0, BOTH_SIDE = 1, MAX_SIDE = 2, RATIO = 3, CENTER = 4 };

// Skin words and the numbers they stand for. A text is matched exactly (case and blanks
// count); a text that matches no name gives the caller's default.
struct NamedValue {
  int value;
  std::u16string_view name;
};
int parse_named_value(std::span<const NamedValue> table, std::u16string_view text, int default_value);
std::span<const NamedValue> anchor_names();                // MIN_SIDE .. CENTER
std::span<const NamedValue> horizontal_alignment_names();  // LEFT, CENTER, RIGHT
std::span<const NamedValue> vertical_alignment_names();    // TOP, VCENTER, BOTTOM

// An unknown or absent word anchors to the minimum side.
AnchorMode parse_anchor(std::u16string_view text);

// One axis of a control's rectangle.
struct Span {
  int position;
  int size;
};

// One axis of the anchor layout: the control designed at `position` with `size` in a
// container designed `design` long, now `actual` long and placed at `origin`. A sizeless
// design (0) keeps RATIO and CENTER controls where they were designed.
Span anchor_span(AnchorMode mode, int origin, int actual, int design, int position, int size);

}  // namespace skinner
