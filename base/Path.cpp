/*
 * Turns the path texts the program writes, with an optional leading macro and either separator,
 * into device paths, and splits, joins and compares them. Macros are resolved only in
 * expand_path_macros: the module macros are recomputed from module_path() at each expansion, while
 * the special-folder values are fetched from the shell once and kept in a function-local static.
 * The splitting helpers all find the last '\' or '/' and cut around it. path_normalise, path_equal
 * and path_is_prefix bring both sides to expanded, lower-case form before comparing, so a macro
 * and its value compare equal.
 */
#include "base/Path.h"

#include <algorithm>
#include <array>
#include <vector>

#include "win32/kernel.h"
#include "win32/locale.h"
#include "win32/shell.h"

namespace os {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// npos when the path has no separator; the splitting helpers below test for it to tell a bare name
// apart.
std::size_t last_separator(std::u16string_view path) { return path.find_last_of(u"\\/"); }

// At most one separator is removed: a path ending in two keeps one, and "\" alone becomes empty.
std::u16string_view without_separator(std::u16string_view path) {
  if (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
  return path;
}

std::u16string module_full_name(std::u16string_view module) { return std::u16string(module); }
// "C:\Apps\x.exe" gives "C:\Apps\" and then "C:\Apps".
std::u16string module_folder(std::u16string_view module) { return path_strip_separator(path_directory(module)); }

// Their values follow the module path at every expansion.
struct ModuleMacro {
  std::u16string_view name;
  std::u16string (*value)(std::u16string_view module);
};

constexpr std::array<ModuleMacro, 3> kModuleMacros{{
    {u"%app_full_name%", module_full_name},
    {u"%app_path%", module_folder},
    {u"%app_name%", path_file_name},
}};

struct SpecialMacro {
  std::u16string_view name;
  int folder;
};

constexpr std::array<SpecialMacro, 6> kSpecialMacros{{
    {u"%my_documents%", CSIDL_PERSONAL},
    {u"%windows%", CSIDL_WINDOWS},
    {u"%startup%", CSIDL_STARTUP},
    {u"%programs%", CSIDL_PROGRAMS},
    {u"%start_menu%", CSIDL_STARTMENU},
    {u"%program_files%", CSIDL_PROGRAM_FILES},
}};

// The special folders do not change while a program runs: they are asked for once.
const std::array<std::u16string, kSpecialMacros.size()>& special_macro_values() {
  // Filled on the first call, and C++ runs a function-local static's initialiser once even when
  // threads race; a failed lookup is kept as empty text too.
  static const std::array<std::u16string, kSpecialMacros.size()> values = [] {
    std::array<std::u16string, kSpecialMacros.size()> result;
    for (std::size_t i = 0; i < kSpecialMacros.size(); ++i) result[i] = special_folder_path(kSpecialMacros[i].folder);
    return result;
  }();
  return values;
}

// The value of the macro the path starts with and the macro's length. No macro name is
// the start of another, so at most one applies.
bool leading_macro(std::u16string_view path, std::u16string& value, std::size_t& length) {
  if (path.empty() || path.front() != u'%') return false;
  for (const ModuleMacro& macro : kModuleMacros) {
    if (!path.starts_with(macro.name)) continue;
    // The module path is asked for again at each match, unlike the special folders.
    value = macro.value(module_path());
    length = macro.name.size();
    return true;
  }
  for (std::size_t i = 0; i < kSpecialMacros.size(); ++i) {
    if (!path.starts_with(kSpecialMacros[i].name)) continue;
    value = special_macro_values()[i];
    length = kSpecialMacros[i].name.size();
    return true;
  }
  return false;
}

std::u16string lower_case(std::u16string_view text) {
  std::u16string result(text);
  // Skipped on empty text, so the buffer call always gets at least one character.
  if (!result.empty()) CharLowerBuffW(result.data(), static_cast<DWORD>(result.size()));
  return result;
}

}  // namespace

std::u16string expand_path_macros(std::u16string_view path) {
  std::u16string result;
  std::size_t length = 0;
  // Without a macro, result stays empty and the whole path is copied; with one, only the text
  // after the name is copied, so "%app_path%/a.txt" with the folder "C:\Apps" becomes
  // "C:\Apps\a.txt". The macro's value itself is not rewritten.
  if (leading_macro(path, result, length)) path.remove_prefix(length);
  result.reserve(result.size() + path.size());
  for (char16_t c : path) result.push_back(c == u'/' ? u'\\' : c);
  return result;
}

std::u16string expand_path(std::u16string_view path) { return expand_path_macros(path); }

std::u16string module_path() {
  std::vector<WCHAR> buffer(1024);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer size means the name was cut, so the buffer doubles, from 1024
    // to 2048 and so on, until the name and its terminator fit.
    if (length < buffer.size()) return std::u16string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string special_folder_path(int folder) {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &list))) return {};
  std::vector<WCHAR> buffer(4096, u'\0');
  std::u16string path;
  if (SHGetPathFromIDList(list, buffer.data())) path = buffer.data();
  // The item list comes from the shell's allocator and is freed whether or not it converted to a
  // path.
  CoTaskMemFree(list);
  return path;
}

std::ptrdiff_t path_extension_dot(std::u16string_view path) {
  std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return -1;
  std::size_t separator = last_separator(path);
  // A dot inside a folder name does not count: in "a.d\file" the dot is at 1 and the separator at
  // 3, so there is no extension.
  if (separator != std::u16string_view::npos && separator > dot) return -1;
  return static_cast<std::ptrdiff_t>(dot);
}

std::u16string path_extension(std::u16string_view path) {
  std::ptrdiff_t dot = path_extension_dot(path);
  if (dot < 0) return {};
  return std::u16string(path.substr(static_cast<std::size_t>(dot) + 1));
}

std::u16string path_without_extension(std::u16string_view path) {
  std::ptrdiff_t dot = path_extension_dot(path);
  if (dot < 0) return std::u16string(path);
  return std::u16string(path.substr(0, static_cast<std::size_t>(dot)));
}

std::u16string path_directory(std::u16string_view path) {
  std::size_t separator = last_separator(path);
  if (separator == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, separator + 1));
}

std::u16string path_file_name(std::u16string_view path) {
  std::size_t separator = last_separator(path);
  if (separator == std::u16string_view::npos) return std::u16string(path);
  return std::u16string(path.substr(separator + 1));
}

std::u16string path_base_name(std::u16string_view path) { return path_without_extension(path_file_name(path)); }

// The trailing separator is dropped first, so a folder path gives its own parent: "C:\a\b\"
// becomes "C:\a\b" and then "C:\a\".
std::u16string path_parent(std::u16string_view path) { return path_directory(without_separator(path)); }

std::u16string path_strip_separator(std::u16string_view path) { return std::u16string(without_separator(path)); }

std::u16string path_add_char(std::u16string_view path, char16_t c) {
  std::u16string result(path);
  result.push_back(c);
  return result;
}

std::u16string path_join(std::u16string_view folder, std::u16string_view name) {
  if (folder.empty()) return std::u16string(name);
  std::u16string result(without_separator(folder));
  result.push_back(u'\\');
  result.append(name);
  return result;
}

std::u16string path_normalise(std::u16string_view path) {
  // A plain ASCII name without a macro, as nearly every name compared is, is lowered here as the
  // device's case mapping lowers ASCII, without the copies of the general way.
  const bool plain = (path.empty() || path.front() != u'%') &&
                     std::all_of(path.begin(), path.end(), [](char16_t c) { return c < 0x80; });
  if (!plain) return lower_case(without_separator(expand_path(path)));
  std::u16string result(without_separator(path));
  // For "C:/Data/" the trailing '/' is stripped first, then the loop gives "c:\data".
  for (char16_t& c : result) {
    if (c == u'/')
      c = u'\\';
    else if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c + (u'a' - u'A'));
  }
  return result;
}

bool path_equal(std::u16string_view a, std::u16string_view b) { return path_normalise(a) == path_normalise(b); }

bool path_is_prefix(std::u16string_view prefix, std::u16string_view path) {
  std::u16string expanded_prefix = expand_path(prefix);
  std::u16string expanded_path = expand_path(path);
  // Only the first prefix-length characters of the path are compared, each side without one
  // trailing separator: prefix "C:\Data\" and path "c:\data\x.txt" compare "C:\Data\" with
  // "c:\data\", both lowered to "c:\data", and match.
  if (expanded_prefix.size() > expanded_path.size()) return false;
  std::u16string_view head = std::u16string_view(expanded_path).substr(0, expanded_prefix.size());
  return lower_case(without_separator(head)) == lower_case(without_separator(expanded_prefix));
}

}  // namespace os

namespace liba {

std::u16string to_lower(std::u16string_view text) { return os::lower_case(text); }

std::u16string to_upper(std::u16string_view text) {
  std::u16string result(text);
  if (!result.empty()) CharUpperBuffW(result.data(), static_cast<DWORD>(result.size()));
  return result;
}

}  // namespace liba
