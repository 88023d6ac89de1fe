#include "base/StringTranslator.h"

#include "base/File.h"
#include "base/Text.h"

namespace liba {
namespace {

bool is_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool is_line_end(char16_t c) { return c == u'\r' || c == u'\n'; }

// Hands each entry, key and text, to `take` in order while it returns true. One entry per pass:
// a key token up to white space, then its text up to the line end. A key alone on its line
// takes the next non-empty line as its text, and "key=" keeps the blank after the '=' in its
// text; language files are written for exactly this.
template <class Take>
void for_each_entry(std::u16string_view text, Take take) {
  const std::size_t end = text.size();
  std::size_t position = 0;
  while (true) {
    while (position < end && is_space(text[position])) ++position;
    if (position == end) return;
    const std::size_t key_start = position;
    while (position < end && !is_space(text[position])) ++position;
    std::u16string_view key = text.substr(key_start, position - key_start);

    const bool comment = key.starts_with(u"//");
    if (comment) {
      key = {};
    } else if (key.ends_with(u'=')) {
      key.remove_suffix(1);
    } else {
      while (position < end && is_space(text[position])) ++position;
    }
    const std::size_t text_start = position;
    while (position < end && !is_line_end(text[position])) ++position;
    if (!key.empty() && !take(key, text.substr(text_start, position - text_start))) return;
  }
}

}  // namespace

StringTranslator::StringTranslator(std::u16string_view path) : path_(path) { load(path); }

std::optional<std::u16string> StringTranslator::read_language_text(std::u16string_view path) {
  os::File file(path, 0);
  if (file.has_error()) return std::nullopt;
  std::u16string text = read_text_file(file);
  // Loaded anyway, such a file would only turn every text into its key.
  if (text.find(u'\0') != std::u16string::npos) return std::nullopt;
  return text;
}

bool StringTranslator::load(std::u16string_view path) {
  const std::optional<std::u16string> text = read_language_text(path);
  if (!text) return false;
  Table table = parse(*text);
  if (table.empty()) return false;
  table_ = std::move(table);
  path_ = path;
  return true;
}

std::u16string StringTranslator::translate(std::u16string_view key, std::u16string_view default_text) const {
  auto found = table_.find(key);
  return std::u16string(found != table_.end() ? std::u16string_view(found->second) : default_text);
}

StringTranslator::Table StringTranslator::parse(std::u16string_view text) {
  Table table;
  for_each_entry(text, [&](std::u16string_view key, std::u16string_view value) {
    table.insert_or_assign(std::u16string(key), std::u16string(value));
    return true;
  });
  return table;
}

bool StringTranslator::is_language_file(std::u16string_view path,
                                        const std::function<bool(std::u16string_view key)>& counts) {
  const std::optional<std::u16string> text = read_language_text(path);
  if (!text) return false;
  bool found = false;
  for_each_entry(*text, [&](std::u16string_view key, std::u16string_view) {
    found = !counts || counts(key);
    return !found;
  });
  return found;
}

}  // namespace liba
