// bellwick-skinc as the build runs it: its exit status, its one-line messages and the files
// it leaves.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostFiles.h"
#include "tools/skin-compiler/tests/SkinTestSupport.h"

namespace skin_compiler_test {
namespace {

namespace fs = std::filesystem;
using platform::testing::read_host;
using platform::testing::write_host;

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

ProgramRun run_compiler(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", BELLWICK_SKINC};
  command.insert(command.end(), arguments.begin(), arguments.end());
  platform::testing::ChildProcess child(command);
  ProgramRun run;
  if (!child.started()) return run;
  run.output = child.read_to_end().value_or("(no end)");
  run.status = child.exit_code().value_or(-1);
  return run;
}

bool one_line(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

TEST(SkincProgram, help_describes_the_use_and_succeeds) {
  ProgramRun run = run_compiler({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Usage: bellwick-skinc SOURCE.xml -o OUT.skin"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--language FILE.lng"), std::string::npos);
}

TEST(SkincProgram, bad_usage_exits_2_with_one_line) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no source given"},
      {{"a.xml"}, "no output given"},
      {{"a.xml", "-o"}, "-o needs a file"},
      {{"a.xml", "-o", "a.skin", "--bogus"}, "unknown option \"--bogus\""},
      {{"a.xml", "b.xml", "-o", "a.skin"}, "more than one source"},
      {{"a.xml", "-o", "a.skin", "--code-page", "437"}, "unknown code page \"437\""},
  };
  for (const auto& [arguments, reason] : cases) {
    SCOPED_TRACE(reason);
    ProgramRun run = run_compiler(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(one_line(run.output)) << run.output;
    EXPECT_TRUE(run.output.starts_with("bellwick-skinc: ")) << run.output;
    EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
  }
}

TEST(SkincProgram, a_refused_source_exits_1_with_file_line_and_reason_and_writes_nothing) {
  ScratchFolder folder;
  fs::path source = folder / "skins" / "settings.xml";
  write_host(source,
             "<skin>\n<form name=\"F\">\n  <control name=\"btnOk\"><integer name=\"Visible\" "
             "value=\"0\"/></control>\n</form>\n</skin>\n");
  fs::path out = folder / "out" / "settings.skin";
  ProgramRun run = run_compiler({source.string(), "-o", out.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            source.string() + ":3: control \"btnOk\": property \"Visible\" is not supported by the engine\n");
  EXPECT_FALSE(fs::exists(out));

  ProgramRun missing = run_compiler({(folder / "none.xml").string(), "-o", out.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, (folder / "none.xml").string() + ": cannot open the source file\n");
}

TEST(SkincProgram, a_language_key_clash_names_the_language_file_and_line) {
  ScratchFolder folder;
  write_host(folder / "s.xml", "<skin><form name=\"FormMain\"/></skin>");
  write_host(folder / "English.lng", "lblOk OK\r\nFormMain Main form\r\n");
  ProgramRun run = run_compiler({(folder / "s.xml").string(), "-o", (folder / "s.skin").string(), "--language",
                                 (folder / "English.lng").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(one_line(run.output)) << run.output;
  EXPECT_TRUE(run.output.starts_with((folder / "English.lng").string() + ":2: language key \"FormMain\""))
      << run.output;
}

TEST(SkincProgram, a_settings_skin_becomes_an_archive_and_the_depfile_names_every_input) {
  ScratchFolder folder;
  fs::path skins = folder / "my skins";
  write_solid_png(skins / "art" / "bg.png", 2, 2, {1, 2, 3, 255});
  write_host(skins / "settings.xml",
             "<skin><pictures><picture name=\"bg\" file=\"art/bg.png\"/></pictures><form name=\"F\"/></skin>");
  write_host(folder / "English.lng", "lblOk OK\n");
  fs::path out = folder / "build" / "settings.skin";
  ProgramRun run = run_compiler({(skins / "settings.xml").string(), "-o", out.string(), "--depfile",
                                 (folder / "settings.d").string(), "--language", (folder / "English.lng").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  std::string archive = read_host(out);
  ASSERT_GE(archive.size(), 43u);
  EXPECT_EQ(archive.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(archive.substr(30, 13), "settings.skin");
  auto escaped = [](std::string path) {
    for (std::size_t at = 0; (at = path.find(' ', at)) != std::string::npos; at += 2) path.insert(at, "\\");
    return path;
  };
  EXPECT_EQ(read_host(folder / "settings.d"),
            escaped(out.string()) + ": " + escaped((skins / "settings.xml").string()) + " " +
                escaped((skins / "art" / "bg.png").string()) + " " + escaped((folder / "English.lng").string()) + "\n");
}

TEST(SkincProgram, a_clock_skin_becomes_a_plain_block_with_its_pictures_in_bin) {
  ScratchFolder folder;
  write_solid_png(folder / "src" / "face.png", 3, 3, {255, 255, 255, 255});
  write_solid_png(folder / "src" / "preview.png", 4, 4, {0, 0, 0, 255});
  write_host(folder / "src" / "summer 1.xml", R"(<skin engine="clock" devices="SP">
  <sizes><size width="176" height="220"/><size width="240" height="320"/></sizes>
  <pictures><picture name="face" file="face.png"/></pictures>
  <preview file="preview.png"/>
  <form name="FormMain"><control name="btnClose"/><auto name="btnClose" class="Auto.Button"/></form>
</skin>)");
  fs::path out = folder / "skins" / "summer 1" / "summer 1.skin";
  ProgramRun run = run_compiler({(folder / "src" / "summer 1.xml").string(), "-o", out.string()});
  EXPECT_EQ(run.status, 0) << run.output;
  std::string block = read_host(out);
  ASSERT_GE(block.size(), 540u);
  EXPECT_EQ(block.substr(0, 8), std::string("\x21\x04\x3A\x04\x38\x04\x3D\x04", 8)) << "a plain block, no archive";
  EXPECT_TRUE(read_host(out.parent_path() / "bin" / "face.bmp").starts_with("BM"));
  EXPECT_TRUE(read_host(out.parent_path() / "preview.bmp").starts_with("BM"));
  EXPECT_FALSE(fs::exists(out.parent_path() / "bin" / "face_1.bmp"));
}

}  // namespace
}  // namespace skin_compiler_test
