// The language table: every text the user sees is looked up here by the key the skin or
// the code names, with the key or a given default as the fallback. Language files are
// user-installable, so the parser takes any text and never reads past its end.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace liba {

class StringTranslator {
 public:
  using Table = std::map<std::u16string, std::u16string, std::less<>>;

  StringTranslator() = default;
  // Keeps the path and loads the file; an unreadable file leaves the table empty.
  explicit StringTranslator(std::u16string_view path);
  virtual ~StringTranslator() = default;

  // Reads the file (mode 0), UTF-16LE with the mark FF FE or 8-bit text in the device
  // code page, and replaces the table with its entries. False when the file cannot be
  // opened or is no language file (a text without a single entry, or one holding a NUL
  // character, as a picture or a program does); the table and the path are then unchanged.
  bool load(std::u16string_view path);
  // Whether load() would take the file and it holds an entry whose key `counts` (any key when
  // none is given), told without building its table.
  static bool is_language_file(std::u16string_view path,
                               const std::function<bool(std::u16string_view key)>& counts = {});
  // The text stored for the key (exact, case-sensitive), else the default.
  std::u16string translate(std::u16string_view key, std::u16string_view default_text) const;

  const Table& entries() const { return table_; }
  const std::u16string& path() const { return path_; }

  // The entries of a language file's text, as load() takes them.
  static Table parse(std::u16string_view text);

 private:
  // The file's text, as wide text; none when it cannot be opened or holds a NUL character.
  static std::optional<std::u16string> read_language_text(std::u16string_view path);

  Table table_;
  std::u16string path_;
};

}  // namespace liba
