// Which language file a program uses. Every program (the clock, the settings program and the
// home-screen item) and the settings program's list of languages ask the same question: only a
// file that is a language of this system is used or listed, and anything else gives English.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Whether the file is a language of this system: it loads as a language table (a readable
// text with at least one entry, liba::StringTranslator::load) and translates at least one of
// the texts the programs show, which are the keys of the English language file. A plain
// text, a picture, an empty file or a missing one is none.
bool is_language_file(std::u16string_view path);

// The language file for a language setting: the file the setting names when that is a
// language; else "English.lng" in the languages folder when that is one; else the first
// language among the folder's own "*.lng" files; else an empty text.
std::u16string choose_language_file(std::u16string_view path, std::u16string_view folder);

}  // namespace os
