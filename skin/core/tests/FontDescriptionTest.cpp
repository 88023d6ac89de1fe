/*
 * Checks how parse_font_description reads four numbers and a face into a FontDescription, and the
 * order the font cache sorts descriptions in. Every parse case starts from the same untouched
 * description, so a refused text must leave all of its fields as they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skin/core/FontDescription.h"

namespace {

using skinner::FontDescription;

TEST(FontDescriptionTest, four_numbers_and_the_rest_as_the_face_or_nothing_changes) {
  struct Case {
    std::u16string text;
    bool parsed;
    FontDescription expected;  // scale 3 throughout: parsing never touches it
  };
  const FontDescription untouched{40, 3, 1, 1, 1, u"Before"};
  // Nonzero flag numbers such as 5 and -1 read as 1, and the face keeps a trailing space. A text
  // with no face, or with no space before the face, is refused.
  const std::vector<Case> cases = {
      {u"12 1 0 0 Tahoma", true, {12, 3, 1, 0, 0, u"Tahoma"}},
      {u"9 0 1 1 Courier New", true, {9, 3, 0, 1, 1, u"Courier New"}},
      {u"10 5 -1 0 Arial", true, {10, 3, 1, 1, 0, u"Arial"}},
      {u"  8\t0 0 0   Sans Serif ", true, {8, 3, 0, 0, 0, u"Sans Serif "}},
      {u"12 1 0", false, untouched},
      {u"12 1 0 0", false, untouched},
      {u"12 1 0 0 ", false, untouched},
      {u"12 1 0 0Tahoma", false, untouched},
      {u"twelve 1 0 0 Tahoma", false, untouched},
      {u"", false, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    FontDescription description = untouched;
    EXPECT_EQ(skinner::parse_font_description(c.text, description), c.parsed);
    EXPECT_EQ(description, c.expected);
  }
}

TEST(FontDescriptionTest, the_cache_order_is_scale_size_flags_then_face) {
  // Each one sorts after the one before only by the field that the cache orders first.
  const std::vector<FontDescription> ascending = {
      {12, 1, 0, 0, 0, u"Tahoma"}, {12, 1, 0, 0, 0, u"Verdana"}, {12, 1, 0, 0, 1, u"A"}, {12, 1, 0, 1, 0, u"A"},
      {12, 1, 1, 0, 0, u"A"},      {13, 1, 0, 0, 0, u"A"},       {1, 2, 0, 0, 0, u"A"},
  };
  for (std::size_t i = 1; i < ascending.size(); ++i) EXPECT_LT(ascending[i - 1], ascending[i]) << i;
  // A default description is size 12, scale 1, no flags and "Tahoma", so it sorts first here.
  EXPECT_EQ(FontDescription{}, ascending.front());
}

}  // namespace
