#include "base/LanguageChoice.h"

#include "base/FileSystem.h"
#include "base/StringTranslator.h"

namespace os {
namespace {

// The English language file as it is installed.
constexpr char16_t kEnglishText[] =
#include "base/EnglishText.inc"
    ;

// The texts the programs show: the keys of the English language file.
const liba::StringTranslator::Table& english_entries() {
  static const liba::StringTranslator::Table entries = liba::StringTranslator::parse(kEnglishText);
  return entries;
}

constexpr std::u16string_view kEnglishFile = u"English.lng";

// Keeps the first language file reported and ends the walk there.
class FirstLanguageListener final : public FindFilesListener {
 public:
  bool on_file(const std::u16string& path) override {
    if (!is_language_file(path)) return true;
    path_ = path;
    return false;
  }
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

}  // namespace

bool is_language_file(std::u16string_view path) {
  // A language's first entries are texts the programs show, so the walk ends at once.
  return liba::StringTranslator::is_language_file(
      path, [](std::u16string_view key) { return english_entries().contains(key); });
}

std::u16string choose_language_file(std::u16string_view path, std::u16string_view folder) {
  if (is_language_file(path)) return std::u16string(path);
  // Spelt with the folder's own separator, so that the default setting reads as it is stored.
  std::u16string english(folder);
  if (!english.empty() && english.back() != u'/' && english.back() != u'\\') english += u'\\';
  english += kEnglishFile;
  if (is_language_file(english)) return english;
  FirstLanguageListener first;
  find_files(first, folder, u"*.lng", u"*", false);
  return first.path();
}

}  // namespace os
