// A skin source as read from its XML, before any cross-record check: plain data that the
// checker, the block writer and the picture conversion share. Every element keeps its source
// line for the refusal messages. Names are kept in UTF-8 (for messages) and UTF-16 (for the
// block and its order).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/skin-compiler/RgbaImage.h"

namespace skin_compiler {

enum class Engine { settings, clock };

// In the order of the record's six arrays.
enum class PropertyType { integer = 0, point, string, picture, colour, font };
inline constexpr int kPropertyTypeCount = 6;

struct Property {
  PropertyType type = PropertyType::integer;
  std::string name;
  std::u16string name16;
  int line = 0;
  std::int32_t integer = 0;  // integer value; index into the font table for fonts
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::string text;  // string value
  std::u16string text16;
  std::array<std::uint8_t, 4> rgba{};
  std::array<std::uint16_t, 8> geometry{};  // x0 y0 x1 y1 x2 y2 x3 y3
  std::uint8_t picture_index = 0;
  std::uint8_t middle_mode = 0;  // 0 tile, 1 stretch
};

struct Record {
  std::string name;
  std::u16string name16;
  int line = 0;
  std::string control_class;  // optional engine class of a control or kind ("Edit", "ScrollBar", ...)
  std::vector<Property> properties;
};

struct AutoControl {
  std::string name;
  std::u16string name16;
  std::string class_name;
  std::u16string class_name16;
  int line = 0;
};

struct Form {
  Record record;
  std::optional<std::string> variant_of;  // the requested name this form also answers
  std::vector<Record> controls;
  std::vector<AutoControl> auto_controls;
};

struct FontDeclaration {
  std::string id;
  int line = 0;
  std::int32_t size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string face = "Tahoma";

  // "size bold italic underline face", all five fields.
  std::string description() const {
    return std::to_string(size) + ' ' + (bold ? '1' : '0') + ' ' + (italic ? '1' : '0') + ' ' +
           (underline ? '1' : '0') + ' ' + face;
  }
};

struct PictureDeclaration {
  std::string name;
  int line = 0;
  RgbaImage art;
  std::optional<RgbaImage> art_x2;
};

struct SizeEntry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t third = 0;  // read by neither engine; the design dots per inch by convention
};

struct SkinSource {
  std::string file;  // as named in messages
  Engine engine = Engine::settings;
  int line = 0;  // of the <skin> element
  std::string kind;
  std::string devices;
  std::vector<SizeEntry> sizes;
  std::vector<FontDeclaration> fonts;
  std::vector<PictureDeclaration> pictures;
  std::optional<RgbaImage> preview;
  std::vector<Form> forms;
  std::vector<Record> kinds;
  std::vector<std::filesystem::path> inputs;  // every file read: the source and its art
};

}  // namespace skin_compiler
