/*
 * Maps the engine keys to their skin names and to the short hints shown beside bound buttons. The
 * name table is indexed by key value, so a key can look up its own name directly. Names are parsed
 * against the same table.
 */
#include "clock_ui/EngineKeys.h"

#include <array>

namespace skinner {
namespace {

// Each entry's position equals its value, which lets engine_key_hint index the table by key.
constexpr std::array<NamedValue, engine_keys::COUNT> key_names = {{
    {0, u"None"},   {1, u"Shift"},      {2, u"Ctrl"},        {3, u"Alt"},        {4, u"Left"},
    {5, u"Right"},  {6, u"Up"},         {7, u"Down"},        {8, u"Esc"},        {9, u"Enter"},
    {10, u"Space"}, {11, u"Backspace"}, {12, u"Del"},        {13, u"Insert"},    {14, u"Home"},
    {15, u"End"},   {16, u"PageDown"},  {17, u"PageUp"},     {18, u"Tab"},       {19, u"ContextMenu"},
    {20, u"A"},     {21, u"B"},         {22, u"C"},          {23, u"D"},         {24, u"E"},
    {25, u"F"},     {26, u"G"},         {27, u"H"},          {28, u"I"},         {29, u"J"},
    {30, u"K"},     {31, u"L"},         {32, u"M"},          {33, u"N"},         {34, u"O"},
    {35, u"P"},     {36, u"Q"},         {37, u"R"},          {38, u"S"},         {39, u"T"},
    {40, u"U"},     {41, u"V"},         {42, u"W"},          {43, u"X"},         {44, u"Y"},
    {45, u"Z"},     {46, u"0"},         {47, u"1"},          {48, u"2"},         {49, u"3"},
    {50, u"4"},     {51, u"5"},         {52, u"6"},          {53, u"7"},         {54, u"8"},
    {55, u"9"},     {56, u"*"},         {57, u"#"},          {58, u"CALL_MAKE"}, {59, u"CALL_END"},
    {60, u"SLIDE"}, {61, u"SOFT_LEFT"}, {62, u"SOFT_RIGHT"}, {63, u"VOLUME_UP"}, {64, u"VOLUME_DOWN"},
}};

}  // namespace

std::span<const NamedValue> engine_key_names() { return key_names; }

int parse_engine_key(std::u16string_view name) { return parse_named_value(key_names, name, engine_keys::NONE); }

std::u16string_view engine_key_hint(int key) {
  if ((key >= engine_keys::DIGIT_0 && key <= engine_keys::DIGIT_0 + 9) || key == engine_keys::STAR ||
      key == engine_keys::HASH)
    return key_names[key].name;
  switch (key) {
    case engine_keys::BACKSPACE:
      return u"C";
    case engine_keys::SOFT_LEFT:
      return u"L";
    case engine_keys::SOFT_RIGHT:
      return u"R";
    // Every other key, NONE included, has an empty hint, so paint_hint draws no text for it.
    default:
      return {};
  }
}

}  // namespace skinner
