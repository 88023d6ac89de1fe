// The engine keys' skin names and the hints a Smartphone shows for bound buttons.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "clock_ui/EngineKeys.h"

namespace {

using skinner::engine_key_hint;
using skinner::engine_key_names;
using skinner::parse_engine_key;

TEST(EngineKeysTest, sixty_five_keys_in_value_order_each_found_by_its_name) {
  // Each entry's value equals its place in the table, and parsing its name gives that value back.
  ASSERT_EQ(engine_key_names().size(), 65u);
  for (std::size_t i = 0; i < engine_key_names().size(); ++i) {
    const skinner::NamedValue& key = engine_key_names()[i];
    EXPECT_EQ(key.value, static_cast<int>(i));
    EXPECT_EQ(parse_engine_key(key.name), key.value);
  }
  // Fixed entries pin both the spelling and the place of names across the table.
  const std::map<int, std::u16string> landmarks = {
      {0, u"None"},         {9, u"Enter"},       {10, u"Space"},     {11, u"Backspace"}, {16, u"PageDown"},
      {19, u"ContextMenu"}, {20, u"A"},          {45, u"Z"},         {46, u"0"},         {55, u"9"},
      {56, u"*"},           {57, u"#"},          {58, u"CALL_MAKE"}, {60, u"SLIDE"},     {61, u"SOFT_LEFT"},
      {62, u"SOFT_RIGHT"},  {64, u"VOLUME_DOWN"}};
  for (const auto& [value, name] : landmarks) EXPECT_EQ(engine_key_names()[value].name, name) << value;
}

TEST(EngineKeysTest, names_match_exactly_and_an_unknown_name_is_none) {
  // Matching is exact and case-sensitive, and spaces are not trimmed. "A" and "0" are names, but
  // "a" and "10" are not.
  for (const std::u16string name : {u"", u"enter", u"ENTER", u"Enter ", u" Enter", u"Soft_Left", u"10", u"a"})
    EXPECT_EQ(parse_engine_key(name), skinner::engine_keys::NONE);
}

TEST(EngineKeysTest, only_digits_star_hash_backspace_and_the_soft_keys_have_a_hint) {
  const std::map<int, std::u16string> hints = {{46, u"0"}, {47, u"1"}, {48, u"2"}, {49, u"3"}, {50, u"4"},
                                               {51, u"5"}, {52, u"6"}, {53, u"7"}, {54, u"8"}, {55, u"9"},
                                               {56, u"*"}, {57, u"#"}, {11, u"C"}, {61, u"L"}, {62, u"R"}};
  // Runs from one below the first value to one past the last. Only digits, star, hash, Backspace
  // ("C") and the two soft keys ("L", "R") give a hint; every other value gives an empty string.
  for (int key = -1; key <= 65; ++key) {
    const auto found = hints.find(key);
    EXPECT_EQ(engine_key_hint(key), found == hints.end() ? u"" : found->second) << key;
  }
}

}  // namespace
