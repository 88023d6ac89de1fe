#include "audio/formats/Id3v1Tag.h"

#include <algorithm>
#include <string>

#include "base/File.h"
#include "base/Text.h"

namespace {

constexpr std::size_t kSearchBytes = 1000;
constexpr std::size_t kFieldsBytes = 125;

// Trailing NULs and blanks go, then the text ends at the first NUL.
std::u16string field_text(std::string_view field) {
  std::size_t end = field.find_last_not_of(std::string_view("\0 ", 2));
  field = end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
  field = field.substr(0, field.find('\0'));
  std::u16string text;
  liba::narrow_to_wide(field, text);
  return text;
}

}  // namespace

Id3v1Tag parse_id3v1(std::string_view bytes) {
  Id3v1Tag tag;
  // A "TAG" closer to the end than a whole tag is part of the audio or of a title such
  // as "TAGS": reading its fields would run past the data.
  if (bytes.size() < 3 + kFieldsBytes) return tag;
  std::size_t at = bytes.rfind("TAG", bytes.size() - 3 - kFieldsBytes);
  if (at == std::string_view::npos) return tag;
  std::string_view fields = bytes.substr(at + 3, kFieldsBytes);
  tag.found = true;
  tag.title = field_text(fields.substr(0, 30));
  tag.artist = field_text(fields.substr(30, 30));
  tag.album = field_text(fields.substr(60, 30));
  tag.year = field_text(fields.substr(90, 4));
  std::string_view comment = fields.substr(94, 30);
  tag.comment = field_text(comment);
  if (comment[28] == '\0' && comment[29] != '\0') tag.track = static_cast<unsigned char>(comment[29]);
  tag.genre = static_cast<unsigned char>(fields[124]);
  return tag;
}

Id3v1Tag read_id3v1(std::u16string_view path) {
  os::File file(path, 0);
  if (!file.is_open()) return {};
  const std::uint32_t size = file.size();
  const std::uint32_t count = std::min<std::uint32_t>(size, kSearchBytes);
  std::string bytes(count, '\0');
  if (!file.seek(size - count) || file.read(bytes.data(), count) != count) return {};
  return parse_id3v1(bytes);
}
