// bellwick-skinc as the build runs it: its exit status, its one-line messages and the files
// it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/HostFiles.h"
#include "tools/skin-compiler/InputFile.h"
#include "tools/skin-compiler/tests/SkinTestSupport.h"

namespace skin_compiler_test {
namespace {

namespace fs = std::filesystem;
using platform::testing::read_host;
using platform::testing::write_host;

// Result of one run; status stays -1 when the child did not start or reported no exit code.
struct ProgramRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

ProgramRun run_compiler(const std::vector<std::string>& arguments) {
  // The shell sends standard error into standard output and then execs the compiler, with
  // BELLWICK_SKINC as $0 and the arguments as "$@". The status seen is therefore the compiler's
  // own, and both streams arrive in one text.
  std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", BELLWICK_SKINC};
  command.insert(command.end(), arguments.begin(), arguments.end());
  platform::testing::ChildProcess child(command);
  ProgramRun run;
  if (!child.started()) return run;
  // When read_to_end yields no value, the output becomes this marker, which matches no expected
  // message.
  run.output = child.read_to_end().value_or("(no end)");
  run.status = child.exit_code().value_or(-1);
  return run;
}

// True only for text with exactly one newline, at its end. "a\n" passes; "a" fails because find
// returns npos, "a\nb\n" fails because the first newline comes early, and empty text fails too.
bool one_line(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

TEST(SkincProgram, help_describes_the_use_and_succeeds) {
  ProgramRun run = run_compiler({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Usage: bellwick-skinc SOURCE.xml -o OUT.skin"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--language FILE.lng"), std::string::npos);
}

// Usage mistakes exit 2, while a refused source exits 1; each case prints one line that starts
// with the program name.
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

// The skin folder's name has a space in it. A settings skin comes out as a ZIP archive, and the
// depfile lists the output, then the source, the art and the language file.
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
  // 43 is 30, where a ZIP local header's file name begins, plus the 13 characters of
  // settings.skin, so both substr calls stay inside the text.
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

// A clock skin is written as the block itself, with its pictures in bin/ beside it and the preview
// next to it; the opaque face gets no _1 mask.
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
  // The block's first eight bytes must be this fixed prefix, which differs from the archive
  // signature checked for settings skins.
  EXPECT_EQ(block.substr(0, 8), std::string("\x21\x04\x3A\x04\x38\x04\x3D\x04", 8)) << "a plain block, no archive";
  EXPECT_TRUE(read_host(out.parent_path() / "bin" / "face.bmp").starts_with("BM"));
  EXPECT_TRUE(read_host(out.parent_path() / "preview.bmp").starts_with("BM"));
  EXPECT_FALSE(fs::exists(out.parent_path() / "bin" / "face_1.bmp"));
}

// A clock skin (a block with a picture and a preview beside it) with every output's place.
struct ClockOutputs {
  // Writes a clock source whose face.png is both its picture and its preview, so a run places
  // out/clock.skin, out/preview.bmp, out/bin/face.bmp and, with --depfile, out/clock.d.
  explicit ClockOutputs(const ScratchFolder& folder)
      : source(folder / "src" / "clock.xml"),
        out(folder / "out" / "clock.skin"),
        picture(folder / "out" / "preview.bmp"),
        depfile(folder / "out" / "clock.d") {
    write_solid_png(folder / "src" / "face.png", 2, 2, {9, 9, 9, 255});
    write_host(source, R"(<skin engine="clock" devices="SP">
  <sizes><size width="240" height="320"/></sizes>
  <pictures><picture name="face" file="face.png"/></pictures>
  <preview file="face.png"/>
  <form name="FormMain"/>
</skin>)");
    // The out folder is made in advance so a test can put a pipe, folder or link at an output
    // before the run.
    fs::create_directories(out.parent_path());
  }
  std::vector<std::string> arguments() const {
    return {source.string(), "-o", out.string(), "--depfile", depfile.string()};
  }

  // picture is the preview's place; the face picture's place under bin/ is not among these.
  fs::path source, out, picture, depfile;
};

// Names beside the outputs other than the outputs themselves: a temporary left behind.
std::vector<std::string> strays(const fs::path& folder, const std::vector<fs::path>& outputs) {
  // Skips the given outputs and the bin folder; with only the taken place passed, any other name
  // found means the failed run left something in out/.
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (std::find(outputs.begin(), outputs.end(), entry.path()) == outputs.end() && entry.path().filename() != "bin")
      found.push_back(entry.path().filename().string());
  return found;
}

// A pipe or a folder where the skin, a picture or the dependency file goes is never replaced:
// the compiler says which and why, exits 1, and writes no output at all. The child has a
// deadline, so opening the pipe and waiting for a reader fails the test instead of holding it.
TEST(SkincProgram, an_output_place_holding_a_pipe_or_a_folder_is_refused_and_left_as_it_is) {
  // make builds the odd thing at a path and reports success; still checks, without following
  // links, that the thing is still there and of the same kind.
  struct Odd {
    const char* name;
    bool (*make)(const fs::path&);
    bool (*still)(const fs::path&);
    std::string reason;
  };
  const Odd odds[] = {
      {"pipe", [](const fs::path& path) { return mkfifo(path.c_str(), 0600) == 0; },
       [](const fs::path& path) { return fs::is_fifo(fs::symlink_status(path)); }, "a pipe, not a regular file"},
      {"folder", [](const fs::path& path) { return fs::create_directory(path); },
       [](const fs::path& path) { return fs::is_directory(fs::symlink_status(path)); }, "a folder, not a file"},
  };
  // Two kinds at three places give six runs, each in a fresh folder so nothing carries over
  // between them.
  for (const Odd& odd : odds) {
    for (const char* place : {"skin", "picture", "depfile"}) {
      SCOPED_TRACE(std::string(odd.name) + " as the " + place);
      ScratchFolder folder;
      const ClockOutputs outputs(folder);
      const fs::path& taken = std::string(place) == "skin"      ? outputs.out
                              : std::string(place) == "picture" ? outputs.picture
                                                                : outputs.depfile;
      ASSERT_TRUE(odd.make(taken));
      const ProgramRun run = run_compiler(outputs.arguments());
      EXPECT_EQ(run.status, 1) << run.output;
      // The whole output is this one line, and it names the taken place, not the source.
      EXPECT_EQ(run.output, taken.string() + ": " + odd.reason + ", so it is not replaced\n");
      EXPECT_TRUE(odd.still(taken)) << "the " << odd.name << " was replaced";
      // symlink_status counts even a dangling link as existing, so no other output of any form may
      // appear.
      for (const fs::path& other : {outputs.out, outputs.picture, outputs.depfile}) {
        if (other == taken) continue;
        EXPECT_FALSE(fs::exists(fs::symlink_status(other))) << other << " was written";
      }
      EXPECT_EQ(strays(outputs.out.parent_path(), {taken}), std::vector<std::string>{});
    }
  }
}

// Compilers replace a link at their output, never what it points to: a pipe behind the link
// stays a pipe and nothing is written through it.
TEST(SkincProgram, a_link_at_an_output_is_replaced_by_the_file_and_what_it_points_to_is_left) {
  // One pipe sits behind three links, and writing through any of them would open that pipe; a
  // successful run with regular files in their places shows the links themselves were replaced.
  ScratchFolder folder;
  const ClockOutputs outputs(folder);
  const fs::path pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const fs::path& output : {outputs.out, outputs.picture, outputs.depfile}) fs::create_symlink(pipe, output);
  const ProgramRun run = run_compiler(outputs.arguments());
  EXPECT_EQ(run.status, 0) << run.output;
  for (const fs::path& output : {outputs.out, outputs.picture, outputs.depfile})
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(output))) << output << " is still the link";
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
  // The depfile now holds a real dependency line, starting with the skin's path.
  EXPECT_TRUE(read_host(outputs.depfile).starts_with(outputs.out.string() + ":"));
}

// The null device takes the skin and the dependency file and keeps nothing, as it does for
// any compiler: the run succeeds, it stays the null device, and nothing is written beside it.
TEST(SkincProgram, the_null_device_as_every_output_takes_the_skin_and_stays_the_null_device) {
  // The skin and the depfile both go to /dev/null; the preview and face pictures would be placed
  // beside it in /dev, which must stay without them.
  ScratchFolder folder;
  const ClockOutputs outputs(folder);
  struct stat before {};
  ASSERT_EQ(stat("/dev/null", &before), 0);
  ASSERT_TRUE(S_ISCHR(before.st_mode));
  const ProgramRun run = run_compiler({outputs.source.string(), "-o", "/dev/null", "--depfile", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  struct stat after {};
  // lstat rather than stat, so a link or file put in the device's place would show; the same
  // device number and inode show it is the node seen before the run.
  ASSERT_EQ(lstat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(fs::exists("/dev/preview.bmp"));
  EXPECT_FALSE(fs::exists("/dev/bin/face.bmp"));
}

// What stands where the source, a language file or a picture is expected.
enum class Odd { folder, process_memory, endless_device, pipe, oversized };

// One parameter of the suite: the kind of odd input and the fragment its message must hold.
struct OddInput {
  const char* name;
  Odd kind;
  std::string reason;
};

// Lets gtest print a parameter by its name in failure output.
void PrintTo(const OddInput& input, std::ostream* out) { *out << input.name; }

// Makes the odd file at `path`; `limit` is the bound of that kind of input.
void make_odd(const fs::path& path, Odd kind, std::size_t limit) {
  // Parents come first, so every kind can be made at a nested path such as art/odd.png.
  fs::create_directories(path.parent_path());
  switch (kind) {
    case Odd::folder:
      fs::create_directories(path);
      break;
    case Odd::process_memory:
      // A link to the process's own memory file, for which the compiler must report that it cannot
      // read the file.
      fs::create_symlink("/proc/self/mem", path);
      break;
    case Odd::endless_device:
      // A link to a device that reads without end; it must be refused as a device rather than
      // read.
      fs::create_symlink("/dev/zero", path);
      break;
    case Odd::pipe:
      // mkfifo returns 0 on success; mode 0600 gives the test's own user read and write access.
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Odd::oversized:
      // Sparse: one byte past the bound costs no disk.
      write_host(path, "");
      // The size is one byte past the bound of this input, for example kMaxSourceBytes + 1 for the
      // source.
      fs::resize_file(path, limit + 1);
      break;
  }
}

// Only the start of the oversized reason is given, because the bound it names differs between the
// source, the language file and the art.
const OddInput kOddInputs[] = {
    {"folder", Odd::folder, "a folder, not a file"},
    {"process_memory", Odd::process_memory, "cannot read the file"},
    {"endless_device", Odd::endless_device, "a device, not a regular file"},
    {"pipe", Odd::pipe, "a pipe, not a regular file"},
    {"oversized", Odd::oversized, "larger than "},
};

class SkincOddInput : public ::testing::TestWithParam<OddInput> {};

// Whatever stands in for an input, the compiler ends at once with exit 1 and one line naming
// the file and why; the child has a deadline, so a compiler that waited or read without end
// fails the test instead of holding it.
TEST_P(SkincOddInput, is_refused_with_a_reason_and_never_waited_on) {
  const OddInput& input = GetParam();
  ScratchFolder folder;
  // A readable 1 x 1 picture, so the source and language cases fail only at their own odd file.
  write_solid_png(folder / "art" / "ok.png", 1, 1, {1, 2, 3, 255});
  // Builds a one-line settings source whose single picture p is read from art/<art>.
  const auto source_with = [&](const std::string& art) {
    return "<skin><pictures><picture name=\"p\" file=\"art/" + art +
           "\"/></pictures><form name=\"F\"/></skin>";
  };
  write_host(folder / "ok.xml", source_with("ok.png"));
  write_host(folder / "ok.lng", "lblOk OK\n");
  // odd-art.xml is the twin of ok.xml that points at art/odd.png, the place the art case makes
  // odd.
  write_host(folder / "odd-art.xml", source_with("odd.png"));
  struct Place {
    const char* what;
    fs::path odd;
    // How the message names it: a picture as the source names it, at the source's line.
    std::string named;
    // Bound passed to make_odd; only the oversized kind uses it.
    std::size_t limit;
    std::vector<std::string> arguments;
  };
  const fs::path out = (folder / "out.skin");
  const Place places[] = {
      {"source",
       folder / "odd.xml",
       (folder / "odd.xml").string(),
       skin_compiler::kMaxSourceBytes,
       {(folder / "odd.xml").string(), "-o", out.string()}},
      {"language",
       folder / "odd.lng",
       (folder / "odd.lng").string(),
       skin_compiler::kMaxLanguageBytes,
       {(folder / "ok.xml").string(), "-o", out.string(), "--language", (folder / "odd.lng").string()}},
      {"art",
       folder / "art" / "odd.png",
       (folder / "odd-art.xml").string() + ":1: picture \"p\": cannot read \"art/odd.png\": ",
       skin_compiler::kMaxArtBytes,
       {(folder / "odd-art.xml").string(), "-o", out.string()}},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    // The three odd files share one folder; each run's arguments read only its own, so the earlier
    // ones go unused.
    make_odd(place.odd, input.kind, place.limit);
    const ProgramRun run = run_compiler(place.arguments);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(one_line(run.output)) << run.output;
    EXPECT_TRUE(run.output.starts_with(place.named)) << run.output;
    EXPECT_NE(run.output.find(input.reason), std::string::npos) << run.output;
    // out.skin is the same path for all three runs, and none of them may create it.
    EXPECT_FALSE(fs::exists(out));
  }
}

// The last argument names each instance after its parameter, so test names end in /folder, /pipe
// and so on.
INSTANTIATE_TEST_SUITE_P(Inputs, SkincOddInput, ::testing::ValuesIn(kOddInputs),
                         [](const ::testing::TestParamInfo<OddInput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace skin_compiler_test
