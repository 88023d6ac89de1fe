#include "model/SpeechScript.h"

#include <cstddef>
#include <optional>

#include "base/File.h"
#include "base/Path.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "model/SoundQueue.h"

namespace {

bool is_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::u16string without_spaces(std::u16string_view text) {
  std::u16string result;
  for (char16_t c : text)
    if (!is_space(c)) result.push_back(c);
  return result;
}

std::u16string_view trimmed(std::u16string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The words of the text. Any white space separates them, so a sentence or condition
// written across lines or with tabs reads as it looks.
std::vector<std::u16string_view> words(std::u16string_view text) {
  std::vector<std::u16string_view> result;
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && is_space(text[position])) ++position;
    std::size_t start = position;
    while (position < text.size() && !is_space(text[position])) ++position;
    if (position > start) result.push_back(text.substr(start, position - start));
  }
  return result;
}

struct Time {
  int hour;
  int minute;
};

int wrap_hour(int hour) { return ((hour % 24) + 24) % 24; }

std::optional<int> template_value(std::u16string_view name, Time time) {
  if (name == u"%H%") return time.hour;
  if (name == u"%M%") return time.minute;
  if (name == u"%60-M%") return 60 - time.minute;
  if (name == u"%H+1%") return wrap_hour(time.hour + 1);
  if (name == u"%H-1%") return wrap_hour(time.hour - 1);
  return std::nullopt;
}

int operand(std::u16string_view token, Time time) {
  if (std::optional<int> value = template_value(token, time)) return *value;
  int number = 0;
  liba::parse_int(token, number);
  return number;
}

std::optional<bool> compare(int left, std::u16string_view op, int right) {
  if (op == u">") return left > right;
  if (op == u"<") return left < right;
  if (op == u">=") return left >= right;
  if (op == u"<=") return left <= right;
  if (op == u"==") return left == right;
  if (op == u"!=") return left != right;
  return std::nullopt;
}

// A chain of comparisons joined by & and |, taken strictly from left to right. Anything
// malformed makes the whole condition false, and so does an empty one.
bool evaluate(std::u16string_view condition, Time time) {
  std::vector<std::u16string_view> tokens = words(condition);
  bool result = false;
  std::u16string_view connector;
  std::size_t next = 0;
  do {
    if (tokens.size() - next < 3) return false;
    std::optional<bool> comparison =
        compare(operand(tokens[next], time), tokens[next + 1], operand(tokens[next + 2], time));
    if (!comparison) return false;
    next += 3;
    if (connector.empty())
      result = *comparison;
    else if (connector == u"&")
      result = result && *comparison;
    else
      result = result || *comparison;
    if (next == tokens.size()) return result;
    connector = tokens[next++];
  } while (connector == u"&" || connector == u"|");
  return false;
}

// Each template's first occurrence becomes its number; a second one stays as written.
std::u16string substitute(std::u16string_view sentence, Time time) {
  std::u16string result(sentence);
  for (std::u16string_view name : {u"%H%", u"%H+1%", u"%H-1%", u"%M%", u"%60-M%"}) {
    std::size_t at = result.find(name);
    if (at == std::u16string::npos) continue;
    std::string digits = liba::int_to_text(*template_value(name, time));
    result.replace(at, name.size(), std::u16string(digits.begin(), digits.end()));
  }
  return result;
}

}  // namespace

bool Dictionary::load(std::u16string_view path) {
  folder_ = os::path_directory(path);
  os::XmlNode root = os::XmlDocument::load(path).find_child(u"Dictionary");
  if (root.is_null()) return false;
  for (os::XmlNode node = root.child_at(0); !node.is_null(); node = node.next_sibling()) {
    if (!node.is_element()) continue;
    Entry entry;
    node.attribute(u"composition", entry.composition);
    node.attribute(u"value", entry.value);
    entries_.emplace(node.name(), std::move(entry));
  }
  return true;
}

const Dictionary::Entry* Dictionary::find(std::u16string_view key) const {
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

void Dictionary::expand(std::u16string_view word, std::vector<std::u16string>& files) const { expand(word, files, 0); }

void Dictionary::expand(std::u16string_view word, std::vector<std::u16string>& files, int depth) const {
  const Entry* entry = find(word);
  if (!entry) return;
  if (!entry->value.empty()) {
    files.push_back(os::expand_path(os::path_join(folder_, entry->value + u".mp3")));
    return;
  }
  // A composition that names itself, directly or through others, ends here.
  if (depth >= kMaxDepth) return;
  for (std::u16string_view part : words(entry->composition)) expand(part, files, depth + 1);
}

SpeechScript::SpeechScript(SoundQueue& queue, std::u16string_view path) : queue_(queue) { loaded_ = load(path); }

bool SpeechScript::load(std::u16string_view path) {
  os::File file(path, 0);
  if (file.has_error()) return false;
  std::u16string text = liba::read_text_file(file);
  if (file.has_error()) return false;

  // The first line names the dictionary beside the script. A script without a line feed
  // is all one line, used as both the dictionary's name and the statements.
  std::size_t line_end = text.find(u'\n');
  std::u16string_view first_line = std::u16string_view(text).substr(0, line_end);
  // Trimmed, so that a script saved with CR LF line ends still finds its dictionary.
  dictionary_.load(os::path_join(os::path_directory(path), trimmed(first_line)));
  statements_ = line_end == std::u16string::npos ? text : text.substr(line_end + 1);
  return true;
}

std::vector<std::u16string> SpeechScript::phrase_files(int hour, int minute) const {
  const Time time{hour, minute};
  std::vector<std::u16string> files;
  std::u16string_view rest = statements_;
  bool pending = true;
  for (;;) {
    std::size_t open = rest.find(u'(');
    if (open == std::u16string_view::npos) break;
    // A "(" that is never closed ends the statements.
    std::size_t close = rest.find(u')', open + 1);
    if (close == std::u16string_view::npos) break;
    std::u16string keyword = without_spaces(rest.substr(0, open));
    std::u16string_view argument = rest.substr(open + 1, close - open - 1);
    rest.remove_prefix(close + 1);
    if (keyword == u"if") {
      pending = evaluate(argument, time);
    } else if (keyword == u"out") {
      if (pending) {
        std::u16string sentence = substitute(argument, time);
        for (std::u16string_view word : words(sentence)) dictionary_.expand(word, files);
        break;
      }
      pending = true;
    } else {
      break;
    }
  }
  return files;
}

void SpeechScript::say_time(int hour, int minute) {
  for (const std::u16string& file : phrase_files(hour, minute)) queue_.play(file);
}
