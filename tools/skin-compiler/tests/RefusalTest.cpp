// Every refusal, as a table of a source and the message it must give (its line and a fragment
// of its reason), and next to it the sources that come close but must compile.
#include <gtest/gtest.h>

#include <fstream>

#include "tools/skin-compiler/tests/SkinTestSupport.h"

namespace skin_compiler_test {
namespace {

// Sentinel for a case whose refusal line is not checked, only its reason.
constexpr int kAnyLine = -1;

// Line 1 holds the root and the declarations (fonts f and g; picture p of 8 x 6), so the body
// starts on line 2.
std::string skin(const std::string& body, const std::string& root_attributes = "") {
  return "<skin" + root_attributes +
         "><fonts><font id=\"f\"/><font id=\"g\" size=\"9\"/></fonts><pictures><picture name=\"p\" "
         "file=\"p.png\"/></pictures>\n" +
         body + "\n</skin>";
}

// Concatenates item(0) through item(count - 1); a count of 0 gives empty text.
std::string many(int count, const std::function<std::string(int)>& item) {
  std::string text;
  for (int i = 0; i < count; ++i) text += item(i);
  return text;
}

// line is compared with the refusal's line unless it is kAnyLine; fragment must appear somewhere
// in the message.
struct RefusalCase {
  const char* name;
  std::string source;
  int line;
  std::string fragment;
};

class SkincRefusals : public ::testing::Test {
 protected:
  // p.png is the 8 x 6 picture every source declares; p2.png is exactly twice its size, for the
  // double-size cases.
  void SetUp() override {
    write_solid_png(folder_ / "p.png", 8, 6, {1, 2, 3, 255});
    write_solid_png(folder_ / "p2.png", 16, 12, {1, 2, 3, 255});
  }

  // ASSERT_FALSE returns from this helper only, so a case that compiles is reported and the table
  // goes on with the next case.
  void expect_refused(const RefusalCase& c, const skin_compiler::CompileOptions& options = {}) {
    SCOPED_TRACE(c.name);
    skin_compiler::CompileResult result = compile_text(c.source, folder_, options);
    ASSERT_FALSE(result.skin) << "compiled";
    if (c.line != kAnyLine) {
      EXPECT_EQ(result.refusal.line, c.line) << result.refusal.message();
    }
    EXPECT_NE(result.refusal.message().find(c.fragment), std::string::npos) << result.refusal.message();
    // A message must hold no newline, matching the single line the program prints.
    EXPECT_EQ(result.refusal.message().find('\n'), std::string::npos) << "one line";
  }

  // Made fresh for each test, so the pictures from SetUp are the only art present.
  ScratchFolder folder_;
};

TEST_F(SkincRefusals, each_fault_is_named_with_its_line_and_reason) {
  // The fonts f and g make 0 and 1 the only valid indexes, so index 2 is outside; declaring f
  // again, or naming a picture P, P_1 or p_x2, clashes with the font f and the picture p from the
  // header.
  const std::vector<RefusalCase> cases = {
      {"malformed XML", skin("<form name=\"F\">"), kAnyLine, "not well-formed XML"},
      {"not a skin", "<skins/>", 1, "the root element must be <skin>"},
      {"a DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE skin [<!ENTITY a \"x\">]>" + skin("<form name=\"&a;\"/>"), 2,
       "a skin source takes no DOCTYPE"},
      {"unknown element", skin("<form name=\"F\"><buton name=\"x\"/></form>"), 2,
       "unknown element <buton> in form \"F\""},
      {"unknown attribute", skin("<form name=\"F\" size=\"1\"/>"), 2, "<form>: unknown attribute \"size\""},
      {"unknown engine", skin("<form name=\"F\"/>", " engine=\"watch\""), 1, "engine \"watch\""},
      {"point x beyond 16 bits", skin("<form name=\"F\">\n<point name=\"Size\" x=\"32768\" y=\"0\"/></form>"), 3,
       "form \"F\": point \"Size\": x 32768 is outside -32768..32767"},
      {"point y beyond 16 bits", skin("<form name=\"F\"><point name=\"Size\" x=\"0\" y=\"-32769\"/></form>"), 2,
       "y -32769 is outside"},
      {"integer beyond 32 bits", skin("<form name=\"F\"><integer name=\"Z\" value=\"2147483648\"/></form>"), 2,
       "value 2147483648 is outside"},
      {"integer beyond 64 bits", skin("<form name=\"F\"><integer name=\"Z\" value=\"-99999999999999999999\"/></form>"),
       2, "value -99999999999999999999 is outside -2147483648..2147483647"},
      {"integer with a unit", skin("<form name=\"F\"><integer name=\"Z\" value=\"12px\"/></form>"), 2,
       "value \"12px\" is not an integer"},
      {"colour", skin("<form name=\"F\"><colour name=\"C\" value=\"#12345\"/></form>"), 2,
       "colour \"#12345\" is neither #RRGGBB nor #RRGGBBAA"},
      {"insets crossing", skin("<form name=\"F\"><picture name=\"B\" ref=\"p\" insets=\"5 0 4 0\"/></form>"), 2,
       "geometry x 0 5 4 8, y 0 0 6 6 lies outside picture \"p\" (8 x 6)"},
      {"rect past the edge", skin("<form name=\"F\"><picture name=\"B\" ref=\"p\" rect=\"4 0 5 6\"/></form>"), 2,
       "lies outside picture \"p\""},
      {"rect beyond 16 bits", skin("<form name=\"F\"><picture name=\"B\" ref=\"p\" rect=\"0 0 65536 1\"/></form>"), 2,
       "rect \"0 0 65536 1\" must be four integers from 0 to 65535"},
      {"three insets", skin("<form name=\"F\"><picture name=\"B\" ref=\"p\" insets=\"1 1 1\"/></form>"), 2,
       "insets \"1 1 1\" must be four integers"},
      {"middle mode", skin("<form name=\"F\"><picture name=\"B\" ref=\"p\" middle=\"repeat\"/></form>"), 2,
       "middle \"repeat\""},
      {"font index", skin("<form name=\"F\"><font name=\"N\" ref=\"2\"/></form>"), 2,
       "font index 2 is outside the font table (2 fonts)"},
      {"unknown font", skin("<form name=\"F\"><look name=\"N\" font=\"h\"/></form>"), 2, "unknown font \"h\""},
      {"unknown picture", skin("<form name=\"F\"><picture name=\"N\" ref=\"zz\"/></form>"), 2,
       "unknown picture \"zz\""},
      {"numeric font id", skin("<fonts><font id=\"7\"/></fonts><form name=\"F\"/>"), 2,
       "a font id must not be a number"},
      {"missing art", skin("<pictures><picture name=\"m\" file=\"missing.png\"/></pictures><form name=\"F\"/>"), 2,
       "picture \"m\": cannot read \"missing.png\""},
      {"more than 256 pictures",
       skin(many(256,
                 [](int i) {
                   return "<pictures><picture name=\"n" + std::to_string(i) + "\" file=\"p.png\"/></pictures>\n";
                 }) +
            "<form name=\"F\"/>"),
       257, "more than 256 pictures"},
      {"more than 32 sizes",
       skin("<sizes>\n" + many(33, [](int) { return "<size width=\"1\" height=\"1\"/>\n"; }) +
            "</sizes><form name=\"F\"/>"),
       35, "more than 32 size entries"},
      {"kind longer than 31 units", skin("<form name=\"F\"/>", " kind=\"" + std::string(32, 'k') + "\""), 1,
       "is longer than 31 UTF-16 units"},
      {"clock kind", skin("<form name=\"F\"/>", " engine=\"clock\" kind=\"Other\""), 1,
       "a clock skin's kind must be \"Bellwick_2\""},
      {"double art not twice",
       skin("<pictures><picture name=\"d\" file=\"p.png\" double=\"p.png\"/></pictures><form name=\"F\"/>"), 2,
       "the double-size art is 8 x 6, not twice 8 x 6"},
      {"double art in a clock skin",
       skin("<pictures><picture name=\"d\" file=\"p.png\" double=\"p2.png\"/></pictures><form name=\"F\"/>",
            " engine=\"clock\""),
       2, "clock skins take no prepared double-size art"},
      {"preview in a settings skin", skin("<preview file=\"p.png\"/><form name=\"F\"/>"), 2,
       "only clock skins have a preview"},
      {"no form", skin(""), 1, "a skin needs at least one form"},
      {"duplicate form", skin("<form name=\"F\"/>\n<form name=\"F\"/>"), 3,
       "form \"F\": a second one of this name (first on line 2)"},
      {"duplicate kind", skin("<form name=\"F\"/><kind name=\"K\"/>\n<kind name=\"K\"/>"), 3,
       "kind \"K\": a second one"},
      {"duplicate control", skin("<form name=\"F\"><control name=\"c\"/>\n<control name=\"c\"/></form>"), 3,
       "control \"c\": a second one of this name in form \"F\""},
      {"duplicate automatic control",
       skin("<form name=\"F\"><control name=\"c\"/><auto name=\"c\" class=\"Auto.Button\"/>\n<auto name=\"c\" "
            "class=\"Auto.Frame\"/></form>"),
       3, "automatic control \"c\": a second one"},
      {"duplicate property",
       skin("<form name=\"F\"><control name=\"c\"><integer name=\"Z\" value=\"1\"/>\n<look name=\"Z\" "
            "colour=\"#000000\"/>"
            "<integer name=\"Z\" value=\"2\"/></control></form>"),
       3, "control \"c\": a second integer \"Z\" (first on line 2)"},
      {"pictures differing in case",
       skin("<pictures><picture name=\"P\" file=\"p.png\"/></pictures><form name=\"F\"/>"), 2,
       "picture \"P\": a second one of this name, apart from letter case"},
      {"a picture named like a mask",
       skin("<pictures><picture name=\"P_1\" file=\"p.png\"/></pictures><form name=\"F\"/>"), 2,
       "picture \"P_1\": the engine would load it as the mask of picture \"p\""},
      {"a picture named like a double",
       skin("<pictures><picture name=\"p_x2\" file=\"p2.png\"/></pictures><form name=\"F\"/>"), 2,
       "as the double-size picture of picture \"p\""},
      {"duplicate font id", skin("<fonts><font id=\"f\"/></fonts><form name=\"F\"/>"), 2,
       "font \"f\": a second one of this id"},
      {"automatic control without a record",
       skin("<form name=\"F\"><control name=\"btnok\"/>\n<auto name=\"btnOk\" class=\"Auto.Button\"/></form>"), 3,
       "automatic control \"btnOk\" has no control record of that name in form \"F\""},
      {"automatic control class",
       skin("<form name=\"F\"><control name=\"c\"/><auto name=\"c\" class=\"Button\"/></form>"), 2,
       "class \"Button\" is none of Auto.Button"},
      {"automatic frame in a clock skin",
       skin("<form name=\"F\"><control name=\"c\"/><auto name=\"c\" class=\"Auto.Frame\"/></form>",
            " engine=\"clock\""),
       2, "the clock makes automatic controls of class Auto.Button only"},
      {"form name prefix", skin("<form name=\"Main\"/>\n<form name=\"MainBig\"/>"), 3,
       "form \"MainBig\" begins with the name of form \"Main\" but is not declared its variant"},
      {"variant of a longer request", skin("<form name=\"Form\"/>\n<form name=\"FormMainQ\" variant-of=\"FormMain\"/>"),
       3, "form \"FormMainQ\" begins with the name of form \"Form\""},
      {"variant of no beginning", skin("<form name=\"Main\" variant-of=\"Other\"/>"), 2,
       "variant-of \"Other\" is not a shorter beginning of its name"},
      {"control class", skin("<form name=\"F\"><control name=\"c\" class=\"Scrollbar\"/></form>"), 2,
       "unknown class \"Scrollbar\""},
      {"Visible on a control",
       skin("<form name=\"F\"><control name=\"btnOk\">\n<integer name=\"Visible\" value=\"1\"/></control></form>"), 3,
       "control \"btnOk\": property \"Visible\" is not supported by the engine"},
      {"WantFocus on a kind",
       skin("<form name=\"F\"/><kind name=\"K\"><string name=\"WantFocus\" value=\"1\"/></kind>"), 2,
       "kind \"K\": property \"WantFocus\" is not supported by the engine"},
      {"Min on a scroll bar",
       skin("<form name=\"F\"><control name=\"s\" class=\"ScrollBar\"><integer name=\"Min\" "
            "value=\"0\"/></control></form>"),
       2, "control \"s\": property \"Min\" is not supported by the engine on scroll bars"},
      {"Page on a kind named as a scroll bar",
       skin("<form name=\"F\"><control name=\"v\"><string name=\"KindHScroll\" value=\"KBar\"/></control></form>\n"
            "<kind name=\"KBar\"><integer name=\"Page\" value=\"3\"/></kind>"),
       3, "kind \"KBar\": property \"Page\" is not supported by the engine on scroll bars"},
      {"Readonly on an edit",
       skin("<form name=\"F\"><control name=\"e\" class=\"Edit\"><integer name=\"Readonly\" "
            "value=\"1\"/></control></form>"),
       2, "property \"Readonly\" is not supported by the engine on edits"},
      {"InputMode on an edit",
       skin("<form name=\"F\"><control name=\"e\" class=\"Edit\"><string name=\"InputMode\" "
            "value=\"x\"/></control></form>"),
       2, "property \"InputMode\" is not supported by the engine on edits"},
      {"PasswordChar on a kind named as an edit",
       skin("<form name=\"F\"><control name=\"d\"><string name=\"EditKind\" value=\"KEdit\"/></control></form>\n"
            "<kind name=\"KEdit\"><string name=\"PasswordChar\" value=\"*\"/></kind>"),
       3, "kind \"KEdit\": property \"PasswordChar\" is not supported by the engine on edits"},
      {"names and strings past the 16-bit range",
       skin("<form name=\"F\"><control name=\"c\">\n" +
            many(50,
                 [](int i) {
                   // Fifty string properties of 801 or 802 characters each (the index plus 800
                   // x's), over 40,000 characters in one control; this case checks only the
                   // reason, with kAnyLine.
                   return "<string name=\"S" + std::to_string(i) + "\" value=\"" + std::to_string(i) +
                          std::string(800, 'x') + "\"/>\n";
                 }) +
            "</control></form>"),
       kAnyLine, "past the 16-bit offset range of names and strings"},
  };
  for (const RefusalCase& c : cases) expect_refused(c);
}

// Each source sits just inside a limit that the table above refuses.
TEST_F(SkincRefusals, sources_close_to_a_refusal_compile) {
  // Insets 4 3 4 3 meet exactly in the middle of the 8 x 6 picture, and rect 8 6 0 0 is an empty
  // one at its far corner. 255 pictures plus p make exactly 256, the two FormMain variants pass
  // with no form of that name, and the mask-name clash does not apply in a clock skin.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"Visible on a form's own record", skin("<form name=\"F\"><integer name=\"Visible\" value=\"1\"/></form>")},
      {"Min on a control that is no scroll bar", skin("<form name=\"F\"><control name=\"t\" class=\"Track\"><integer "
                                                      "name=\"Min\" value=\"0\"/></control></form>")},
      {"the password sentinel on an edit", skin("<form name=\"F\"><control name=\"e\" class=\"Edit\"><string "
                                                "name=\"PasswordChar\" value=\"Azho\"/></control></form>")},
      {"a chain of variants", skin("<form name=\"Main\"/><form name=\"MainBig\" variant-of=\"Main\"/><form "
                                   "name=\"MainBigger\" variant-of=\"MainBig\"/>")},
      {"variants of a request with no form of its own",
       skin("<form name=\"FormMainA\" variant-of=\"FormMain\"/><form name=\"FormMainB\" variant-of=\"FormMain\"/>")},
      {"one name in several arrays", skin("<form name=\"F\"><control name=\"c\"><integer name=\"Normal\" "
                                          "value=\"1\"/><look name=\"Normal\" picture=\"p\" "
                                          "font=\"g\" colour=\"#FFFFFFFF\"/></control></form>")},
      {"limits of points and geometry", skin("<form name=\"F\"><point name=\"A\" x=\"-32768\" y=\"32767\"/><picture "
                                             "name=\"B\" ref=\"p\" insets=\"4 3 4 3\"/>"
                                             "<picture name=\"C\" ref=\"p\" rect=\"8 6 0 0\"/></form>")},
      {"a picture named like a mask in a clock skin",
       skin("<pictures><picture name=\"p_1\" file=\"p.png\"/></pictures><form name=\"F\"/>", " engine=\"clock\"")},
      {"exactly 256 pictures and 32 sizes",
       skin(many(255,
                 [](int i) {
                   return "<pictures><picture name=\"n" + std::to_string(i) + "\" file=\"p.png\"/></pictures>";
                 }) +
            "<sizes>" + many(32, [](int) { return "<size width=\"1\" height=\"1\"/>"; }) +
            "</sizes><form name=\"F\"/>")},
  };
  for (const auto& [name, source] : cases) {
    SCOPED_TRACE(name);
    skin_compiler::CompileResult result = compile_text(source, folder_);
    EXPECT_TRUE(result.skin) << result.refusal.message();
  }
}

class SkincLanguageRefusals : public SkincRefusals {
 protected:
  const std::string source_ = skin(
      "<form name=\"FormMain\"><control name=\"x\"><string name=\"HAlignment\" value=\"CENTER\"/>"
      "<string name=\"KindScroll\" value=\"KindBar\"/><string name=\"Text\" value=\"lblOk\"/></control></form>\n"
      "<form name=\"FormMainBig\" variant-of=\"FormMain\"/><kind name=\"KindBar\"/>");

  skin_compiler::CompileOptions with_language(const std::string& bytes) {
    // A new name for each call (l0.lng, l1.lng, and so on), so every case reads its own file.
    std::filesystem::path path = folder_ / ("l" + std::to_string(count_++) + ".lng");
    // Binary mode writes the bytes unchanged, keeping carriage returns and the nulls of the UTF-16
    // case.
    std::ofstream(path, std::ios::binary) << bytes;
    // The options name this one language file and read it as Windows-1252.
    return {{path}, skin_compiler::CodePage::windows1252};
  }

 private:
  int count_ = 0;
};

TEST_F(SkincLanguageRefusals, a_key_equal_to_a_keyword_of_the_skin_is_refused_at_its_line) {
  const std::vector<std::pair<std::string, RefusalCase>> cases = {
      {"lblOk Okay\nCENTER Middle\n",
       {"keyword value", source_, 2,
        "language key \"CENTER\" equals a word the engine translates as a keyword (string \"HAlignment\" of control "
        "\"x\" in form \"FormMain\")"}},
      {"// FormMain\n\nFormMainBig Big\n", {"form name", source_, 3, "(the name of form \"FormMainBig\")"}},
      {"KindBar= bar", {"kind name", source_, 1, "language key \"KindBar\""}},
      {std::string("\xFF\xFE"
                   "a\0 \0b\0\r\0\n\0F\0o\0r\0m\0M\0a\0i\0n\0 \0x\0",
                   32),
       {"form name in a UTF-16 file", source_, 2, "language key \"FormMain\""}},
  };
  for (const auto& [language, c] : cases) {
    skin_compiler::CompileOptions options = with_language(language);
    expect_refused(c, options);
    // Compiled again because expect_refused does not return its result; the refusal must name the
    // language file, not the source.
    skin_compiler::CompileResult result = compile_text(c.source, folder_, options);
    EXPECT_EQ(result.refusal.file, options.language_files[0].string()) << "the language file is named";
  }
}

TEST_F(SkincLanguageRefusals, keys_that_only_resemble_keywords_pass) {
  // "Center" differs in case, "CENTER=x" is a key with its '=' kept (no blank after it), a
  // text may hold a keyword, property names and Text values are no keywords.
  skin_compiler::CompileResult result = compile_text(
      source_, folder_, with_language("lblOk Okay\nCenter c\nCENTER=x\nsome CENTER\nHAlignment h\n//CENTER\n"));
  EXPECT_TRUE(result.skin) << result.refusal.message();
}

TEST_F(SkincLanguageRefusals, a_missing_language_file_is_named) {
  // The file does not exist; the message names it, with no line and nothing more.
  skin_compiler::CompileOptions options{{folder_ / "none.lng"}, skin_compiler::CodePage::windows1252};
  skin_compiler::CompileResult result = compile_text(source_, folder_, options);
  ASSERT_FALSE(result.skin);
  EXPECT_EQ(result.refusal.message(), (folder_ / "none.lng").string() + ": cannot open the language file");
}

}  // namespace
}  // namespace skin_compiler_test
