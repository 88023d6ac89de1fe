/*
 * Folds a copy of a name by mapping it to upper case, then to lower case, in place.
 */
#include "platform/locale/NameFold.h"

#include "win32/locale.h"

namespace platform::locale {

std::u16string fold_name(std::u16string_view name) {
  std::u16string folded(name);
  if (!folded.empty()) {
    CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  }
  return folded;
}

}  // namespace platform::locale
