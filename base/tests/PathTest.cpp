/*
 * Tests the path helpers of base/Path.h against a TempDevice whose special folders the expansions
 * read. For each PathTest test, the module path is overridden to \Programs\P\Bellwick.exe. Macro
 * expansion, normalisation, equality and prefix checks all depend on that module path. The plain
 * TEST cases run without the device or the override and cover the text helpers, join and case
 * mapping. Failing inputs are printed through printable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/Path.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Utf.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/locale.h"
#include "win32/shell.h"

namespace {

class ModulePathOverride final {
 public:
  // The override lasts as long as the object. The destructor clears the override altogether rather
  // than bringing back an earlier one.
  explicit ModulePathOverride(std::u16string path) { platform::kernel::set_module_path_for_testing(std::move(path)); }
  ~ModulePathOverride() { platform::kernel::set_module_path_for_testing(std::nullopt); }
};

// Turns UTF-16 text into UTF-8 so that gtest can print it beside a failure.
std::string printable(std::u16string_view text) { return platform::utf16_to_utf8(text); }

class PathTest : public ::testing::Test {
 protected:
  platform::testing::TempDevice device_;
  // Constructed after device_, so the override is in place for every test and is cleared before
  // the device is destroyed.
  ModulePathOverride module_{u"\\Programs\\P\\Bellwick.exe"};
};

TEST_F(PathTest, a_macro_is_expanded_only_at_the_start_and_slashes_become_backslashes) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"%app_path%/skins/a.skin", u"\\Programs\\P\\skins\\a.skin"},
      {u"%app_full_name%.txt", u"\\Programs\\P\\Bellwick.exe.txt"},
      {u"%app_name%", u"Bellwick.exe"},
      {u"%app_path%/", u"\\Programs\\P\\"},
      {u"%my_documents%/memo", u"\\My Documents\\memo"},
      {u"%windows%/marnbellwick.ini", u"\\Windows\\marnbellwick.ini"},
      {u"%startup%/x.lnk", u"\\Windows\\StartUp\\x.lnk"},
      {u"%programs%", u"\\Windows\\Start Menu\\Programs"},
      {u"%start_menu%/", u"\\Windows\\Start Menu\\"},
      {u"%program_files%/Marn/Bellwick", u"\\Program Files\\Marn\\Bellwick"},
      {u"x/%app_path%", u"x\\%app_path%"},
      {u"%APP_PATH%/a", u"%APP_PATH%\\a"},
      {u"%app_path%%app_name%", u"\\Programs\\P%app_name%"},
      {u"%app_path", u"%app_path"},
      {u"%windows%%windows%", u"\\Windows%windows%"},
      {u"a\\b/c/", u"a\\b\\c\\"},
      {u"", u""},
  };
  for (const auto& [path, expanded] : cases) {
    EXPECT_EQ(os::expand_path(path), expanded) << printable(path);
    // expand_path and expand_path_macros must agree on every case.
    EXPECT_EQ(os::expand_path_macros(path), expanded) << printable(path);
  }
}

TEST_F(PathTest, module_macros_follow_the_module_path_at_every_expansion) {
  EXPECT_EQ(os::expand_path(u"%app_path%/a"), u"\\Programs\\P\\a");
  {
    // A module at the root gives an %app_path% of a bare backslash, and the very next expansion
    // must use it rather than the earlier module.
    ModulePathOverride root_program(u"\\Setup.exe");
    EXPECT_EQ(os::expand_path(u"%app_path%/a"), u"\\a");
    EXPECT_EQ(os::expand_path(u"%app_name%"), u"Setup.exe");
  }
}

TEST_F(PathTest, a_module_path_over_1024_characters_is_read_whole) {
  std::u16string long_path = u"\\Program Files";
  while (long_path.size() < 1500) long_path += u"\\folder";
  long_path += u"\\Bellwick.exe";
  ModulePathOverride module(long_path);
  EXPECT_EQ(os::module_path(), long_path);
  EXPECT_EQ(os::expand_path(u"%app_full_name%"), long_path);
}

TEST_F(PathTest, special_folders_come_from_the_device) {
  EXPECT_EQ(os::special_folder_path(CSIDL_WINDOWS), u"\\Windows");
  EXPECT_EQ(os::special_folder_path(CSIDL_PROGRAM_FILES), u"\\Program Files");
  // An unknown folder id yields an empty path rather than a failure.
  EXPECT_EQ(os::special_folder_path(9999), u"");
}

using PathFunction = std::function<std::u16string(std::u16string_view)>;

// One row: the helper's name for the failure message, the helper itself, its input and the result
// it must give.
struct HelperCase {
  const char* helper;
  PathFunction function;
  std::u16string path;
  std::u16string result;
};

TEST(Path, text_helpers_treat_both_separators_alike) {
  const PathFunction extension = os::path_extension;
  const PathFunction without_extension = os::path_without_extension;
  const PathFunction directory = os::path_directory;
  const PathFunction file_name = os::path_file_name;
  const PathFunction base_name = os::path_base_name;
  const PathFunction parent = os::path_parent;
  const PathFunction strip = os::path_strip_separator;
  // An extension is what follows the last dot, but only when that dot comes after the last
  // separator of either kind and is not the final character.
  const std::vector<HelperCase> cases = {
      {"extension", extension, u"c.txt", u"txt"},
      {"extension", extension, u"a.b/c", u""},
      {"extension", extension, u"a.b\\c", u""},
      {"extension", extension, u"dir.x/", u""},
      {"extension", extension, u"x\\archive.tar.gz", u"gz"},
      {"extension", extension, u"noext", u""},
      {"extension", extension, u"name.", u""},
      {"without_extension", without_extension, u"a\\b.txt", u"a\\b"},
      {"without_extension", without_extension, u"a.b/c", u"a.b/c"},
      {"directory", directory, u"a/b\\c.txt", u"a/b\\"},
      {"directory", directory, u"a\\b/c.txt", u"a\\b/"},
      {"directory", directory, u"c.txt", u""},
      {"directory", directory, u"\\", u"\\"},
      {"file_name", file_name, u"a/b\\c.txt", u"c.txt"},
      {"file_name", file_name, u"c", u"c"},
      {"file_name", file_name, u"a/", u""},
      {"base_name", base_name, u"x/y.tar.gz", u"y.tar"},
      {"base_name", base_name, u"a.b/c", u"c"},
      {"parent", parent, u"\\A\\B\\", u"\\A\\"},
      {"parent", parent, u"\\A\\B", u"\\A\\"},
      {"parent", parent, u"\\A", u"\\"},
      {"parent", parent, u"A", u""},
      {"strip_separator", strip, u"d/", u"d"},
      {"strip_separator", strip, u"d\\\\", u"d\\"},
      {"strip_separator", strip, u"d", u"d"},
      {"strip_separator", strip, u"", u""},
  };
  for (const HelperCase& c : cases) EXPECT_EQ(c.function(c.path), c.result) << c.helper << " of " << printable(c.path);

  // path_extension_dot gives the index of that dot, for example 5 in a.b\c.d, and -1 when there is
  // none.
  EXPECT_EQ(os::path_extension_dot(u"c.txt"), 1);
  EXPECT_EQ(os::path_extension_dot(u"a.b\\c.d"), 5);
  EXPECT_EQ(os::path_extension_dot(u"a.b/c"), -1);
  EXPECT_EQ(os::path_extension_dot(u""), -1);
  EXPECT_EQ(os::path_add_char(u"a", u'\\'), u"a\\");
}

TEST(Path, join_puts_one_backslash_between_folder_and_name) {
  const std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> cases = {
      {u"", u"n", u"n"},
      {u"d/", u"n", u"d\\n"},
      {u"d", u"n", u"d\\n"},
      {u"\\", u"Windows", u"\\Windows"},
      {u"/", u"Windows", u"\\Windows"},
      {u"%app_path%/skins/", u"a.skin", u"%app_path%/skins\\a.skin"},
  };
  // The folder is not expanded and its inner slashes stay. One trailing separator of either kind
  // is replaced by a single backslash, and an empty folder gives the bare name.
  for (const auto& [folder, name, joined] : cases)
    EXPECT_EQ(os::path_join(folder, name), joined) << printable(folder) << " + " << printable(name);
}

TEST_F(PathTest, paths_compare_expanded_without_one_trailing_separator_and_case) {
  // Normalising expands macros, turns / into \, lowers the case and drops one trailing separator.
  // A lone / therefore drops to nothing.
  EXPECT_EQ(os::path_normalise(u"%app_path%/A.TXT/"), u"\\programs\\p\\a.txt");
  EXPECT_EQ(os::path_normalise(u"\\A\\\\"), u"\\a\\");
  EXPECT_EQ(os::path_normalise(u"/"), u"");
  // Every ASCII character in a name, beside one that is not: the same case mapping either way.
  for (char16_t c = 1; c < 0x80; ++c) {
    const std::u16string name = std::u16string(u"Pic/") + c + u"_8.BMP";
    std::u16string expected = name;
    for (char16_t& unit : expected) unit = unit == u'/' ? u'\\' : unit;
    CharLowerBuffW(expected.data(), static_cast<DWORD>(expected.size()));
    EXPECT_EQ(os::path_normalise(name), expected) << static_cast<int>(c);
    EXPECT_EQ(os::path_normalise(name + u"\u00C9"), expected + u"\u00E9") << static_cast<int>(c);
  }

  // The module's folder without its trailing backslash, built by the helpers themselves.
  const std::u16string module_folder = os::path_strip_separator(os::path_directory(os::module_path()));
  const std::vector<std::tuple<std::u16string, std::u16string, bool>> cases = {
      {u"%app_path%/A.TXT", module_folder + u"\\a.txt", true},
      {u"\\\u041c\u0443\u0437\u044b\u043a\u0430\\\u0424\u0430\u0439\u043b.MP3",
       u"/\u043c\u0443\u0437\u044b\u043a\u0430/\u0444\u0430\u0439\u043b.mp3", true},
      {u"\\\u00c9T\u00c9/", u"\\\u00e9t\u00e9", true},
      {u"\\a", u"\\b", false},
      {u"\\a\\\\", u"\\a", false},
      {u"%APP_PATH%/a.txt", module_folder + u"\\a.txt", false},
  };
  // Each pair is checked both ways round, so equality must be symmetric. A doubled trailing
  // separator or an upper-case macro keeps two paths apart.
  for (const auto& [a, b, equal] : cases) {
    EXPECT_EQ(os::path_equal(a, b), equal) << printable(a) << " vs " << printable(b);
    EXPECT_EQ(os::path_equal(b, a), equal) << printable(b) << " vs " << printable(a);
  }
}

TEST_F(PathTest, path_is_prefix_expands_both_sides) {
  const std::vector<std::tuple<std::u16string, std::u16string, bool>> cases = {
      {u"%app_path%", u"\\Programs\\P\\skins\\a.skin", true},
      {u"%app_path%/", u"\\programs\\p\\skins\\a.skin", true},
      {u"\\PROGRAMS\\P\\SKINS", u"%app_path%/skins/a.skin", true},
      {u"%app_path%/skins", u"%app_path%/skins", true},
      {u"\\a\\", u"\\A\\B", true},
      {u"\\A\\B\\C\\D", u"\\A", false},
      {u"\\X", u"\\A\\B", false},
      {u"%windows%", u"%app_path%/x", false},
  };
  // Both sides are expanded and normalised, so case and separator kind never matter, and a longer
  // prefix never matches a shorter path.
  for (const auto& [prefix, path, result] : cases)
    EXPECT_EQ(os::path_is_prefix(prefix, path), result) << printable(prefix) << " of " << printable(path);
}

// Both directions are checked on Latin-1, Greek and Cyrillic letters, while digits and spaces are
// left alone.
TEST(Path, case_mapping_covers_latin_greek_and_cyrillic) {
  EXPECT_EQ(liba::to_lower(u"ABC \u00c0\u00c9\u00de \u0391\u03a3 \u0416\u0401 x1"),
            u"abc \u00e0\u00e9\u00fe \u03b1\u03c3 \u0436\u0451 x1");
  EXPECT_EQ(liba::to_upper(u"abc \u00e0\u00e9\u00fe \u03b1\u03c3 \u0436\u0451 X1"),
            u"ABC \u00c0\u00c9\u00de \u0391\u03a3 \u0416\u0401 X1");
  EXPECT_EQ(liba::to_lower(u""), u"");
}

}  // namespace
