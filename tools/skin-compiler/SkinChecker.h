// The checks that need the whole skin: unique names in every tree, list and property array;
// at least one form; an automatic control only where its form has a control record of the
// same name; no form name that begins with another form's name unless it is declared (directly
// or through a chain of variants) a variant of it; picture names that stay apart from each
// other's companion files; no property the engine rejects as unsupported; and no language
// key equal to a word the engine translates as a keyword.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/skin-compiler/LanguageFile.h"
#include "tools/skin-compiler/SkinSource.h"

namespace skin_compiler {

class SkinChecker final {
 public:
  SkinChecker(const SkinSource& skin, const std::vector<std::filesystem::path>& language_files, CodePage code_page);

  // Throws RefusalError at the first fault.
  void check() const;

 private:
  void check_pictures() const;
  void check_fonts() const;
  void check_names() const;
  void check_properties(const Record& record, const std::string& what) const;
  void check_form_prefixes() const;
  void check_unsupported() const;
  void check_languages() const;

  const SkinSource& skin_;
  const std::vector<std::filesystem::path>& language_files_;
  CodePage code_page_;
};

}  // namespace skin_compiler
