// bellwick-skinc: compiles a skin source into the skin files the engines load. Prints one
// line naming the file, the line and the reason when it refuses the source.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/skin-compiler/OutputFile.h"
#include "tools/skin-compiler/SkinCompiler.h"

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr char kHelp[] =
    "Usage: bellwick-skinc SOURCE.xml -o OUT.skin [options]\n"
    "\n"
    "Compiles a skin source (XML, see tools/skin-compiler/README.md) into a skin.\n"
    "A settings-engine skin becomes the archive OUT.skin; a clock skin (engine=\"clock\")\n"
    "becomes the plain file OUT.skin with its pictures in bin/ and preview.bmp beside it.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.skin   the skin to write (required)\n"
    "  --language FILE.lng     refuse keys of this language file that the engine would\n"
    "                          confuse with the skin's keywords (repeatable)\n"
    "  --code-page 1252|utf-8  how 8-bit language files are decoded (default 1252)\n"
    "  --depfile FILE          also write the files read, as a make-style dependency file\n"
    "  -h, --help              show this help\n"
    "\n"
    "An output is written beside its place and renamed over it: a regular file or a link\n"
    "there is replaced, anything else (a folder, a pipe, a device) is refused and left as\n"
    "it is; /dev/null takes the output and keeps nothing.\n"
    "\n"
    "Exit status: 0 written, 1 source or output refused (one line: file:line: reason),\n"
    "2 bad usage.\n";

// Returns the usage exit status, so each caller can write `return usage_error(...)`.
int usage_error(const std::string& reason) {
  std::cerr << "bellwick-skinc: " << reason << " (see --help)\n";
  return kExitUsage;
}

// Make's escapes for a path in a rule: blanks and '#' take a backslash, '$' is doubled.
std::string depfile_path(const std::string& path) {
  std::string result;
  for (char c : path) {
    if (c == ' ' || c == '#') result += '\\';
    if (c == '$') result += '$';
    result += c;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is the program itself, so only the arguments after it are parsed.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string source;
  std::string out;
  std::string depfile;
  skin_compiler::CompileOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the argument after the option and moves i past it, so the loop does not read it again.
    // It returns false when the option is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    // Help ends the run at once. Errors in earlier arguments would already have returned, and
    // arguments after it are never looked at.
    if (argument == "-h" || argument == "--help") {
      std::cout << kHelp;
      return 0;
    } else if (argument == "-o" || argument == "--output") {
      if (!value(out)) return usage_error(argument + " needs a file");
    } else if (argument == "--language") {
      std::string language;
      if (!value(language)) return usage_error("--language needs a file");
      options.language_files.emplace_back(language);
    } else if (argument == "--code-page") {
      std::string code_page;
      if (!value(code_page)) return usage_error("--code-page needs 1252 or utf-8");
      if (code_page == "1252") {
        options.language_code_page = skin_compiler::CodePage::windows1252;
      } else if (code_page == "utf-8" || code_page == "65001") {
        options.language_code_page = skin_compiler::CodePage::utf8;
      } else {
        return usage_error("unknown code page \"" + code_page + "\"");
      }
    } else if (argument == "--depfile") {
      if (!value(depfile)) return usage_error("--depfile needs a file");
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usage_error("unknown option \"" + argument + "\"");
    } else if (source.empty()) {
      source = argument;
    } else {
      return usage_error("more than one source (\"" + source + "\", \"" + argument + "\")");
    }
  }
  if (source.empty()) return usage_error("no source given");
  if (out.empty()) return usage_error("no output given (-o OUT.skin)");

  // A refused compile leaves result.skin empty and puts the file, line and reason into
  // result.refusal.
  skin_compiler::CompileResult result = skin_compiler::compile_skin(source, options);
  if (!result.skin) {
    std::cerr << result.refusal.message() << "\n";
    return kExitRefused;
  }
  // A dependency file that cannot take its place stops the skin from being written too.
  if (!depfile.empty()) {
    // A non-empty fault string means the depfile could not be written there. It is checked before
    // the skin so that a refusal leaves no new skin behind.
    if (std::string fault = skin_compiler::output_fault(depfile); !fault.empty()) {
      std::cerr << depfile << ": " << fault << "\n";
      return kExitRefused;
    }
  }
  skin_compiler::Refusal refusal;
  if (!skin_compiler::write_skin(*result.skin, out, refusal)) {
    std::cerr << refusal.message() << "\n";
    return kExitRefused;
  }
  if (!depfile.empty()) {
    // A folder that cannot be made is ignored here; the write below is then what fails and reports
    // it.
    std::error_code ignored;
    if (std::filesystem::path folder = std::filesystem::path(depfile).parent_path(); !folder.empty())
      std::filesystem::create_directories(folder, ignored);
    // One make rule: output, then a colon, then every input the compiler read, as in "out.skin:
    // skin.xml a.png". Each path is escaped.
    std::string rule = depfile_path(out) + ":";
    for (const std::filesystem::path& input : result.skin->inputs) rule += " " + depfile_path(input.string());
    rule += "\n";
    std::string reason;
    // Like the skin, the depfile is written only after every check before it has passed.
    if (!skin_compiler::write_output_file(depfile, std::vector<std::uint8_t>(rule.begin(), rule.end()), reason)) {
      std::cerr << depfile << ": " << reason << "\n";
      return kExitRefused;
    }
  }
  return 0;
}
