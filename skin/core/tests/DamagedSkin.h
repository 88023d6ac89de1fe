// Damaged copies of a compiled skin, as a bad copy or a careless editor leaves them: a record
// that lost its name, a text of the pool wiped out wherever it is used, a string value
// emptied. The block stays sound (every offset still points inside it), so only the names
// the programs look for go missing.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace damaged_skin {

class Block final {
 public:
  // A plain compiled skin (the clock's) in a file.
  explicit Block(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes_.size() < kHeaderSize) throw std::runtime_error("not a compiled skin: " + file.string());
  }
  // The block of an archive skin (the settings engine's), whose members are stored as they
  // are: from the block's magic to the archive's end. put_into writes it back in place.
  static Block in_archive(const std::string& archive) {
    const std::size_t at = archive.find(std::string("\x21\x04\x3A\x04\x38\x04\x3D\x04", 8));
    if (at == std::string::npos) throw std::runtime_error("no compiled skin in the archive");
    Block block;
    block.bytes_ = archive.substr(at);
    block.archive_offset_ = at;
    return block;
  }
  void put_into(std::string& archive) const { archive.replace(archive_offset_, bytes_.size(), bytes_); }

  void save(const std::filesystem::path& file) const {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }

  // Every form record, every control record of the forms whose names begin with the prefix,
  // and every kind record.
  std::vector<std::uint32_t> forms(std::u16string_view prefix = {}) const {
    std::vector<std::uint32_t> found;
    walk(u32(kFormRoot), [&](std::uint32_t form) {
      if (name(form).starts_with(prefix)) found.push_back(form);
    });
    return found;
  }
  std::vector<std::uint32_t> controls(std::uint32_t form) const {
    std::vector<std::uint32_t> found;
    walk(u32(form + kControlRoot), [&](std::uint32_t control) { found.push_back(control); });
    return found;
  }
  std::vector<std::uint32_t> kinds() const {
    std::vector<std::uint32_t> found;
    walk(u32(kKindRoot), [&](std::uint32_t kind) { found.push_back(kind); });
    return found;
  }
  std::u16string name(std::uint32_t record) const { return text(u32(record + kName)); }
  // The form's automatic controls' names.
  std::vector<std::u16string> automatic(std::uint32_t form) const {
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0; i < u32(form + kAutoCount); ++i) names.push_back(text(u16(form + kAutos + 4 * i)));
    return names;
  }

  // The record's string value of the key, empty when it has none.
  std::u16string string_value(std::uint32_t record, std::u16string_view key) const {
    for (std::uint32_t node = u32(record + kStrings); node < u32(record + kStrings + 4); node += 4)
      if (text(u16(node)) == key) return text(u16(node + 2));
    return {};
  }

  // The record's name becomes empty: its offset moves to the zero unit that ends it.
  void lose_name(std::uint32_t record) {
    const std::uint32_t at = u32(record + kName);
    set_u32(record + kName, at + 2 * static_cast<std::uint32_t>(text(at).size()));
  }
  // The text's first unit becomes zero where the pool holds it (once), so every record
  // name, automatic control and string value that uses it is empty.
  void lose_text(std::u16string_view wanted) {
    const std::uint32_t at = pool_offset(wanted);
    bytes_[at] = bytes_[at + 1] = '\0';
  }
  // The form's automatic control at the index takes the name of another text of the pool.
  void rename_automatic(std::uint32_t form, std::uint32_t index, std::u16string_view other) {
    const std::uint32_t at = pool_offset(other);
    if (at > 0xFFFF) throw std::runtime_error("the text lies past the 16-bit offsets");
    set_u16(form + kAutos + 4 * index, at);
  }
  // The record's string value of the key becomes empty.
  void empty_string(std::uint32_t record, std::u16string_view key) {
    for (std::uint32_t node = u32(record + kStrings); node < u32(record + kStrings + 4); node += 4) {
      if (text(u16(node)) != key) continue;
      const std::uint32_t value = u16(node + 2);
      set_u16(node + 2, value + 2 * static_cast<std::uint32_t>(text(value).size()));
      return;
    }
    throw std::runtime_error("no such string value");
  }

 private:
  static constexpr std::size_t kHeaderSize = 540;
  static constexpr std::uint32_t kFormRoot = 72;
  static constexpr std::uint32_t kKindRoot = 76;
  static constexpr std::uint32_t kName = 8;
  static constexpr std::uint32_t kStrings = 28;
  static constexpr std::uint32_t kControlRoot = 60;
  static constexpr std::uint32_t kAutoCount = 64;
  static constexpr std::uint32_t kAutos = 68;

  std::uint32_t u32(std::uint32_t at) const {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + at, 4);
    return value;
  }
  std::uint32_t u16(std::uint32_t at) const {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes_.data() + at, 2);
    return value;
  }
  void set_u32(std::uint32_t at, std::uint32_t value) { std::memcpy(bytes_.data() + at, &value, 4); }
  void set_u16(std::uint32_t at, std::uint32_t value) {
    const auto narrow = static_cast<std::uint16_t>(value);
    std::memcpy(bytes_.data() + at, &narrow, 2);
  }
  // Where the pool holds the text: a zero unit, the text, a zero unit.
  std::uint32_t pool_offset(std::u16string_view wanted) const {
    std::string pattern(2, '\0');
    for (char16_t unit : wanted) pattern += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    pattern += std::string(2, '\0');
    for (std::size_t at = kHeaderSize - 2; at + pattern.size() <= bytes_.size(); at += 2)
      if (bytes_.compare(at, pattern.size(), pattern) == 0) return static_cast<std::uint32_t>(at + 2);
    throw std::runtime_error("no such text in the pool");
  }
  std::u16string text(std::uint32_t at) const {
    std::u16string result;
    for (; at + 1 < bytes_.size() && u16(at) != 0; at += 2) result += static_cast<char16_t>(u16(at));
    return result;
  }
  void walk(std::uint32_t record, const std::function<void(std::uint32_t)>& visit) const {
    if (record == 0) return;
    visit(record);
    walk(u32(record), visit);
    walk(u32(record + 4), visit);
  }

  Block() = default;

  std::string bytes_;
  std::size_t archive_offset_ = 0;
};

}  // namespace damaged_skin
