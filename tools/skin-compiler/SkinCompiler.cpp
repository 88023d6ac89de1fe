/*
 * Drives a compilation and writes its results. compile_skin reads the source file.
 * compile_skin_text parses it with SourceReader, and compile checks it with SkinChecker, builds
 * the block with BlockWriter and encodes the picture files for the engine. A RefusalError thrown
 * while parsing or compiling is caught in compile_skin_text and returned as the result's refusal.
 * write_skin then either packs a settings skin into a zip through skin_archive, or writes a clock
 * skin's block and pictures as loose files, checking every destination before the first write.
 */
#include "tools/skin-compiler/SkinCompiler.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <system_error>

#include "tools/skin-compiler/BlockWriter.h"
#include "tools/skin-compiler/Bmp.h"
#include "tools/skin-compiler/InputFile.h"
#include "tools/skin-compiler/OutputFile.h"
#include "tools/skin-compiler/SkinChecker.h"
#include "tools/skin-compiler/SourceReader.h"
#include "tools/skin-compiler/ZipWriter.h"

namespace skin_compiler {
namespace {

CompiledSkin compile(const SkinSource& skin, const CompileOptions& options) {
  // The checks run before any encoding, so a refused skin costs no picture conversion.
  SkinChecker(skin, options.language_files, options.language_code_page).check();
  CompiledSkin result;
  result.engine = skin.engine;
  result.block = BlockWriter(skin).write();
  for (const PictureDeclaration& picture : skin.pictures) {
    if (skin.engine == Engine::clock) {
      result.files.push_back({"bin/" + picture.name + ".bmp",
                              encode_bmp565(picture.art.width, picture.art.height, clock_pixels(picture.art))});
      continue;
    }
    // Settings pictures keep plain names as archive members; double-size art is encoded under name
    // + "_x2", so its companions become "N_x2_1" or "N_x2_8".
    for (NamedFile& file : settings_picture_files(picture.name, picture.art)) result.files.push_back(std::move(file));
    if (picture.art_x2)
      for (NamedFile& file : settings_picture_files(picture.name + "_x2", *picture.art_x2))
        result.files.push_back(std::move(file));
  }
  if (skin.preview) result.files.push_back({"preview.bmp", encode_bmp24(flattened_on_white(*skin.preview))});
  // Merges the skin's inputs with the language files, dropping repeats and keeping first-seen
  // order.
  for (const auto* list : {&skin.inputs, &options.language_files})
    for (const std::filesystem::path& input : *list)
      if (std::find(result.inputs.begin(), result.inputs.end(), input) == result.inputs.end())
        result.inputs.push_back(input);
  return result;
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, Refusal& refusal) {
  std::string reason;
  if (write_output_file(path, bytes, reason)) return true;
  // Failures to write carry no source line, hence 0.
  refusal = {path.string(), 0, reason};
  return false;
}

// Every place the skin writes is looked at before the first is written, so that a refused
// one leaves the others as they were.
bool check_outputs(const std::vector<std::filesystem::path>& paths, Refusal& refusal) {
  for (const std::filesystem::path& path : paths) {
    // An empty string from output_fault means the path may be written.
    if (std::string fault = output_fault(path); !fault.empty()) {
      refusal = {path.string(), 0, fault};
      return false;
    }
  }
  return true;
}

}  // namespace

CompileResult compile_skin_text(std::string_view xml, const std::string& file, const std::filesystem::path& folder,
                                const CompileOptions& options) {
  CompileResult result;
  try {
    if (xml.size() > INT_MAX) throw RefusalError({file, 0, "the source is too large"});
    SkinSource skin = SourceReader(file, folder).read(xml);
    result.skin = compile(skin, options);
  } catch (const RefusalError& error) {
    result.refusal = error.refusal();
  }
  return result;
}

CompileResult compile_skin(const std::filesystem::path& source, const CompileOptions& options) {
  std::string xml;
  std::string reason;
  if (!read_input_file(source, kMaxSourceBytes, "cannot open the source file", xml, reason))
    return {std::nullopt, {source.string(), 0, reason}};
  CompileResult result = compile_skin_text(xml, source.string(), source.parent_path(), options);
  // Puts the source file at the front of the inputs, ahead of the art and language files compile
  // gathered.
  if (result.skin) result.skin->inputs.insert(result.skin->inputs.begin(), source);
  return result;
}

std::optional<std::vector<std::uint8_t>> skin_archive(const CompiledSkin& skin, const std::string& member_stem) {
  ZipWriter zip;
  // The block goes in as the first member, followed by the picture files in their compiled order;
  // any failed add gives no archive.
  if (!zip.add(member_stem + ".skin", skin.block)) return std::nullopt;
  for (const NamedFile& file : skin.files)
    if (!zip.add(file.name, file.bytes)) return std::nullopt;
  return zip.finish();
}

bool write_skin(const CompiledSkin& skin, const std::filesystem::path& out, Refusal& refusal) {
  std::error_code failure;
  const bool discarded = is_null_device(out);
  std::vector<std::filesystem::path> outputs{out};
  // Only clock skins put files beside OUT, and not when OUT is the null device; a settings skin's
  // pictures travel inside the archive, so OUT alone is checked.
  if (skin.engine == Engine::clock && !discarded)
    for (const NamedFile& file : skin.files) outputs.push_back(out.parent_path() / file.name);
  if (!check_outputs(outputs, refusal)) return false;
  // A bare file name has an empty parent and needs no folder. `failure` is set only by this call,
  // so it stays clear when the call is skipped.
  if (!out.parent_path().empty()) std::filesystem::create_directories(out.parent_path(), failure);
  if (failure) {
    refusal = {out.parent_path().string(), 0, "cannot make the folder: " + failure.message()};
    return false;
  }
  if (skin.engine == Engine::settings) {
    // The member is named from OUT's stem, e.g. OUT "out/Blue.zip" stores the block as
    // "Blue.skin".
    std::optional<std::vector<std::uint8_t>> archive = skin_archive(skin, out.stem().string());
    if (!archive) {
      refusal = {out.string(), 0, "the archive would pass the 4 GiB that zip's 32-bit sizes hold"};
      return false;
    }
    return write_file(out, *archive, refusal);
  }
  // A block thrown away has nothing beside it.
  if (discarded) return write_file(out, skin.block, refusal);
  std::filesystem::path folder = out.parent_path();
  // The pictures first, so that the block, the build's output, is the newest file.
  for (const NamedFile& file : skin.files) {
    std::filesystem::path path = folder / file.name;
    // Names such as "bin/N.bmp" need their subfolder made beside OUT before writing.
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), failure);
    if (failure) {
      refusal = {path.parent_path().string(), 0, "cannot make the folder: " + failure.message()};
      return false;
    }
    if (!write_file(path, file.bytes, refusal)) return false;
  }
  return write_file(out, skin.block, refusal);
}

}  // namespace skin_compiler
