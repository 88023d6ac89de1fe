/*
 * Tests the XML attribute helpers for booleans, integers, decimals and texts. Each read helper
 * returns whether it read a value and leaves the target unchanged when it did not. Elements are
 * built with attribute "a" holding a given text, or with no attribute at all, so a missing
 * attribute and an empty one can be told apart. written() runs a write helper on an empty element
 * and reads "a" back as text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Xml.h"
#include "model/Attributes.h"

namespace {

// An element holding one attribute "a" with the text, or none.
os::XmlNode element_with(const std::u16string* text) {
  const os::XmlNode element = os::XmlDocument::create().add_child(u"E");
  // A null pointer leaves the attribute out entirely, which is not the same as an empty text.
  if (text) element.set_attribute(u"a", *text);
  return element;
}
os::XmlNode element_with(const std::optional<std::u16string>& text) { return element_with(text ? &*text : nullptr); }
os::XmlNode element_without_attribute() { return element_with(nullptr); }

std::u16string written(const std::function<void(const os::XmlNode&)>& write) {
  const os::XmlNode element = element_without_attribute();
  write(element);
  std::u16string text;
  // If the write helper set nothing, text stays empty.
  element.attribute(u"a", text);
  return text;
}

TEST(AttributesTest, booleans_read_only_the_eight_exact_texts) {
  struct Case {
    std::optional<std::u16string> text;
    bool starting;
    bool expected;
    bool read;
  };
  // For accepted texts the starting value is the opposite of the result, so a successful read
  // visibly changes it. For rejected texts the expected value equals the starting value. "tRUE" is
  // rejected, as are surrounding spaces and "01".
  const std::vector<Case> cases{
      {u"true", false, true, true},    {u"True", false, true, true},    {u"TRUE", false, true, true},
      {u"1", false, true, true},       {u"false", true, false, true},   {u"False", true, false, true},
      {u"FALSE", true, false, true},   {u"0", true, false, true},       {u"yes", false, false, false},
      {u"true ", false, false, false}, {u" true", false, false, false}, {u"tRUE", true, true, false},
      {u"01", false, false, false},    {u"", true, true, false},        {std::nullopt, true, true, false},
  };
  for (const Case& c : cases) {
    bool value = c.starting;
    EXPECT_EQ(read_bool_attribute(element_with(c.text), u"a", value), c.read);
    EXPECT_EQ(value, c.expected);
  }
}

TEST(AttributesTest, integers_read_a_leading_number_and_ignore_what_follows) {
  struct Case {
    std::optional<std::u16string> text;
    int expected;
    bool read;
  };
  // Leading spaces and a sign are accepted, and reading stops at the first non-digit: "30 minutes"
  // gives 30 and "12.9" gives 12. With no digits at the start, as in "x 5" or "-", the read fails
  // and 99 stays.
  const std::vector<Case> cases{
      {u"42", 42, true},   {u"  -7", -7, true}, {u"+8", 8, true}, {u"30 minutes", 30, true}, {u"12.9", 12, true},
      {u"x 5", 99, false}, {u"-", 99, false},   {u"", 99, false}, {u" ", 99, false},         {std::nullopt, 99, false},
  };
  for (const Case& c : cases) {
    int value = 99;
    EXPECT_EQ(read_int_attribute(element_with(c.text), u"a", value), c.read);
    EXPECT_EQ(value, c.expected);
  }
}

TEST(AttributesTest, decimals_read_fractions_and_exponents) {
  struct Case {
    std::optional<std::u16string> text;
    double expected;
    bool read;
  };
  // A leading dot and an exponent are accepted ("2.5e-1" gives 0.25), but a lone "." fails and
  // keeps 9.0.
  const std::vector<Case> cases{
      {u"0.5", 0.5, true}, {u"1.000000", 1.0, true}, {u"2.5e-1", 0.25, true}, {u".75", 0.75, true},
      {u"3", 3.0, true},   {u"loud", 9.0, false},    {u".", 9.0, false},      {std::nullopt, 9.0, false},
  };
  for (const Case& c : cases) {
    double value = 9.0;
    EXPECT_EQ(read_double_attribute(element_with(c.text), u"a", value), c.read);
    EXPECT_DOUBLE_EQ(value, c.expected);
  }
}

TEST(AttributesTest, texts_keep_the_target_only_when_missing) {
  std::u16string value = u"before";
  EXPECT_FALSE(read_text_attribute(element_without_attribute(), u"a", value));
  EXPECT_EQ(value, u"before");
  const std::u16string empty;
  // An empty attribute counts as present and replaces the target with empty text.
  EXPECT_TRUE(read_text_attribute(element_with(&empty), u"a", value));
  EXPECT_EQ(value, u"");
}

TEST(AttributesTest, values_are_written_in_the_files_forms) {
  EXPECT_EQ(written([](const os::XmlNode& e) { write_bool_attribute(e, u"a", true); }), u"true");
  EXPECT_EQ(written([](const os::XmlNode& e) { write_bool_attribute(e, u"a", false); }), u"false");
  // The minimum int is written as an expression because the literal 2147483648 does not fit in an
  // int.
  EXPECT_EQ(written([](const os::XmlNode& e) { write_int_attribute(e, u"a", -2147483647 - 1); }), u"-2147483648");
  EXPECT_EQ(written([](const os::XmlNode& e) { write_int_attribute(e, u"a", 60); }), u"60");
  // Decimals are written with six fractional digits, so 1.0 becomes "1.000000".
  EXPECT_EQ(written([](const os::XmlNode& e) { write_double_attribute(e, u"a", 1.0); }), u"1.000000");
  EXPECT_EQ(written([](const os::XmlNode& e) { write_double_attribute(e, u"a", 0.5); }), u"0.500000");
  // The text reads back exactly as given, quotes and ampersand included.
  EXPECT_EQ(written([](const os::XmlNode& e) { write_text_attribute(e, u"a", u"Gym & \"run\""); }), u"Gym & \"run\"");
}

}  // namespace
