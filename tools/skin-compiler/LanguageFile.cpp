/*
 * Decodes a language file to UTF-16 and splits it into key and text entries, each with its key's
 * line. read_language_file reads at most kMaxLanguageBytes. It decodes UTF-16LE when the first two
 * bytes are FF FE, and otherwise uses the chosen 8-bit code page. It then hands the text to
 * parse_language_text, which walks it with a Cursor.
 */
#include "tools/skin-compiler/LanguageFile.h"

#include "tools/skin-compiler/InputFile.h"
#include "tools/skin-compiler/Utf16.h"

namespace skin_compiler {
namespace {

bool is_white(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }
bool is_line_end(char16_t c) { return c == u'\n' || c == u'\r'; }

// Walks the text keeping the line number; CR LF counts as one line end.
class Cursor final {
 public:
  explicit Cursor(std::u16string_view text) : text_(text) {}

  bool at_end() const { return position_ >= text_.size(); }
  char16_t peek() const { return text_[position_]; }
  std::size_t position() const { return position_; }
  int line() const { return line_; }
  std::u16string_view slice(std::size_t from) const { return text_.substr(from, position_ - from); }

  void advance() {
    char16_t c = text_[position_++];
    // A CR counts only when no LF follows it, so "\r\n" raises the line once, on its LF, while a
    // lone CR or LF each count.
    if (c == u'\n' || (c == u'\r' && (at_end() || peek() != u'\n'))) ++line_;
  }
  void skip_white() {
    while (!at_end() && is_white(peek())) advance();
  }
  void skip_to_line_end() {
    while (!at_end() && !is_line_end(peek())) advance();
  }

 private:
  std::u16string_view text_;
  std::size_t position_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<LanguageEntry> parse_language_text(std::u16string_view text) {
  std::vector<LanguageEntry> entries;
  Cursor cursor(text);
  for (;;) {
    cursor.skip_white();
    if (cursor.at_end()) break;
    int line = cursor.line();
    std::size_t start = cursor.position();
    while (!cursor.at_end() && !is_white(cursor.peek())) cursor.advance();
    std::u16string key(cursor.slice(start));
    // The test runs on the whole token, so "//x" also starts a comment, and the comment's text is
    // skipped without making an entry.
    if (key.starts_with(u"//")) {
      cursor.skip_to_line_end();
      continue;
    }
    // With "key=" the text begins right after the '=' and keeps a leading blank. Otherwise all
    // white space is skipped, line ends included, so a key alone on its line takes the next line
    // as its text.
    if (key.ends_with(u'=')) {
      key.pop_back();
    } else {
      cursor.skip_white();
    }
    std::size_t text_start = cursor.position();
    cursor.skip_to_line_end();
    // A lone "=" leaves an empty key: its text is read past but not stored.
    if (!key.empty()) entries.push_back({std::move(key), std::u16string(cursor.slice(text_start)), line});
  }
  return entries;
}

bool read_language_file(const std::filesystem::path& path, CodePage code_page, std::vector<LanguageEntry>& entries,
                        std::string& error) {
  std::string bytes;
  if (!read_input_file(path, kMaxLanguageBytes, "cannot open the language file", bytes, error)) return false;
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The bound i + 1 < size drops an odd trailing byte.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(
          static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  } else {
    text = code_page == CodePage::utf8 ? utf8_to_utf16(bytes) : windows1252_to_utf16(bytes);
  }
  entries = parse_language_text(text);
  return true;
}

}  // namespace skin_compiler
