/*
 * Keeps the device registry in memory as a tree of keys and values and converts it to and from a
 * line-based text file. serialize walks each root depth-first, writing one bracketed path line per
 * key and one line per value. For each value it picks quoted text, dword or hex form so the bytes
 * read back unchanged. parse reads the text back line by line and skips whatever it cannot read.
 * RegistryKey keeps indexes by folded name beside its ordered vectors, so lookups stay fast while
 * the file keeps creation order. RegistryStore holds one tree per process behind a mutex; for a
 * change it re-reads the file under a device-wide lock before writing it back.
 */
#include "platform/registry/RegistryStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "platform/locale/NameFold.h"
#include "win32/locale.h"
#include "win32/registry.h"

namespace platform::registry {
namespace {

// Both files live in the device's state folder. Only modify takes the lock file; read goes without
// it.
constexpr char kFileName[] = "registry.txt";
constexpr char kLockName[] = "registry.lock";

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// True when every surrogate unit belongs to a high-then-low pair. Example: D83D DE00 passes, with
// the low half skipped. D800 alone, or DC00 first, returns false. Text that fails this is refused
// as a name and written as hex rather than quoted.
bool surrogates_paired(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      ++i;
    } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
      return false;
    }
  }
  return true;
}

// Strips spaces, tabs and carriage returns at both ends, so CRLF files and indented lines read
// alike. A line of only blanks gives an empty view, which parse skips.
std::string_view trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Folds only ASCII letters, which is enough for the root names. Because both ranges are passed in
// full, views of different lengths compare unequal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(x) == upper(y);
  });
}

// Returns the value of one hex digit in either case, or -1. Every caller treats -1 as an
// unreadable line.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes exactly the four characters parse_quoted undoes: backslash, quote, LF and CR. Every
// other UTF-8 byte goes out as it is. Escaping line ends is what keeps each value on a single
// line.
void append_quoted(std::string& out, std::u16string_view text) {
  out += '"';
  for (char c : utf16_to_utf8(text)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  out += '"';
}

// REG_SZ data written as a quoted text must read back as the same bytes: UTF-16 with one
// terminator at the end and none inside. Anything else is written as hex(1).
std::optional<std::u16string> plain_text(const std::vector<BYTE>& data) {
  // The data needs whole UTF-16 units and room for the terminator. Example: "abc" as REG_SZ is 8
  // bytes, or four units with the last one zero; dropping the terminator returns "abc". Empty
  // data, an odd size or a missing terminator give nullopt.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(text.data(), data.data(), data.size());
  if (text.back() != u'\0') return std::nullopt;
  text.pop_back();
  // An inner NUL would not survive quoting, and a lone surrogate would not survive UTF-8. Either
  // one sends the value to hex form.
  if (text.find(u'\0') != std::u16string::npos || !surrogates_paired(text)) return std::nullopt;
  return text;
}

// Quoted text is used for REG_SZ that plain_text accepts, and eight hex digits for a 4-byte
// REG_DWORD. Anything else becomes a comma-separated hex list, headed hex: for REG_BINARY and
// hex(type): otherwise. That includes REG_SZ and REG_DWORD data that does not fit the short form.
// Example: REG_DWORD bytes {1,2} become hex(4):01,02.
void append_data(std::string& out, const RegistryValue& value) {
  char buffer[32];
  if (value.type == REG_SZ) {
    if (auto text = plain_text(value.data)) {
      append_quoted(out, *text);
      return;
    }
  }
  if (value.type == REG_DWORD && value.data.size() == 4) {
    DWORD number = 0;
    std::memcpy(&number, value.data.data(), 4);
    std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
    out += buffer;
    return;
  }
  if (value.type == REG_BINARY) {
    out += "hex:";
  } else {
    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
    out += buffer;
  }
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    // No comma goes before the first byte. Empty data leaves just the header, and parse_hex_list
    // reads that back as zero bytes.
    std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", value.data[i]);
    out += buffer;
  }
}

// Each section starts with a blank line. The unnamed value is written as @, and every named one is
// quoted.
void append_section(std::string& out, const std::string& path, const RegistryKey& key) {
  out += "\n[" + path + "]\n";
  for (const RegistryValue& value : key.values) {
    if (value.name.empty()) {
      out += '@';
    } else {
      append_quoted(out, value.name);
    }
    out += '=';
    append_data(out, value);
    out += '\n';
  }
}

// Writes depth-first, parent before children and children in vector order, so creation order
// carries into the file. Every key gets a section even without values; that is how empty keys
// survive a reload.
void append_tree(std::string& out, const std::string& path, const RegistryKey& key) {
  append_section(out, path, key);
  for (const auto& child : key.children) append_tree(out, path + "\\" + utf16_to_utf8(child->name), *child);
}

// A quoted text starting at line[position]; on success `position` is just past its
// closing quote.
std::optional<std::string> parse_quoted(std::string_view line, std::size_t& position) {
  // The text is unreadable on any escape other than the four listed, on a backslash at the end of
  // the line, or when the closing quote is missing. Example: on "ab\"c"=1 the result is ab"c and
  // position ends on the = sign.
  if (position >= line.size() || line[position] != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = position + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      position = i + 1;
      return text;
    }
    if (c == '\\') {
      if (++i == line.size()) return std::nullopt;
      switch (line[i]) {
        case '\\':
          text += '\\';
          break;
        case '"':
          text += '"';
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        default:
          return std::nullopt;
      }
    } else {
      text += c;
    }
  }
  return std::nullopt;
}

// Reads exactly two hex digits per byte with single commas between; an empty list gives no bytes.
// Example: "0a,FF" gives {0x0A, 0xFF}. "01,2" fails for lack of a second digit, and "01,,02" fails
// on the second comma.
std::optional<std::vector<BYTE>> parse_hex_list(std::string_view list) {
  std::vector<BYTE> bytes;
  std::size_t i = 0;
  while (i < list.size()) {
    if (i > 0 && list[i++] != ',') return std::nullopt;
    if (i + 2 > list.size()) return std::nullopt;
    int high = hex_digit(list[i]);
    int low = hex_digit(list[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
    i += 2;
  }
  return bytes;
}

// Returns the key named by a [ROOT\path] line, creating any missing keys, or null so the section's
// values are dropped. The root name matches ignoring ASCII case. A single bad name, or more than
// kMaxDepth names, refuses the whole line rather than keeping a shorter path.
RegistryKey* parse_section(RegistryTree& tree, std::string_view line) {
  if (line.size() < 2 || line.back() != ']') return nullptr;
  std::string_view inner = line.substr(1, line.size() - 2);
  std::size_t separator = inner.find('\\');
  std::string_view root_name = inner.substr(0, separator);
  auto root = std::find_if(kRootNames.begin(), kRootNames.end(),
                           [&](std::string_view name) { return equal_ignoring_ascii_case(name, root_name); });
  if (root == kRootNames.end()) return nullptr;
  std::vector<std::u16string> names;
  while (separator != std::string_view::npos) {
    std::size_t next = inner.find('\\', separator + 1);
    // For the last part next is npos, which substr reads as "to the end".
    std::string_view part = inner.substr(separator + 1, next == std::string_view::npos ? next : next - separator - 1);
    separator = next;
    // Empty parts come from doubled or outer separators and are skipped, so "\Software\\Key\"
    // names the same key as "Software\Key".
    if (part.empty()) continue;
    std::u16string name = utf8_to_utf16(part);
    if (!valid_key_name(name) || names.size() == kMaxDepth) return nullptr;
    names.push_back(std::move(name));
  }
  // Keys are added only after every name has passed, so a refused line leaves no partial path in
  // the tree.
  RegistryKey* key = &tree.roots[root - kRootNames.begin()];
  for (const std::u16string& name : names) key = &key->add_child(name);
  return key;
}

// A value line; `complete` is false for a last line without its line end.
void parse_value(RegistryKey& key, std::string_view line, bool complete) {
  // parse passes only trimmed, non-empty lines, so reading line[0] is in range.
  std::size_t position = 0;
  std::u16string name;
  if (line[0] == '@') {
    position = 1;
  } else {
    auto quoted = parse_quoted(line, position);
    if (!quoted) return;
    name = utf8_to_utf16(*quoted);
  }
  // Spaces are allowed around the = sign, as in "Log" = dword:0000002A.
  std::string_view rest = trim(line.substr(position));
  if (rest.empty() || rest[0] != '=') return;
  rest = trim(rest.substr(1));

  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  // The text must end exactly at its closing quote, so trailing junk drops the value. The
  // terminator that plain_text removed on writing is added back here.
  if (!rest.empty() && rest[0] == '"') {
    std::size_t end = 0;
    auto text = parse_quoted(rest, end);
    if (!text || end != rest.size()) return;
    std::u16string wide = utf8_to_utf16(*text);
    wide.push_back(u'\0');
    type = REG_SZ;
    data.resize(wide.size() * sizeof(char16_t));
    std::memcpy(data.data(), wide.data(), data.size());
  } else if (rest.starts_with("dword:")) {
    std::string_view digits = rest.substr(6);
    if (digits.size() != 8) return;
    DWORD number = 0;
    for (char c : digits) {
      int digit = hex_digit(c);
      if (digit < 0) return;
      number = number * 16 + static_cast<DWORD>(digit);
    }
    type = REG_DWORD;
    data.resize(4);
    std::memcpy(data.data(), &number, 4);
  } else if (rest.starts_with("hex")) {
    // A hex list cut short still reads as a shorter list, so a last line that may have
    // been cut off in the middle of a write is not trusted.
    if (!complete) return;
    rest.remove_prefix(3);
    type = REG_BINARY;
    // hex(N) takes one to eight hex digits, enough for any DWORD. Example: "(7):61,00" gives type
    // 7 and leaves ":61,00". "()" and nine digits are refused.
    if (!rest.empty() && rest[0] == '(') {
      std::size_t close = rest.find(')');
      if (close == std::string_view::npos || close < 2 || close > 9) return;
      type = 0;
      for (char c : rest.substr(1, close - 1)) {
        int digit = hex_digit(c);
        if (digit < 0) return;
        type = type * 16 + static_cast<DWORD>(digit);
      }
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest[0] != ':') return;
    auto bytes = parse_hex_list(rest.substr(1));
    if (!bytes) return;
    data = std::move(*bytes);
  } else {
    return;
  }
  // A name already present replaces that value's type and data, keeping its first spelling and its
  // place.
  key.set_value(name, type, std::move(data));
}

}  // namespace

std::u16string fold(std::u16string_view name) { return locale::fold_name(name); }

// Backslash separates path parts in section lines, and control characters, line ends included,
// would break the line-based format.
bool valid_key_name(std::u16string_view name) {
  if (name.empty() || !surrogates_paired(name)) return false;
  return std::none_of(name.begin(), name.end(), [](char16_t c) { return c < 0x20 || c == u'\\'; });
}

bool valid_value_name(std::u16string_view name) { return surrogates_paired(name); }

// Takes an already folded name: "LOG" only matches if it is the folded form.
RegistryKey* RegistryKey::child(std::u16string_view folded_name) const {
  auto found = child_at_.find(std::u16string(folded_name));
  return found == child_at_.end() ? nullptr : children[found->second].get();
}

// try_emplace reserves the next index before the child exists. When the folded name is taken, the
// existing child is returned and its first spelling is kept.
RegistryKey& RegistryKey::add_child(std::u16string_view name) {
  std::u16string folded_name = fold(name);
  auto [found, added] = child_at_.try_emplace(folded_name, children.size());
  if (!added) return *children[found->second];
  auto key = std::make_unique<RegistryKey>();
  key->name = name;
  key->folded = std::move(folded_name);
  children.push_back(std::move(key));
  return *children.back();
}

// The pointer points into values, so a later set_value or remove_value on this key may move or
// drop what it points to.
RegistryValue* RegistryKey::value(std::u16string_view folded_name) {
  auto found = value_at_.find(std::u16string(folded_name));
  return found == value_at_.end() ? nullptr : &values[found->second];
}

const RegistryValue* RegistryKey::value(std::u16string_view folded_name) const {
  return const_cast<RegistryKey*>(this)->value(folded_name);
}

void RegistryKey::set_value(std::u16string_view name, DWORD type, std::vector<BYTE> data) {
  std::u16string folded_name = fold(name);
  // The new entry's index is values.size() because emplace_back puts it there next.
  auto [found, added] = value_at_.try_emplace(folded_name, values.size());
  RegistryValue* entry = nullptr;
  if (added) {
    entry = &values.emplace_back();
    entry->name = name;
    entry->folded = std::move(folded_name);
  } else {
    entry = &values[found->second];
  }
  entry->type = type;
  entry->data = std::move(data);
}

bool RegistryKey::remove_value(std::u16string_view folded_name) {
  auto found = value_at_.find(std::u16string(folded_name));
  if (found == value_at_.end()) return false;
  // Erasing is linear, and so is the rebuild below, so each removal costs time in proportion to
  // the number of values.
  values.erase(values.begin() + static_cast<std::ptrdiff_t>(found->second));
  // The values after it moved up one place.
  value_at_.clear();
  for (std::size_t i = 0; i < values.size(); ++i) value_at_.emplace(values[i].folded, i);
  return true;
}

bool RegistryKey::remove_child(std::u16string_view folded_name) {
  auto found = child_at_.find(std::u16string(folded_name));
  if (found == child_at_.end()) return false;
  // Erasing the unique_ptr destroys the whole subtree; the index is then rebuilt as for values.
  children.erase(children.begin() + static_cast<std::ptrdiff_t>(found->second));
  child_at_.clear();
  for (std::size_t i = 0; i < children.size(); ++i) child_at_.emplace(children[i]->folded, i);
  return true;
}

// The roots carry the same names serialize writes and parse_section matches.
RegistryTree::RegistryTree() {
  for (std::size_t i = 0; i < roots.size(); ++i) {
    roots[i].name = utf8_to_utf16(kRootNames[i]);
    roots[i].folded = fold(roots[i].name);
  }
}

RegistryKey* RegistryTree::find(int root, const std::vector<std::u16string>& folded_path) {
  // roots.at throws std::out_of_range for a root outside 0 to 3. An empty path returns the root
  // itself.
  RegistryKey* key = &roots.at(static_cast<std::size_t>(root));
  for (const std::u16string& name : folded_path) {
    key = key->child(name);
    if (!key) return nullptr;
  }
  return key;
}

const RegistryKey* RegistryTree::find(int root, const std::vector<std::u16string>& folded_path) const {
  return const_cast<RegistryTree*>(this)->find(root, folded_path);
}

// A root gets its own section only when it holds values; parse recreates every root anyway.
std::string serialize(const RegistryTree& tree) {
  std::string out = "; Bellwick device registry (UTF-8). Key and value names ignore case.\n";
  for (std::size_t i = 0; i < tree.roots.size(); ++i) {
    const RegistryKey& root = tree.roots[i];
    std::string path(kRootNames[i]);
    if (!root.values.empty()) append_section(out, path, root);
    for (const auto& child : root.children) append_tree(out, path + "\\" + utf16_to_utf8(child->name), *child);
  }
  return out;
}

RegistryTree parse(std::string_view text) {
  RegistryTree tree;
  // Skips a leading UTF-8 byte order mark, so a file saved by a text editor still reads.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  RegistryKey* current = nullptr;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    // complete is false only for a last line with no '\n', which is what a write stopped partway
    // through leaves.
    bool complete = end != std::string_view::npos;
    std::string_view line = trim(text.substr(position, complete ? end - position : std::string_view::npos));
    position = complete ? end + 1 : text.size();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // Example: the section line for key "Marn]\x" is [HKEY_CURRENT_USER\Software\Marn]\x]. Cut
    // just after "Marn]", it would read as the key "Marn".
    if (line[0] == '[') {
      // A cut-off key line could name a shorter path; its values, if any, are lost anyway.
      current = complete ? parse_section(tree, line) : nullptr;
    } else if (current) {
      // Values before the first section, or after a refused one, are dropped.
      parse_value(*current, line, complete);
    }
  }
  return tree;
}

RegistryStore& RegistryStore::instance() {
  // The pointer is leaked on purpose so the store is never destroyed.
  static RegistryStore* store = new RegistryStore;  // never destroyed: threads may use it at exit
  return *store;
}

// When the device generation differs from the one last seen, the paths move to that device's state
// folder and the tree is emptied. Contents read from one device therefore never answer for
// another.
void RegistryStore::follow_device() {
  unsigned now = device::generation();
  if (now == generation_) return;
  generation_ = now;
  folder_ = device::root() / "state";
  file_ = kernel::StateFile(folder_ / kFileName);
  tree_ = RegistryTree();
}

// Resets the tree and what file_ remembers of the file together, so the next refresh starts from
// the file itself.
void RegistryStore::forget() {
  file_.forget();
  tree_ = RegistryTree();
}

// The unchanged case keeps tree_ as it is. A missing file means an empty registry. Only a failed
// look returns false, and it leaves tree_ untouched.
bool RegistryStore::refresh() {
  std::string text;
  switch (file_.refresh(text)) {
    case kernel::StateFile::Look::unchanged:
      return true;
    case kernel::StateFile::Look::read:
      tree_ = parse(text);
      return true;
    case kernel::StateFile::Look::missing:
      tree_ = RegistryTree();
      return true;
    case kernel::StateFile::Look::failed:
      break;
  }
  return false;
}

bool RegistryStore::store() { return file_.replace(serialize(tree_)); }

// Takes only the process mutex, not the device lock, so a reader never waits on another process.
LONG RegistryStore::read(const std::function<LONG(const RegistryTree&)>& reader) {
  std::lock_guard lock(mutex_);
  follow_device();
  // A file that cannot be read now leaves the contents last read in place.
  refresh();
  return reader(tree_);
}

// Order matters: the process mutex, then the device, the folder, the device lock, a fresh read,
// the change and the store. The lock is a local, so it is held until the function returns, store
// included.
LONG RegistryStore::modify(const std::function<LONG(RegistryTree&, bool& changed)>& change) {
  std::lock_guard lock(mutex_);
  follow_device();
  std::error_code failure;
  // The folder may not exist on a new device, and the lock file is created inside it.
  std::filesystem::create_directories(folder_, failure);
  if (failure) return ERROR_REGISTRY_IO_FAILED;
  kernel::StateLock device_lock(folder_ / kLockName, kernel::LockMode::exclusive);
  // Another process may have written since the last read: change its version, not ours.
  if (!device_lock.held() || !refresh()) return ERROR_REGISTRY_IO_FAILED;
  bool changed = false;
  // change reports through changed whether anything must be written. A call that only looks leaves
  // the file, and its inode, untouched.
  LONG result = change(tree_, changed);
  if (changed && !store()) {
    forget();  // the change never reached the file, so it must not be seen either
    result = ERROR_REGISTRY_IO_FAILED;
  }
  return result;
}

}  // namespace platform::registry
