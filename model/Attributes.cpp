/*
 * Converts values to and from XML attribute text for the model's files: integers and doubles in
 * decimal form, booleans through a table of accepted spellings. Each reader returns false and
 * leaves its target unchanged when the attribute is missing or its text does not parse. Callers
 * can therefore preset defaults before reading.
 */
#include "model/Attributes.h"

#include <array>
#include <optional>
#include <utility>

#include "base/Text.h"

namespace {

// Writing takes the first text of a value, reading the first text equal to the whole
// attribute.
constexpr std::array<std::pair<bool, const char*>, 8> kBooleanTexts{{
    {true, "true"},
    {false, "false"},
    {true, "True"},
    {false, "False"},
    {true, "TRUE"},
    {false, "FALSE"},
    {true, "1"},
    {false, "0"},
}};

std::u16string widened(std::string_view narrow) {
  std::u16string wide;
  liba::narrow_to_wide(narrow, wide);
  return wide;
}

}  // namespace

void write_text_attribute(const os::XmlNode& node, std::u16string_view name, std::u16string_view value) {
  node.set_attribute(name, value);
}

bool read_text_attribute(const os::XmlNode& node, std::u16string_view name, std::u16string& value) {
  return node.attribute(name, value);
}

std::u16string decimal_text(int value) { return widened(liba::int_to_text(value)); }

void write_int_attribute(const os::XmlNode& node, std::u16string_view name, int value) {
  node.set_attribute(name, decimal_text(value));
}

bool read_int_attribute(const os::XmlNode& node, std::u16string_view name, int& value) {
  std::u16string text;
  if (!node.attribute(name, text)) return false;
  // The parser may write its target even when it fails.
  int parsed = 0;
  if (!liba::parse_int(text, parsed)) return false;
  value = parsed;
  return true;
}

void write_bool_attribute(const os::XmlNode& node, std::u16string_view name, bool value) {
  // The table's first entry with the right meaning wins, so true is written as "true" and false as
  // "false".
  for (const auto& [meaning, text] : kBooleanTexts) {
    if (meaning == value) {
      node.set_attribute(name, widened(text));
      return;
    }
  }
}

bool read_bool_attribute(const os::XmlNode& node, std::u16string_view name, bool& value) {
  std::u16string text;
  if (!node.attribute(name, text)) return false;
  for (const auto& [meaning, candidate] : kBooleanTexts) {
    // Matching is exact and case sensitive against the eight spellings: "True" reads as true,
    // while "tRUE" or "yes" fails and leaves the value as it was.
    if (text == widened(candidate)) {
      value = meaning;
      return true;
    }
  }
  return false;
}

void write_double_attribute(const os::XmlNode& node, std::u16string_view name, double value) {
  node.set_attribute(name, widened(liba::double_to_text(value)));
}

bool read_double_attribute(const os::XmlNode& node, std::u16string_view name, double& value) {
  std::u16string text;
  if (!node.attribute(name, text)) return false;
  // Parsed into a local for the same reason as in the integer reader.
  double parsed = 0.0;
  if (!liba::parse_double(text, parsed)) return false;
  value = parsed;
  return true;
}
